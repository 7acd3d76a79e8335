// The X drawing primitives on GDI, each into a drawable's memory DC with an
// Applied GC for the length of the call.
//
// X's pixel conventions are kept where GDI's differ: GDI lines leave out
// their end point (we set it afterwards), GDI rectangles and ellipses leave
// out the right and bottom edges (outlines and arcs get a box one larger),
// and equal arc end points mean a whole ellipse to GDI (arc_points nudges
// them apart); sweeps too short for GDI's rays are drawn as a line or a
// sliver instead (draw_sliver). Boxes GDI cannot take are drawn as polylines and polygons
// near the drawable (arc_split.cpp). Fills, pixels and copies ignore the raster operation, as GDI
// does; everything is cut by the clip region.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "internal.h"

namespace xlib_win32 {

namespace {

constexpr int kFullCircle = 360 * 64;
constexpr double kSliverLength = 2.5;  // pixels of curve

// Rectangles filled in one call are noted as one changed area while the
// box around them covers at most this many pixels beyond theirs: a row of
// ticks goes to the screen as one strip, rectangles far apart each alone.
// About what one more upload request costs.
constexpr int64_t kJoinWaste = 4096;

int64_t area(const RECT& r) {
    return int64_t(r.right - r.left) * int64_t(r.bottom - r.top);
}

// The absolute points of the last polyline or polygon; grows to the longest
// list and is reused, so warm calls allocate nothing. Touched only under g_mu.
std::vector<POINT> g_points;

struct ArcEnds {
    POINT start;
    POINT end;
};

// The points on the ellipse at both ends of the sweep, rounded.
ArcEnds rounded_ends(int x, int y, int width, int height, int angle1, int angle2) {
    double rx = width / 2.0, ry = height / 2.0;
    double cx = x + rx, cy = y + ry;
    const double to_rad = 3.14159265358979323846 / 180.0;
    double a1 = angle1 / 64.0 * to_rad;
    double a2 = (static_cast<double>(angle1) + angle2) / 64.0 * to_rad;
    // std::lround rounds halves away from zero.
    ArcEnds e;
    e.start = {static_cast<LONG>(std::lround(cx + rx * std::cos(a1))),
               static_cast<LONG>(std::lround(cy - ry * std::sin(a1)))};
    e.end = {static_cast<LONG>(std::lround(cx + rx * std::cos(a2))),
             static_cast<LONG>(std::lround(cy - ry * std::sin(a2)))};
    return e;
}

ArcEnds arc_points(int x, int y, int width, int height, int angle1, int angle2) {
    ArcEnds e = rounded_ends(x, y, width, height, angle1, angle2);
    if (e.end.x == e.start.x && e.end.y == e.start.y && angle2 != 0) e.end.x += 1;
    return e;
}

// Sets one pixel to the colour whatever the GC's function. Microsoft's
// documentation has SetPixelV set "the pixel ... to the closest
// approximation of the specified color" and the mix mode combine "pens and
// interiors of filled objects" only, but Wine applies the mix mode to
// SetPixelV as well; copy mode for the one call gives the same pixel on
// both.
void set_pixel(HDC dc, int x, int y, COLORREF colour) {
    const int mode = SetROP2(dc, R2_COPYPEN);
    SetPixelV(dc, x, y, colour);
    if (mode) SetROP2(dc, mode);
}

// Runs draw(dc, gc) with the GC applied to drawable d, which changes within
// bounds (null: anywhere); 0 when d has no buffer or no GC is at hand.
template <typename Draw>
int draw_into(Drawable d, GC gc, Fill fill, Draw draw, const RECT* bounds = nullptr) {
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    _XGC* g = gc_or_default(gc);
    if (!target || !g) return 0;
    Applied applied = apply_gc(*target, *g, fill);
    draw(target->memory_dc, *g);
    note_drawn(*target, *g, bounds);
    return 1;
}

// Point i of an X point list made absolute, given the absolute point before
// it (CoordModePrevious accumulates).
POINT absolute_point(const XPoint* points, int i, int mode, POINT previous) {
    POINT p = {points[i].x, points[i].y};
    if (mode == CoordModePrevious && i > 0) {
        p.x = clamp_coord(int64_t(p.x) + previous.x);
        p.y = clamp_coord(int64_t(p.y) + previous.y);
    }
    return p;
}

// The absolute points of an X point list, in g_points; the caller holds g_mu.
const std::vector<POINT>& absolute_points(const XPoint* points, int n, int mode) {
    g_points.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        g_points[i] = absolute_point(points, i, mode, i > 0 ? g_points[i - 1] : POINT{0, 0});
    }
    return g_points;
}

enum class ArcKind { kOutline, kFilled };

// The reused point lists of split arcs; touched only under g_mu.
std::vector<POINT> g_arc_points;
std::vector<bool> g_arc_shows;

bool gdi_takes_box(int x, int y, int width, int height) {
    return width <= kGdiArcLimit && height <= kGdiArcLimit && std::abs(x) <= kGdiArcLimit &&
           std::abs(y) <= kGdiArcLimit;
}

// A box GDI cannot take: the arc's visible part as polylines, the pie or
// chord as a polygon cut to the drawable (arc_split.cpp). The view is the
// drawable grown by the pen, so that cut ends stay out of sight.
void draw_split_arc(HDC dc, const DrawableImpl& target, const _XGC& g, int x, int y, int width,
                    int height, int angle1, int angle2, ArcKind kind) {
    const LONG margin = std::max(g.line_width, 1) + 2;
    const RECT view = {-margin, -margin, target.width + margin, target.height + margin};
    const double to_rad = 3.14159265358979323846 / (180.0 * 64);
    const bool whole = std::abs(static_cast<long long>(angle2)) >= kFullCircle;
    const double a1 = whole ? 0 : angle1 * to_rad;
    const double a2 = whole ? 2 * 3.14159265358979323846 : (double(angle1) + angle2) * to_rad;
    const double rx = width / 2.0, ry = height / 2.0;
    split_arc(x + rx, y + ry, rx, ry, a1, a2, view, g_arc_points, g_arc_shows);
    if (kind == ArcKind::kOutline) {
        std::size_t run = 0;  // first point of the current run of near segments
        for (std::size_t i = 0; i <= g_arc_shows.size(); ++i) {
            if (i < g_arc_shows.size() && g_arc_shows[i]) continue;
            if (i > run) Polyline(dc, g_arc_points.data() + run, static_cast<int>(i - run + 1));
            run = i + 1;
        }
        return;
    }
    if (!whole && g.arc_mode != ArcChord) {
        g_arc_points.push_back(
            {static_cast<LONG>(std::lround(x + rx)), static_cast<LONG>(std::lround(y + ry))});
    }
    clip_polygon(g_arc_points, view);
    if (g_arc_points.size() >= 3) {
        Polygon(dc, g_arc_points.data(), static_cast<int>(g_arc_points.size()));
    }
}

// Whether the curve of the sweep is too short to reach beyond the pixels at
// its ends. GDI is not given such a sweep: the rounded end points may put
// its end ray before its start ray, and it then draws nearly the whole
// ellipse.
bool is_sliver(int width, int height, int angle2) {
    const double to_rad = 3.14159265358979323846 / (180.0 * 64);
    return angle2 != 0 &&
           std::abs(angle2) * to_rad * std::max(width, height) / 2.0 <= kSliverLength;
}

// A sliver's outline is the line between its ends, the pie the sliver between its
// radii, and the chord encloses no pixel.
void draw_sliver(HDC dc, const _XGC& g, int x, int y, int width, int height, POINT start, POINT end,
                 ArcKind kind) {
    if (kind == ArcKind::kOutline) {
        MoveToEx(dc, start.x, start.y, nullptr);
        LineTo(dc, end.x, end.y);
        set_pixel(dc, end.x, end.y, colorref(g.foreground));
    } else if (g.arc_mode != ArcChord) {
        const POINT sliver[] = {{static_cast<LONG>(std::lround(x + width / 2.0)),
                                 static_cast<LONG>(std::lround(y + height / 2.0))},
                                start,
                                end};
        Polygon(dc, sliver, 3);
    }
}

int arc(Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height, int angle1,
        int angle2, ArcKind kind) {
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    _XGC* g = gc_or_default(gc);
    if (!target || !g) return 0;
    Applied applied =
        apply_gc(*target, *g, kind == ArcKind::kOutline ? Fill::kHollow : Fill::kBrush);
    HDC dc = target->memory_dc;
    x = clamp_coord(x);
    y = clamp_coord(y);
    if (!gdi_takes_box(x, y, clamp_extent(width), clamp_extent(height))) {
        draw_split_arc(dc, *target, *g, x, y, clamp_extent(width), clamp_extent(height), angle1,
                       angle2, kind);
        return 1;
    }
    int r = x + clamp_extent(width) + 1, b = y + clamp_extent(height) + 1;
    if (std::abs(static_cast<long long>(angle2)) >= kFullCircle) {
        Ellipse(dc, x, y, r, b);  // with the null brush: the outline alone
        return 1;
    }
    if (is_sliver(clamp_extent(width), clamp_extent(height), angle2)) {
        const ArcEnds s =
            rounded_ends(x, y, clamp_extent(width), clamp_extent(height), angle1, angle2);
        draw_sliver(dc, *g, x, y, clamp_extent(width), clamp_extent(height), s.start, s.end, kind);
        return 1;
    }
    ArcEnds e = arc_points(x, y, clamp_extent(width), clamp_extent(height), angle1, angle2);
    if (angle2 < 0) std::swap(e.start, e.end);  // GDI always runs counter-clockwise
    if (kind == ArcKind::kOutline) {
        Arc(dc, x, y, r, b, e.start.x, e.start.y, e.end.x, e.end.y);
    } else if (g->arc_mode == ArcChord) {
        Chord(dc, x, y, r, b, e.start.x, e.start.y, e.end.x, e.end.y);
    } else {
        Pie(dc, x, y, r, b, e.start.x, e.start.y, e.end.x, e.end.y);
    }
    return 1;
}

// A copy between two buffers without a clip, done here. A copy of the
// whole window into it (an exposure answered from the retained copy)
// copies and notes only the rows that change, so that an unchanged copy
// gives the window nothing to present. Any other copy is copied without
// looking: into a pixmap nothing is presented, and a part of a window is
// copied into as a piece of a frame whose damage is uploaded anyway. Both
// rectangles are cut to their buffers first.
void copy_changed(const DrawableImpl& from, DrawableImpl& to, int sx, int sy, int w, int h, int dx,
                  int dy) {
    const int cut_left = std::max({0, -sx, -dx}), cut_top = std::max({0, -sy, -dy});
    sx += cut_left;
    dx += cut_left;
    sy += cut_top;
    dy += cut_top;
    w = std::min({w - cut_left, from.width - sx, to.width - dx});
    h = std::min({h - cut_top, from.height - sy, to.height - dy});
    if (w <= 0 || h <= 0) return;
    GdiFlush();  // GDI may still be drawing into either buffer
    if (!to.is_window || dx != 0 || dy != 0 || w != to.width || h != to.height) {
        for (int r = 0; r < h; ++r)
            std::copy_n(from.pixels + static_cast<size_t>(sy + r) * from.width + sx, w,
                        to.pixels + static_cast<size_t>(dy + r) * to.width + dx);
        note_changed(to, RECT{dx, dy, dx + w, dy + h});
        return;
    }
    RECT changed = {0, 0, 0, 0};
    for (int r = 0; r < h; ++r) {
        const uint32_t* a = from.pixels + static_cast<size_t>(sy + r) * from.width + sx;
        uint32_t* b = to.pixels + static_cast<size_t>(dy + r) * to.width + dx;
        if (std::equal(a, a + w, b)) continue;
        int first = 0, last = w;
        while (a[first] == b[first]) ++first;
        while (a[last - 1] == b[last - 1]) --last;
        std::copy(a + first, a + last, b + first);
        const RECT row = {dx + first, dy + r, dx + last, dy + r + 1};
        if (changed.right <= changed.left) {
            changed = row;
        } else {
            changed = RECT{std::min(changed.left, row.left), changed.top,
                           std::max(changed.right, row.right), row.bottom};
        }
    }
    if (changed.right > changed.left) note_changed(to, changed);
}

}  // namespace

}  // namespace xlib_win32

