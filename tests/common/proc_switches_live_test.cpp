// The per-process reader against real processes: a child that sleeps
// 0.5 ms in a loop (about 2,000 voluntary switches a second) and one whose
// two busy threads share one processor (they push each other off it:
// involuntary switches). Both must be among the culprits with the right
// kind dominating, at the rates that the test reads from their own status
// files over the same interval; and all processes together must stay within
// the system's counter over that interval. The program runs alone (SERIAL):
// the suite's own parallel programs would outrank the crowd, whose rate the
// scheduler's tick bounds (about 250 a second).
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

// A child among the culprits, or else (on a machine busier than the child,
// where the program runs alone but others' work goes on) a full list of
// processes that all switched more than it did.
const QzProcRate* culprit_or_outranked(const QzProcTop& top, pid_t pid, double own_rate,
                                       const char* what) {
    if (const QzProcRate* r = find(top, pid)) return r;
    EXPECT_EQ(top.count, kQzTopMax) << what << " is missing from a list with room";
    if (top.count > 0) {
        EXPECT_GE(top.procs[top.count - 1].total(), 0.9 * own_rate)
            << what << " was left out for a process that switched less";
    }
    std::printf("%s (%.0f/s) outranked by %d busier processes\n", what, own_rate,
                static_cast<int>(top.count));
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

    const double t1 = now_seconds();
    ASSERT_TRUE(reader.sample(t1, kQzTopMax, top));
    // After the reading: each thread's switches were counted between its two
    // readings, which the two system readings enclose only this way round.
    const double sys1 = read_ctxt_line();
    const TaskCounts s1 = read_task_counts(sleeping), c1 = read_task_counts(crowded);
    const double own1 = now_seconds();

    const double own_dt = own1 - own0;
    const double sv = (s1.voluntary - s0.voluntary) / own_dt;
    const double ci = (c1.involuntary - c0.involuntary) / own_dt;
    EXPECT_GT(sv, 1000);  // it really sleeps about 2,000 times a second
    const QzProcRate* s = culprit_or_outranked(top, sleeping, sv, "the sleeper");
    const QzProcRate* c = culprit_or_outranked(top, crowded, ci, "the crowd");
    if (s) {
        std::printf("sleeper: read %.0f/s v %.0f i %.0f, status files v %.0f/s\n", s->total(),
                    s->voluntary, s->involuntary, sv);
        EXPECT_GT(s->voluntary, 10 * s->involuntary);
        EXPECT_NEAR(s->voluntary, sv, 0.10 * sv);
    }
    if (c) {
        std::printf("crowd:   read %.0f/s v %.0f i %.0f, status files i %.0f/s\n", c->total(),
                    c->voluntary, c->involuntary, ci);
        EXPECT_GT(c->involuntary, 10 * c->voluntary);
        EXPECT_NEAR(c->involuntary, ci, 0.10 * ci);
    }

    // Every switch is one task's switch-out; the system counter also counts
    // those of the idle tasks (not in /proc) and of threads that ended in
    // the interval, which no process reading sees. Compared as counts: the
    // system's window encloses every thread's, so no tolerance is needed
    // beyond the rounding of rate times interval.
    const double counted = top.sum_rate * top.interval;
    const double system_count = sys1 - sys0;
    std::printf("all processes %.0f switches, system %.0f (%.2f of it), %d processes, %d threads\n",
                counted, system_count, counted / system_count, top.processes, top.threads);
    EXPECT_LE(counted, system_count + 0.5);
}

}  // namespace
