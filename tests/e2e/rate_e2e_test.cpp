// hopmeter's rate against the kernel's own counter: over thirty samples at a
// 1 s interval, the switches hopmeter's rates account for (each rate times
// the time its line took to follow the previous one) and the growth of the
// ctxt line of /proc/stat, read by the test as the first and the last of
// those lines arrive, agree within 10%.
//
// Both figures cover the same span, give or take the moment a line takes to
// arrive. Comparing with a tool that samples on a clock of its own (vmstat)
// leaves up to a second of difference at each end of the span, where a
// burst of switches at a low system rate moved the means apart by more than
// 10%.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "e2e_session.h"

namespace {

constexpr int kSamples = 30;

// The ctxt line of /proc/stat; 0 when it cannot be read.
double kernel_switches() {
    std::ifstream in("/proc/stat");
    for (std::string word; in >> word;) {
        if (word != "ctxt") continue;
        double v = 0;
        in >> v;
        return v;
    }
    return 0;
}

TEST(HopmeterRate, AgreesWithTheKernelCounterOverThirtySamples) {
    e2e::Session s;
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    std::size_t at = s.wait_line("ctx switches: ");
    ASSERT_NE(at, std::string::npos) << s.err_text();
    const double first_count = kernel_switches();
    double before = e2e::now_seconds();
    double accounted = 0;
    for (int i = 0; i < kSamples; ++i) {
        at = s.wait_line("ctx switches: ", at + 1);
        ASSERT_NE(at, std::string::npos) << "the program ended: " << s.err_text();
        const double now = e2e::now_seconds();
        double rate = -1;
        ASSERT_EQ(std::sscanf(s.lines()[at].text.c_str(), "ctx switches: %lf/s", &rate), 1);
        accounted += rate * (now - before);
        before = now;
    }
    const double kernel = kernel_switches() - first_count;
    s.xvfb().kill_now();
    EXPECT_EQ(s.wait_exit(), testsupport::kStatusAfterServerLoss);
    ASSERT_GT(first_count, 0) << "/proc/stat has no ctxt line";
    std::printf("over %d samples: hopmeter accounts for %.0f switches, the kernel counted %.0f\n",
                kSamples, accounted, kernel);
    EXPECT_NEAR(accounted, kernel, 0.10 * kernel);
}

}  // namespace
