// The baseline every benchmark reports against: a
// memcpy of the bytes the measured operation touches, timed in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench_baseline {

// Seconds per memcpy of bytes: the fastest of batches timed runs of copies
// copies each (a small buffer wants many copies per batch to rise above the
// clock's resolution).
inline double memcpy_seconds(std::size_t bytes, int batches = 7, int copies = 20) {
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    double best = 1e30;
    for (int batch = 0; batch < batches; ++batch) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        best = std::min(best, took.count() / copies);
    }
    return best;
}

}  // namespace bench_baseline
