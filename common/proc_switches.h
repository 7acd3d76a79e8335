// Per-process context-switch rates: who is switching, and how (voluntary:
// the process gave up the processor; involuntary: it was pushed off).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- One sample's culprits ---

inline constexpr int kQzTopMax = 20;  // most processes one sample keeps

// One process's rates over the interval, in switches per second.
struct QzProcRate {
    std::int32_t pid = 0;
    char comm[16] = {};  // the kernel's name: up to 15 bytes of anything but NUL
    double voluntary = 0;
    double involuntary = 0;
    double total() const { return voluntary + involuntary; }
};

// The processes with the most switches in one interval, largest first.
// The figures after procs describe the whole reading.
struct QzProcTop {
    std::int32_t count = 0;  // valid entries of procs
    QzProcRate procs[kQzTopMax];
    std::int32_t unreadable = 0;  // processes skipped: hidden, refused or gone while read
    std::int32_t processes = 0;   // processes read
    std::int32_t threads = 0;     // threads read
    double sum_rate = 0;          // every process's switches per second together
    double interval = 0;          // seconds the rates divide by; 0 for a baseline
};

// --- The reader ---

// Reads every process's switch counts (the sum over its threads) and turns
// two readings into rates. Not thread-safe; no allocation once its tables
// have grown to the machine's number of processes and threads.
class QzProcSwitches {
  public:
    // Reads /proc at time now (seconds on the caller's monotonic clock) and
    // fills out with the n (1..kQzTopMax) largest totals since the previous
    // reading. The first reading after construction or forget() is a
    // baseline: out.count and out.interval are 0. False when the process
    // list cannot be read at all.
    bool sample(double now, int n, QzProcTop& out);
    // The next reading becomes a baseline.
    void forget() { have_prev_ = false; }

    // Where the process tree and the boot-time clock come from; tests point
    // them at a fixture.
    std::string root = "/proc";
    double (*boot_now)() = nullptr;  // seconds since boot; null: CLOCK_BOOTTIME

    struct Thread {
        std::int32_t tid;
        std::uint64_t runtime;  // schedstat: nanoseconds on a processor
        std::uint64_t slices;   // schedstat: times it was given a processor
        std::uint64_t voluntary;
        std::uint64_t involuntary;
    };
    struct Proc {
        std::int32_t pid;
        std::uint32_t first;  // its threads in the thread table
        std::uint32_t count;
        char comm[16];
    };
    struct Table {
        std::vector<Proc> procs;  // by pid, ascending
        std::vector<Thread> threads;
        double now = 0;
        double boot = 0;  // seconds since boot when the reading began
    };

  private:
    Table a_, b_;
    Table* cur_ = &a_;
    Table* prev_ = &b_;
    bool have_prev_ = false;
    std::vector<char> procs_dents_;  // directory listings, kept between readings
    std::vector<char> task_dents_;
};
