// The CPU time counters that every log sample carries: the first line of
// /proc/stat, "cpu" followed by user, nice, system, idle and iowait jiffies.
// Whatever cannot be read (no file, a short or foreign first line) is
// reported as 0, so a sample is always written.
// Limits: /proc/stat is Linux's; elsewhere the counters read 0.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::vector<std::string> qz_log_values_from(const char* path) {
    // user, nice, system, idle, iowait; nice is read and dropped.
    unsigned long long field[5] = {0, 0, 0, 0, 0};
    if (std::FILE* f = std::fopen(path, "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, f) != nullptr && std::strncmp(line, "cpu", 3) == 0) {
            const char* p = line + 3;
            for (unsigned long long& v : field) {
                if (!next_counter(p, v)) break;
            }
        }
        std::fclose(f);
    }
    return {std::to_string(field[0]), std::to_string(field[2]), std::to_string(field[3]),
            std::to_string(field[4])};
}

std::vector<std::string> qz_log_values() {
    return qz_log_values_from("/proc/stat");
}
