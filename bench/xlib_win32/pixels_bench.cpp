// The Xlib layer's pixel paths against baselines measured in the same run:
// XGetImage and an unclipped XPutImage of a 960 x 680 window against memcpy
// of the same bytes (counter "x_memcpy", the ratio of the two times), and
// one XFillRectangle of 100 x 34, one XDrawLine and a row of twelve ticks
// (XFillRectangles, and an XFillRectangle each), each with its apply_gc, in
// nanoseconds per call and as a fraction of that memcpy. Needs an X server
// in DISPLAY.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xlib/xlib.h"

namespace {

constexpr int kW = 960, kH = 680;
constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;

Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

Window window() {
    static Window w = XCreateSimpleWindow(display(), 1, 0, 0, kW, kH, 0, 0, 0x336699);
    return w;
}

// Seconds per memcpy of kBytes, measured now over enough copies.
double memcpy_seconds() {
    std::vector<char> a(kBytes, 1), b(kBytes);
    constexpr int kReps = 200;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReps; ++i) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
    return t.count() / kReps;
}

template <typename Op>
void against_memcpy(benchmark::State& state, Op op) {
    if (!display()) {
        state.SkipWithError("no X server in DISPLAY");
        return;
    }
    double baseline = memcpy_seconds();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) op();
    std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
    double per_op = t.count() / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = per_op / baseline;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// One small call per iteration: its time per call against the same memcpy,
// reported as "x_memcpy" (a fraction) beside Google Benchmark's own ns.
template <typename Op>
void per_call_against_memcpy(benchmark::State& state, Op op) {
    double baseline = memcpy_seconds();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) op();
    std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
    state.counters["x_memcpy"] = t.count() / static_cast<double>(state.iterations()) / baseline;
}

void BM_XGetImage(benchmark::State& state) {
    against_memcpy(state, [] {
        XImage* img = XGetImage(display(), window(), 0, 0, kW, kH, AllPlanes, ZPixmap);
        benchmark::DoNotOptimize(img->data);
        XDestroyImage(img);
    });
}
BENCHMARK(BM_XGetImage);

void BM_XPutImageUnclipped(benchmark::State& state) {
    char* data = static_cast<char*>(std::malloc(kBytes));
    std::memset(data, 0x5A, kBytes);
    XImage* img = XCreateImage(display(), nullptr, 24, ZPixmap, 0, data, kW, kH, 32, 0);
    against_memcpy(state, [&] {
        XPutImage(display(), window(), nullptr, img, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    });
    XDestroyImage(img);
}
BENCHMARK(BM_XPutImageUnclipped);

void BM_XFillRectangle100x34(benchmark::State& state) {
    if (!display()) return state.SkipWithError("no X server in DISPLAY");
    GC gc = XCreateGC(display(), window(), 0, nullptr);
    uint32_t pixel = 0;
    per_call_against_memcpy(state, [&] {
        XSetForeground(display(), gc, ++pixel & 0xFFFFFF);
        XFillRectangle(display(), window(), gc, 20, 545, 100, 34);
    });
    XFreeGC(display(), gc);
}
BENCHMARK(BM_XFillRectangle100x34);

void BM_XDrawLine(benchmark::State& state) {
    if (!display()) return state.SkipWithError("no X server in DISPLAY");
    GC gc = XCreateGC(display(), window(), 0, nullptr);
    int i = 0;
    per_call_against_memcpy(state, [&] {
        XDrawLine(display(), window(), gc, 20, 100 + (i & 255), 940, 480 - (i & 255));
        ++i;
    });
    XFreeGC(display(), gc);
}
BENCHMARK(BM_XDrawLine);

// The graph's index ticks: twelve 1 x 5 rectangles along one row, filled in
// one call and, as the baseline of the same run, one call each.
std::vector<XRectangle> ticks() {
    std::vector<XRectangle> t;
    for (int i = 0; i < 12; ++i) t.push_back({static_cast<short>(76 + 72 * i), 460, 1, 5});
    return t;
}

void BM_XFillRectanglesTicks(benchmark::State& state) {
    if (!display()) return state.SkipWithError("no X server in DISPLAY");
    GC gc = XCreateGC(display(), window(), 0, nullptr);
    std::vector<XRectangle> t = ticks();
    uint32_t pixel = 0;
    per_call_against_memcpy(state, [&] {
        XSetForeground(display(), gc, ++pixel & 0xFFFFFF);
        XFillRectangles(display(), window(), gc, t.data(), static_cast<int>(t.size()));
    });
    XFreeGC(display(), gc);
}
BENCHMARK(BM_XFillRectanglesTicks);

void BM_XFillRectangleTicksEach(benchmark::State& state) {
    if (!display()) return state.SkipWithError("no X server in DISPLAY");
    GC gc = XCreateGC(display(), window(), 0, nullptr);
    const std::vector<XRectangle> t = ticks();
    uint32_t pixel = 0;
    per_call_against_memcpy(state, [&] {
        XSetForeground(display(), gc, ++pixel & 0xFFFFFF);
        for (const XRectangle& r : t)
            XFillRectangle(display(), window(), gc, r.x, r.y, r.width, r.height);
    });
    XFreeGC(display(), gc);
}
BENCHMARK(BM_XFillRectangleTicksEach);

}  // namespace
