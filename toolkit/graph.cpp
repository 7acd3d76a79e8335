// XGraph: the model, the demonstration content of a new graph, the value
// scale, number formatting, zooming and the input operations.
//
// Pure computation on the graph's fields: drawing is graph_draw.cpp. Where
// there is no scale (an empty or non-finite value range, or a plot width of
// 0 or less, which makes item_w() 0 or negative), nothing divides by it:
// dragging leaves the view where it is and the press anchor is 0. The tick
// walk counts ticks with an integer index and a cap, so a step too small to
// change a large tick value still ends.
#include "toolkit/graph.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/themes.h"
#include "toolkit/xf.h"

namespace {

constexpr int kDemoBars = 48;
constexpr int kMinVisible = 5;

Srgb theme_or(QzRgb8 QzTheme::*field, Srgb fallback) {
    const QzTheme* t = qz_theme_active_ref();
    if (!t) return fallback;
    const QzRgb8 c = t->*field;
    return {c.r, c.g, c.b};
}

// The classic linear congruential generator: r / 32767 in 0..1.
struct DemoRandom {
    std::uint32_t state = 12345;
    double draw() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 16) & 0x7FFF) / 32767.0;
    }
};

std::vector<XGraphBar> demo_bars() {
    DemoRandom rng;
    std::vector<XGraphBar> bars;
    double open = 100;
    for (int i = 0; i < kDemoBars; ++i) {
        XGraphBar b;
        b.open = open;
        b.close = open + (rng.draw() - 0.46) * 4;
        b.high = std::max(b.open, b.close) + rng.draw() * 1.2;
        b.low = std::min(b.open, b.close) - rng.draw() * 1.2;
        bars.push_back(b);
        open = b.close;
    }
    return bars;
}

std::vector<double> moving_average(const std::vector<XGraphBar>& bars, int window) {
    std::vector<double> out;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::size_t from = i + 1 >= static_cast<std::size_t>(window) ? i + 1 - window : 0;
        double sum = 0;
        for (std::size_t j = from; j <= i; ++j) sum += bars[j].close;
        out.push_back(sum / static_cast<double>(i - from + 1));
    }
    return out;
}

std::vector<std::string> demo_labels() {
    std::vector<std::string> labels;
    for (int m = 570; m <= 1980; m += 30) {
        const int minute = m % 60;
        labels.push_back(std::to_string(m / 60) + ":" + (minute < 10 ? "0" : "") +
                         std::to_string(minute));
    }
    return labels;
}

void include_value(double v, double& lo, double& hi, bool& found) {
    if (!std::isfinite(v)) return;
    lo = found ? std::min(lo, v) : v;
    hi = found ? std::max(hi, v) : v;
    found = true;
}

}  // namespace

void xgraph_visible(const XGraph& g, std::size_t len, std::size_t& from, std::size_t& to) {
    const double i0 = std::max(std::floor(g.view_start), 0.0);
    const double i1 =
        std::min(std::ceil(g.view_start + g.visible_count()), static_cast<double>(len));
    from = i1 > i0 ? static_cast<std::size_t>(i0) : 0;
    to = i1 > i0 ? static_cast<std::size_t>(i1) : 0;
}

XGraph::XGraph(Display* d, int scr, Window w_, GC g, SStyle_Manager* m, int x, int y, int w, int h)
    : WidgetCommon(d, scr, w_, g, m, x, y, w, h, "XGraph", "Graph"),
      bg_rgb(theme_or(&QzTheme::bg, {255, 255, 255})),
      grid_rgb(theme_or(&QzTheme::border, {225, 225, 225})),
      axis_rgb(theme_or(&QzTheme::muted, {150, 150, 150})) {
    Series demo;
    demo.name = "DEMO";
    demo.color = {60, 60, 60};
    demo.kind = Series::kCandlesticks;
    demo.bars = demo_bars();
    Series ma;
    ma.name = "MA(5)";
    ma.color = {230, 126, 34};
    ma.kind = Series::kLine;
    ma.values = moving_average(demo.bars, 5);
    series.push_back(std::move(demo));
    series.push_back(std::move(ma));
    x_labels = demo_labels();
}

