// The common option parser on any command line: the input is split at NUL
// bytes into arguments. Whatever it is, the parser answers 0, 1 or 2, and
// what it accepts is in range: a finite interval of at least the shortest
// one allowed, a window size within 200x150..7680x4320 (or none), --top
// within 1..20 (or off).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Usage, help and theme listings are not what is looked at.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args = {"hopmeter"};
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(cur);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    QzOptions opts;
    const int r = qz_options_parse(static_cast<int>(args.size()), argv.data(), "hopmeter", "1.0",
                                   nullptr, {}, {"cpu_user_jiffies", "cpu_system_jiffies"}, opts);
    if (r != kQzOptionsGoOn && r != kQzOptionsAnswered && r != kQzOptionsUsageError) std::abort();
    if (r != kQzOptionsGoOn) return 0;
    if (!(opts.interval >= kQzIntervalMin && std::isfinite(opts.interval))) std::abort();
    const bool no_size = opts.width == 0 && opts.height == 0;
    const bool size_ok =
        opts.width >= 200 && opts.width <= 7680 && opts.height >= 150 && opts.height <= 4320;
    if (!no_size && !size_ok) std::abort();
    if (opts.top != 0 && (opts.top < 1 || opts.top > 20)) std::abort();
    return 0;
}
