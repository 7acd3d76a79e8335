// The four actions and the view updates over widgets that have no display
// (their texts and graph fields are what the next frame would show), a
// counter file each case writes and a scripted clock; and the interval rule
// shared by the idle wait and the axis labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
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
        const IntervalWait w = interval_wait_of(interval_seconds(c.text));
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
    EXPECT_EQ(interval_wait_ms(interval_wait_of(interval_seconds("2.3"))), 2300);
}

TEST(Interval, AxisLabelsGiveEachSampleItsOwnTime) {
    // Written over longer labels that were there before.
    std::vector<std::string> labels(9, "9999.9s");
    x_axis_labels({0, 0.2, 1.0, 1.04, 2.5, 12, 59.96, 150.4}, labels);
    const std::vector<std::string> expected = {"0s",   "0.2s", "1s",  "1s",
                                               "2.5s", "12s",  "60s", "150s"};
    EXPECT_EQ(labels, expected);
    x_axis_labels({}, labels);
    EXPECT_TRUE(labels.empty());
}

// Whole seconds as printf writes them: rounded to the nearest, halves to
// the even neighbour, and counts too large for a plain integer as well.
TEST(Interval, AxisLabelsRoundWholeSecondsAsPrintfDoes) {
    const std::pair<double, const char*> cases[] = {
        {0.04, "0s"},
        {0.96, "1s"},
        {99.96, "100s"},
        {100.5, "100s"},
        {101.5, "102s"},
        {123456.5, "123456s"},
        {3599.97, "3600s"},
        {999999999999999.0, "999999999999999s"},
        {1e15, "1000000000000000s"},
        {4503599627370497.0, "4503599627370497s"},
        {1e17, "100000000000000000s"},
    };
    for (const auto& [t, text] : cases) {
        std::vector<std::string> labels;
        x_axis_labels({t}, labels);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0], text) << t;
    }
}

// Which interval texts are marked as unusable: anything but one number
// within 0.1 .. 60.
TEST(Interval, UsableTextIsOneNumberInRange) {
    const std::pair<const char*, bool> cases[] = {
        {"1.0", true},   {" 2.5 ", true}, {"0.1", true},  {"60", true},    {"0.09", false},
        {"60.5", false}, {"", false},     {"abc", false}, {"2abc", false}, {"nan", false},
        {"inf", false},  {"-3", false},   {"0", false},   {"1e1", true},
    };
    for (const auto& [text, usable] : cases) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_EQ(interval_usable(text), usable);
    }
}

// The view after new samples: (start, span) before, the positions shown
// before, the samples added and the positions now, and (start, span) after.
struct FollowCase {
    const char* name;
    double start, span;
    int old_n, added, new_n;
    double want_start, want_span;
};

TEST(Interval, ZoomedViewFollowsNewSamples) {
    const FollowCase cases[] = {
        {"all stays all", 0, 0, 30, 1, 31, 0, 0},
        {"span of everything is all", 0, 30, 30, 1, 31, 0, 0},
        {"zoomed keeps its samples", 5, 10, 30, 1, 31, 5, 10},
        {"full history shifts with the dropped", 5, 10, 60, 1, 60, 4, 10},
        {"at the newest keeps the newest", 20, 10, 30, 2, 32, 22, 10},
        {"at the newest of a full history", 50, 10, 60, 3, 60, 50, 10},
        {"dropped past the start stops at 0", 0.5, 10, 60, 2, 60, 0, 10},
        {"data started over", 5, 10, 30, -30, 0, 0, 0},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        XGraph g(nullptr, 0, 0, nullptr, nullptr, 20, 100, 920, 380);
        g.view_start = c.start;
        g.view_span = c.span;
        follow_view(g, c.old_n, c.added, c.new_n);
        EXPECT_DOUBLE_EQ(g.view_start, c.want_start);
        EXPECT_DOUBLE_EQ(g.view_span, c.want_span);
    }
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
        std::vector<std::string> labels;
        for (int i = 1; i <= 12; ++i) labels.push_back(std::to_string(i) + "s");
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

TEST_F(Actions, AxisKeepsEachSampleTimeWhenTheIntervalChanges) {
    do_track();
    g_interval_entry->set_text("0.2");
    for (int i = 1; i <= 10; ++i) sample_at(100.0 + 0.2 * i, 5000 + 100u * i);
    EXPECT_EQ(g_graph->x_labels[9], "2s");
    g_interval_entry->set_text("3");
    refresh_view();
    EXPECT_EQ(g_graph->x_labels[9], "2s");
    sample_at(105.0, 7000);
    EXPECT_EQ(g_graph->x_labels[0], "0.2s");
    EXPECT_EQ(g_graph->x_labels[10], "5s");
}

// After a spike has left the sixty kept rates, the graph and the sparkline
// scale to the rates still shown; the maximum stays the one since the reset.
TEST_F(Actions, ScaleFollowsTheKeptRates) {
    do_track();
    std::uint64_t counter = 5000;
    double t = 100;
    counter += 1000000;
    sample_at(t += 1, counter);
    for (int i = 0; i < 60; ++i) sample_at(t += 1, counter += 100 + 10 * (i % 2));
    EXPECT_EQ(g_max, 1000000);
    EXPECT_DOUBLE_EQ(g_graph->y_max, 1.15 * 110);
    std::string levels;
    for (int i = 0; i < 30; ++i) levels += "#@";  // 100 and 110 against 110
    EXPECT_EQ(g_spark_label->text, kHistPrefix + levels);
    EXPECT_NE(g_info_label->text.find("max:   1000000/s"), std::string::npos) << g_info_label->text;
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
