// The console side of --top and the measured interval: the culprits line
// (names made printable, unreadable processes counted), the line order of
// one sample, and the note that a sample came more than 5% off its
// interval, which only --top or --verbose turn on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app_test_support.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers; the fixture sets
// the unit's globals.
#include HOPMETER_APP_UNIT
#include "sampler_fixture.h"

namespace {

QzProcRate culprit(int pid, const char* comm, double v, double i) {
    QzProcRate r;
    r.pid = pid;
    std::strncpy(r.comm, comm, sizeof r.comm - 1);
    r.voluntary = v;
    r.involuntary = i;
    return r;
}

struct TopCase {
    const char* what;
    std::vector<QzProcRate> procs;
    int unreadable;
    std::string line;
};

TEST(TopConsole, CulpritsLine) {
    const TopCase cases[] = {
        {"two culprits",
         {culprit(2231, "firefox", 1100, 103), culprit(871, "Xorg", 530, 10)},
         0,
         "top: firefox(2231) 1203/s v 1100 i 103; Xorg(871) 540/s v 530 i 10\n"},
        {"control bytes shown as '?', other bytes kept",
         {culprit(5, "a\nb\tc\x7f\xc3\xa9", 0.4, 2.6)},
         0,
         "top: a?b?c?\xc3\xa9(5) 3/s v 0 i 3\n"},
        {"nobody switched", {}, 0, "top: (none)\n"},
        {"one unreadable",
         {culprit(1, "init", 2, 0)},
         1,
         "top: init(1) 2/s v 2 i 0; 1 process not readable\n"},
        {"several unreadable", {}, 3, "top: (none); 3 processes not readable\n"},
    };
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.what);
        QzProcTop top;
        for (const QzProcRate& r : c.procs) top.procs[top.count++] = r;
        top.unreadable = c.unreadable;
        apptest::StdoutCapture out;
        print_top(top);
        EXPECT_EQ(out.text(), c.line);
    }
}

// A baseline of 1000 switches at 10 s.
class TopSampling : public apptest::Sampler {
  protected:
    void SetUp() override {
        Sampler::SetUp();
        set_baseline(1000, 10);
    }
};

struct NoteCase {
    std::int32_t top;
    std::int32_t verbosity;
    double interval;  // measured, against the asked 1.0 s
    const char* note;
};

TEST_F(TopSampling, LateOrEarlySamplesSayTheirMeasuredInterval) {
    const NoteCase cases[] = {
        {0, 0, 1.5, ""},  // neither option: the line stays as it is
        {0, -1, 1.5, ""},
        {0, 1, 1.5, "  (interval 1.500 s, asked 1.000 s)"},
        {3, 0, 1.5, "  (interval 1.500 s, asked 1.000 s)"},
        {0, 1, 0.9, "  (interval 0.900 s, asked 1.000 s)"},
        {0, 1, 1.049, ""},  // within 5%
        {0, 1, 0.951, ""},
        {0, 1, 1.051, "  (interval 1.051 s, asked 1.000 s)"},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " verbosity " << c.verbosity
                                        << " interval " << c.interval);
        SetUp();
        g_opts.top = c.top;
        g_opts.verbosity = c.verbosity;
        bool ok = false;
        const std::string out = step(10 + c.interval, 1000 + 3000, &ok);
        ASSERT_TRUE(ok);
        char rate[32];
        std::snprintf(rate, sizeof rate, "%9.0f", 3000 / c.interval);
        const std::string figures = std::string("ctx switches: ") + rate + "/s  avg: " + rate +
                                    "/s  max: " + rate + "/s  total: 4000" + c.note + "\n";
        ASSERT_EQ(out.substr(0, figures.size()), figures);
        const std::size_t history_end = out.find('\n', figures.size());
        ASSERT_NE(history_end, std::string::npos);
        const std::string rest = out.substr(history_end + 1);
        if (c.top > 0) {
            // The culprits line follows the sample's two lines.
            EXPECT_EQ(rest.rfind("top:", 0), 0u) << rest;
            EXPECT_EQ(rest.find('\n'), rest.size() - 1) << rest;
        } else {
            EXPECT_EQ(rest, "");
        }
    }
}

