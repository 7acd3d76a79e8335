// Windows' own counters for a machine without /proc/stat, and the console's
// code page.
//
// The context-switch counter is PDH's "\System\Context Switches/sec" read
// raw: the raw value of that rate counter is the cumulative 32-bit count
// (PERF_COUNTER_COUNTER). The query is opened on first use, by its English
// name so that a localised system finds it, and kept for the process's
// life; a failed open is not retried. The CPU times come from
// GetSystemTimes in 100-nanosecond units.
#include <windows.h>

#include <pdh.h>
#include <pdhmsg.h>

#include "common/system_stats.h"

namespace {

// Hundredths of a second, the unit of Linux's jiffies.
constexpr unsigned long long kFiletimePerHundredth = 100000;

struct CtxtQuery {
    bool ok = false;
    PDH_HQUERY query = nullptr;
    PDH_HCOUNTER counter = nullptr;
};

CtxtQuery& ctxt_query() {
    static CtxtQuery q = [] {
        CtxtQuery made;
        if (PdhOpenQueryW(nullptr, 0, &made.query) != ERROR_SUCCESS) return made;
        if (PdhAddEnglishCounterW(made.query, L"\\System\\Context Switches/sec", 0,
                                  &made.counter) != ERROR_SUCCESS) {
            PdhCloseQuery(made.query);
            return made;
        }
        made.ok = true;
        return made;
    }();
    return q;
}

unsigned long long hundredths(const FILETIME& t) {
    const unsigned long long v =
        (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return v / kFiletimePerHundredth;
}

}  // namespace

bool qz_system_ctxt_raw(std::uint32_t* out) {
    CtxtQuery& q = ctxt_query();
    if (!q.ok || PdhCollectQueryData(q.query) != ERROR_SUCCESS) return false;
    PDH_RAW_COUNTER raw = {};
    DWORD type = 0;
    if (PdhGetRawCounterValue(q.counter, &type, &raw) != ERROR_SUCCESS) return false;
    if (raw.CStatus != PDH_CSTATUS_VALID_DATA && raw.CStatus != PDH_CSTATUS_NEW_DATA) return false;
    *out = static_cast<std::uint32_t>(raw.FirstValue);
    return true;
}

bool qz_system_cpu_times(QzCpuTimes* out) {
    FILETIME idle = {}, kernel = {}, user = {};
    if (!GetSystemTimes(&idle, &kernel, &user)) return false;
    const unsigned long long idle_h = hundredths(idle);
    const unsigned long long kernel_h = hundredths(kernel);
    out->user = hundredths(user);
    out->system = kernel_h > idle_h ? kernel_h - idle_h : 0;
    out->idle = idle_h;
    out->iowait = 0;
    return true;
}

// GetConsoleMode succeeds only on a console handle, so a pipe or a file
// keeps the bytes exactly as written.
void qz_console_utf8() {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) SetConsoleOutputCP(CP_UTF8);
}
