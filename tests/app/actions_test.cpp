// The four actions and the view updates over widgets that have no display
// (their texts and graph fields are what the next frame would show), a
// counter file each case writes and a scripted clock; and the interval rule
// shared by the idle wait and the axis labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app_test_support.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT

namespace {

// --- Interval text: the wait and the axis labels ---

struct IntervalCase {
    const char* text;
    long secs;
    long usecs;
    double label_secs;  // what the axis labels count with
};

TEST(Interval, TextGivesTheWaitAndTheLabelInterval) {
    const IntervalCase cases[] = {
        {"2.5", 2, 500000, 2.5},    {"1.0", 1, 0, 1.0},       {"", 1, 0, 1.0},
        {"0.01", 0, 100000, 0.1},   {"0.05", 0, 100000, 0.1}, {"90", 60, 0, 60.0},
        {"500", 60, 0, 60.0},       {"0", 1, 0, 1.0},         {"-3", 1, 0, 1.0},
        {"abc", 1, 0, 1.0},         {"nan", 1, 0, 1.0},       {"-nan", 1, 0, 1.0},
        {"NAN(1)", 1, 0, 1.0},      {"inf", 60, 0, 60.0},     {"-inf", 1, 0, 1.0},
        {"1e-300", 0, 100000, 0.1}, {" 3x", 3, 0, 3.0},       {"0.5", 0, 500000, 0.5},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const IntervalWait w = interval_wait(c.text);
        EXPECT_EQ(w.secs, c.secs);
        EXPECT_EQ(w.usecs, c.usecs);
        EXPECT_DOUBLE_EQ(interval_seconds(c.text), c.label_secs);
    }
}

TEST(Interval, WaitInMillisecondsNeverEndsEarly) {
    EXPECT_EQ(interval_wait_ms({2, 500000}), 2500);
    EXPECT_EQ(interval_wait_ms({0, 100000}), 100);
    EXPECT_EQ(interval_wait_ms({60, 0}), 60000);
    // 2.3 s truncates to 2 s and 299999 us; the millisecond wait rounds up.
    EXPECT_EQ(interval_wait_ms(interval_wait("2.3")), 2300);
}

TEST(Interval, AxisLabelsMarkEveryTenthValue) {
    const std::vector<std::string> sixty = x_axis_labels(60, interval_seconds("2"));
    ASSERT_EQ(sixty.size(), 60u);
    for (std::size_t i = 0; i < sixty.size(); ++i) {
        SCOPED_TRACE(i);
        if ((i + 1) % 10 == 0)
            EXPECT_EQ(sixty[i], std::to_string((i + 1) * 2) + "s");
        else
            EXPECT_EQ(sixty[i], "");
    }
    // An interval that is not a number labels as for one second, not "nans".
    const std::vector<std::string> nan_labels = x_axis_labels(12, interval_seconds("nan"));
    EXPECT_EQ(nan_labels[9], "10s");
    EXPECT_TRUE(x_axis_labels(9, 1.0) == std::vector<std::string>(9));
    EXPECT_TRUE(x_axis_labels(0, 1.0).empty());
}

// --- Actions and views ---

const std::string kHistPrefix = "history (switches/s, oldest -> newest): ";

class Actions : public testing::Test {
  protected:
    void SetUp() override {
        g_stat_path = stat_.path();
        g_now = apptest::fake_now;
        apptest::g_fake_time = 100.0;
        write_counter(5000);
        g_tracking = false;
        g_live = false;
        g_baseline_ok = false;
        reset_stats();
        // Widgets without a display: they hold texts and data, draw_all
        // returns before drawing.
        g_status_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 40, 920, 26);
        g_info_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 68, 920, 26);
        g_spark_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 490, 920, 26);
        g_summary_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 600, 920, 28);
        g_graph = new XGraph(nullptr, 0, 0, nullptr, nullptr, 20, 100, 920, 380);
        g_interval_entry = new GtkEntry(nullptr, 0, 0, nullptr, nullptr, 105, 545, 60, 34);
        g_interval_entry->set_text("1.0");
    }
    void TearDown() override {
        delete g_status_label;
        delete g_info_label;
        delete g_spark_label;
        delete g_summary_label;
        delete g_graph;
        delete g_interval_entry;
        g_status_label = g_info_label = g_spark_label = g_summary_label = nullptr;
        g_graph = nullptr;
        g_interval_entry = nullptr;
        g_stat_path = "/proc/stat";
        g_now = monotonic_now;
    }

    void write_counter(std::uint64_t counter) {
        stat_.write("cpu  1 2 3 4 5\nctxt " + std::to_string(counter) + "\nbtime 1\n");
    }

    // One idle-wait sample as the loop takes it.
    void sample_at(double t, std::uint64_t counter) {
        apptest::g_fake_time = t;
        write_counter(counter);
        apptest::StdoutCapture out;
        ASSERT_TRUE(take_sample());
        set_info_label();
        set_spark_label();
        refresh_view();
    }

    apptest::TempFile stat_;
};

TEST_F(Actions, TrackBeforeTheFirstSampleShowsEmptyViews) {
    apptest::StdoutCapture out;
    do_track();
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(g_tracking);
    EXPECT_TRUE(g_live);
    EXPECT_EQ(g_prev_ctxt, 5000u);
    EXPECT_EQ(g_status_label->text, "watching live...");
    EXPECT_EQ(g_info_label->text,
              "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 0");
    EXPECT_EQ(g_spark_label->text, kHistPrefix + "(no samples yet)");
    EXPECT_EQ(g_summary_label->text, "(no samples yet)");
    ASSERT_EQ(g_graph->series.size(), 1u);
    EXPECT_EQ(g_graph->series[0].name, "ctx switches/s");
    EXPECT_TRUE(g_graph->series[0].values.empty());
    EXPECT_FALSE(g_graph->auto_range);
    EXPECT_EQ(g_graph->y_min, 0);
    EXPECT_EQ(g_graph->y_max, 100);
    EXPECT_TRUE(g_graph->x_labels.empty());
}

