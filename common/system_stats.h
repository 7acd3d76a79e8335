// What the system tells about itself where /proc/stat cannot be opened (a
// real Windows machine; under Wine /proc/stat opens through the Z: drive):
// the context-switch counter, the CPU times and the console's code page.
// One unit per system (system_stats_posix.cpp, system_stats_win32.cpp);
// the carrying of a 32-bit count is shared (system_stats.cpp).
#pragma once

#include <cstdint>

// --- Context switches ---

// A 32-bit cumulative count carried on in 64 bits across its wraps.
struct QzCount32 {
    bool have = false;        // a reading was taken
    std::uint32_t last = 0;   // the latest raw reading
    std::uint64_t total = 0;  // the count carried on
};
// One raw reading of a 32-bit counter; false when it cannot be read.
using QzRaw32Read = bool (*)(std::uint32_t*);

// Takes one reading: the first one starts the total at its own value, each
// later one adds its difference to the previous one modulo 2^32. A failed
// read changes nothing and returns false.
bool qz_count32_read(QzCount32&, QzRaw32Read, std::uint64_t*);
// The raw system counter: on Windows PDH's "\System\Context Switches/sec"
// (a cumulative 32-bit count); false elsewhere or when it cannot be read.
bool qz_system_ctxt_raw(std::uint32_t*);
// qz_system_ctxt_raw carried on in 64 bits for the process's life.
bool qz_system_ctxt(std::uint64_t*);

// --- CPU times ---

// In hundredths of a second, as /proc/stat's jiffies are on Linux.
struct QzCpuTimes {
    unsigned long long user = 0;
    unsigned long long system = 0;
    unsigned long long idle = 0;
    unsigned long long iowait = 0;
};
// On Windows from GetSystemTimes: user time, kernel time less idle time
// (the kernel figure includes the idle one), idle time, and 0 for iowait,
// which Windows does not count. False elsewhere or when it fails.
bool qz_system_cpu_times(QzCpuTimes*);

// --- Console ---

// Windows: a console that standard output writes to shows UTF-8 (the bar
// chart's block characters); redirected output stays bytes. Nothing
// elsewhere.
void qz_console_utf8();
