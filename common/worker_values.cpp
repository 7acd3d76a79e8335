// The CPU time counters that every log sample carries: the first line of
// /proc/stat, "cpu" followed by user, nice, system, idle and iowait jiffies.
// Whatever cannot be read (no file, a short or foreign first line) is
// reported as 0, so a sample is always written.
// Where the file does not open (Windows outside Wine) the system's own
// figures stand in (qz_system_cpu_times), else zeros.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/stat_counter.h"
#include "common/system_stats.h"
#include "common/worker.h"
#include "common/worker_schedule.h"

// One field; a value beyond 64 bits is saturated, so a sample still has it.
static bool next_counter(const char*& p, unsigned long long& value) {
    std::uint64_t v = 0;
    if (qz_read_counter(p, v) == QzCounter::none) return false;
    value = v;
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