TEST_F(Actions, TrackWithoutCounterReportsUnavailable) {
    g_live = true;
    g_stat_path = "/nonexistent/hopmeter/stat";
    apptest::StdoutCapture out;
    do_track();
    EXPECT_EQ(out.text(), "hopmeter: /proc/stat unreadable; nothing to graph\n");
    EXPECT_FALSE(g_tracking);
    EXPECT_FALSE(g_baseline_ok);
    EXPECT_TRUE(g_live);  // kept
    EXPECT_EQ(g_status_label->text, "/proc/stat not available");
    EXPECT_EQ(g_summary_label->text, "(no samples yet)");
}

TEST_F(Actions, ExampleFillsTheViewsWithTheTwelveRates) {
    sample_at(1.0, 1);  // leftovers that the example must discard
    g_tracking = true;
    g_live = true;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        apptest::StdoutCapture out;
        do_example();
        const std::string text = out.text();
        EXPECT_EQ(text.rfind("example: starting synthetic rate sequence (12 samples, interval "
                             "1.0s)\n",
                             0),
                  0u);
        EXPECT_NE(text.find("ctx switches:      3000/s  avg:      3483/s  max:      6100/s  "
                            "total: 1041800\n"),
                  std::string::npos);
        EXPECT_TRUE(text.ends_with("example: ok (12 samples, peak 6100/s)\n"));
        EXPECT_FALSE(g_tracking);
        EXPECT_FALSE(g_live);
        EXPECT_EQ(g_snap_index, 12);
        EXPECT_EQ(g_status_label->text, "mock data (12 samples, peak 6100/s)");
        EXPECT_EQ(g_summary_label->text, "mock: 12 samples; avg 3483/s; max 6100/s; total 1041800");
        EXPECT_EQ(g_spark_label->text, kHistPrefix + ":-+-.*#*:@@=");
        EXPECT_EQ(g_info_label->text,
                  "ctx switches:      3000/s  avg:      3483/s  max:      6100/s  total: 1041800");
        ASSERT_EQ(g_graph->series.size(), 1u);
        EXPECT_EQ(g_graph->series[0].values.size(), 12u);
        EXPECT_EQ(g_graph->y_max, 1.15 * 6100);
        std::vector<std::string> labels(12);
        labels[9] = "10s";
        EXPECT_TRUE(g_graph->x_labels == labels);
    }
}

TEST_F(Actions, StopReportsOnceAndOnlyWhileWatching) {
    {
        apptest::StdoutCapture out;
        do_stop();  // not watching yet
        EXPECT_EQ(out.text(), "");
    }
    do_track();
    sample_at(101.0, 6000);
    sample_at(102.0, 8000);
    apptest::StdoutCapture out;
    do_stop();
    do_stop();
    const std::string stop_text =
        "hopmeter: stopped after 2 samples; avg 1500/s, max 2000/s, total 8000";
    EXPECT_EQ(out.text(), stop_text + "\n");
    EXPECT_FALSE(g_tracking);
    EXPECT_TRUE(g_live);
    EXPECT_EQ(g_status_label->text, "stopped");
    EXPECT_EQ(g_summary_label->text, stop_text);
    EXPECT_EQ(g_snap_index, 2);
    // The next view refresh writes the live summary again.
    refresh_view();
    EXPECT_EQ(g_summary_label->text, "live: 2 samples; avg 1500/s; max 2000/s; total 8000");
}

TEST_F(Actions, AxisFollowsTheIntervalAsTyped) {
    do_track();
    for (int i = 1; i <= 60; ++i) sample_at(100.0 + i, 5000 + 100u * i);
    g_interval_entry->set_text("nan");
    refresh_view();
    EXPECT_EQ(g_graph->x_labels[9], "10s");
    EXPECT_EQ(g_graph->x_labels[59], "60s");
    g_interval_entry->set_text("2");
    refresh_view();
    EXPECT_EQ(g_graph->x_labels[19], "40s");
    EXPECT_EQ(g_graph->x_labels[59], "120s");
    EXPECT_EQ(g_graph->x_labels[58], "");
}

TEST_F(Actions, SelftestKeepsTheLiveStatistics) {
    do_track();
    sample_at(101.0, 6000);
    const std::vector<double> hist = g_hist;
    // The counter file does not change, so every self-test rate is 0; the
    // divisor and the glyph counts are what matter here.
    apptest::StdoutCapture out;
    do_selftest();
    const std::string text = out.text();
    EXPECT_EQ(text,
              "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 6000\n" +
                  kHistPrefix + " \n" +
                  "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 6000\n" +
                  kHistPrefix + "  \n" +
                  "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 6000\n" +
                  kHistPrefix + "   \n" + "selftest: ok (3 samples, graph drawn)\n");
    EXPECT_EQ(g_status_label->text, "selftest: PASS");
    EXPECT_TRUE(g_hist == hist);
    EXPECT_EQ(g_snap_index, 1);
    EXPECT_TRUE(g_tracking);
}

TEST_F(Actions, SelftestFailsWhenTheCounterGoes) {
    g_stat_path = "/nonexistent/hopmeter/stat";
    apptest::StdoutCapture out;
    do_selftest();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g_status_label->text, "selftest: FAIL (see stdout)");
}

}  // namespace
