// take_sample, record_rate and reset_stats over a scripted clock and a
// counter file that each step rewrites: the rate against the measured time,
// steps whose clock does not advance, a counter that goes down, the 60-entry
// window, and the lost counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_test_support.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers; the fixture sets
// the unit's globals.
#include HOPMETER_APP_UNIT
#include "sampler_fixture.h"

namespace {

using apptest::Sampler;

TEST_F(Sampler, FirstStepAfterBaselineYieldsTheMeasuredRate) {
    set_baseline(1000, 10.0);
    bool ok = false;
    const std::string out = step(12.0, 3000, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out,
              "ctx switches:      1000/s  avg:      1000/s  max:      1000/s  total: 3000\n"
              "history (switches/s, oldest -> newest): \xe2\x96\x88\n");
    EXPECT_EQ(g_hist, std::vector<double>{1000});
    EXPECT_EQ(g_snap_index, 1);
    EXPECT_EQ(g_total, 3000u);
    EXPECT_EQ(g_prev_ctxt, 3000u);
    EXPECT_EQ(g_prev_t, 12.0);
    EXPECT_TRUE(g_tracking);
}

TEST_F(Sampler, WithoutBaselineTheFirstStepRecordsZeroAndBecomesTheBaseline) {
    EXPECT_EQ(step(5.0, 1000),
              "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 1000\n"
              "history (switches/s, oldest -> newest):  \n");
    EXPECT_TRUE(g_baseline_ok);
    step(7.0, 1600);
    EXPECT_EQ(g_hist, (std::vector<double>{0, 300}));
    EXPECT_EQ(g_sum, 300);
    EXPECT_EQ(g_snap_index, 2);
}

// A clock that stands still or steps back records 0; the sample still counts
// and the baseline still moves, so the next rate is measured from it.
TEST_F(Sampler, ClockNotAdvancingRecordsZeroAndMovesTheBaseline) {
    set_baseline(1000, 10.0);
    step(10.0, 2000);
    step(9.0, 2500);
    EXPECT_EQ(g_prev_t, 9.0);
    EXPECT_EQ(g_prev_ctxt, 2500u);
    const std::string out = step(11.0, 3500);
    EXPECT_EQ(g_hist, (std::vector<double>{0, 0, 500}));
    EXPECT_EQ(g_snap_index, 3);
    EXPECT_EQ(out,
              "ctx switches:       500/s  avg:       167/s  max:       500/s  total: 3500\n"
              "history (switches/s, oldest -> newest):   \xe2\x96\x88\n");
}

// The difference is unsigned: 1000 - 5000 wraps to 2^64 - 4000, whose nearest
// double is 2^64 - 4096.
TEST_F(Sampler, CounterGoingDownWrapsToAHugeRate) {
    set_baseline(5000, 1.0);
    const std::string out = step(2.0, 1000);
    ASSERT_EQ(g_hist.size(), 1u);
    EXPECT_EQ(g_hist[0], 18446744073709547520.0);
    EXPECT_EQ(g_max, 18446744073709547520.0);
    EXPECT_EQ(g_total, 1000u);
    EXPECT_EQ(out,
              "ctx switches: 18446744073709547520/s  avg: 18446744073709547520/s  max: "
              "18446744073709547520/s  total: 1000\n"
              "history (switches/s, oldest -> newest): \xe2\x96\x88\n");
}

// 61 samples: the first (and largest) rate leaves the history but stays in
// the average and the maximum.
TEST_F(Sampler, SixtyOneSamplesKeepTheLatestSixty) {
    set_baseline(0, 0.0);
    std::uint64_t counter = 100000;
    step(1.0, counter);
    std::vector<double> expected;
    std::string last;
    for (int i = 1; i <= 60; ++i) {
        counter += 1000u * i;
        last = step(1.0 + i, counter);
        expected.push_back(1000.0 * i);
    }
    EXPECT_EQ(g_hist, expected);
    EXPECT_EQ(g_snap_index, 61);
    EXPECT_EQ(g_sum, 1930000);
    EXPECT_EQ(g_max, 100000);
    EXPECT_EQ(g_total, 1930000u);
    const std::string figures =
        "ctx switches:     60000/s  avg:     31639/s  max:    100000/s  total: 1930000\n";
    ASSERT_EQ(last.substr(0, figures.size()), figures);
    // 60 positions: levels rise from blank (1000 of 100000) to 5 (60000).
    const std::string prefix = "history (switches/s, oldest -> newest): ";
    const std::string bars = last.substr(figures.size() + prefix.size());
    EXPECT_EQ(bars.front(), ' ');
    EXPECT_EQ(bars.substr(bars.size() - 4), "\xe2\x96\x85\n");
}

struct LostCase {
    const char* name;
    const char* content;  // null: the file is gone
};

void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.name;
}

class LostCounter : public Sampler, public testing::WithParamInterface<LostCase> {};

