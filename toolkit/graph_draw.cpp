// XGraph::draw: panel, value grid and labels, series, index axis, frame,
// legend and hover readout, in one pass.
//
// Reads the graph's fields and writes only `left` and the shell flag. What
// needs a scale is drawn only when there is one: without a usable value
// range no grid, value labels or series; without a positive width per
// position (plot width 0 or less) no series, index ticks or readout. All
// coordinates are clamped to the 16-bit range of X requests. The polyline
// and text buffers are kept across frames, so a warm frame allocates nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/design/design.h"
#include "toolkit/graph.h"
#include "toolkit/graph_picture.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

constexpr int kCoordMin = -32768;
constexpr int kCoordMax = 32767;

std::vector<XPoint> g_points;     // the line series being drawn
std::vector<XRectangle> g_ticks;  // the index ticks being drawn
std::string g_text;               // the label or legend being drawn
std::string g_readout;            // the readout of the last readout_geometry
XGraph::DataInk g_fresh_ink;      // the columns the next draw's series reach

// The index ticks' labels, and those labels as the items of one request.
std::vector<const std::string*> g_tick_labels;
std::vector<XTextItem> g_items;

struct Plot {
    const XGraph& g;
    const SStyle& style;
    XGraphScale scale;
    int px, py, pw, ph, ay;
    double iw;
    uint32_t bg, grid, axis;

    // Off-scale values land far outside int: the sums are taken in 64 bits
    // and then clamped.
    int y(double v) const {
        const double t = scale.range > 0 ? (scale.top - v) / scale.range : 0.0;
        return clamp_coord(static_cast<long long>(py) + xf::trunc_to_int(ph * t));
    }
    int x(long long i) const {
        return clamp_coord(static_cast<long long>(px) +
                           xf::trunc_to_int((static_cast<double>(i) - g.view_start + 0.5) * iw));
    }
    static int clamp_coord(long long v) {
        return static_cast<int>(std::clamp<long long>(v, kCoordMin, kCoordMax));
    }
};

void set_line(const XGraph& g, int width, int style) {
    XGCValues v{};
    v.line_width = width;
    v.line_style = style;
    XChangeGC(g.dpy, g.gc, GCLineWidth | GCLineStyle, &v);
}

void line(const XGraph& g, int xa, int ya, int xb, int yb) {
    XDrawLine(g.dpy, g.win, g.gc, xa, ya, xb, yb);
}

void text_at(const Plot& p, int x, int y, std::string_view s) {
    if (!p.style.font || s.empty()) return;
    XSetForeground(p.g.dpy, p.g.gc, p.style.fg);
    widget_draw_string(p.g, x, y, s);
}

