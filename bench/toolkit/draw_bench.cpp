// Frame costs on a real display, as ratios ("x_memcpy") to copying a
// 960 x 680 window buffer: one full redraw of the application's 920 x 380
// graph with 60 values under a dark theme (cards on, caches warm) and with
// no theme, and one cached card draw of a 100 x 34 button.
// Needs DISPLAY; each benchmark reports an error without one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_ratio.h"
#include "common/themes.h"
#include "toolkit/card.h"
#include "toolkit/design/design.h"
#include "toolkit/graph.h"
#include "toolkit/xf.h"

namespace {

// Connection, window and graphics context that the benchmarks here draw with. A null dpy means
// that no display could be opened; win and gc are then unset too.
struct Scene {
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
};

// The static is built on the first call and shared from then on, so opening the display and
// creating the window stay outside the timed loops. A failed open is kept as well: later calls
// return the same null dpy without trying again.
Scene& scene() {
    static Scene s = [] {
        Scene sc;
        sc.dpy = XOpenDisplay(nullptr);
        if (!sc.dpy) return sc;
        sc.win = XCreateSimpleWindow(sc.dpy, QZXRootWindow(sc.dpy, 0), 0, 0, 960, 680, 0, 0, 0);
        XMapWindow(sc.dpy, sc.win);
        sc.gc = XCreateGC(sc.dpy, sc.win, 0, nullptr);
        return sc;
    }();
    return s;
}

Srgb widen(QzRgb8 c) {
    return {c.r, c.g, c.b};
}

// Switches the process-wide theme; a null key selects none. The design is reset to its defaults
// before the theme is applied, so settings of the previous theme cannot carry over.
void use_theme(const char* key) {
    const QzTheme* t = key ? qz_theme_find(key) : nullptr;
    qz_theme_active_ref() = t;
    xf::design_ref() = xf::Design{};
    qz_apply_design(t);
}

// Takes its colours from the active theme, so use_theme must run first; with no theme it falls
// back to greys and black.
SStyle_Manager manager_for(const Scene& s) {
    SStyle_Manager m;
    m.dpy = s.dpy;
    m.win = s.win;
    m.gc = s.gc;
    const QzTheme* t = qz_theme_active_ref();
    const Srgb bg = t ? widen(t->panel) : Srgb{225, 225, 225};
    const Srgb fg = t ? widen(t->fg) : Srgb{0, 0, 0};
    const Srgb border = t ? widen(t->border) : Srgb{120, 120, 120};
    m.add_style_ex("default", bg, bg, border, fg, 6, 1, "-misc-fixed-medium-r-normal--13-*");
    return m;
}

void graph_redraw(benchmark::State& state, const char* theme) {
    Scene& s = scene();
    if (!s.dpy) {
        state.SkipWithError("no display");
        return;
    }
    use_theme(theme);
    SStyle_Manager m = manager_for(s);
    XGraph g(s.dpy, 0, s.win, s.gc, &m, 20, 100, 920, 380);
    XGraph::Series rates;
    rates.name = "ctxt/s";
    // The values stay between 10 and 90 (i = 5 gives 50 + 40 * sin(1.5), about 89.9), so they fit
    // under the fixed y_max of 100 set below.
    for (int i = 0; i < 60; ++i) rates.values.push_back(50 + 40 * std::sin(i * 0.3));
    g.series = {rates};
    g.x_labels.clear();
    for (int i = 0; i < 60; ++i) g.x_labels.push_back(std::to_string(i));
    g.auto_range = false;
    g.y_max = 100;
    g.draw();  // warms the caches
    bench_ratio::run_against_memcpy(state, [&] { g.draw(); });
    // The theme is global, so it is cleared for whichever benchmark runs next.
    use_theme(nullptr);
}

void BM_GraphRedrawDark(benchmark::State& state) {
    graph_redraw(state, "github-dark");
}
BENCHMARK(BM_GraphRedrawDark)->Unit(benchmark::kMillisecond);

void BM_GraphRedrawPlain(benchmark::State& state) {
    graph_redraw(state, nullptr);
}
BENCHMARK(BM_GraphRedrawPlain)->Unit(benchmark::kMillisecond);

void BM_CachedButtonCard(benchmark::State& state) {
    Scene& s = scene();
    if (!s.dpy) {
        state.SkipWithError("no display");
        return;
    }
    use_theme("github-dark");
    const Srgb top = {40, 45, 52}, bottom = {20, 25, 30}, border = {48, 54, 61};
    // Untimed first draw, which fills the cache. The corners (100, 100) and (200, 134) give the
    // 100 x 34 button; the timed call repeats the same arguments so that it finds that card again.
    xf::draw_card(s.dpy, s.win, s.gc, 100, 100, 200, 134, 8, top, bottom, border, 1.0, nullptr);
    bench_ratio::run_against_memcpy(state, [&] {
        xf::draw_card(s.dpy, s.win, s.gc, 100, 100, 200, 134, 8, top, bottom, border, 1.0, nullptr);
    });
    use_theme(nullptr);
}
BENCHMARK(BM_CachedButtonCard)->Unit(benchmark::kMicrosecond);

}  // namespace
