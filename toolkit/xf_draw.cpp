// Fills, outlines, push-button backgrounds, graph panels and text fitting.
//
// With rounding on and a style that carries its real colours, each routine
// first asks the card renderer (card_draw.cpp) for the polished look and
// falls back to plain Xlib rectangles, arcs and lines whenever it declines.
// A fill returns what it drew, so that an outline that follows a card fill
// skips the thin border the card already drew. Relies on xlib/xlib.h and the design
// record; everything runs on the thread that owns the display.
#include <algorithm>

#include "toolkit/card.h"
#include "toolkit/design/design.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace xf {

namespace {

// Xlib arc angles are in 64ths of a degree.
constexpr int kQuarter = 90 * 64;

struct Corner {
    bool right, bottom;
    int angle;
};

// Top-left, top-right, bottom-right, bottom-left.
constexpr Corner kCorners[] = {
    {false, false, 90 * 64}, {true, false, 0}, {true, true, 270 * 64}, {false, true, 180 * 64}};

const char kEllipsis[] = "...";

enum class Arcs { fill, outline };

void corner_arcs(Display* dpy, Drawable d, GC gc, int x0, int y0, int x1, int y1, int r, Arcs how) {
    const unsigned size = static_cast<unsigned>(2 * r);
    for (const Corner& c : kCorners) {
        const int x = c.right ? x1 - 2 * r : x0;
        const int y = c.bottom ? y1 - 2 * r : y0;
        if (how == Arcs::fill) {
            XFillArc(dpy, d, gc, x, y, size, size, c.angle, kQuarter);
        } else {
            XDrawArc(dpy, d, gc, x, y, size, size, c.angle, kQuarter);
        }
    }
}

void fill_plain(Display* dpy, Drawable d, GC gc, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    XFillRectangle(dpy, d, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

int width_of(const SStyle& style, std::string_view s) {
    return text_width_cached(style.font, s);
}

}  // namespace

RoundedFill& rounded_fill_rect() {
    static RoundedFill last;
    return last;
}

bool& shell_rounded_flag() {
    static bool flag = false;
    return flag;
}

RoundedFill fill_rounded_rect(Display* dpy, Drawable d, GC gc, const SStyle& style, int x0, int y0,
                              int x1, int y1) {
    const int w = x1 - x0;
    const int h = y1 - y0;
    RoundedFill& last = rounded_fill_rect();
    if (rounded_enabled() && style.has_rgb) {
        const int radius = radius_for(w, h, font_height(style.font));
        if (draw_card(dpy, d, gc, x0, y0, x1, y1, radius, highlight(style.bg_rgb),
                      shade(style.bg_rgb), style.border_rgb, 0.5, nullptr)) {
            last = {1, x0, y0, x1, y1};
            return last;
        }
    }
    last = {0, x0, y0, x1, y1};
    XSetForeground(dpy, gc, style.bg);
    const int r = style.radius;
    if (r > 0 && 2 * r < std::min(w, h)) {
        fill_plain(dpy, d, gc, x0 + r, y0, w - 2 * r, h);
        fill_plain(dpy, d, gc, x0, y0 + r, w, h - 2 * r);
        corner_arcs(dpy, d, gc, x0, y0, x1, y1, r, Arcs::fill);
        return last;
    }
    fill_plain(dpy, d, gc, x0, y0, w, h);
    return last;
}

void draw_rounded_outline(Display* dpy, Drawable d, GC gc, const SStyle& style, int x0, int y0,
                          int x1, int y1) {
    const RoundedFill last = rounded_fill_rect();
    draw_rounded_outline(dpy, d, gc, style, x0, y0, x1, y1, last);
}

void draw_rounded_outline(Display* dpy, Drawable d, GC gc, const SStyle& style, int x0, int y0,
                          int x1, int y1, const RoundedFill& filled) {
    const bool after_card =
        filled.valid && filled.x0 == x0 && filled.y0 == y0 && filled.x1 == x1 && filled.y1 == y1;
    rounded_fill_rect().valid = 0;
    // The card already drew a one-pixel border.
    if (after_card && style.border_width < 2) return;
    XGCValues v{};
    v.line_width = style.border_width;
    XSetForeground(dpy, gc, style.border);
    XChangeGC(dpy, gc, GCLineWidth, &v);
    const int r = style.radius;
    if (r <= 0) {
        if (x1 >= x0 && y1 >= y0) {
            XDrawRectangle(dpy, d, gc, x0, y0, static_cast<unsigned>(x1 - x0),
                           static_cast<unsigned>(y1 - y0));
        }
        return;
    }
    XDrawLine(dpy, d, gc, x0 + r, y0, x1 - r, y0);
    XDrawLine(dpy, d, gc, x1, y0 + r, x1, y1 - r);
    XDrawLine(dpy, d, gc, x0, y0 + r, x0, y1 - r);
    XDrawLine(dpy, d, gc, x0 + r, y1, x1 - r, y1);
    corner_arcs(dpy, d, gc, x0, y0, x1, y1, r, Arcs::outline);
}

void draw_polished_control(Display* dpy, Drawable d, GC gc, const SStyle& style, int x0, int y0,
                           int x1, int y1) {
    if (rounded_enabled() && style.has_rgb) {
        const Design& ds = design_ref();
        const int w = x1 - x0;
        const int h = y1 - y0;
        // Buttons keep the small factor whatever their size.
        int radius =
            round_half_away(std::min(std::max(ds.radius_base, font_height(style.font)), 40) *
                            ds.radius_scale_small);
        radius = std::max(std::min(radius, std::min(w, h) / 2), 0);
        if (draw_card(dpy, d, gc, x0, y0, x1, y1, radius, highlight(style.bg_rgb),
                      shade(style.bg_rgb), style.border_rgb, 1.0, nullptr)) {
            return;
        }
    }
    const RoundedFill filled = fill_rounded_rect(dpy, d, gc, style, x0, y0, x1, y1);
    draw_rounded_outline(dpy, d, gc, style, x0, y0, x1, y1, filled);
}

bool draw_shell(Display* dpy, Drawable d, GC gc, const SStyle& style, Srgb fill, bool rounded,
                double shadow, int x0, int y0, int x1, int y1, bool adapt) {
    bool& flag = shell_rounded_flag();
    flag = false;
    const bool polished = rounded_enabled() && rounded;
    // A white panel follows the style's background under a theme.
    if (adapt && polished && style.has_rgb && fill.r == 255 && fill.g == 255 && fill.b == 255) {
        fill = style.bg_rgb;
    }
    if (polished) {
        const Srgb border = style.has_rgb ? style.border_rgb : darkened(fill);
        const int radius = radius_for(x1 - x0, y1 - y0, font_height(style.font));
        if (draw_card(dpy, d, gc, x0, y0, x1, y1, radius, highlight(fill), shade(fill), border,
                      shadow, nullptr)) {
            flag = true;
            return true;
        }
    }
    fill_plain(dpy, d, gc, x0, y0, x1 - x0, y1 - y0);
    return false;
}

std::string fit_text(const SStyle& style, const std::string& text, int max_w) {
    std::string out;
    fit_text_into(style, text, max_w, out);
    return out;
}

// The shortened text is kept followed by the ellipsis in out itself, so the
// loop measures without building a candidate string per dropped byte.
void fit_text_into(const SStyle& style, std::string_view text, int max_w, std::string& out) {
    out.clear();
    if (max_w <= 0) return;
    out.assign(text);
    if (width_of(style, text) <= max_w) return;
    const std::string_view dots = kEllipsis;
    if (max_w >= width_of(style, dots)) {
        out.append(dots);
        std::size_t kept = text.size();
        while (kept > 0 && width_of(style, out) > max_w) out.erase(--kept, 1);
        return;
    }
    while (!out.empty() && width_of(style, out) > max_w) out.pop_back();
}

}  // namespace xf