void rect(const XGraph& g, int x, int y, int w, int h) {
    if (w < 0 || h < 0) return;
    XDrawRectangle(g.dpy, g.win, g.gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

// The index labels and the legend are new at every sample: plain ASCII is
// summed from the font's advances instead of adding a cache entry each.
int width_of(const Plot& p, std::string_view s) {
    return xf::plain_ascii(s) ? xf::text_width_by_advances(p.style.font, s)
                              : xf::text_width_cached(p.style.font, s);
}

// The number as the value axis writes it, in g_text.
const std::string& number_text(double v) {
    g_text.clear();
    XGraph::fmt_append(v, g_text);
    return g_text;
}

// Limits drawing to the plot, its frame included.
void clip_to_plot(const Plot& p) {
    widget_clip_to(p.g, p.px, p.py, p.px + p.pw + 1, p.py + p.ph + 1);
}

// Limits drawing to inside the plot's frame. The frame is drawn over the
// series anyway, so the series may stay off it and be drawn after it.
void clip_to_interior(const Plot& p) {
    widget_clip_to(p.g, p.px + 1, p.py + 1, p.px + p.pw, p.py + p.ph);
}

// The widest value label's width; the last scale's is kept, as every frame
// asks twice (for the damage, then for the draw) and a scale changes seldom.
int widest_label(const SStyle& style, const XGraphScale& sc) {
    static const XFontStruct* font = nullptr;
    static Font fid = 0;
    static double first = 0, step = 0;
    static int ticks = -1, widest = -1;
    const Font now = style.font ? style.font->fid : 0;
    if (ticks != sc.ticks || font != style.font || fid != now || first != sc.first ||
        step != sc.step) {
        widest = -1;
        for (int k = 0; k < sc.ticks; ++k) {
            widest = std::max(
                widest, xf::text_width_cached(style.font, number_text(sc.first + k * sc.step)));
        }
        font = style.font;
        fid = now;
        first = sc.first;
        step = sc.step;
        ticks = sc.ticks;
    }
    return widest;
}

int choose_left(const XGraph& g, const SStyle& style, const XGraphScale& sc) {
    const int widest = widest_label(style, sc);
    const int lw = widest < 0 ? 14 : widest + 14;
    int left = std::max(g.min_left, lw);
    const int third = (g.x1 - g.x0) / 3;
    if (third < left) left = std::max(g.min_left, third);
    return left;
}

void draw_grid(const Plot& p) {
    for (int k = 0; k < p.scale.ticks; ++k) {
        const double t = p.scale.first + k * p.scale.step;
        const int yt = p.y(t);
        XSetForeground(p.g.dpy, p.g.gc, p.grid);
        line(p.g, p.px, yt, p.px + p.pw, yt);
        const std::string& label = number_text(t);
        // The top label would reach above the widget's border: it moves
        // down just enough to stay inside.
        const int ascent = p.style.font ? p.style.font->ascent : 0;
        text_at(p, p.px - width_of(p, label) - 6, std::max(yt + 4, p.g.y0 + 3 + ascent), label);
    }
}

void draw_line_series(const Plot& p, const XGraph::Series& s) {
    std::size_t from, to;
    xgraph_visible(p.g, s.values.size(), from, to);
    // One position more on each side: the clip cuts the line at the plot's
    // edges, so a zoomed line runs up to them instead of stopping short.
    if (from > 0) --from;
    if (to < s.values.size()) ++to;
    g_points.clear();
    for (std::size_t i = from; i < to; ++i) {
        if (!std::isfinite(s.values[i])) continue;
        g_points.push_back({static_cast<int16_t>(p.x(static_cast<long long>(i))),
                            static_cast<int16_t>(p.y(s.values[i]))});
    }
    if (g_points.size() < 2) return;
    XSetForeground(p.g.dpy, p.g.gc, widget_color(p.g, s.color));
    set_line(p.g, 2, LineSolid);
    XDrawLines(p.g.dpy, p.g.win, p.g.gc, g_points.data(), static_cast<int>(g_points.size()),
               CoordModeOrigin);
    set_line(p.g, 1, LineSolid);
}

bool finite_bar(const XGraphBar& b) {
    return std::isfinite(b.open) && std::isfinite(b.high) && std::isfinite(b.low) &&
           std::isfinite(b.close);
}

void draw_bar_series(const Plot& p, const XGraph::Series& s) {
    std::size_t from, to;
    xgraph_visible(p.g, s.bars.size(), from, to);
    // At most the coordinate range wide, so that xc -/+ them stays in int.
    const int bw = std::clamp(xf::trunc_to_int(p.iw * 0.6), 1, kCoordMax);
    const int tick = std::clamp(xf::trunc_to_int(p.iw * 0.35), 1, kCoordMax);
    for (std::size_t i = from; i < to; ++i) {
        const XGraphBar& b = s.bars[i];
        // As in a line series, a value that is not a number leaves a gap.
        if (!finite_bar(b)) continue;
        const int xc = p.x(static_cast<long long>(i));
        XSetForeground(p.g.dpy, p.g.gc,
                       widget_color(p.g, b.close >= b.open ? s.up_color : s.down_color));
        line(p.g, xc, p.y(b.high), xc, p.y(b.low));
        if (s.kind == XGraph::Series::kOhlcBars) {
            line(p.g, xc - tick, p.y(b.open), xc, p.y(b.open));
            line(p.g, xc, p.y(b.close), xc + tick, p.y(b.close));
        } else if (s.kind == XGraph::Series::kCandlesticks) {
            const int ytop = p.y(std::max(b.open, b.close));
            const int h = std::max(1, p.y(std::min(b.open, b.close)) - ytop);
            XFillRectangle(p.g.dpy, p.g.win, p.g.gc, xc - (bw >> 1), ytop,
                           static_cast<unsigned>(bw), static_cast<unsigned>(h));
        }
    }
}

void draw_axis_and_frame(const Plot& p) {
    XSetForeground(p.g.dpy, p.g.gc, p.axis);
    line(p.g, p.px, p.ay, p.px + p.pw, p.ay);
    rect(p.g, p.px, p.py, p.pw, p.ph);
}

// The ticks and labels in the order of their positions, each label after
// its tick: how they were drawn when a label may reach a later tick.
void draw_ticks_in_turn(const Plot& p) {
    for (std::size_t k = 0; k < g_ticks.size(); ++k) {
        const XRectangle& t = g_ticks[k];
        XSetForeground(p.g.dpy, p.g.gc, p.axis);
        XFillRectangle(p.g.dpy, p.g.win, p.g.gc, t.x, t.y, 1, 5);
        const std::string& label = *g_tick_labels[k];
        text_at(p, t.x - width_of(p, label) / 2, p.ay + 16, label);
    }
}

void draw_index_ticks(const Plot& p) {
    if (!(p.iw > 0)) return;
    const double vis = p.g.visible_count();
    const int slots = p.pw > 179 ? p.pw / 90 : 1;
    const long long step = std::max(1LL, static_cast<long long>(std::ceil(vis / slots)));
    const long long i0 = xf::trunc_to_int(std::floor(p.g.view_start));
    const long long i1 = xf::trunc_to_int(std::ceil(p.g.view_start + vis));
    const long long labels = static_cast<long long>(p.g.x_labels.size());
    // A tick is the five pixels a line from ay to ay + 4 sets.
    g_ticks.clear();
    g_tick_labels.clear();
    for (long long i = i0; i < i1; i += step) {
        if (i < 0 || i >= labels) continue;
        const int xi = p.x(i);
        // A position cut off by the plot's edge gets no tick.
        if (xi < p.px || xi > p.px + p.pw) continue;
        g_ticks.push_back({static_cast<short>(xi), static_cast<short>(p.ay), 1, 5});
        g_tick_labels.push_back(&p.g.x_labels[static_cast<std::size_t>(i)]);
    }
    if (g_ticks.empty()) return;
    // All ticks may go in one request first, and the labels in one after
    // them, where no label's glyphs reach a later tick: below the ticks
    // (a small font), or ending left of it with a line's height to spare.
    const XFontStruct* font = p.style.font;
    const bool below = !font || font->ascent < 12;
    bool reached = false;
    int pen = 0, reach = kCoordMin;
    g_items.clear();
    for (std::size_t k = 0; k < g_ticks.size(); ++k) {
        const int xi = g_ticks[k].x;
        if (xi < reach) reached = true;
        const std::string& label = *g_tick_labels[k];
        if (!font || label.empty()) continue;
        const int w = width_of(p, label);
        const int left = xi - w / 2;
        reach = std::max(reach, left + w + font->ascent + font->descent);
        g_items.push_back({const_cast<char*>(label.data()),
                           static_cast<int>(std::min<std::size_t>(label.size(), 0x7FFFFFFF)),
                           left - pen, 0});
        pen = left + w;
    }
    if (!below && reached) {
        draw_ticks_in_turn(p);
        return;
    }
    XSetForeground(p.g.dpy, p.g.gc, p.axis);
    XFillRectangles(p.g.dpy, p.g.win, p.g.gc, g_ticks.data(), static_cast<int>(g_ticks.size()));
    if (g_items.empty()) return;
    XSetForeground(p.g.dpy, p.g.gc, p.style.fg);
    XDrawText(p.g.dpy, p.g.win, p.g.gc, 0, p.ay + 16, g_items.data(),
              static_cast<int>(g_items.size()));
}

bool latest_value(const XGraph::Series& s, double& v) {
    if (s.kind == XGraph::Series::kLine) {
        if (s.values.empty()) return false;
        v = s.values.back();
        return true;
    }
    if (s.bars.empty()) return false;
    v = s.bars.back().close;
    return true;
}

void draw_legend(const Plot& p) {
    for (std::size_t k = 0; k < p.g.series.size(); ++k) {
        const XGraph::Series& s = p.g.series[k];
        const int y =
            std::clamp(p.g.y0 + 22 + 16 * static_cast<long long>(k),
                       static_cast<long long>(kCoordMin), static_cast<long long>(kCoordMax));
        g_text.assign(s.name);
        double v;
        if (latest_value(s, v)) {
            g_text.push_back(' ');
            XGraph::fmt_append(v, g_text);
        }
        // The plot's background behind swatch and text, so that grid lines
        // and the series do not strike through them.
        const int right = p.px + 32 + (p.style.font ? width_of(p, g_text) : 0) + 3;
        XSetForeground(p.g.dpy, p.g.gc, p.bg);
        XFillRectangle(p.g.dpy, p.g.win, p.g.gc, p.px + 5, y - 12,
                       static_cast<unsigned>(std::max(right - (p.px + 5), 0)), 16);
        XSetForeground(p.g.dpy, p.g.gc, widget_color(p.g, s.color));
        set_line(p.g, 2, LineSolid);
        line(p.g, p.px + 8, y - 4, p.px + 26, y - 4);
        set_line(p.g, 1, LineSolid);
        text_at(p, p.px + 32, y, g_text);
    }
}

// Appends s and then the number v.
// The readout's pieces under the pointer at position idx, in order: each
// text to text(), each figure to number().
template <typename Text, typename Number>
void readout_pieces(const Plot& p, long long idx, Text&& text, Number&& number) {
    const XGraph& g = p.g;
    if (idx >= 0 && idx < static_cast<long long>(g.x_labels.size()))
        text(g.x_labels[static_cast<std::size_t>(idx)]);
    const double frac = static_cast<double>(g.hover_y - g.y0 - 6) / p.ph;
    text("  v=");
    number(p.scale.top - p.scale.range * frac);
    for (const XGraph::Series& s : g.series) {
        if (s.kind == XGraph::Series::kLine) {
            if (idx < 0 || idx >= static_cast<long long>(s.values.size())) continue;
            text("  ");
            text(s.name);
            text(" ");
            number(s.values[static_cast<std::size_t>(idx)]);
        } else {
            if (idx < 0 || idx >= static_cast<long long>(s.bars.size())) continue;
            const XGraphBar& b = s.bars[static_cast<std::size_t>(idx)];
            text("  O ");
            number(b.open);
            text(" H ");
            number(b.high);
            text(" L ");
            number(b.low);
            text(" C ");
            number(b.close);
        }
    }
}

// The readout under the pointer, built in g_readout. A frame asks for it
// twice (for the damage, then for the draw), and its figures are the
// costly part: it is formatted again only when its pieces change.
const std::string& readout_text(const Plot& p, long long idx) {
    static std::string made_of, pieces;
    pieces.clear();
    readout_pieces(
        p, idx,
        [](std::string_view s) {
            pieces.append(s);
            pieces.push_back('\0');
        },
        [](double v) { pieces.append(reinterpret_cast<const char*>(&v), sizeof v); });
    if (!made_of.empty() && pieces == made_of) return g_readout;
    made_of.assign(pieces);
    std::string& out = g_readout;
    out.clear();
    readout_pieces(
        p, idx, [&](std::string_view s) { out.append(s); },
        [&](double v) { XGraph::fmt_append(v, out); });
    return out;
}

// The note of position idx (empty when there is none).
std::string_view note_of(const XGraph& g, long long idx) {
    if (idx < 0 || idx >= static_cast<long long>(g.x_notes.size())) return {};
    return g.x_notes[static_cast<std::size_t>(idx)];
}

// Calls f with each "\n"-separated line of a note.
template <typename F>
void for_each_note_line(std::string_view note, F&& f) {
    while (!note.empty()) {
        const std::size_t end = note.find('\n');
        f(note.substr(0, end));
        if (end == std::string_view::npos) break;
        note.remove_prefix(end + 1);
    }
}

// Where the readout goes for the pointer where it is: the position under
// it, the box's left edge, its text width and lines, and its text (in
// g_readout, until the next readout_geometry). False when no readout is
// drawn.
struct Readout {
    long long idx = 0;
    int bx = 0;
    int tw = 0;
    int lines = 1;
    const std::string* text = nullptr;
};

// The readout's text changes with almost every motion and is measured
// twice a frame (for the damage, then for the draw): the last one is kept,
// and a new one is summed from the font's advances without filling the
// width cache.
int readout_width(const Plot& p, const std::string& text) {
    static const XFontStruct* font = nullptr;
    static Font fid = 0;
    static std::string measured;
    static int width = -1;
    const Font now = p.style.font ? p.style.font->fid : 0;
    if (width < 0 || font != p.style.font || fid != now || measured != text) {
        font = p.style.font;
        fid = now;
        measured.assign(text);
        width = xf::text_width_by_advances(p.style.font, text);
    }
    return width;
}

bool readout_geometry(const Plot& p, Readout& r) {
    const XGraph& g = p.g;
    if (!g.hover || g.hover_x < p.px || g.hover_x > p.px + p.pw || g.hover_y < p.py ||
        g.hover_y > p.ay) {
        return false;
    }
    // The position and the value under the pointer need both scales.
    if (!(p.iw > 0) || !p.scale.usable || p.ph <= 0) return false;
    r.idx = xf::trunc_to_int(std::floor((g.hover_x - p.px) / p.iw + g.view_start));
    // One line of 16 pixels for the readout and one for each line of the
    // position's note, as wide as the widest.
    r.text = &readout_text(p, r.idx);
    r.tw = readout_width(p, *r.text);
    r.lines = 1;
    for_each_note_line(note_of(g, r.idx), [&](std::string_view l) {
        r.tw = std::max(r.tw, width_of(p, l));
        ++r.lines;
    });
    r.bx = std::min(g.hover_x + 12, p.px + p.pw - r.tw - 10);
    return true;
}

XGraphBox plot_box(const Plot& p) {
    return {p.px, p.py, p.px + p.pw + 1, p.ay + 1};
}

// The crosshair's two lines, one pixel wide, and the box, with a pixel or
// two to spare for its outline and glyphs, cut to the plot that the
// readout is drawn in; 0 rectangles when no readout is drawn.
int readout_rects(const Plot& p, const Readout* shown, XRectangle out[3]) {
    if (!shown) return 0;
    const Readout& r = *shown;
    const XGraph& g = p.g;
    const XGraphBox plot = plot_box(p);
    auto rect_of = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, plot.x0);
        y0 = std::max(y0, plot.y0);
        x1 = std::max(std::min(x1, plot.x1), x0);
        y1 = std::max(std::min(y1, plot.y1), y0);
        return XRectangle{static_cast<short>(std::clamp(x0, kCoordMin, kCoordMax)),
                          static_cast<short>(std::clamp(y0, kCoordMin, kCoordMax)),
                          static_cast<unsigned short>(std::clamp(x1 - x0, 0, 65535)),
                          static_cast<unsigned short>(std::clamp(y1 - y0, 0, 65535))};
    };
    out[0] = rect_of(g.hover_x, p.py, g.hover_x + 1, p.ay + 1);
    out[1] = rect_of(p.px, g.hover_y, p.px + p.pw + 1, g.hover_y + 1);
    out[2] = rect_of(r.bx - 2, g.y0 + 10, r.bx + r.tw + 11, g.y0 + 14 + 16 * r.lines);
    return 3;
}

