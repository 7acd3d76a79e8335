// Cost of the PNG writer's checksums and of writing a whole
// 960 x 680 screenshot, each reported as a ratio ("x_memcpy") to copying
// the same number of bytes with memcpy, measured in the same run.
// Limits: the file write goes through the page cache of TMPDIR (or /tmp),
// so it measures encoding and copying, not the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "memcpy_baseline.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 960;
constexpr int kHeight = 680;

std::vector<std::uint8_t> screenshot_pixels() {
    std::mt19937 gen(42);
    std::vector<std::uint8_t> rgb(std::size_t(kWidth) * kHeight * 3);
    for (auto& b : rgb) b = std::uint8_t(gen());
    return rgb;
}

using bench_baseline::memcpy_seconds;

// Runs body once per iteration, timing it by hand so that the ratio to the
// baseline uses the same clock.
template <class Body>
void run_against_memcpy(benchmark::State& state, std::size_t bytes, Body body) {
    double baseline = memcpy_seconds(bytes);
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        body();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["x_memcpy"] = total / double(state.iterations()) / baseline;
}

void BM_Crc32(benchmark::State& state) {
    std::vector<std::uint8_t> rgb = screenshot_pixels();
    run_against_memcpy(state, rgb.size(),
                       [&] { benchmark::DoNotOptimize(qz_crc32(rgb.data(), rgb.size())); });
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_Adler32(benchmark::State& state) {
    std::vector<std::uint8_t> rgb = screenshot_pixels();
    run_against_memcpy(state, rgb.size(),
                       [&] { benchmark::DoNotOptimize(qz_adler32(rgb.data(), rgb.size())); });
}
BENCHMARK(BM_Adler32)->Unit(benchmark::kMillisecond);

void BM_WriteScreenshot(benchmark::State& state) {
    std::vector<std::uint8_t> rgb = screenshot_pixels();
    const char* base = std::getenv("TMPDIR");
    std::string path =
        std::string(base ? base : "/tmp") + "/hopmeter-bench-" + std::to_string(getpid()) + ".png";
    bool ok = true;
    run_against_memcpy(state, rgb.size(), [&] {
        std::string err;
        ok = qz_write_png_rgb(path, kWidth, kHeight, rgb, err) && ok;
    });
    unlink(path.c_str());
    if (!ok) state.SkipWithError("qz_write_png_rgb failed");
}
BENCHMARK(BM_WriteScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace
