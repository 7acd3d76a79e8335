// Counters of /proc/stat: strtoull with the sign and the range checked.
#include "common/stat_counter.h"

#include <cerrno>
#include <cstdlib>

QzCounter qz_read_counter(const char*& p, std::uint64_t& value) {
    const char* q = p;
    while (*q == ' ' || (*q >= '\t' && *q <= '\r')) ++q;
    if (*q == '-') return QzCounter::none;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(q, &end, 10);
    if (end == q) return QzCounter::none;
    p = end;
    value = v;
    return errno == ERANGE ? QzCounter::too_large : QzCounter::read;
}