// How the readout's lines and box are drawn: by the pen, or stamped over
// what they cover (the same pixels, without stroking each dash).
enum class Drawing { Pen, Stamp };

void draw_readout(const Plot& p, const Readout* shown, Drawing drawing) {
    if (!shown) return;
    const Readout& r = *shown;
    XGraph& g = const_cast<XGraph&>(p.g);
    const int box_w = std::max(r.tw + 8, 0), box_h = 16 * r.lines;
    XRectangle rects[3];
    const int count = readout_rects(p, shown, rects);
    const XGraphReadoutInk ink{g.hover_x,
                               p.py,
                               p.ph,
                               p.px,
                               g.hover_y,
                               p.pw,
                               {r.bx, g.y0 + 12, r.bx + box_w, g.y0 + 12 + box_h},
                               p.axis,
                               p.bg};
    const bool stamped =
        drawing == Drawing::Stamp && xgraph_stamp_readout(g, ink, rects, count, g.pictures.under);
    if (!stamped) {
        XSetForeground(g.dpy, g.gc, p.axis);
        set_line(g, 1, LineOnOffDash);
        line(g, g.hover_x, p.py, g.hover_x, p.ay);
        line(g, p.px, g.hover_y, p.px + p.pw, g.hover_y);
        set_line(g, 1, LineSolid);
        XSetForeground(g.dpy, g.gc, p.bg);
        XFillRectangle(g.dpy, g.win, g.gc, r.bx, g.y0 + 12, static_cast<unsigned>(box_w),
                       static_cast<unsigned>(box_h));
        XSetForeground(g.dpy, g.gc, p.axis);
        rect(g, r.bx, g.y0 + 12, r.tw + 8, box_h);
    }
    const XFontStruct* font = p.style.font;
    if (stamped && font && font->ascent <= 14 && font->descent <= 6) {
        // Lines of that height stay inside the box's rectangle, which a
        // stamping frame redraws whole (the plot and the damage hold it):
        // one clip rectangle does, in place of the damage's few.
        XSetClipRectangles(g.dpy, g.gc, 0, 0, &rects[2], 1, Unsorted);
    }
    const std::string_view note = note_of(g, r.idx);
    text_at(p, r.bx + 4, g.y0 + 24, *r.text);
    int y = g.y0 + 24;
    for_each_note_line(note, [&](std::string_view l) { text_at(p, r.bx + 4, y += 16, l); });
}

