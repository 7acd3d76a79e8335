// POSIX systems keep their counters in /proc/stat, which the callers read
// themselves; there is nothing else to ask and the console takes UTF-8.
#include "common/system_stats.h"

bool qz_system_ctxt_raw(std::uint32_t*) {
    return false;
}

bool qz_system_cpu_times(QzCpuTimes*) {
    return false;
}

void qz_console_utf8() {}