// The readout notes follow the history: each rate gets the three largest
// culprits of its own sample; samples without kept culprits (example data,
// a reading that found none) get none, and a slot reused by a later sample
// is not taken for an earlier one.
TEST(TopHover, NotesFollowTheHistory) {
    reset_stats();
    g_opts.top = 5;
    QzProcTop four;
    four.procs[four.count++] = culprit(1, "a", 30, 1);
    four.procs[four.count++] = culprit(2, "b", 20, 0);
    four.procs[four.count++] = culprit(3, "c", 10, 0);
    four.procs[four.count++] = culprit(4, "d", 5, 0);
    const std::string three = "a(1) 31/s v 30 i 1\nb(2) 20/s v 20 i 0\nc(3) 10/s v 10 i 0";
    for (int s = 1; s <= 3; ++s) record_rate(100, 100, s);
    g_top_hist[2 % kHistMax] = {2, four};
    g_top_hist[3 % kHistMax] = {3, QzProcTop{}};
    EXPECT_EQ(hover_notes(), (std::vector<std::string>{"", three, ""}));
    // 60 more samples: the history holds samples 4..63; slot 2 is sample
    // 62's now, and sample 63's culprits are the four.
    for (int s = 4; s <= 63; ++s) record_rate(100, 100, s);
    g_top_hist[63 % kHistMax] = {63, four};
    const std::vector<std::string> notes = hover_notes();
    ASSERT_EQ(notes.size(), 60u);
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) EXPECT_EQ(notes[i], "") << i;
    EXPECT_EQ(notes.back(), three);
    reset_stats();
    EXPECT_EQ(top_of_sample(63), nullptr);
    g_opts = QzOptions{};
}

// The metrics file of one sample: the counter, the rate and, with --top,
// both kinds of every culprit, names escaped for the exposition format.
TEST(TopMetrics, FileTextOfOneSample) {
    apptest::TempFile dir_marker;
    const std::string path = std::string(dir_marker.path()) + ".prom";
    std::string err;
    ASSERT_TRUE(g_metrics.open(path, err)) << err;
    QzProcTop top;
    top.procs[top.count++] = culprit(2231, "fire\"fox\n", 1100, 103.25);
    top.procs[top.count++] = culprit(7, "a\\b\xff", 0, 1);
    const std::string head =
        "# HELP hopmeter_context_switches_total Context switches since boot (the kernel's ctxt "
        "counter).\n"
        "# TYPE hopmeter_context_switches_total counter\n"
        "hopmeter_context_switches_total 18446744073709551615\n"
        "# HELP hopmeter_context_switch_rate Context switches per second over the latest sample "
        "interval.\n"
        "# TYPE hopmeter_context_switch_rate gauge\n"
        "hopmeter_context_switch_rate 1234.500\n";
    write_metrics(1234.5, 18446744073709551615ULL, &top);
    std::ifstream in(path, std::ios::binary);
    const std::string with_top((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(with_top,
              head +
                  "# HELP hopmeter_process_context_switch_rate Context switches per second of the "
                  "processes switching most, by kind (voluntary: gave up the processor; "
                  "involuntary: pushed off it).\n"
                  "# TYPE hopmeter_process_context_switch_rate gauge\n"
                  "hopmeter_process_context_switch_rate{comm=\"fire\\\"fox\\n\",pid=\"2231\","
                  "kind=\"voluntary\"} 1100.000\n"
                  "hopmeter_process_context_switch_rate{comm=\"fire\\\"fox\\n\",pid=\"2231\","
                  "kind=\"involuntary\"} 103.250\n"
                  "hopmeter_process_context_switch_rate{comm=\"a\\\\b\\\\xff\",pid=\"7\","
                  "kind=\"voluntary\"} 0.000\n"
                  "hopmeter_process_context_switch_rate{comm=\"a\\\\b\\\\xff\",pid=\"7\","
                  "kind=\"involuntary\"} 1.000\n");
    write_metrics(1234.5, 18446744073709551615ULL, nullptr);
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), head);
    g_metrics = QzMetricsFile{};
    std::remove(path.c_str());
}

}  // namespace