// The plot as the next draw lays it out (left is chosen anew from the
// scale, as draw() does).
Plot next_plot(XGraph& g, const SStyle& style, const XGraphScale& scale) {
    const int left = choose_left(g, style, scale);
    const int ph = (g.y1 - g.y0) - g.bottom - 12;
    const int saved_left = g.left;
    g.left = left;
    const Plot p{g,  style,         scale,      g.x0 + left, g.y0 + 6, g.plot_width(),
                 ph, g.y0 + 6 + ph, g.item_w(), 0,           0,        0};
    g.left = saved_left;
    return p;
}

}  // namespace

namespace {

XGraphBaseKey base_key(const XGraph& g, const SStyle& style) {
    const xf::Design& d = xf::design_ref();
    XGraphBaseKey k;
    k.x0 = g.x0;
    k.y0 = g.y0;
    k.x1 = g.x1;
    k.y1 = g.y1;
    k.font = style.font ? style.font->fid : 0;
    k.style_bg = srgb_pixel(style.bg_rgb);
    k.style_border = srgb_pixel(style.border_rgb);
    k.style_fg = style.fg;
    k.panel = srgb_pixel(g.bg_rgb);
    k.grid = srgb_pixel(g.grid_rgb);
    k.axis = srgb_pixel(g.axis_rgb);
    k.has_rgb = style.has_rgb;
    k.rounded = xf::rounded_enabled();
    k.radius_large = d.radius_scale_large;
    k.radius_small = d.radius_scale_small;
    k.highlight = d.highlight_mix;
    k.shade = d.shade_mix;
    k.shadow_alpha = d.shadow_alpha;
    k.radius_base = d.radius_base;
    k.card_border = d.card_border;
    k.shadow_dy = d.shadow_dy;
    k.shadow_blur = d.shadow_blur;
    k.backdrop = srgb_pixel(d.backdrop);
    return k;
}

// Everything the graph's draw can reach: the card with its rim and
// shadow, and the outer frame's far edges.
XGraphBox reach_box(const XGraph& g) {
    const int m = (xf::rounded_enabled() ? xf::shadow_margin() : 0) + 2;
    return {g.x0 - m, g.y0 - m, g.x1 + m, g.y1 + m};
}

bool inside(const XRectangle& r, const XGraphBox& b) {
    return r.x >= b.x0 && r.y >= b.y0 && r.x + r.width <= b.x1 && r.y + r.height <= b.y1;
}

bool meets(const XRectangle& r, const XGraphBox& b) {
    return r.x < b.x1 && b.x0 < r.x + r.width && r.y < b.y1 && b.y0 < r.y + r.height;
}

// Whether the frame redraws any of the box (a frame without damage
// redraws everything).
bool needed(const xf::Damage* damage, const XGraphBox& b) {
    return !damage || xf::damage_meets(*damage, b.x0, b.y0, b.x1, b.y1);
}

// Whether the frame redraws any pixel of the outer frame, which lies on
// the widget's edges (its right and bottom one pixel beyond them).
bool outline_needed(const XGraph& g, const xf::Damage* damage) {
    return needed(damage, {g.x0, g.y0, g.x1 + 1, g.y0 + 1}) ||
           needed(damage, {g.x0, g.y1, g.x1 + 1, g.y1 + 1}) ||
           needed(damage, {g.x0, g.y0, g.x0 + 1, g.y1 + 1}) ||
           needed(damage, {g.x1, g.y0, g.x1 + 1, g.y1 + 1});
}

XGraphBox box_of(const XRectangle& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

bool covers(const xf::Damage& damage, const XRectangle& r) {
    return xf::damage_covers(damage, r.x, r.y, r.x + r.width, r.y + r.height);
}

// The frame changes nothing of the graph but its readout: every damaged
// rectangle the graph reaches lies in the plot, and the damage covers the
// readout where it was, whose pixels without it are kept, and where it goes.
bool readout_alone(const XGraph& g, const Plot& p, const Readout* shown, const xf::Damage& damage) {
    if (widget_look_changed(g) || !g.pictures.under_valid) return false;
    const XGraphBox plot = plot_box(p);
    const XGraphBox reach = reach_box(g);
    for (int i = 0; i < damage.count; ++i) {
        if (meets(damage.rects[i], reach) && !inside(damage.rects[i], plot)) return false;
    }
    XRectangle now[3];
    const int fresh = readout_rects(p, shown, now);
    for (int k = 0; k < g.readout_count; ++k) {
        if (!covers(damage, g.readout_drawn[k])) return false;
    }
    for (int k = 0; k < fresh; ++k) {
        if (!covers(damage, now[k])) return false;
    }
    return true;
}

// Where the readout's rectangle `box` meets the kept pixels of one it
// covered before (`old`, `was`) outside the frame's damage, the window
// still shows that readout: the kept pixels hold what lies under it.
void keep_undamaged(std::vector<std::uint32_t>& now, const XRectangle& box,
                    const std::vector<std::uint32_t>& was, const XRectangle& old,
                    const xf::Damage& damage) {
    const int x0 = std::max(box.x, old.x), x1 = std::min(box.x + box.width, old.x + old.width);
    const int y0 = std::max(box.y, old.y), y1 = std::min(box.y + box.height, old.y + old.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (xf::damage_meets(damage, x, y, x + 1, y + 1)) continue;
            now[static_cast<std::size_t>((y - box.y) * box.width + (x - box.x))] =
                was[static_cast<std::size_t>((y - old.y) * old.width + (x - old.x))];
        }
    }
}

// Keeps what the readout about to be drawn covers, read from the window
// whose plot shows no readout inside the frame's damage; outside it, where
// the last readout still shows, from what was kept of that one.
void keep_under(XGraph& g, const Plot& p, const Readout* shown, const xf::Damage* damage) {
    XGraphPictures& pics = g.pictures;
    XRectangle now[3];
    const int fresh = readout_rects(p, shown, now);
    static std::vector<std::uint32_t> taken[3];
    bool ok = fresh > 0;
    for (int k = 0; k < fresh && ok; ++k) {
        ok = xgraph_box_take(g, box_of(now[k]), taken[k]) &&
             taken[k].size() == static_cast<std::size_t>(now[k].width) * now[k].height;
    }
    for (int j = 0; j < g.readout_count && ok && damage; ++j) {
        if (covers(*damage, g.readout_drawn[j])) continue;
        if (!pics.under_valid) {
            ok = false;  // what lies under that readout is not known
            break;
        }
        for (int k = 0; k < fresh; ++k)
            keep_undamaged(taken[k], now[k], pics.under[j], g.readout_drawn[j], *damage);
    }
    pics.under_valid = ok;
    if (!ok) return;
    for (int k = 0; k < fresh; ++k) pics.under[k].swap(taken[k]);
}

// The readout moved: what it covered goes back, and it is drawn where it
// is now over what it covers there, kept first.
void redraw_readout(XGraph& g, const Plot& p, const Readout* shown) {
    XGraphPictures& pics = g.pictures;
    for (int k = 0; k < g.readout_count; ++k)
        xgraph_box_put(g, box_of(g.readout_drawn[k]), pics.under[k]);
    // The window's plot shows no readout now.
    keep_under(g, p, shown, nullptr);
    clip_to_plot(p);
    draw_readout(p, shown, pics.under_valid ? Drawing::Stamp : Drawing::Pen);
    widget_clip_none(g);
}

XGraphGroundKey ground_key(const Plot& p) {
    return {p.scale.bottom, p.scale.top,   p.scale.step, p.scale.first,
            p.scale.ticks,  p.px - p.g.x0, p.g.bottom,   p.scale.usable};
}

// The frame redraws all of the widget's rectangle but perhaps its
// outermost pixels, which hold only the card's border or the panel and
// outer frame and so look the same at every scale.
bool covers_inside(const XGraph& g, const xf::Damage* damage) {
    return !damage || xf::damage_covers(*damage, g.x0 + 1, g.y0 + 1, g.x1 - 1, g.y1 - 1);
}

// The panel drawn anew; kept when the frame redraws all of the widget.
// True when the panel is a card.
bool draw_base(XGraph& g, const Plot& p, const SStyle& style, const XGraphBaseKey& key,
               const xf::Damage* damage) {
    XSetForeground(g.dpy, g.gc, p.bg);
    const bool card = xf::draw_shell(g.dpy, g.win, g.gc, style, g.bg_rgb, xf::kRoundedPanel, 1.0,
                                     g.x0, g.y0, g.x1, g.y1, xf::kAdaptToTheme);
    XGraphPictures& pics = g.pictures;
    pics.panel.valid = pics.ground.valid = false;
    if ((!damage || xf::damage_covers(*damage, g.x0, g.y0, g.x1, g.y1)) &&
        xgraph_runs_take(g, pics.panel)) {
        pics.base_key = key;
        pics.base_card = card;
    }
    return card;
}

// The same from kept runs (the panel, or the ground under the data): the
// panel is drawn only where the frame redraws beyond the widget's
// rectangle (its rim and shadow), and the runs are put where it redraws
// inside.
bool restore_base(XGraph& g, const SStyle& style, const xf::Damage& damage,
                  const XGraphRuns& runs) {
    xf::Damage outside;
    xf::damage_outside(damage, g.x0, g.y0, g.x1, g.y1, outside);
    if (outside.count > 0 && needed(&outside, reach_box(g))) {
        XSetClipRectangles(g.dpy, g.gc, 0, 0, outside.rects, outside.count, Unsorted);
        const xf::Damage* frame = xf::frame_damage();
        xf::frame_damage() = &outside;
        XSetForeground(g.dpy, g.gc, widget_color(g, g.bg_rgb));
        xf::draw_shell(g.dpy, g.win, g.gc, style, g.bg_rgb, xf::kRoundedPanel, 1.0, g.x0, g.y0,
                       g.x1, g.y1, xf::kAdaptToTheme);
        xf::frame_damage() = frame;
        widget_clip_none(g);
    }
    XGraphBox boxes[xf::Damage::kMaxRects];
    for (int i = 0; i < damage.count; ++i) boxes[i] = box_of(damage.rects[i]);
    xgraph_runs_put_all(g, runs, boxes, damage.count);
    return g.pictures.base_card;
}

// What lies under the data at this scale: grid, value labels, index axis
// and plot frame, over the panel; kept when the frame redraws all of it.
void draw_ground(XGraph& g, const Plot& p, const xf::Damage* damage) {
    XGraphPictures& pics = g.pictures;
    pics.ground.valid = false;
    widget_clip_inside(g, 1);
    if (p.scale.usable) draw_grid(p);
    widget_clip_none(g);
    draw_axis_and_frame(p);
    if (pics.panel.valid && covers_inside(g, damage) && xgraph_runs_take(g, pics.ground))
        pics.ground_key = ground_key(p);
}

Plot plot_for(XGraph& g, const SStyle& style, const XGraphScale& scale) {
    Plot p = next_plot(g, style, scale);
    p.bg = widget_color(g, g.bg_rgb);
    p.grid = widget_color(g, g.grid_rgb);
    p.axis = widget_color(g, g.axis_rgb);
    return p;
}

}  // namespace

