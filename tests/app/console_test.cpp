// print_sample and ascii_sparkline: the exact console text, the worked
// example of twelve rates, and the level rule at its edges in both ramps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app_test_support.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT

namespace {

// Ends with the space that precedes the first glyph, so whatever follows it in the output is the
// sparkline itself plus the newline.
const std::string kHistoryPrefix = "history (switches/s, oldest -> newest): ";

// Runs print_sample with descriptor 1 redirected; text() flushes stdout and puts the descriptor
// back. Returning by value copies the text before the capture that owns it is destroyed.
std::string printed(double rate, double avg, double max, unsigned long long total,
                    const double* hist, int n) {
    apptest::StdoutCapture out;
    print_sample(rate, avg, max, total, hist, n);
    return out.text();
}

TEST(ConsoleReport, NoSamplesYet) {
    EXPECT_EQ(printed(0, 0, 0, 0, nullptr, 0),
              "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 0\n"
              "history (switches/s, oldest -> newest): (no samples yet)\n");
}

// A count of 0 prints "(no samples yet)", but -1 leaves the line empty after the prefix. The
// history pointer is null, so it must not be read.
TEST(ConsoleReport, NegativeCountPrintsOnlyTheNewline) {
    EXPECT_EQ(printed(5, 4, 6, 7, nullptr, -1),
              "ctx switches:         5/s  avg:         4/s  max:         6/s  total: 7\n"
              "history (switches/s, oldest -> newest): \n");
}

// Figures wider than nine characters push the line out rather than being cut.
TEST(ConsoleReport, WideFiguresAreNotCut) {
    // 1 against a maximum of 12345678901 rounds to level 0, a blank: hence two spaces before the
    // newline, one from the prefix and one for the value.
    const double one = 1;
    EXPECT_EQ(printed(12345678901.0, 2, 12345678901.0, 18446744073709551615ULL, &one, 1),
              "ctx switches: 12345678901/s  avg:         2/s  max: 12345678901/s  total: "
              "18446744073709551615\n"
              "history (switches/s, oldest -> newest):  \n");
}

// Twelve rates against their maximum of 6100: levels 2 3 5 3 1 6 7 6 2 8 8 4.
TEST(ConsoleReport, WorkedExampleInBothRamps) {
    // A level is the value's share of the maximum in eighths, rounded: 1200 / 6100 * 8 = 1.57
    // gives 2 (':'), and 5800 gives 7.6, so 8 ('@') like the maximum itself.
    const double v[] = {1200, 2500, 3800, 2100, 900, 4500, 5200, 4900, 1800, 6100, 5800, 3000};
    EXPECT_EQ(ascii_sparkline(v, 12, 6100), ":-+-.*#*:@@=");
    EXPECT_EQ(printed(3000, 3483.3, 6100, 1041800, v, 12),
              "ctx switches:      3000/s  avg:      3483/s  max:      6100/s  total: 1041800\n"
              "history (switches/s, oldest -> newest): "
              "\xe2\x96\x82\xe2\x96\x83\xe2\x96\x85\xe2\x96\x83\xe2\x96\x81\xe2\x96\x86"
              "\xe2\x96\x87\xe2\x96\x86\xe2\x96\x82\xe2\x96\x88\xe2\x96\x88\xe2\x96\x84\n");
}

struct LevelCase {
    const char* name;
    double v;
    double max;
    char ascii;
    const char* block;  // the console glyph, UTF-8
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Halves round up: 381.25 / 6100 * 8 is exactly 0.5 and gives level 1, while 381.24 stays at 0.
// Results are held to 0..8, even when 1e300 / 1e-300 overflows to infinity. A maximum that is
// zero, negative or NaN is replaced by 1, so 0.25 gives level 2.
const LevelCase kLevels[] = {
    {"zero", 0, 6100, ' ', " "},
    {"just_under_a_sixteenth", 381.24, 6100, ' ', " "},
    {"a_sixteenth_goes_up", 381.25, 6100, '.', "\xe2\x96\x81"},
    {"three_sixteenths_go_up", 18.75, 100, ':', "\xe2\x96\x82"},
    {"just_under_three_sixteenths", 18.74, 100, '.', "\xe2\x96\x81"},
    {"half", 50, 100, '=', "\xe2\x96\x84"},
    {"equal_to_max", 6100, 6100, '@', "\xe2\x96\x88"},
    {"above_max", 10000, 6100, '@', "\xe2\x96\x88"},
    {"far_above_a_tiny_max", 1e300, 1e-300, '@', "\xe2\x96\x88"},
    {"negative", -50, 100, ' ', " "},
    {"far_below_a_tiny_max", -1e300, 1e-300, ' ', " "},
    {"zero_with_max_zero", 0, 0, ' ', " "},
    {"max_zero_scales_by_one", 0.5, 0, '=', "\xe2\x96\x84"},
    {"negative_max_scales_by_one", 1, -3, '@', "\xe2\x96\x88"},
    {"nan_value", kNan, 100, ' ', " "},
    {"nan_max_scales_by_one", 0.25, kNan, ':', "\xe2\x96\x82"},
};

class Levels : public testing::TestWithParam<LevelCase> {};

TEST_P(Levels, SameLevelInBothRamps) {
    const LevelCase& c = GetParam();
    EXPECT_EQ(ascii_sparkline(&c.v, 1, c.max), std::string(1, c.ascii));
    const std::string out = printed(0, 0, c.max, 0, &c.v, 1);
    // The first line varies with the case's maximum, NaN included, so only the text after the
    // prefix is compared.
    const std::size_t at = out.find(kHistoryPrefix);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.substr(at + kHistoryPrefix.size()), std::string(c.block) + "\n");
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Edges, Levels, testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsciiSparkline, EmptyForNoValues) {
    const double v = 5;
    EXPECT_EQ(ascii_sparkline(&v, 0, 5), "");
    EXPECT_EQ(ascii_sparkline(nullptr, -3, 5), "");
}

// All rates 0 with a maximum of 0: one blank per value in both ramps.
TEST(AsciiSparkline, AllZeroShowsOnlyBlanks) {
    const double v[] = {0, 0, 0, 0};
    EXPECT_EQ(ascii_sparkline(v, 4, 0), "    ");
    EXPECT_EQ(printed(0, 0, 0, 0, v, 4),
              "ctx switches:         0/s  avg:         0/s  max:         0/s  total: 0\n"
              "history (switches/s, oldest -> newest):     \n");
}

}  // namespace
