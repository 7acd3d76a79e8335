// qz_replace_file on POSIX: rename(2) replaces the target atomically.
#include <cstdio>

#include "common/metrics_file.h"

bool qz_replace_file(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}
