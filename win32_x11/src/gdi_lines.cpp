// One-pixel lines and the line calls: MoveToEx's position, LineTo and
// Polyline, for cosmetic pens and, through the stroker, geometric ones.
//
// Cosmetic lines leave out their end point, so a polyline draws every
// vertex once; each segment is painted on its own, so with R2_XORPEN a
// polyline that crosses itself inverts the crossing twice, as on Windows.
// Dash patterns restart with every LineTo or Polyline call. Wide pens draw
// the whole polyline as one area.
#include "gdi_draw.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace w32x {
namespace {

struct DashEntry {
    UINT type;
    int runs[6];
    int count;
};

// Cosmetic dash runs in pixels; geometric pens scale the other table by
// their width.
constexpr DashEntry kCosmeticDashes[] = {
    {PS_DASH, {18, 6}, 2},
    {PS_DOT, {3, 3}, 2},
    {PS_DASHDOT, {9, 6, 3, 6}, 4},
    {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}, 6},
};
constexpr DashEntry kGeometricDashes[] = {
    {PS_DASH, {3, 1}, 2},
    {PS_DOT, {1, 1}, 2},
    {PS_DASHDOT, {3, 1, 1, 1}, 4},
    {PS_DASHDOTDOT, {3, 1, 1, 1, 1, 1}, 6},
};

using Wide = __int128;  // exact products of 32-bit coordinates and lengths

Wide floor_div(Wide a, Wide b) {
    Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Whether dash position `pos` is in an "on" run.
bool dash_on(const int* runs, int count, int period, int64_t pos) {
    int64_t p = pos % period;
    for (int i = 0; i < count; ++i) {
        if (p < runs[i]) return i % 2 == 0;
        p -= runs[i];
    }
    return true;
}

void advance_phase(int* phase, int64_t len, int period) {
    *phase = int((*phase + len) % (period ? period : 1));
}

}  // namespace

bool pen_is_null(const PenObj& pen) {
    return (pen.style & PS_STYLE_MASK) == PS_NULL;
}

const int* pen_dashes(const PenObj& pen, int* count) {
    thread_local int scaled[6];
    UINT type = pen.style & PS_STYLE_MASK;
    const DashEntry* table = pen.geometric ? kGeometricDashes : kCosmeticDashes;
    for (int i = 0; i < 4; ++i) {
        if (table[i].type != type) continue;
        *count = table[i].count;
        if (!pen.geometric) return table[i].runs;
        for (int k = 0; k < table[i].count; ++k) scaled[k] = table[i].runs[k] * pen.width;
        return scaled;
    }
    *count = 0;
    return nullptr;
}

void cosmetic_line(POINT a, POINT b, const ScanWindow& w, const PenObj& pen, int* phase,
                   SpanSet& on, SpanSet& off) {
    int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    bool xmajor = std::llabs(dx) >= std::llabs(dy);
    int64_t len = xmajor ? std::llabs(dx) : std::llabs(dy);
    if (len == 0) return;
    int64_t minor = xmajor ? dy : dx;
    int64_t major0 = xmajor ? a.x : a.y, minor0 = xmajor ? a.y : a.x;
    int step = (xmajor ? dx : dy) > 0 ? 1 : -1;
    // Only steps whose major coordinate lies in the window matter.
    int64_t lo = xmajor ? w.x0 : w.y0, hi = xmajor ? w.x1 : w.y1;
    int64_t k0 = step > 0 ? lo - major0 : major0 - (hi - 1);
    int64_t k1 = step > 0 ? hi - major0 : major0 - lo + 1;
    k0 = std::max<int64_t>(k0, 0);
    k1 = std::min<int64_t>(k1, len);
    int count = 0;
    const int* runs = pen_dashes(pen, &count);
    int period = 0;
    for (int i = 0; i < count; ++i) period += runs[i];
    if (k0 >= k1) return advance_phase(phase, len, period);
    if (!runs && minor == 0) {
        // A solid line along an axis is one box: the steps [k0, k1) of its
        // row or column, if that lies in the window.
        int64_t m0 = step > 0 ? major0 + k0 : major0 - k1 + 1;
        int64_t m1 = step > 0 ? major0 + k1 : major0 - k0 + 1;
        if (xmajor && minor0 >= w.y0 && minor0 < w.y1)
            on.add_box(int(m0), int(minor0), int(m1), int(minor0) + 1);
        if (!xmajor && minor0 >= w.x0 && minor0 < w.x1)
            on.add_box(int(minor0), int(m0), int(minor0) + 1, int(m1));
        return advance_phase(phase, len, period);
    }
    // The minor coordinate at step k is ceil(num / den) with
    // num = 2 * minor0 * len + 2 * minor * k - len and den = 2 * len; the
    // first is computed exactly, the rest by stepping quotient and remainder.
    const int64_t den = 2 * len, step_num = 2 * minor;
    Wide num = 2 * Wide(minor0) * len + 2 * Wide(minor) * k0 - len;
    int64_t m = int64_t(-floor_div(-num, den));
    int64_t rem = int64_t(Wide(m) * den - num);  // 0 <= rem < den
    for (int64_t k = k0; k < k1; ++k, rem -= step_num) {
        if (rem < 0) rem += den, ++m;
        if (rem >= den) rem -= den, --m;
        int64_t x = xmajor ? major0 + step * k : m;
        int64_t y = xmajor ? m : major0 + step * k;
        if (x < w.x0 || x >= w.x1 || y < w.y0 || y >= w.y1) continue;
        bool lit = !runs || dash_on(runs, count, period, *phase + k);
        (lit ? on : off).add(int(y), int(x), int(x) + 1);
    }
    advance_phase(phase, len, period);
}

