// The sampler over a scripted clock and a counter file that each step
// rewrites, for the test programs that compile the application's unit:
// include it after HOPMETER_APP_UNIT, whose globals it sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app_test_support.h"

namespace apptest {

class Sampler : public testing::Test {
  protected:
    void SetUp() override {
        g_prev_ctxt = 0;
        g_prev_t = 0;
        g_baseline_ok = false;
        g_tracking = true;
        reset_stats();
        g_stat_path = stat_.path();
        g_now = fake_now;
    }
    void TearDown() override {
        g_stat_path = "/proc/stat";
        g_now = monotonic_now;
        g_opts = QzOptions{};
    }

    // What the restart action leaves behind: a reading as the baseline.
    void set_baseline(std::uint64_t counter, double t) {
        g_prev_ctxt = counter;
        g_prev_t = t;
        g_baseline_ok = true;
    }

    // One sampling step at time t with the counter file reading `counter`;
    // returns what it printed.
    std::string step(double t, std::uint64_t counter, bool* ok = nullptr) {
        stat_.write("cpu  10 0 20 30 0 0 0 0 0 0\nintr 5 0 1\nctxt " + std::to_string(counter) +
                    "\nbtime 1700000000\n");
        g_fake_time = t;
        StdoutCapture out;
        const bool result = take_sample();
        if (ok) *ok = result;
        return out.text();
    }

    TempFile stat_;
};

}  // namespace apptest
