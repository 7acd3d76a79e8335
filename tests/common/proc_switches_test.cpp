// The per-process reader on a made-up /proc tree: two readings per case,
// the culprits and rates between them. Threads come and go, pids are
// reused, processes appear before and after the previous reading, files
// are missing, and schedstat decides whether a status file is read again.
#include "common/proc_switches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "../xlib_win32/alloc_count.h"  // replaces the allocation functions
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One thread as the fixture writes it.
struct FakeThread {
    int tid;
    unsigned long long voluntary;
    unsigned long long involuntary;
    std::string schedstat = "";  // empty: one that moves with every reading
};

struct FakeProc {
    int pid;
    std::string comm;
    double started;  // seconds after boot
    std::vector<FakeThread> threads;
};

// The fixture's boot-time clock.
double g_boot = 0;
double fake_boot() {
    return g_boot;
}

// Writes the tree for one reading. Each call makes fresh schedstat figures
// (so that every status file is read) unless a thread gives its own.
void write_tree(const std::string& root, const std::vector<FakeProc>& procs, int reading) {
    fs::remove_all(root);
    fs::create_directories(root);
    for (const FakeProc& p : procs) {
        const std::string dir = root + "/" + std::to_string(p.pid);
        fs::create_directories(dir);
        std::ofstream(dir + "/comm", std::ios::binary) << p.comm << "\n";
        std::ofstream(dir + "/stat")
            << p.pid << " (" << p.comm << ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 "
            << "20 0 1 0 " << static_cast<long long>(p.started * 100) << " 0 0\n";
        if (p.threads.empty()) continue;  // no task directory at all
        for (const FakeThread& t : p.threads) {
            const std::string td = dir + "/task/" + std::to_string(t.tid);
            fs::create_directories(td);
            if (t.voluntary == ~0ull) continue;  // a thread whose files are gone
            std::ofstream(td + "/status")
                << "Name:\t" << p.comm << "\nState:\tS (sleeping)\n"
                << "voluntary_ctxt_switches:\t" << t.voluntary << "\nnonvoluntary_ctxt_switches:\t"
                << t.involuntary << "\n";
            std::ofstream(td + "/schedstat")
                << (t.schedstat.empty()
                        ? std::to_string(1000 * reading) + " 5 " + std::to_string(reading)
                        : t.schedstat)
                << "\n";
        }
    }
}

struct Expect {
    int pid;
    double voluntary;
    double involuntary;
};

struct Case {
    const char* what;
    std::vector<FakeProc> before;
    std::vector<FakeProc> after;
    int n;
    std::vector<Expect> top;  // in order, largest first
    int unreadable;           // in the second reading
};

constexpr unsigned long long kGone = ~0ull;

// A reader over a made-up tree in a private directory, on the fixture's
// boot-time clock.
class ProcSwitches : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.ok());
        fresh_reader();
    }
    // Made in place: a copied reader would point into the other's tables.
    void fresh_reader() {
        reader_.emplace();
        reader_->root = root_;
        reader_->boot_now = fake_boot;
    }
    // One reading of the tree `procs` at `t` on the caller's clock, `boot`
    // seconds after boot.
    bool read(const std::vector<FakeProc>& procs, int reading, double boot, double t, int n = 5) {
        write_tree(root_, procs, reading);
        g_boot = boot;
        return reader_->sample(t, n, top_);
    }

    testsupport::TempDir tmp_;
    const std::string root_ = tmp_.file("proc");
    std::optional<QzProcSwitches> reader_;
    QzProcTop top_;
};