// The rectangle of [x0, x1) x [y0, y1) cut to the box; false when empty.
bool rect_in(int x0, int y0, int x1, int y1, const XGraphBox& b, XRectangle& out) {
    x0 = std::max(x0, b.x0);
    y0 = std::max(y0, b.y0);
    x1 = std::min(x1, b.x1);
    y1 = std::min(y1, b.y1);
    if (x0 >= x1 || y0 >= y1) return false;
    out = {static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
           static_cast<unsigned short>(y1 - y0)};
    return true;
}

using Strips = XGraph::DataInk;

// Columns [x0, x1) of strip k of the plot.
void strip_columns(const XGraphBox& plot, int k, int& x0, int& x1) {
    const long long w = plot.x1 - plot.x0;
    x0 = plot.x0 + static_cast<int>(w * k / Strips::kStrips);
    x1 = plot.x0 + static_cast<int>(w * (k + 1) / Strips::kStrips);
}

// How far from its centre line a two-pixel line sets pixels, with a pixel
// to spare for the rasterizer's rounding; and how far its mitred joins
// reach at most, in half widths (a sharper join is bevelled).
constexpr int kLineBody = 3;
constexpr double kMitreLimit = 10.5;

// Columns x0..x1 hold drawn rows y0..y1 (all inclusive), cut to the plot.
void mark_columns(XGraph::DataInk& d, long long x0, long long x1, int y0, int y1) {
    const long long n = static_cast<long long>(d.col_lo.size());
    const long long a = std::max(x0 - d.cols_x0, 0LL), b = std::min(x1 - d.cols_x0, n - 1);
    for (long long i = a; i <= b; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        d.col_lo[k] = std::min(d.col_lo[k], y0);
        d.col_hi[k] = std::max(d.col_hi[k], y1);
    }
}

