// read_ctxt against small /proc/stat stand-ins: which pieces match, how the
// number is taken, and the failures that must leave the target untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_test_support.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT

namespace {

constexpr std::uint64_t kUntouched = 0xdeadbeefcafeULL;

struct CtxtCase {
    const char* name;
    std::string content;
    int rc;
    std::uint64_t value;  // expected when rc is 0
};

// "intr " and digits up to exactly 255 bytes: fgets hands the rest of the
// line over as a piece of its own.
std::string intr_filling_one_piece() {
    return "intr " + std::string(250, '7');
}

const CtxtCase kCases[] = {
    {"plain", "cpu  1 2 3 4\nctxt 4242\nbtime 17\n", 0, 4242},
    {"zero", "ctxt 0\n", 0, 0},
    {"largest_counter", "ctxt 18446744073709551615\n", 0, 18446744073709551615ULL},
    {"blanks_and_tab_after_the_separator", "ctxt  \t 88\n", 0, 88},
    {"plus_sign", "ctxt +7\n", 0, 7},
    {"trailing_text_after_digits", "ctxt 12abc\n", 0, 12},
    {"last_line_without_newline", "cpu 1\nctxt 99", 0, 99},
    {"first_matching_line_wins", "ctxt 1\nctxt 2\n", 0, 1},
    {"embedded_nul_ends_the_comparison", std::string("ct\0xt 5\nctxt 6\n", 15), 0, 6},
    {"tab_separator", "ctxt\t500\n", -1, 0},
    {"no_separator", "ctxt500\n", -1, 0},
    {"bare_keyword", "ctxt\n", -1, 0},
    {"leading_blank", " ctxt 5\n", -1, 0},
    {"upper_case", "CTXT 5\n", -1, 0},
    {"longer_keyword", "ctxts 5\n", -1, 0},
    {"absent", "cpu  1 2 3 4\nbtime 17\nprocesses 3\n", -1, 0},
    {"empty_file", "", -1, 0},
    {"no_digits", "ctxt abc\n", -1, 0},
    {"nothing_after_separator", "ctxt \n", -1, 0},
    {"minus_sign", "ctxt -5\n", -1, 0},
    {"beyond_64_bits", "ctxt 18446744073709551616\n", -1, 0},
    // An unparsable first match decides; the good line after it is not read.
    {"bad_first_match_is_final", "ctxt x\nctxt 3\n", -1, 0},
    // Long lines arrive in pieces, and every piece is tested on its own.
    {"piece_at_255_that_begins_with_ctxt", intr_filling_one_piece() + "ctxt 77 9\nctxt 5\n", 0, 77},
    {"ctxt_inside_a_long_line_off_the_piece_start",
     "intr " + std::string(249, '7') + "ctxt 77\nctxt 5\n", 0, 5},
    {"long_ctxt_line", "ctxt 42" + std::string(300, ' ') + "1\nctxt 9\n", 0, 42},
    {"number_beyond_the_first_piece", "ctxt " + std::string(250, ' ') + "123\nctxt 9\n", -1, 0},
};

void PrintTo(const CtxtCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadCtxtCases : public testing::TestWithParam<CtxtCase> {};

TEST_P(ReadCtxtCases, ResultAndValue) {
    const CtxtCase& c = GetParam();
    apptest::TempFile stat(c.content);
    g_stat_path = stat.path();
    std::uint64_t value = kUntouched;
    EXPECT_EQ(read_ctxt(&value), c.rc);
    EXPECT_EQ(value, c.rc == 0 ? c.value : kUntouched);
    g_stat_path = "/proc/stat";
}

INSTANTIATE_TEST_SUITE_P(Pieces, ReadCtxtCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy of a real 16-CPU /proc/stat, whose "intr" line runs past a thousand
// bytes before the ctxt line.
TEST(ReadCtxt, RealisticFileWithLongIntrLine) {
    g_stat_path = HOPMETER_APP_TEST_DATA "/proc_stat_16cpu.txt";
    std::uint64_t value = kUntouched;
    EXPECT_EQ(read_ctxt(&value), 0);
    EXPECT_EQ(value, 958862u);
    g_stat_path = "/proc/stat";
}

TEST(ReadCtxt, MissingFileOrDirectoryFails) {
    apptest::TempFile gone;
    const std::string missing = std::string(gone.path()) + ".missing";
    const std::string dir = std::filesystem::temp_directory_path().string();
    for (const std::string& path : {missing, dir}) {
        g_stat_path = path.c_str();
        std::uint64_t value = kUntouched;
        EXPECT_EQ(read_ctxt(&value), -1) << path;
        EXPECT_EQ(value, kUntouched) << path;
    }
    g_stat_path = "/proc/stat";
}

// The production path: the kernel's own file, read twice; the counter only
// grows.
TEST(ReadCtxt, KernelCounterIsReadableAndGrows) {
    ASSERT_STREQ(g_stat_path, "/proc/stat");
    std::uint64_t first = 0, second = 0;
    ASSERT_EQ(read_ctxt(&first), 0);
    ASSERT_EQ(read_ctxt(&second), 0);
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
}

}  // namespace
