// hopmeter's rate against the system's own tool: over the same 30 seconds,
// the mean of hopmeter's samples at a 1 s interval and the mean of
// `vmstat 1`'s cs column (its first line, the average since boot, left out)
// agree within 10%.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"

namespace {

struct VmstatLine {
    double cs;
    double t;  // when it was read
};

// `vmstat -n 1 31`: the header lines, then 31 lines of which the first is
// the average since boot.
std::vector<VmstatLine> run_vmstat() {
    std::vector<VmstatLine> out;
    std::FILE* p = popen("vmstat -n 1 31", "r");
    if (!p) return out;
    char buf[512];
    int cs_column = -1;
    bool first = true;
    while (std::fgets(buf, sizeof buf, p)) {
        const double t = e2e::now_seconds();
        std::istringstream fields(buf);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        if (cs_column < 0) {
            for (std::size_t i = 0; i < words.size(); ++i)
                if (words[i] == "cs") cs_column = static_cast<int>(i);
            continue;
        }
        if (static_cast<int>(words.size()) <= cs_column) continue;
        if (first) {
            first = false;  // since boot
            continue;
        }
        out.push_back({std::stod(words[static_cast<std::size_t>(cs_column)]), t});
    }
    pclose(p);
    return out;
}

TEST(HopmeterRate, AgreesWithVmstatOverThirtySeconds) {
    e2e::Session s;
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    s.wait_line("ctx switches: ");
    const std::vector<VmstatLine> vm = run_vmstat();
    ASSERT_EQ(vm.size(), 30u);
    const std::vector<e2e::Line> lines = s.lines();
    s.xvfb().kill_now();
    EXPECT_EQ(s.wait_exit(), 0);

    // hopmeter's samples that ended inside vmstat's thirty seconds.
    const double from = vm.front().t - 1.0;
    const double to = vm.back().t;
    double hop_sum = 0;
    int hop_n = 0;
    for (const e2e::Line& l : lines) {
        double rate = 0;
        if (l.t <= from || l.t > to) continue;
        if (std::sscanf(l.text.c_str(), "ctx switches: %lf/s", &rate) != 1) continue;
        hop_sum += rate;
        ++hop_n;
    }
    ASSERT_GE(hop_n, 25);
    double vm_sum = 0;
    for (const VmstatLine& v : vm) vm_sum += v.cs;
    const double hop_mean = hop_sum / hop_n;
    const double vm_mean = vm_sum / static_cast<double>(vm.size());
    RecordProperty("hopmeter_mean", std::to_string(hop_mean));
    RecordProperty("vmstat_mean", std::to_string(vm_mean));
    std::printf("hopmeter mean %.0f/s over %d samples, vmstat mean %.0f/s over %zu lines\n",
                hop_mean, hop_n, vm_mean, vm.size());
    EXPECT_NEAR(hop_mean, vm_mean, 0.10 * vm_mean);
}

}  // namespace
