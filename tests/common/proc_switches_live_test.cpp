// The per-process reader against real processes: a child that sleeps
// 0.5 ms in a loop (about 2,000 voluntary switches a second) and one whose
// two busy threads share one processor (they push each other off it:
// involuntary switches). Both must be among the culprits with the right
// kind dominating, at the rates that the test reads from their own status
// files over the same interval; and all processes together must stay within
// the system's counter over that interval.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/proc_switches.h"
#include "switch_children.h"

namespace {

using testsupport::read_task_counts;
using testsupport::SwitchChild;
using testsupport::TaskCounts;

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double read_ctxt_line() {
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ctxt ", 0) == 0) return std::stod(line.substr(5));
    return -1;
}

const QzProcRate* find(const QzProcTop& top, pid_t pid) {
    for (int i = 0; i < top.count; ++i)
        if (top.procs[i].pid == pid) return &top.procs[i];
    return nullptr;
}

TEST(ProcSwitchesLive, SleeperAndCrowdAreNamedAtTheirOwnRates) {
    SwitchChild sleeper(SwitchChild::Sleeper);
    SwitchChild crowd(SwitchChild::Crowd);
    const pid_t sleeping = sleeper.pid();
    const pid_t crowded = crowd.pid();
    ASSERT_GT(sleeping, 0);
    ASSERT_GT(crowded, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both under way

    QzProcSwitches reader;
    QzProcTop top;
    const double sys0 = read_ctxt_line();
    const double t0 = now_seconds();
    ASSERT_TRUE(reader.sample(t0, kQzTopMax, top));
    const TaskCounts s0 = read_task_counts(sleeping), c0 = read_task_counts(crowded);
    const double own0 = now_seconds();

    std::this_thread::sleep_for(std::chrono::seconds(2));

    const double sys1 = read_ctxt_line();
    const double t1 = now_seconds();
    ASSERT_TRUE(reader.sample(t1, kQzTopMax, top));
    const TaskCounts s1 = read_task_counts(sleeping), c1 = read_task_counts(crowded);
    const double own1 = now_seconds();

    const double own_dt = own1 - own0;
    const QzProcRate* s = find(top, sleeping);
    const QzProcRate* c = find(top, crowded);
    ASSERT_NE(s, nullptr) << "the sleeper is not among the culprits";
    ASSERT_NE(c, nullptr) << "the crowded process is not among the culprits";
    const double sv = (s1.voluntary - s0.voluntary) / own_dt;
    const double ci = (c1.involuntary - c0.involuntary) / own_dt;
    std::printf("sleeper: read %.0f/s v %.0f i %.0f, status files v %.0f/s\n", s->total(),
                s->voluntary, s->involuntary, sv);
    std::printf("crowd:   read %.0f/s v %.0f i %.0f, status files i %.0f/s\n", c->total(),
                c->voluntary, c->involuntary, ci);
    EXPECT_GT(s->voluntary, 10 * s->involuntary);
    EXPECT_GT(c->involuntary, 10 * c->voluntary);
    EXPECT_GT(sv, 1000);  // it really sleeps about 2,000 times a second
    EXPECT_NEAR(s->voluntary, sv, 0.10 * sv);
    EXPECT_NEAR(c->involuntary, ci, 0.10 * ci);

    // Every switch is one task's switch-out; the system counter also counts
    // those of the idle tasks (not in /proc) and of threads that ended in
    // the interval, which no process reading sees.
    const double system_rate = (sys1 - sys0) / (t1 - t0);
    std::printf("all processes %.0f/s, system %.0f/s (%.2f of it), %d processes, %d threads\n",
                top.sum_rate, system_rate, top.sum_rate / system_rate, top.processes, top.threads);
    EXPECT_LE(top.sum_rate, 1.02 * system_rate);
}

}  // namespace
