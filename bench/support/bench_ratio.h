// Timing against the baseline the benchmarks share: a memcpy of a
// 960 x 680 window buffer (32 bits a pixel), measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "memcpy_baseline.h"

namespace bench_ratio {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWindowBytes = std::size_t(960) * 680 * 4;

// Seconds per memcpy of the window buffer, measured once per run.
inline double memcpy_seconds() {
    static const double best = bench_baseline::memcpy_seconds(kWindowBytes);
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
