// The software cost of one card rendering: a 100 x 34 button card with a
// dark theme's shadow and a 920 x 380 graph panel, as ratios ("x_memcpy") to
// copying a 960 x 680 window buffer; every pixel (render_card_rgba), and the
// kept form of sides and row colours that a card-cache miss renders.
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "toolkit/card.h"

namespace {

xf::CardSpec spec(int w, int h, int radius) {
    xf::CardSpec s;
    s.w = w;
    s.h = h;
    s.radius = radius;
    s.border_width = 1;
    s.shadow_dy = 6;
    s.shadow_blur = 16;
    s.shadow = 0.45;
    s.top = {40, 45, 52};
    s.bottom = {20, 25, 30};
    s.border_rgb = {48, 54, 61};
    s.backdrop = {13, 17, 23};
    return s;
}

void BM_RenderButtonCard(benchmark::State& state) {
    const xf::CardSpec s = spec(100, 34, 8);
    bench_ratio::run_against_memcpy(state, [&] {
        int w, h;
        benchmark::DoNotOptimize(xf::render_card_rgba(s, w, h));
    });
}
BENCHMARK(BM_RenderButtonCard)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphPanel(benchmark::State& state) {
    const xf::CardSpec s = spec(920, 380, 18);
    bench_ratio::run_against_memcpy(state, [&] {
        int w, h;
        benchmark::DoNotOptimize(xf::render_card_rgba(s, w, h));
    });
}
BENCHMARK(BM_RenderGraphPanel)->Unit(benchmark::kMicrosecond);

void BM_RenderButtonCardRows(benchmark::State& state) {
    const xf::CardSpec s = spec(100, 34, 8);
    bench_ratio::run_against_memcpy(state,
                                    [&] { benchmark::DoNotOptimize(xf::render_card_rows(s)); });
}
BENCHMARK(BM_RenderButtonCardRows)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphPanelRows(benchmark::State& state) {
    const xf::CardSpec s = spec(920, 380, 18);
    bench_ratio::run_against_memcpy(state,
                                    [&] { benchmark::DoNotOptimize(xf::render_card_rows(s)); });
}
BENCHMARK(BM_RenderGraphPanelRows)->Unit(benchmark::kMicrosecond);

}  // namespace