using namespace xlib_win32;

extern "C" {

int XDrawPoint(Display*, Drawable d, GC gc, int x, int y) {
    return draw_into(d, gc, Fill::kHollow,
                     [&](HDC dc, const _XGC& g) { set_pixel(dc, x, y, colorref(g.foreground)); });
}

int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int n, int mode) {
    if (!points || n <= 0) return 1;
    POINT p = {0, 0};
    for (int i = 0; i < n; ++i) {
        p = absolute_point(points, i, mode, p);
        XDrawPoint(display, d, gc, p.x, p.y);
    }
    return 1;
}

int XDrawLine(Display*, Drawable d, GC gc, int x1, int y1, int x2, int y2) {
    return draw_into(d, gc, Fill::kHollow, [&](HDC dc, const _XGC& g) {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        set_pixel(dc, x2, y2, colorref(g.foreground));
    });
}

int XDrawLines(Display*, Drawable d, GC gc, XPoint* points, int n, int mode) {
    if (!points || n < 2) return 0;
    Lock lock(g_mu);
    const std::vector<POINT>& pts = absolute_points(points, n, mode);
    return draw_into(d, gc, Fill::kHollow, [&](HDC dc, const _XGC& g) {
        Polyline(dc, pts.data(), n);
        set_pixel(dc, pts.back().x, pts.back().y, colorref(g.foreground));
    });
}

int XDrawRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    return draw_into(d, gc, Fill::kHollow, [&](HDC dc, const _XGC&) {
        int x0 = clamp_coord(x), y0 = clamp_coord(y);
        Rectangle(dc, x0, y0, x0 + clamp_extent(width) + 1, y0 + clamp_extent(height) + 1);
    });
}

int XDrawRectangles(Display* display, Drawable d, GC gc, XRectangle* rects, int n) {
    for (int i = 0; rects && i < n; ++i) {
        XDrawRectangle(display, d, gc, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    return 1;
}

int XFillRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    _XGC* g = gc_or_default(gc);
    if (!target || !g) return 0;
    Applied applied = apply_gc(*target, *g, Fill::kBrush);
    x = clamp_coord(x);
    y = clamp_coord(y);
    RECT r = {x, y, x + clamp_extent(width), y + clamp_extent(height)};
    FillRect(target->memory_dc, &r, applied.brush());
    note_drawn(*target, *g, &r);
    return 1;
}

int XFillRectangles(Display*, Drawable d, GC gc, XRectangle* rects, int n) {
    if (!rects || n <= 0) return 1;
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    _XGC* g = gc_or_default(gc);
    if (!target || !g) return 1;
    // Without a clip, FillRect's solid brush sets every pixel of a rectangle
    // in the buffer to the foreground: they are set straight, without a GDI
    // call each (a shaded graph panel goes back as some hundred rectangles).
    const bool straight = !g->clip_mask && !g->has_clip_rects;
    std::optional<Applied> applied;
    if (straight) {
        GdiFlush();  // GDI may still be drawing into the buffer
    } else {
        applied.emplace(*target, *g, false);  // the brush, not hollow
    }
    RECT box = {0, 0, 0, 0};  // around the latest rectangles close together
    for (int i = 0; i < n; ++i) {
        const RECT r = {rects[i].x, rects[i].y, rects[i].x + rects[i].width,
                        rects[i].y + rects[i].height};
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (straight) {
            set_pixels(*target, r.left, r.top, r.right, r.bottom, g->foreground & 0xFFFFFF);
        } else {
            FillRect(target->memory_dc, &r, applied->brush());
        }
        if (box.right <= box.left) {
            box = r;
            continue;
        }
        const RECT joined = {std::min(box.left, r.left), std::min(box.top, r.top),
                             std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
        if (area(joined) - area(box) - area(r) <= kJoinWaste) {
            box = joined;
            continue;
        }
        note_drawn(*target, *g, &box);
        box = r;
    }
    if (box.right > box.left) note_drawn(*target, *g, &box);
    return 1;
}

int XDrawArc(Display*, Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2) {
    return arc(d, gc, x, y, width, height, angle1, angle2, ArcKind::kOutline);
}

int XFillArc(Display*, Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2) {
    return arc(d, gc, x, y, width, height, angle1, angle2, ArcKind::kFilled);
}

int XFillPolygon(Display*, Drawable d, GC gc, XPoint* points, int n, int, int mode) {
    if (!points || n < 3) return 0;
    Lock lock(g_mu);
    const std::vector<POINT>& pts = absolute_points(points, n, mode);
    return draw_into(d, gc, Fill::kBrush, [&](HDC dc, const _XGC&) { Polygon(dc, pts.data(), n); });
}

int XCopyArea(Display*, Drawable src, Drawable dest, GC gc, int src_x, int src_y,
              unsigned int width, unsigned int height, int dest_x, int dest_y) {
    Lock lock(g_mu);
    DrawableImpl* from = lookup_buffer(src);
    if (!from) return 0;
    DrawableImpl* to = lookup_buffer(dest);
    const _XGC* g = gc_or_default(gc);
    if (to && to != from && g && !g->clip_mask && !g->has_clip_rects) {
        copy_changed(*from, *to, clamp_coord(src_x), clamp_coord(src_y), clamp_extent(width),
                     clamp_extent(height), clamp_coord(dest_x), clamp_coord(dest_y));
        return 1;
    }
    const int x = clamp_coord(dest_x), y = clamp_coord(dest_y);
    const RECT bounds = {x, y, x + clamp_extent(width), y + clamp_extent(height)};
    return draw_into(
        dest, gc, Fill::kHollow,
        [&](HDC dc, const _XGC&) {
            BitBlt(dc, x, y, clamp_extent(width), clamp_extent(height), from->memory_dc,
                   clamp_coord(src_x), clamp_coord(src_y), SRCCOPY);
        },
        &bounds);
}

}  // extern "C"
