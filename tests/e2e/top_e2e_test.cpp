// hopmeter --top on its console: with a sleeping child (voluntary
// switches) and a crowded one (two busy threads on one processor:
// involuntary switches) running, every sample's two lines are followed by
// a culprits line that names both, each with its own kind dominating.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e_session.h"
#include "switch_children.h"

namespace {

struct Culprit {
    double total = 0, voluntary = 0, involuntary = 0;
};

// "top: name(pid) R/s v V i I; ..." by pid. Names hold no "(" here.
std::map<int, Culprit> parse_top(const std::string& line) {
    std::map<int, Culprit> out;
    std::size_t at = line.find(' ');
    while (at != std::string::npos) {
        const std::size_t open = line.find('(', at);
        if (open == std::string::npos) break;
        int pid = 0;
        Culprit c;
        if (std::sscanf(line.c_str() + open, "(%d) %lf/s v %lf i %lf", &pid, &c.total, &c.voluntary,
                        &c.involuntary) == 4)
            out[pid] = c;
        at = line.find("; ", open);
    }
    return out;
}

// A child named on the line, or else (on a machine busier than the child)
// a full line of twenty processes that all switched more than it did.
bool named_or_outranked(const std::map<int, Culprit>& culprits, int pid, double own_rate,
                        const char* what) {
    if (culprits.count(pid)) return true;
    EXPECT_EQ(culprits.size(), 20u) << what << " is missing from a line with room";
    for (const auto& [other, c] : culprits)
        EXPECT_GE(c.total, 0.8 * own_rate) << what << " was left out for " << other;
    std::printf("%s (%.0f/s) outranked by %zu busier processes\n", what, own_rate, culprits.size());
    return false;
}

TEST(HopmeterTop, ConsoleNamesTheSleeperAndTheCrowdWithTheirKinds) {
    // Children first, while this process has no other thread.
    testsupport::SwitchChild sleeper(testsupport::SwitchChild::Sleeper);
    testsupport::SwitchChild crowd(testsupport::SwitchChild::Crowd);
    ASSERT_GT(sleeper.pid(), 0);
    ASSERT_GT(crowd.pid(), 0);
    e2e::Session s;
    ASSERT_TRUE(s.start({"--top", "20"}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    // The children's own rates between the last two culprits lines, from
    // their status files, read as each line arrives.
    std::size_t at = s.wait_line("top:");
    for (int i = 0; i < 1 && at != std::string::npos; ++i) at = s.wait_line("top:", at + 1);
    const testsupport::TaskCounts s0 = testsupport::read_task_counts(sleeper.pid());
    const testsupport::TaskCounts c0 = testsupport::read_task_counts(crowd.pid());
    const double t0 = e2e::now_seconds();
    if (at != std::string::npos) at = s.wait_line("top:", at + 1);
    const testsupport::TaskCounts s1 = testsupport::read_task_counts(sleeper.pid());
    const testsupport::TaskCounts c1 = testsupport::read_task_counts(crowd.pid());
    const double t1 = e2e::now_seconds();
    ASSERT_NE(at, std::string::npos) << s.err_text();
    const std::vector<e2e::Line> lines = s.lines();
    s.xvfb().kill_now();
    EXPECT_EQ(s.wait_exit(), 0);

    ASSERT_GE(at, 2u);
    EXPECT_EQ(lines[at - 2].text.rfind("ctx switches: ", 0), 0u);
    EXPECT_EQ(lines[at - 1].text.rfind("history (switches/s, oldest -> newest): ", 0), 0u);
    const std::string& top = lines[at].text;
    std::printf("%s\n", top.c_str());
    const std::map<int, Culprit> culprits = parse_top(top);
    const double own_v = (s1.voluntary - s0.voluntary) / (t1 - t0);
    const double own_i = (c1.involuntary - c0.involuntary) / (t1 - t0);
    // What the sleeper manages depends on the machine (about 2,000 a second
    // when idle, some 700 with two busy processes on its two processors), so
    // hopmeter's figure is held against the kernel's count over the same
    // second, not against a fixed rate.
    EXPECT_GT(own_v, 100) << "the sleeper hardly ran";
    if (named_or_outranked(culprits, sleeper.pid(), own_v, "the sleeper")) {
        const Culprit& sv = culprits.at(sleeper.pid());
        EXPECT_NEAR(sv.voluntary, own_v, 0.3 * own_v);
        EXPECT_GT(sv.voluntary, 10 * sv.involuntary);
    }
    if (named_or_outranked(culprits, crowd.pid(), own_i, "the crowd")) {
        const Culprit& cr = culprits.at(crowd.pid());
        EXPECT_GT(cr.involuntary, 10 * cr.voluntary);
    }
    // Largest first.
    double previous = 1e300;
    std::size_t pos = 0;
    while ((pos = top.find(") ", pos)) != std::string::npos) {
        double total = 0;
        std::sscanf(top.c_str() + pos + 2, "%lf", &total);
        EXPECT_LE(total, previous) << top;
        previous = total;
        ++pos;
    }
}

}  // namespace
