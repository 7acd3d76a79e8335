// The common option parser on any command line: the input is split at NUL
// bytes into arguments. Whatever it is, the parser answers 0, 1 or 2, and
// an accepted interval is a finite number of at least the shortest one
// allowed.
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
    if (r == kQzOptionsGoOn && !(opts.interval >= kQzIntervalMin && std::isfinite(opts.interval))) {
        std::abort();
    }
    if (r == kQzOptionsGoOn && (opts.width < 0 || opts.height < 0)) std::abort();
    return 0;
}