bool dc_scan_window(DcObj& dc, ScanWindow* out) {
    const pixman_region32_t* visible = dc_visible(dc);
    if (!visible) return false;
    *out = scan_window(*visible);
    return true;
}

void paint_pen(DcObj& dc, const SpanSet& on, const SpanSet& off, Overlap overlap) {
    auto paint = overlap == Overlap::none ? paint_disjoint_spans : paint_spans;
    paint(dc, on, dc.rop2, pixel_of(dc.pen->color));
    if (dc.bk_mode == OPAQUE && !dc.pen->geometric) paint(dc, off, dc.rop2, pixel_of(dc.bk_color));
}

void pen_path_spans(const PenObj& pen, const POINT* p, int n, PathShape shape, const ScanWindow& w,
                    SpanSet& on, SpanSet& off) {
    if (pen_is_null(pen) || n < 1) return;
    if (pen.geometric) {
        thread_local std::vector<PointF> pts;
        pts.clear();
        for (int i = 0; i < n; ++i) pts.push_back({double(p[i].x), double(p[i].y)});
        stroke_path(pts.data(), n, shape, pen, w, on);
        return;
    }
    int phase = 0;
    int segments = shape == PathShape::closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) cosmetic_line(p[i], p[(i + 1) % n], w, pen, &phase, on, off);
}

void draw_pen_path(DcObj& dc, const POINT* p, int n, PathShape shape) {
    const PenObj& pen = *dc.pen;
    ScanWindow w;
    if (pen_is_null(pen) || !dc_scan_window(dc, &w)) return;
    thread_local SpanSet on, off;
    on.boxes.clear();
    off.boxes.clear();
    if (pen.geometric && dc.rop2 == R2_COPYPEN) {
        // The segments' rows are painted as they are made; caps and joins
        // after them.
        RowPainter direct(dc, pixel_of(pen.color));
        on.direct = &direct;
        pen_path_spans(pen, p, n, shape, w, on, off);
        on.direct = nullptr;
        direct.finish(on);
        return;
    }
    if (pen.geometric) {
        pen_path_spans(pen, p, n, shape, w, on, off);
        paint_spans(dc, on, dc.rop2, pixel_of(pen.color));
        return;
    }
    // Segment by segment, so that crossings are painted twice.
    int phase = 0;
    int segments = shape == PathShape::closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        on.boxes.clear();
        off.boxes.clear();
        cosmetic_line(p[i], p[(i + 1) % n], w, pen, &phase, on, off);
        paint_pen(dc, on, off, Overlap::none);
    }
}

}  // namespace w32x

using namespace w32x;

BOOL WINAPI LineTo(HDC h, int x, int y) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    POINT p[2] = {dc->pos, {x, y}};
    draw_pen_path(*dc, p, 2, PathShape::open);
    dc->pos = {x, y};
    return TRUE;
}

BOOL WINAPI Polyline(HDC h, const POINT* p, int n) {
    DcObj* dc = as_dc(h);
    if (!dc || !p || n < 2) return FALSE;
    draw_pen_path(*dc, p, n, PathShape::open);
    return TRUE;
}