TEST_F(ProcSwitches, RatesBetweenTwoReadings) {
    // Readings at t = 10 and t = 12 (2 s apart) on the caller's clock, 1000
    // and 1002 s after boot.
    const Case cases[] = {
        {"threads summed, differences over 2 s",
         {{100, "web", 5, {{100, 1000, 10}, {101, 50, 4}}}},
         {{100, "web", 5, {{100, 1400, 30}, {101, 250, 4}}}},
         5,
         {{100, 300, 10}},
         0},
        {"largest first, n kept, idle processes left out",
         {{7, "a", 5, {{7, 0, 0}}},
          {8, "b", 5, {{8, 0, 0}}},
          {9, "c", 5, {{9, 0, 0}}},
          {10, "idle", 5, {{10, 4, 4}}}},
         {{7, "a", 5, {{7, 20, 0}}},
          {8, "b", 5, {{8, 0, 60}}},
          {9, "c", 5, {{9, 30, 10}}},
          {10, "idle", 5, {{10, 4, 4}}}},
         2,
         {{8, 0, 30}, {9, 15, 5}},
         0},
        {"an ended thread takes only itself away",
         {{100, "pool", 5, {{100, 100, 0}, {150, 90000, 500}}}},
         {{100, "pool", 5, {{100, 160, 2}}}},
         5,
         {{100, 30, 1}},
         0},
        {"a new thread of a known process counts whole",
         {{100, "pool", 5, {{100, 100, 0}}}},
         {{100, "pool", 5, {{100, 100, 0}, {160, 40, 6}}}},
         5,
         {{100, 20, 3}},
         0},
        {"a reused pid: lower counts are a new process, not a negative rate",
         {{300, "old", 5, {{300, 50000, 9000}, {301, 7, 7}}}},
         {{300, "new", 1001, {{300, 80, 20}}}},
         5,
         {{300, 40, 10}},
         0},
        {"a process started after the previous reading counts whole",
         {},
         {{400, "fresh", 1000.5, {{400, 600, 2}, {401, 100, 0}}}},
         5,
         {{400, 350, 1}},
         0},
        {"a process started within a clock tick of the previous reading counts whole",
         {},
         {{400, "fresh", 999.995, {{400, 60, 0}}}},
         5,
         {{400, 30, 0}},
         0},
        {"a process first seen that started long before is only a baseline",
         {},
         {{500, "hidden", 3, {{500, 900000, 9000}}}},
         5,
         {},
         0},
        {"unreadable processes are skipped and counted",
         {{600, "ok", 5, {{600, 0, 0}}}},
         {{600, "ok", 5, {{600, 10, 0}}},
          {601, "notask", 5, {}},
          {602, "nofiles", 5, {{602, kGone, 0}}},
          {603, "half", 5, {{603, 20, 0}, {604, kGone, 0}}}},
         5,
         {{600, 5, 0}},
         2},
        {"schedstat unchanged: the previous counts stand (status not read again)",
         {{700, "still", 5, {{700, 100, 10, "5000 7 40"}}}},
         {{700, "still", 5, {{700, 900, 90, "5000 7 40"}}}},
         5,
         {},
         0},
        {"schedstat moved: status read again",
         {{700, "moved", 5, {{700, 100, 10, "5000 7 40"}}}},
         {{700, "moved", 5, {{700, 900, 90, "5001 7 40"}}}},
         5,
         {{700, 400, 40}},
         0},
        {"schedstat without statistics (0 0 0): status always read",
         {{700, "nostats", 5, {{700, 100, 10, "0 0 0"}}}},
         {{700, "nostats", 5, {{700, 900, 90, "0 0 0"}}}},
         5,
         {{700, 400, 40}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_reader();
        ASSERT_TRUE(read(c.before, 1, 1000, 10, c.n));
        const QzProcTop& top = top_;
        EXPECT_EQ(top.count, 0);  // a baseline
        EXPECT_EQ(top.interval, 0);
        ASSERT_TRUE(read(c.after, 2, 1002, 12, c.n));
        EXPECT_DOUBLE_EQ(top.interval, 2.0);
        EXPECT_EQ(top.unreadable, c.unreadable);
        ASSERT_EQ(top.count, static_cast<int>(c.top.size()));
        double sum = 0;
        for (std::size_t i = 0; i < c.top.size(); ++i) {
            EXPECT_EQ(top.procs[i].pid, c.top[i].pid) << i;
            EXPECT_DOUBLE_EQ(top.procs[i].voluntary, c.top[i].voluntary) << i;
            EXPECT_DOUBLE_EQ(top.procs[i].involuntary, c.top[i].involuntary) << i;
            EXPECT_GE(top.procs[i].voluntary, 0);
            sum += c.top[i].voluntary + c.top[i].involuntary;
        }
        if (c.n >= static_cast<int>(c.after.size())) {
            EXPECT_DOUBLE_EQ(top.sum_rate, sum);
        }
    }
}

TEST_F(ProcSwitches, NamesAreTheKernelsBytesAndFollowRenames) {
    // A name may hold blanks, parentheses, line ends and bytes that are not
    // UTF-8; it is cut at 15 bytes.
    const std::string odd = std::string("a) b\n\"\\\xff", 8);
    ASSERT_TRUE(read({{42, odd, 5, {{42, 0, 0}}}, {43, "before", 5, {{43, 0, 0}}}}, 1, 1000, 1));
    ASSERT_TRUE(read({{42, odd, 5, {{42, 10, 0}}}, {43, "after-rename-too-long", 5, {{43, 30, 0}}}},
                     2, 1000, 2));
    ASSERT_EQ(top_.count, 2);
    EXPECT_EQ(std::string(top_.procs[0].comm), "after-rename-to");
    EXPECT_EQ(std::string(top_.procs[1].comm), odd);
}

TEST_F(ProcSwitches, AWarmReadingAllocatesNothing) {
    // Both tables grow in the first two readings; from the third on they
    // only change hands.
    for (int reading = 1; reading <= 5; ++reading) {
        write_tree(root_,
                   {{10, "a", 5, {{10, 100ull * reading, 1}, {11, 7, 7, "5 5 5"}}},
                    {20, "b", 5, {{20, 50ull * reading, 2ull * reading}}},
                    {30, "c", 5, {{30, 1, 1}, {31, 2, 2}, {32, 3, 3}}}},
                   reading);
        bool ok = false;
        const long made =
            alloc_count::allocations_in([&] { ok = reader_->sample(reading, 5, top_); });
        ASSERT_TRUE(ok);
        if (reading >= 3) {
            EXPECT_EQ(made, 0) << "reading " << reading;
        }
    }
    EXPECT_EQ(top_.count, 2);
}

TEST_F(ProcSwitches, NoProcessListIsAFailureAndForgetMakesABaseline) {
    reader_->root = "/nonexistent-proc";
    EXPECT_FALSE(reader_->sample(1, 5, top_));
    reader_->root = root_;
    ASSERT_TRUE(read({{5, "x", 1, {{5, 0, 0}}}}, 1, 1000, 1));
    reader_->forget();
    ASSERT_TRUE(read({{5, "x", 1, {{5, 10, 0}}}}, 2, 1000, 2));
    EXPECT_EQ(top_.count, 0);
    EXPECT_EQ(top_.interval, 0);
    EXPECT_EQ(top_.processes, 1);
}

}  // namespace