// A failed reading reports once, ends watching and leaves every figure and
// the baseline as they were.
TEST_P(LostCounter, StopsWatchingAndKeepsTheStatistics) {
    set_baseline(1000, 1.0);
    step(2.0, 1500);
    step(3.0, 2500);
    const std::vector<double> hist = g_hist;
    if (GetParam().content)
        stat_.write(GetParam().content);
    else
        g_stat_path = "/nonexistent/hopmeter/stat";
    apptest::g_fake_time = 4.0;
    apptest::StdoutCapture out;
    const bool ok = take_sample();
    EXPECT_EQ(out.text(), "hopmeter: lost /proc/stat; stopping\n");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(g_tracking);
    EXPECT_EQ(g_hist, hist);
    EXPECT_EQ(g_snap_index, 2);
    EXPECT_EQ(g_sum, 1500);
    EXPECT_EQ(g_max, 1000);
    EXPECT_EQ(g_total, 2500u);
    EXPECT_EQ(g_prev_ctxt, 2500u);
    EXPECT_EQ(g_prev_t, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Causes, LostCounter,
                         testing::Values(LostCase{"no_ctxt_line", "cpu 1 2 3\nbtime 5\n"},
                                         LostCase{"tab_separated", "ctxt\t2600\n"},
                                         LostCase{"unparsable", "ctxt many\n"},
                                         LostCase{"file_gone", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where /proc/stat does not open, the system's own counter stands in; on
// Windows it is 32 bits wide, and its wrap must show as the switches that
// happened, not as a counter that went down. The feed ends in a failed read.
std::vector<std::uint32_t> g_raw_feed;
std::size_t g_raw_next = 0;
QzCount32 g_raw_count;

bool fed_raw(std::uint32_t* out) {
    if (g_raw_next >= g_raw_feed.size()) return false;
    *out = g_raw_feed[g_raw_next++];
    return true;
}
bool fed_system_ctxt(std::uint64_t* out) {
    return qz_count32_read(g_raw_count, fed_raw, out);
}

TEST_F(Sampler, SystemCounterStandsInAndItsWrapIsNotALoss) {
    g_stat_path = "/nonexistent/hopmeter/stat";
    g_ctxt_fallback = fed_system_ctxt;
    g_raw_feed = {0xFFFFFE00u, 0x100u};
    g_raw_next = 0;
    g_raw_count = QzCount32{};
    std::string out[3];
    bool ok[3] = {};
    for (int i = 0; i < 3; ++i) {
        apptest::g_fake_time = 1.0 + i;
        apptest::StdoutCapture capture;
        ok[i] = take_sample();
        out[i] = capture.text();
    }
    g_ctxt_fallback = qz_system_ctxt;
    EXPECT_TRUE(ok[0]);
    EXPECT_EQ(out[0].substr(0, out[0].find('\n') + 1),
              "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 4294966784\n");
    EXPECT_TRUE(ok[1]);
    EXPECT_EQ(out[1].substr(0, out[1].find('\n') + 1),
              "ctx switches:       768/s  avg:       384/s  max:       768/s  total: 4294967552\n");
    EXPECT_FALSE(ok[2]);
    EXPECT_EQ(out[2], "hopmeter: lost /proc/stat; stopping\n");
    EXPECT_EQ(g_hist, (std::vector<double>{0, 768}));
}

// A reset starts the figures afresh but keeps the baseline, so the next step
// is measured from the last reading before the reset.
TEST_F(Sampler, ResetEmptiesTheFiguresButKeepsBaselineAndFlags) {
    set_baseline(0, 0.0);
    step(1.0, 9000);
    step(2.0, 10000);
    g_live = true;
    reset_stats();
    EXPECT_TRUE(g_hist.empty());
    EXPECT_EQ(g_sum, 0);
    EXPECT_EQ(g_max, 0);
    EXPECT_EQ(g_total, 0u);
    EXPECT_EQ(g_snap_index, 0);
    EXPECT_TRUE(g_baseline_ok);
    EXPECT_TRUE(g_live);
    EXPECT_TRUE(g_tracking);
    EXPECT_EQ(step(4.0, 10400),
              "ctx switches:       200/s  avg:       200/s  max:       200/s  total: 10400\n"
              "history (switches/s, oldest -> newest): \xe2\x96\x88\n");
}

// record_rate is also fed directly (example data, self-test): the maximum
// moves only on a strictly larger rate, the total follows the latest counter.
TEST_F(Sampler, RecordRateKeepsSumMaximumAndTotal) {
    record_rate(0, 7, 0.5);
    EXPECT_EQ(g_max, 0);
    record_rate(40, 8, 1.5);
    record_rate(25, 9, 2.5);
    EXPECT_EQ(g_hist, (std::vector<double>{0, 40, 25}));
    EXPECT_EQ(g_hist_t, (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_EQ(g_sum, 65);
    EXPECT_EQ(g_max, 40);
    EXPECT_EQ(g_total, 9u);
    EXPECT_EQ(g_snap_index, 3);
}

}  // namespace
