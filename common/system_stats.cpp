// The carrying of a 32-bit cumulative counter in 64 bits, shared by every
// system: Windows' context-switch counter is 32 bits wide and wraps after
// about 4.3 billion switches (hours on a busy machine), so each reading
// adds its difference to the previous one modulo 2^32.
#include "common/system_stats.h"

bool qz_count32_read(QzCount32& count, QzRaw32Read read, std::uint64_t* out) {
    std::uint32_t raw = 0;
    if (!read(&raw)) return false;
    if (count.have) {
        count.total += static_cast<std::uint32_t>(raw - count.last);
    } else {
        count.total = raw;
        count.have = true;
    }
    count.last = raw;
    *out = count.total;
    return true;
}

// Main thread only, like the sampler that calls it.
bool qz_system_ctxt(std::uint64_t* out) {
    static QzCount32 count;
    return qz_count32_read(count, qz_system_ctxt_raw, out);
}