int XGraph::item_count() const {
    std::size_t n = 0;
    for (const Series& s : series) n = std::max({n, s.values.size(), s.bars.size()});
    return n > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
}

double XGraph::visible_count() const {
    const int n = item_count();
    // A span that is not a number shows everything, like 0.
    return !(view_span > 0) || view_span > n ? n : view_span;
}

int XGraph::plot_width() const {
    return (x1 - x0) - left - 8;
}

double XGraph::item_w() const {
    const double vis = visible_count();
    return vis > 0 ? plot_width() / vis : plot_width();
}

std::string XGraph::fmt(double v) {
    std::string s;
    fmt_append(v, s);
    return s;
}

void XGraph::fmt_append(double v, std::string& out) {
    // to_chars is locale-independent: "." and "-" whatever the C locale says.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string_view s(buf,
                       static_cast<std::size_t>((res.ec == std::errc{} ? res.ptr : buf) - buf));
    if (s.find('.') != std::string_view::npos) {
        while (!s.empty() && s.back() == '0') s.remove_suffix(1);
        if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    }
    out.append(s);
}

void XGraph::zoom_at(double factor, double anchor) {
    const int n = item_count();
    if (n < 1 || !std::isfinite(factor) || !std::isfinite(anchor)) return;
    // A fraction of the view: beyond 0..1 the products below overflow to
    // infinities whose difference is NaN.
    anchor = std::clamp(anchor, 0.0, 1.0);
    const double was_start = view_start;
    if (!std::isfinite(view_start)) view_start = 0;
    const double vis = visible_count();
    double span =
        std::max(std::min(factor * vis, static_cast<double>(n)), static_cast<double>(kMinVisible));
    double start = view_start + anchor * vis - anchor * span;
    start = std::max(std::min(start, n - span), 0.0);
    view_start = start;
    view_span = span;
    // A wheel step at the zoom's limit shows what it showed: nothing to draw.
    if (start != was_start || visible_count() != vis) mark_changed();
    if (on_view_change) on_view_change(start, span <= 0 || span > n ? n : span);
}

void XGraph::fire_view_change() {
    mark_changed();
    if (on_view_change) on_view_change(view_start, visible_count());
}

namespace {

void key_reset(XGraph& g) {
    g.view_start = 0;
    g.view_span = g.item_count();
    g.fire_view_change();
}
void key_zoom_in(XGraph& g) {
    g.zoom_at(0.8, 0.5);
}
void key_zoom_out(XGraph& g) {
    g.zoom_at(1.25, 0.5);
}
void key_pan_left(XGraph& g) {
    g.view_start = std::max(g.view_start - 0.1 * g.visible_count(), 0.0);
    g.fire_view_change();
}
void key_pan_right(XGraph& g) {
    const double vis = g.visible_count();
    g.view_start = std::min(g.view_start + 0.1 * vis, std::max(g.item_count() - vis, 0.0));
    g.fire_view_change();
}

struct GraphKey {
    KeySym keysym;
    void (*run)(XGraph&);
};
constexpr GraphKey kGraphKeys[] = {
    {XK_r, key_reset},       {XK_R, key_reset},         {XK_Home, key_reset},
    {XK_plus, key_zoom_in},  {XK_equal, key_zoom_in},   {XK_minus, key_zoom_out},
    {XK_Left, key_pan_left}, {XK_Right, key_pan_right},
};

}  // namespace

bool XGraph::on_key(KeySym keysym) {
    if (!focused || !enabled) return false;
    for (const GraphKey& k : kGraphKeys) {
        if (k.keysym != keysym) continue;
        // A key that leaves the view where it was (Left at the start, "r"
        // with everything shown) is still told to the owner, but changes
        // nothing on the screen.
        const double start = view_start, vis = visible_count();
        const bool was_changed = look_changed;
        k.run(*this);
        if (view_start == start && visible_count() == vis) look_changed = was_changed;
        return true;
    }
    return false;
}

