// GDI fills and block copies over a 960 x 680 DIB section (the default
// window size), each reported as a ratio to the plain memory operation on
// the same bytes measured in the same run: FillRect against memset
// ("x_memset"), BitBlt between two memory DCs against memcpy ("x_memcpy").
// Lines and filled ellipses, thin and wide, are reported against memset of
// the bitmap, to show what a frame's shapes cost next to clearing it.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_dib.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench_dib::Dib;
using bench_dib::kBytes;
using bench_dib::kHeight;
using bench_dib::kWidth;

// Seconds per call of f: the fastest of several timed batches.
template <class F>
double best_seconds(F f) {
    double best = 1e30;
    for (int batch = 0; batch < 7; ++batch) {
        auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) {
            f();
            benchmark::ClobberMemory();
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / 20);
    }
    return best;
}

double memset_seconds() {
    std::vector<uint8_t> to(kBytes);
    return best_seconds([&] {
        std::memset(to.data(), 0x5a, kBytes);
        benchmark::DoNotOptimize(to.data());
    });
}

double memcpy_seconds() {
    std::vector<uint8_t> from(kBytes, 1), to(kBytes);
    return best_seconds([&] {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
    });
}

// Times body per iteration by hand, so that the ratio uses the same clock.
template <class Body>
void run_against(benchmark::State& state, double baseline, const char* counter, Body body) {
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        body();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters[counter] = total / double(state.iterations()) / baseline;
}

void BM_FillRect(benchmark::State& state) {
    Dib d;
    HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
    RECT all = {0, 0, kWidth, kHeight};
    run_against(state, memset_seconds(), "x_memset", [&] { FillRect(d.dc, &all, brush); });
    DeleteObject(brush);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMicrosecond);

void BM_BitBlt(benchmark::State& state) {
    Dib src, dst;
    std::memset(src.bits, 0x33, kBytes);
    run_against(state, memcpy_seconds(), "x_memcpy",
                [&] { BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY); });
}
BENCHMARK(BM_BitBlt)->Unit(benchmark::kMicrosecond);

void BM_BitBltClipped(benchmark::State& state) {
    Dib src, dst;
    HRGN clip = CreateRectRgn(0, 0, kWidth / 2, kHeight);
    HRGN right = CreateRectRgn(kWidth / 2 + 8, 0, kWidth, kHeight);
    CombineRgn(clip, clip, right, RGN_OR);
    SelectClipRgn(dst.dc, clip);
    run_against(state, memcpy_seconds(), "x_memcpy",
                [&] { BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY); });
    DeleteObject(clip);
    DeleteObject(right);
}
BENCHMARK(BM_BitBltClipped)->Unit(benchmark::kMicrosecond);

void BM_Lines(benchmark::State& state) {
    Dib d;
    run_against(state, memset_seconds(), "x_memset", [&] {
        for (int i = 0; i < 100; ++i) {
            MoveToEx(d.dc, i * 9, 0, nullptr);
            LineTo(d.dc, kWidth - 1 - i * 9, kHeight - 1);
        }
    });
}
BENCHMARK(BM_Lines)->Unit(benchmark::kMicrosecond);

void BM_Ellipse(benchmark::State& state) {
    Dib d;
    run_against(state, memset_seconds(), "x_memset",
                [&] { Ellipse(d.dc, 10, 10, kWidth - 10, kHeight - 10); });
}
BENCHMARK(BM_Ellipse)->Unit(benchmark::kMicrosecond);

void BM_WidePolyline(benchmark::State& state) {
    Dib d;
    LOGBRUSH lb = {BS_SOLID, RGB(0x80, 0, 0), 0};
    HPEN pen =
        ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 3, &lb, 0, nullptr);
    SelectObject(d.dc, pen);
    std::vector<POINT> graph;
    for (int i = 0; i < 60; ++i) graph.push_back({i * 16, 340 + ((i * 7919) % 300) - 150});
    run_against(state, memset_seconds(), "x_memset",
                [&] { Polyline(d.dc, graph.data(), int(graph.size())); });
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(BM_WidePolyline)->Unit(benchmark::kMicrosecond);

// A filled ellipse with a wide pen, whose outline is stroked as a polygon
// with a round join at every vertex; the argument is the pen width.
void BM_WideEllipse(benchmark::State& state) {
    Dib d;
    HPEN pen = CreatePen(PS_SOLID, int(state.range(0)), RGB(0x80, 0, 0));
    SelectObject(d.dc, pen);
    run_against(state, memset_seconds(), "x_memset",
                [&] { Ellipse(d.dc, 10, 10, kWidth - 10, kHeight - 10); });
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}
BENCHMARK(BM_WideEllipse)->Arg(3)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
