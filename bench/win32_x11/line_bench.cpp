// The lines of one graph frame over a 960 x 680 DIB section (the default
// window size), each as a ratio to a memcpy of the window's buffer measured
// in the same run ("x_memcpy"): the series polyline (width 2, flat caps,
// mitred joins, 60 points across a 900 x 400 plot, clipped to it), the
// hollow rectangle of a frame and the dashed crosshair. Each call selects
// its clip region as the Xlib layer does for every drawing call.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_dib.h"
#include "bench_ratio.h"

namespace {

using bench_dib::Dib;
using bench_dib::kHeight;
using bench_dib::kWidth;
constexpr RECT kPlot = {30, 40, 930, 440};

// A series as the graph draws it: 60 positions across the plot, values a
// seeded random walk within it.
std::vector<POINT> series() {
    std::vector<POINT> pts;
    uint32_t seed = 12345;
    int y = (kPlot.top + kPlot.bottom) / 2;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1664525u + 1013904223u;
        y = std::clamp(y + int(seed >> 24) - 128, int(kPlot.top), int(kPlot.bottom) - 1);
        pts.push_back({kPlot.left + LONG((i + 0.5) * (kPlot.right - kPlot.left) / 60), y});
    }
    return pts;
}

HPEN geometric_pen(DWORD style, DWORD width) {
    LOGBRUSH lb = {BS_SOLID, RGB(0x20, 0x80, 0xe0), 0};
    return ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT | PS_JOIN_MITER, width, &lb, 0,
                        nullptr);
}

void BM_SeriesPolyline(benchmark::State& state) {
    Dib d;
    HPEN pen = geometric_pen(PS_SOLID, 2);
    HGDIOBJ old = SelectObject(d.dc, pen);
    HRGN clip = CreateRectRgn(kPlot.left, kPlot.top, kPlot.right, kPlot.bottom);
    const std::vector<POINT> pts = series();
    bench_ratio::run_against_memcpy(state, [&] {
        SelectClipRgn(d.dc, clip);
        Polyline(d.dc, pts.data(), int(pts.size()));
        SelectClipRgn(d.dc, nullptr);
    });
    SelectObject(d.dc, old);
    DeleteObject(pen);
    DeleteObject(clip);
}
BENCHMARK(BM_SeriesPolyline)->Unit(benchmark::kMicrosecond);

// The outline of the plot with a one-pixel pen and no brush.
void BM_HollowRectangle(benchmark::State& state) {
    Dib d;
    HGDIOBJ old_brush = SelectObject(d.dc, GetStockObject(NULL_BRUSH));
    bench_ratio::run_against_memcpy(state, [&] {
        Rectangle(d.dc, kPlot.left - 1, kPlot.top - 1, kPlot.right + 1, kPlot.bottom + 1);
    });
    SelectObject(d.dc, old_brush);
}
BENCHMARK(BM_HollowRectangle)->Unit(benchmark::kMicrosecond);

// The crosshair: one dashed vertical and one dashed horizontal line across
// the plot, with the one-pixel dashed pen the Xlib layer makes.
void BM_DashedCrosshair(benchmark::State& state) {
    Dib d;
    HPEN pen = geometric_pen(PS_DASH, 1);
    HGDIOBJ old = SelectObject(d.dc, pen);
    const int x = 400, y = 250;
    bench_ratio::run_against_memcpy(state, [&] {
        MoveToEx(d.dc, x, kPlot.top, nullptr);
        LineTo(d.dc, x, kPlot.bottom);
        MoveToEx(d.dc, kPlot.left, y, nullptr);
        LineTo(d.dc, kPlot.right, y);
    });
    SelectObject(d.dc, old);
    DeleteObject(pen);
}
BENCHMARK(BM_DashedCrosshair)->Unit(benchmark::kMicrosecond);

}  // namespace