// n / d rounded down, for d > 0.
long long floor_div(long long n, long long d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The row a segment's centre line runs at, column by column, in whole rows
// and a remainder, so that the next column costs no division: at t columns
// right of its left end (t held to 0..dx beyond the ends) it runs at row
// y0 + dy * t / dx.
struct LineRows {
    long long dx, dy, dq, dr;  // dy = dq * dx + dr, 0 <= dr < dx
    long long u;               // the column, from the left end
    long long q, r;            // dy * t = q * dx + r, 0 <= r < dx
    int y0;

    // The left end at (x, y0), the right one dx columns on and dy rows
    // down (dx > 0); starting at column u.
    LineRows(int y, long long run, long long rise, long long from)
        : dx(run), dy(rise), dq(floor_div(rise, run)), dr(rise - dq * run), u(from), y0(y) {
        const long long t = std::clamp<long long>(u, 0, dx);
        q = floor_div(dy * t, dx);
        r = dy * t - q * dx;
    }
    int floor_row() const { return static_cast<int>(y0 + q); }
    int ceil_row() const { return static_cast<int>(y0 + q + (r > 0)); }
    void step() {
        if (u >= 0 && u < dx) {
            q += dq;
            r += dr;
            if (r >= dx) {
                r -= dx;
                ++q;
            }
        }
        ++u;
    }
};

// A segment's pixels lie within kLineBody of its centre line: in each
// column, within kLineBody rows of where the line runs kLineBody columns
// to either side.
void mark_segment(XGraph::DataInk& d, XPoint a, XPoint b) {
    if (b.x < a.x) std::swap(a, b);
    const long long n = static_cast<long long>(d.col_lo.size());
    const long long x0 = std::max<long long>(a.x - kLineBody, d.cols_x0);
    const long long x1 = std::min<long long>(b.x + kLineBody, d.cols_x0 + n - 1);
    if (a.x == b.x) {
        mark_columns(d, x0, x1, std::min(a.y, b.y) - kLineBody, std::max(a.y, b.y) + kLineBody);
        return;
    }
    LineRows left(a.y, b.x - a.x, b.y - a.y, x0 - kLineBody - a.x);
    LineRows right(a.y, b.x - a.x, b.y - a.y, x0 + kLineBody - a.x);
    for (long long x = x0; x <= x1; ++x) {
        const std::size_t k = static_cast<std::size_t>(x - d.cols_x0);
        d.col_lo[k] =
            std::min(d.col_lo[k], std::min(left.floor_row(), right.floor_row()) - kLineBody);
        d.col_hi[k] =
            std::max(d.col_hi[k], std::max(left.ceil_row(), right.ceil_row()) + kLineBody);
        left.step();
        right.step();
    }
}

// The join at b of the segments from a and to c: its mitre runs out along
// the bisector one half width over the sine of half the angle.
void mark_join(XGraph::DataInk& d, XPoint a, XPoint b, XPoint c) {
    const double ux = a.x - b.x, uy = a.y - b.y, vx = c.x - b.x, vy = c.y - b.y;
    const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    double reach = kMitreLimit;
    if (lengths > 0) {
        const double cos_angle = std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0);
        const double half_sine = std::sqrt((1 - cos_angle) / 2);
        if (half_sine > 1 / kMitreLimit) reach = 1 / half_sine;
    }
    const int r = static_cast<int>(std::ceil(reach)) + kLineBody;
    mark_columns(d, b.x - r, b.x + r, b.y - r, b.y + r);
}

// What the columns were last worked out from: the plot's placement and
// scale, the view, and every series' kind and the points it draws, bit
// for bit.
struct ColumnsKey {
    double numbers[10] = {};
    std::vector<std::int64_t> shape;  // per series: kind, first, end
    std::vector<double> values;
    std::vector<XGraphBar> bars;

