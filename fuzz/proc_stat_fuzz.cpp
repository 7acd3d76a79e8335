// The readers of /proc/stat on any file content: the sampler's ctxt line
// (app) and the worker's cpu line (common). Neither reads past what it was
// given; a counter is only reported when the file holds a "ctxt " piece.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/worker_schedule.h"
#include "scratch_file.h"

// Last: the unit brings in Xlib's macros.
#include HOPMETER_APP_UNIT

namespace {

const std::string& stat_file() {
    static const std::string path = fuzz::make_scratch_file("stat");
    return path;
}

bool no_fallback(std::uint64_t*) {
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(stat_file().c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    g_stat_path = stat_file().c_str();
    g_ctxt_fallback = no_fallback;
    std::uint64_t v = 0;
    const int r = read_ctxt(&v);
    const std::string content(reinterpret_cast<const char*>(data), size);
    if (r == 0 && content.find("ctxt ") == std::string::npos) std::abort();
    if (r != 0 && r != -1) std::abort();
    const std::vector<std::string> values = qz_log_values_from(stat_file().c_str());
    if (values.size() != 4) std::abort();
    for (const std::string& s : values) {
        if (s.empty() || s.size() > 20) std::abort();  // a decimal 64-bit number
        for (char c : s)
            if (c < '0' || c > '9') std::abort();
    }
    return 0;
}
