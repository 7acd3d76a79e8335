// The lines of one graph frame over a 960 x 680 DIB section (the default
// window size), each as a ratio to a memcpy of the window's buffer measured
// in the same run ("x_memcpy"): the series polyline (width 2, flat caps,
// mitred joins, 60 points across a 900 x 400 plot, clipped to it), the same
// series of a sample (61 points over an 855 x 350 plot) clipped to one
// rectangle and to the eight strips a sample damages, the hollow rectangle
// of a frame and the dashed crosshair. Each call selects its clip region as
// the Xlib layer does for every drawing call.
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

// A sample's series: 61 positions across the plot, a noisy rate whose
// steps often cross a third of it.
constexpr RECT kSamplePlot = {60, 40, 915, 390};
std::vector<POINT> sample_series(int shift) {
    std::vector<POINT> pts;
    uint32_t seed = 777;
    const int h = kSamplePlot.bottom - kSamplePlot.top;
    for (int i = 0; i < 61 + shift; ++i) {
        seed = seed * 1664525u + 1013904223u;
        if (i < shift) continue;
        const int y = kSamplePlot.top + 20 + int((seed >> 16) % uint32_t(h - 40));
        pts.push_back(
            {kSamplePlot.left + LONG((i - shift) * (kSamplePlot.right - kSamplePlot.left) / 60),
             y});
    }
    return pts;
}

// What a sample damages inside the plot: eight strips of its columns, each
// as high as the old and the new series reach over it and 12 pixels more.
HRGN strip_clip(const std::vector<POINT>& now, const std::vector<POINT>& before) {
    constexpr int kStrips = 8, kReach = 12;
    const int w = kSamplePlot.right - kSamplePlot.left;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    for (int k = 0; k < kStrips; ++k) {
        const int x0 = kSamplePlot.left + w * k / kStrips,
                  x1 = kSamplePlot.left + w * (k + 1) / kStrips;
        int lo = kSamplePlot.bottom, hi = kSamplePlot.top;
        for (const std::vector<POINT>* s : {&now, &before})
            for (size_t i = 1; i < s->size(); ++i) {
                const POINT a = (*s)[i - 1], b = (*s)[i];
                if (std::max(a.x, b.x) + kReach < x0 || std::min(a.x, b.x) - kReach >= x1) continue;
                lo = std::min<int>(lo, std::min(a.y, b.y) - kReach);
                hi = std::max<int>(hi, std::max(a.y, b.y) + kReach);
            }
        HRGN strip = CreateRectRgn(x0, std::max<int>(lo, kSamplePlot.top), x1,
                                   std::min<int>(hi, kSamplePlot.bottom));
        CombineRgn(clip, clip, strip, RGN_OR);
        DeleteObject(strip);
    }
    return clip;
}

HPEN geometric_pen(DWORD style, DWORD width) {
    LOGBRUSH lb = {BS_SOLID, RGB(0x20, 0x80, 0xe0), 0};
    return ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT | PS_JOIN_MITER, width, &lb, 0,
                        nullptr);
}

// Polyline with the series pen through `clip`, which it deletes.
void clipped_polyline(benchmark::State& state, const std::vector<POINT>& pts, HRGN clip) {
    Dib d;
    HPEN pen = geometric_pen(PS_SOLID, 2);
    HGDIOBJ old = SelectObject(d.dc, pen);
    bench_ratio::run_against_memcpy(state, [&] {
        SelectClipRgn(d.dc, clip);
        Polyline(d.dc, pts.data(), int(pts.size()));
        SelectClipRgn(d.dc, nullptr);
    });
    SelectObject(d.dc, old);
    DeleteObject(pen);
    DeleteObject(clip);
}

void BM_SeriesPolyline(benchmark::State& state) {
    clipped_polyline(state, series(),
                     CreateRectRgn(kPlot.left, kPlot.top, kPlot.right, kPlot.bottom));
}
BENCHMARK(BM_SeriesPolyline)->Unit(benchmark::kMicrosecond);

void BM_SampleSeriesOneRectangle(benchmark::State& state) {
    clipped_polyline(state, sample_series(0),
                     CreateRectRgn(kSamplePlot.left + 1, kSamplePlot.top + 1, kSamplePlot.right,
                                   kSamplePlot.bottom));
}
BENCHMARK(BM_SampleSeriesOneRectangle)->Unit(benchmark::kMicrosecond);

void BM_SampleSeriesStrips(benchmark::State& state) {
    clipped_polyline(state, sample_series(0), strip_clip(sample_series(0), sample_series(1)));
}
BENCHMARK(BM_SampleSeriesStrips)->Unit(benchmark::kMicrosecond);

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