    void take(const Plot& p) {
        const XGraph& g = p.g;
        const double now[10] = {double(p.px), double(p.py),          double(p.pw),  double(p.ph),
                                p.iw,         p.scale.top,           p.scale.range, g.view_start,
                                g.view_span,  double(p.scale.usable)};
        std::copy(now, now + 10, numbers);
        shape.clear();
        values.clear();
        bars.clear();
        for (const XGraph::Series& sr : g.series) {
            const bool line = sr.kind == XGraph::Series::kLine;
            std::size_t from, to;
            xgraph_visible(g, line ? sr.values.size() : sr.bars.size(), from, to);
            if (line) {
                // The line runs one point beyond the view on each side.
                if (from > 0) --from;
                if (to < sr.values.size()) ++to;
                values.insert(values.end(), sr.values.begin() + static_cast<std::ptrdiff_t>(from),
                              sr.values.begin() + static_cast<std::ptrdiff_t>(to));
            } else {
                bars.insert(bars.end(), sr.bars.begin() + static_cast<std::ptrdiff_t>(from),
                            sr.bars.begin() + static_cast<std::ptrdiff_t>(to));
            }
            shape.push_back(sr.kind);
            shape.push_back(static_cast<std::int64_t>(from));
            shape.push_back(static_cast<std::int64_t>(to));
        }
    }
    bool same(const ColumnsKey& o) const {
        auto bits = [](const auto& a, const auto& b) {
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
        };
        return std::memcmp(numbers, o.numbers, sizeof numbers) == 0 && shape == o.shape &&
               bits(values, o.values) && bits(bars, o.bars);
    }
};

// The rows the series reach in each column inside the plot's frame, as
// draw_line_series and draw_bar_series lay them down.
void work_out_columns(const Plot& p, XGraph::DataInk& d) {
    d.cols_x0 = p.px + 1;
    const std::size_t n = static_cast<std::size_t>(std::max(p.pw - 1, 0));
    d.col_lo.assign(n, kCoordMax);
    d.col_hi.assign(n, kCoordMin);
    if (!p.scale.usable || !(p.iw > 0)) return;
    const XGraph& g = p.g;
    const int half_bar = std::clamp(xf::trunc_to_int(p.iw * 0.6), 1, kCoordMax) / 2 + 1;
    const int tick = std::clamp(xf::trunc_to_int(p.iw * 0.35), 1, kCoordMax);
    for (const XGraph::Series& s : g.series) {
        const bool line = s.kind == XGraph::Series::kLine;
        std::size_t from, to;
        xgraph_visible(g, line ? s.values.size() : s.bars.size(), from, to);
        if (!line) {
            for (std::size_t i = from; i < to; ++i) {
                const XGraphBar& b = s.bars[i];
                if (!finite_bar(b)) continue;
                const int xc = p.x(static_cast<long long>(i));
                const int side = std::max(half_bar, tick) + 1;
                const int ys[4] = {p.y(b.open), p.y(b.high), p.y(b.low), p.y(b.close)};
                mark_columns(d, static_cast<long long>(xc) - side,
                             static_cast<long long>(xc) + side, *std::min_element(ys, ys + 4) - 2,
                             *std::max_element(ys, ys + 4) + 2);
            }
            continue;
        }
        if (from > 0) --from;
        if (to < s.values.size()) ++to;
        // The points as draw_line_series passes them, the two before the
        // latest kept for its join.
        XPoint pts[3];
        int have = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (!std::isfinite(s.values[i])) continue;
            const XPoint pt{static_cast<int16_t>(p.x(static_cast<long long>(i))),
                            static_cast<int16_t>(p.y(s.values[i]))};
            if (have == 3) {
                pts[0] = pts[1];
                pts[1] = pts[2];
                have = 2;
            }
            pts[have++] = pt;
            if (have >= 2) mark_segment(d, pts[have - 2], pts[have - 1]);
            if (have == 3) mark_join(d, pts[0], pts[1], pts[2]);
        }
    }
}

// The same, kept with what it was worked out from: a frame asks twice
// (for its damage, then to record its draw), and the second ask copies.
void series_columns(const Plot& p, XGraph::DataInk& d) {
    static ColumnsKey last, now;
    static XGraph::DataInk found;
    static bool have = false;
    now.take(p);
    if (!have || !now.same(last)) {
        work_out_columns(p, found);
        std::swap(last, now);
        have = true;
    }
    d.cols_x0 = found.cols_x0;
    d.col_lo.assign(found.col_lo.begin(), found.col_lo.end());
    d.col_hi.assign(found.col_hi.begin(), found.col_hi.end());
}

// Where the legend and the index labels are drawn inside the panel.
int label_boxes(const Plot& p, XRectangle out[2]) {
    const XGraph& g = p.g;
    const XGraphBox plot = plot_box(p);
    int n = 0;
    // The legend's backgrounds, as draw_legend lays them out.
    int right = 0;
    for (const XGraph::Series& s : g.series) {
        g_text.assign(s.name);
        double v;
        if (latest_value(s, v)) {
            g_text.push_back(' ');
            XGraph::fmt_append(v, g_text);
        }
        right = std::max(right, p.px + 32 + (p.style.font ? width_of(p, g_text) : 0) + 3);
    }
    const long long rows = static_cast<long long>(g.series.size());
    if (rows > 0 &&
        rect_in(p.px + 5, g.y0 + 10, std::max(right, p.px + 26) + 2,
                static_cast<int>(std::min<long long>(g.y0 + 10 + 16 * rows + 2, kCoordMax)), plot,
                out[n]))
        ++n;
    const int ascent = p.style.font ? p.style.font->ascent : 0;
    if (rect_in(g.x0 + 1, std::min(p.ay + 1, p.ay + 16 - ascent - 2), g.x1 - 1, g.y1 - 1,
                {g.x0, g.y0, g.x1, g.y1}, out[n]))
        ++n;
    return n;
}

void record_data_ink(XGraph& g, const Plot& p) {
    XGraph::DataInk& d = g.data_ink;
    d.valid = true;
    d.bottom = p.scale.bottom;
    d.top = p.scale.top;
    d.step = p.scale.step;
    d.first = p.scale.first;
    d.ticks = p.scale.ticks;
    d.left = p.px - g.x0;
    series_columns(p, d);
    d.count = label_boxes(p, d.boxes);
}

// The box around both, or the one there is.
XRectangle joined(const XRectangle& a, const XRectangle& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return {static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
            static_cast<unsigned short>(y1 - y0)};
}

