// Timing against the baseline the benchmarks share: a memcpy of a
// 960 x 680 window buffer (32 bits a pixel), measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench_ratio {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWindowBytes = std::size_t(960) * 680 * 4;

// Seconds per memcpy of the window buffer: the fastest of several batches.
inline double memcpy_seconds() {
    static const double best = [] {
        std::vector<std::uint8_t> from(kWindowBytes, 1), to(kWindowBytes);
        double b = 1e30;
        for (int batch = 0; batch < 7; ++batch) {
            const auto t0 = Clock::now();
            for (int i = 0; i < 20; ++i) {
                std::memcpy(to.data(), from.data(), kWindowBytes);
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            }
            b = std::min(b, std::chrono::duration<double>(Clock::now() - t0).count() / 20);
        }
        return b;
    }();
    return best;
}

// Times body by hand per iteration and reports the ratio "x_memcpy".
template <class Body>
void run_against_memcpy(benchmark::State& state, Body body) {
    const double baseline = memcpy_seconds();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        body();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / baseline;
}

}  // namespace bench_ratio