bool XGraph::on_button_press(int x, int y, unsigned int button) {
    if (!visible ||
        !xf::rounded_contains(x, y, x0, y0, x1, y1, xf::radius_for(x1 - x0, y1 - y0, 0)) ||
        !enabled) {
        return false;
    }
    focused = true;
    const int pw = plot_width();
    const double anchor =
        pw > 0 ? std::clamp((static_cast<double>(x) - x0 - left) / pw, 0.0, 1.0) : 0.0;
    switch (button) {
        case 4:
            zoom_at(0.8, anchor);
            return true;
        case 5:
            zoom_at(1.25, anchor);
            return true;
        case 1:
            dragging = true;
            drag_x = x;
            drag_start = view_start;
            return true;
        default:
            return false;  // the focus stays taken
    }
}

bool XGraph::on_button_release(unsigned int button) {
    if (button != 1 || !dragging) return false;
    dragging = false;
    return true;
}

bool XGraph::on_motion(int x, int y) {
    if (!hover || hover_x != x || hover_y != y) hover_moved = true;
    hover = true;
    hover_x = x;
    hover_y = y;
    const double iw = item_w();
    // Without a width per position there is no distance to scroll by.
    if (dragging && iw > 0) {
        const double vis = visible_count();
        double start = (static_cast<double>(drag_x) - x) / iw + drag_start;
        const double limit = item_count() - vis;
        start = limit > 0 ? std::clamp(start, 0.0, limit) : 0.0;
        if (start != view_start) mark_changed();
        view_start = start;
        if (on_view_change) on_view_change(start, vis);
    }
    return true;
}

bool XGraph::on_leave() {
    const bool shown = hover;
    // The readout goes with the pointer.
    if (shown) hover_moved = true;
    hover = false;
    return shown;
}

namespace {

// The value axis's ticks for the range, worked out.
XGraphScale ticks_of(double bottom, double top) {
    XGraphScale s;
    s.bottom = bottom;
    s.top = top;
    s.range = top - bottom;
    if (!std::isfinite(bottom) || !std::isfinite(top) || !std::isfinite(s.range) ||
        !(s.range > 0)) {
        return s;
    }
    const double e = s.range / 6;
    const double d = std::pow(10.0, std::floor(std::log10(e)));
    // A range so small that its tenth power underflows has no step either.
    if (!(d > 0) || !std::isfinite(d)) return s;
    const double r = e / d;
    s.step = r < 1.5 ? d : r < 3.5 ? 2 * d : r < 7.5 ? 5 * d : 10 * d;
    s.first = std::ceil(bottom / s.step) * s.step;
    if (!std::isfinite(s.first)) return s;
    s.usable = true;
    int k = 0;
    while (k < kXGraphMaxTicks && s.first + k * s.step <= top) ++k;
    s.ticks = k;
    return s;
}

}  // namespace

XGraphScale xgraph_ticks(double bottom, double top) {
    // Every frame asks twice (for its damage, then for its draw), and a
    // pointer motion asks for the same range again: the last answer is kept.
    thread_local struct {
        bool valid = false;
        double bottom = 0, top = 0;
        XGraphScale scale;
    } last;
    if (last.valid && std::memcmp(&last.bottom, &bottom, sizeof bottom) == 0 &&
        std::memcmp(&last.top, &top, sizeof top) == 0)
        return last.scale;
    last.scale = ticks_of(bottom, top);
    last.bottom = bottom;
    last.top = top;
    last.valid = true;
    return last.scale;
}

XGraphScale xgraph_scale(const XGraph& g) {
    if (!g.auto_range) return xgraph_ticks(g.y_min, g.y_max);
    double lo = 0, hi = 0;
    bool found = false;
    for (const XGraph::Series& s : g.series) {
        std::size_t from, to;
        if (s.kind == XGraph::Series::kLine) {
            xgraph_visible(g, s.values.size(), from, to);
            for (std::size_t i = from; i < to; ++i) include_value(s.values[i], lo, hi, found);
        } else {
            xgraph_visible(g, s.bars.size(), from, to);
            for (std::size_t i = from; i < to; ++i) {
                include_value(s.bars[i].low, lo, hi, found);
                include_value(s.bars[i].high, lo, hi, found);
            }
        }
    }
    if (!found) return xgraph_ticks(0, 1);
    const double pad = (hi - lo) * 0.06 + 1e-9;
    return xgraph_ticks(lo - pad, hi + pad);
}