// What new data at the same scale changes: in each strip, the rows the
// old and the new series reach; the legend and index labels, old and new
// together (they lie at the same places).
// The frame's damage holds a few rectangles: while a readout is drawn,
// whose crosshair crosses every strip, the strips are taken in groups.
int data_changes(const XGraph& g, const Plot& p, bool readout, XRectangle out[]) {
    const XGraph::DataInk& old = g.data_ink;
    series_columns(p, g_fresh_ink);
    const bool by_column =
        old.cols_x0 == g_fresh_ink.cols_x0 && old.col_lo.size() == g_fresh_ink.col_lo.size();
    const XGraphBox plot = plot_box(p);
    const int group = readout ? Strips::kStrips / 2 : 1;
    int n = 0;
    for (int k = 0; k < Strips::kStrips; k += group) {
        int x0, x1, unused;
        strip_columns(plot, k, x0, unused);
        strip_columns(plot, k + group - 1, unused, x1);
        int top = kCoordMax, bottom = kCoordMin;
        if (by_column) {
            const int cols = static_cast<int>(old.col_lo.size());
            for (int i = std::max(x0 - old.cols_x0, 0); i < std::min(x1 - old.cols_x0, cols); ++i) {
                const std::size_t c = static_cast<std::size_t>(i);
                top = std::min({top, old.col_lo[c], g_fresh_ink.col_lo[c]});
                bottom = std::max({bottom, old.col_hi[c], g_fresh_ink.col_hi[c]});
            }
        } else {
            // Columns laid out anew: the strip's whole height.
            top = plot.y0;
            bottom = plot.y1 - 1;
        }
        if (top <= bottom && rect_in(x0, top, x1, bottom + 1, plot, out[n])) ++n;
    }
    XRectangle now[2];
    const int fresh = label_boxes(p, now);
    // The legend comes first in both lists when there is one.
    for (int k = 0; k < std::max(fresh, static_cast<int>(old.count)); ++k) {
        if (k < fresh && k < old.count)
            out[n++] = joined(now[k], old.boxes[k]);
        else
            out[n++] = k < fresh ? now[k] : old.boxes[k];
    }
    return n;
}

bool same_scale(const XGraph::DataInk& d, const Plot& p) {
    return d.valid && d.bottom == p.scale.bottom && d.top == p.scale.top &&
           d.step == p.scale.step && d.first == p.scale.first && d.ticks == p.scale.ticks &&
           d.left == p.px - p.g.x0;
}

int xgraph_changes(XGraph& g, XRectangle out[kXGraphMaxChanges]) {
    const bool look = widget_look_changed(g);
    if (!look && !g.hover_moved) return 0;
    const SStyle style = widget_style(g);
    const Plot p = next_plot(g, style, xgraph_scale(g));
    int n = 0;
    auto add = [&](int x0, int y0, int x1, int y1) {
        out[n++] = {static_cast<short>(x0), static_cast<short>(y0),
                    static_cast<unsigned short>(std::max(x1 - x0, 0)),
                    static_cast<unsigned short>(std::max(y1 - y0, 0))};
    };
    if (look) {
        // Only a look drawn over the same base changes less than all.
        const XGraphPictures& pics = g.pictures;
        if (!g.visible || !g.drawn.valid || !g.drawn.visible || !pics.panel.valid ||
            !(pics.base_key == base_key(g, style)))
            return -1;
        if (!same_scale(g.data_ink, p)) {
            // Grid, labels, series, legend and readout: all inside the border.
            add(g.x0 + 1, g.y0 + 1, g.x1 - 1, g.y1 - 1);
            return n;
        }
    }
    Readout r;
    const bool shown = readout_geometry(p, r);
    if (look) n += data_changes(g, p, shown || g.readout_count > 0, out + n);
    for (int k = 0; k < g.readout_count; ++k) out[n++] = g.readout_drawn[k];
    n += readout_rects(p, shown ? &r : nullptr, out + n);
    return n;
}

bool xgraph_paints_own_rect(XGraph& g) {
    if (!g.visible || !g.pictures.panel.valid) return false;
    const SStyle style = widget_style(g);
    return g.pictures.base_key == base_key(g, style);
}

void XGraph::draw() {
    if (!visible) return;
    const SStyle style = widget_style(*this);
    const XGraphScale scale = xgraph_scale(*this);
    const Plot p = plot_for(*this, style, scale);
    left = p.px - x0;
    const xf::Damage* damage = xf::frame_damage();
    Readout r;
    const Readout* shown = readout_geometry(p, r) ? &r : nullptr;
    if (damage && readout_alone(*this, p, shown, *damage)) {
        redraw_readout(*this, p, shown);
    } else {
        const XGraphBaseKey key = base_key(*this, style);
        XGraphPictures& pics = pictures;
        const bool same_panel = damage && pics.panel.valid && pics.base_key == key;
        const bool same_ground =
            same_panel && pics.ground.valid && pics.ground_key == ground_key(p);
        const bool card_border =
            same_panel ? restore_base(*this, style, *damage, same_ground ? pics.ground : pics.panel)
                       : draw_base(*this, p, style, key, damage);
        if (style.font) XSetFont(dpy, gc, style.font->fid);
        if (!same_ground) draw_ground(*this, p, damage);
        if (needed(damage, plot_box(p))) {
            clip_to_interior(p);
            if (scale.usable && p.iw > 0) {
                for (const Series& s : series) {
                    if (s.kind == XGraph::Series::kLine) {
                        draw_line_series(p, s);
                    } else {
                        draw_bar_series(p, s);
                    }
                }
            }
        }
        const int ascent = style.font ? style.font->ascent : 0;
        if (needed(damage, {x0, std::min(p.ay, p.ay + 16 - ascent - 2), x1, y1})) {
            widget_clip_inside(*this, 1);
            draw_index_ticks(p);
        }
        clip_to_plot(p);
        if (needed(damage, plot_box(p))) draw_legend(p);
        keep_under(*this, p, shown, damage);
        draw_readout(p, shown, Drawing::Pen);
        widget_clip_none(*this);
        record_data_ink(*this, p);
        if (card_border) {
            // The card brought its own border; the flag is taken.
            xf::shell_rounded_flag() = false;
        } else if (outline_needed(*this, damage)) {
            XSetForeground(dpy, gc, style.border);
            rect(*this, x0, y0, x1 - x0, y1 - y0);
        }
    }
    readout_count = readout_rects(p, shown, readout_drawn);
    hover_moved = false;
    XFlush(dpy);
}
