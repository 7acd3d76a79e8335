// The CPU time counters that every log sample carries: the first line of
// /proc/stat, "cpu" followed by user, nice, system, idle and iowait jiffies.
// Whatever cannot be read (no file, a short or foreign first line) is
// reported as 0, so a sample is always written.
// Where the file does not open (Windows outside Wine) the system's own
// figures stand in (qz_system_cpu_times), else zeros.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/system_stats.h"
#include "common/worker.h"
#include "common/worker_schedule.h"

// One unsigned decimal field after white space; false when there is none.
// strtoull rather than scanf: an out-of-range field is defined (saturated).
static bool next_counter(const char*& p, unsigned long long& value) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(p, &end, 10);
    p = end;
    return true;
}

// user, nice, system, idle, iowait of the first line; false when the file
// does not open.
static bool read_cpu_line(const char* path, unsigned long long (&field)[5]) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return false;
    char line[4096];
    if (std::fgets(line, sizeof line, f) != nullptr && std::strncmp(line, "cpu", 3) == 0) {
        const char* p = line + 3;
        for (unsigned long long& v : field) {
            if (!next_counter(p, v)) break;
        }
    }
    std::fclose(f);
    return true;
}

static std::vector<std::string> column_texts(const QzCpuTimes& t) {
    return {std::to_string(t.user), std::to_string(t.system), std::to_string(t.idle),
            std::to_string(t.iowait)};
}

std::vector<std::string> qz_log_values_from(const char* path) {
    unsigned long long field[5] = {0, 0, 0, 0, 0};
    QzCpuTimes t;
    if (!read_cpu_line(path, field)) {
        qz_system_cpu_times(&t);  // zeros where the system has nothing either
        return column_texts(t);
    }
    t.user = field[0];  // field[1], nice, is dropped
    t.system = field[2];
    t.idle = field[3];
    t.iowait = field[4];
    return column_texts(t);
}

std::vector<std::string> qz_log_values() {
    return qz_log_values_from("/proc/stat");
}
