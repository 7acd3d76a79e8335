// Raster operations and the painter every drawing call ends in: a shape's
// spans are cut by the surface and the DC's clip region and each remaining
// rectangle is written row by row with the raster operation's pixel
// function. Overlapping spans are first merged into disjoint runs (or a
// pixman region) when the operation reads the destination; a copy paints
// them as they come.
//
// Limits: raster operations act on the low 24 bits; the top byte of a
// written pixel is cleared, except under R2_NOP, which writes nothing.
#include "raster_ops.h"

#include <algorithm>

namespace w32x {
namespace {

constexpr uint32_t kRgb = 0x00ffffff;
constexpr size_t kPixmanFillArea = 4096;  // pixels
constexpr int64_t kMaxBucketRows = 1 << 16;

template <class F>
void rop_loop(uint32_t* row, int n, uint32_t pen, F f) {
    for (int i = 0; i < n; ++i) row[i] = f(pen, row[i]) & kRgb;
}

void row_copy(uint32_t* row, int n, uint32_t pen) {
    std::fill_n(row, n, pen & kRgb);
}
void row_black(uint32_t* row, int n, uint32_t) {
    std::fill_n(row, n, 0u);
}
void row_white(uint32_t* row, int n, uint32_t) {
    std::fill_n(row, n, kRgb);
}
void row_nop(uint32_t*, int, uint32_t) {}
void row_not(uint32_t* row, int n, uint32_t) {
    for (int i = 0; i < n; ++i) row[i] = ~row[i] & kRgb;
}

#define W32X_ROP(name, expr)                                                \
    void name(uint32_t* row, int n, uint32_t pen) {                         \
        rop_loop(row, n, pen, [](uint32_t P, uint32_t D) { return expr; }); \
    }
W32X_ROP(row_notmergepen, ~(P | D))
W32X_ROP(row_masknotpen, ~P& D)
W32X_ROP(row_notcopypen, ~P | (D & 0))
W32X_ROP(row_maskpennot, P & ~D)
W32X_ROP(row_xorpen, P ^ D)
W32X_ROP(row_notmaskpen, ~(P& D))
W32X_ROP(row_maskpen, P& D)
W32X_ROP(row_notxorpen, ~(P ^ D))
W32X_ROP(row_mergenotpen, ~P | D)
W32X_ROP(row_mergepennot, P | ~D)
W32X_ROP(row_mergepen, P | D)
#undef W32X_ROP

struct RopEntry {
    int rop2;
    RopRow row;
};

// The binary raster operations of SetROP2, as boolean functions of the pen
// P and the destination D.
constexpr RopEntry kRops[] = {
    {R2_BLACK, row_black},
    {R2_NOTMERGEPEN, row_notmergepen},
    {R2_MASKNOTPEN, row_masknotpen},
    {R2_NOTCOPYPEN, row_notcopypen},
    {R2_MASKPENNOT, row_maskpennot},
    {R2_NOT, row_not},
    {R2_XORPEN, row_xorpen},
    {R2_NOTMASKPEN, row_notmaskpen},
    {R2_MASKPEN, row_maskpen},
    {R2_NOTXORPEN, row_notxorpen},
    {R2_NOP, row_nop},
    {R2_MERGENOTPEN, row_mergenotpen},
    {R2_COPYPEN, row_copy},
    {R2_MERGEPENNOT, row_mergepennot},
    {R2_MERGEPEN, row_mergepen},
    {R2_WHITE, row_white},
};

}  // namespace

RopRow rop_row(int rop2) {
    for (const RopEntry& e : kRops)
        if (e.rop2 == rop2) return e.row;
    return row_copy;
}

const pixman_region32_t* dc_visible(DcObj& dc) {
    Surface s = dc_surface(dc);
    if (!s.pixels || s.width <= 0 || s.height <= 0) return nullptr;
    const Surface& c = dc.visible_of;
    const pixman_box32_t& e = *pixman_region32_extents(&dc.clip);
    const pixman_box32_t& ce = dc.visible_clip_extents;
    bool same_clip = dc.visible_clipped == dc.has_clip &&
                     (!dc.has_clip || (dc.visible_clip_data == dc.clip.data && ce.x1 == e.x1 &&
                                       ce.y1 == e.y1 && ce.x2 == e.x2 && ce.y2 == e.y2));
    if (!dc.visible_valid || !same_clip || c.pixels != s.pixels || c.width != s.width ||
        c.height != s.height) {
        pixman_region32_fini(&dc.visible);
        pixman_region32_init_rect(&dc.visible, 0, 0, unsigned(s.width), unsigned(s.height));
        if (dc.has_clip) pixman_region32_intersect(&dc.visible, &dc.visible, &dc.clip);
        dc.visible_of = s;
        dc.visible_valid = true;
        dc.visible_clipped = dc.has_clip;
        dc.visible_clip_extents = e;
        dc.visible_clip_data = dc.clip.data;
    }
    return pixman_region32_not_empty(&dc.visible) ? &dc.visible : nullptr;
}

void paint_region(DcObj& dc, pixman_region32_t* shape, int rop2, uint32_t pixel) {
    const pixman_region32_t* visible = dc_visible(dc);
    if (!visible) {
        pixman_region32_clear(shape);
        return;
    }
    pixman_region32_intersect(shape, shape, const_cast<pixman_region32_t*>(visible));
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(shape, &n);
    if (n == 0) return;
    Surface s = dc_surface(dc);
    RopRow row = rop_row(rop2);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        if (rop2 == R2_COPYPEN && s.stride > 0 &&
            size_t(b.x2 - b.x1) * size_t(b.y2 - b.y1) >= kPixmanFillArea) {
            // pixman's fill is faster for large areas.
            pixman_fill(s.pixels, s.stride, 32, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1, pixel & kRgb);
            continue;
        }
        for (int y = b.y1; y < b.y2; ++y)
            row(s.pixels + ptrdiff_t(y) * s.stride + b.x1, b.x2 - b.x1, pixel);
    }
    const pixman_box32_t* e = pixman_region32_extents(shape);
    dc_touch(dc, RECT{e->x1, e->y1, e->x2, e->y2});
}

namespace {

// Rows of spans merged into disjoint runs, sorted by row; false when the
// spans reach over too many rows (then a region does the union). Boxes
// are bucketed by row (one of several rows, an axis-aligned line's, once
// per row), then each row's few boxes are sorted by column.
bool merge_rows(const SpanSet& spans, SpanSet& out) {
    thread_local std::vector<int> starts;
    int ymin = INT32_MAX, ymax = INT32_MIN;
    int64_t rows = 0;
    for (const pixman_box32_t& b : spans.boxes) {
        ymin = std::min(ymin, b.y1), ymax = std::max(ymax, b.y2 - 1);
        rows += b.y2 - b.y1;
    }
    if (int64_t(ymax) - ymin > kMaxBucketRows || rows > kMaxBucketRows) return false;
    starts.assign(size_t(ymax - ymin) + 2, 0);
    for (const pixman_box32_t& b : spans.boxes)
        for (int y = b.y1; y < b.y2; ++y) ++starts[size_t(y - ymin) + 1];
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    out.boxes.resize(size_t(rows));
    for (const pixman_box32_t& b : spans.boxes)
        for (int y = b.y1; y < b.y2; ++y)
            out.boxes[size_t(starts[size_t(y - ymin)]++)] = {b.x1, y, b.x2, y + 1};
    // starts[r] is now the end of row r; merge each row in place.
    size_t n = 0, begin = 0;
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        size_t end = size_t(starts[r]);
        auto first = out.boxes.begin() + ptrdiff_t(begin),
             last = out.boxes.begin() + ptrdiff_t(end);
        std::sort(first, last,
                  [](const pixman_box32_t& a, const pixman_box32_t& b) { return a.x1 < b.x1; });
        size_t row_start = n;
        for (size_t i = begin; i < end; ++i) {
            const pixman_box32_t b = out.boxes[i];
            if (n > row_start && b.x1 <= out.boxes[n - 1].x2)
                out.boxes[n - 1].x2 = std::max(out.boxes[n - 1].x2, b.x2);
            else
                out.boxes[n++] = b;
        }
        begin = end;
    }
    out.boxes.resize(n);
    return true;
}

// Raster operations whose result does not read the destination: painting
// a pixel twice leaves what painting it once does, so overlapping spans
// need no union first.
bool ignores_destination(int rop2) {
    return rop2 == R2_COPYPEN || rop2 == R2_NOTCOPYPEN || rop2 == R2_BLACK || rop2 == R2_WHITE ||
           rop2 == R2_NOP;
}

}  // namespace

void paint_spans(DcObj& dc, const SpanSet& spans, int rop2, uint32_t pixel) {
    if (spans.boxes.empty()) return;
    if (ignores_destination(rop2)) return paint_disjoint_spans(dc, spans, rop2, pixel);
    thread_local SpanSet merged;
    if (merge_rows(spans, merged)) return paint_disjoint_spans(dc, merged, rop2, pixel);
    pixman_region32_t shape;
    pixman_region32_init_rects(&shape, spans.boxes.data(), int(spans.boxes.size()));
    paint_region(dc, &shape, rop2, pixel);
    pixman_region32_fini(&shape);
}

namespace {

// Writes the part of span b inside clip rectangle c with write(row, count)
// and grows `touched` by it.
template <class Write>
inline void paint_piece(const Surface& s, const pixman_box32_t& b, const pixman_box32_t& c,
                        Write write, pixman_box32_t& touched) {
    int x0 = std::max(b.x1, c.x1), x1 = std::min(b.x2, c.x2);
    int y0 = std::max(b.y1, c.y1), y1 = std::min(b.y2, c.y2);
    if (x0 >= x1 || y0 >= y1) return;
    uint32_t* p = s.pixels + ptrdiff_t(y0) * s.stride + x0;
    for (int y = y0; y < y1; ++y, p += s.stride) write(p, x1 - x0);
    touched = {std::min(touched.x1, x0), std::min(touched.y1, y0), std::max(touched.x2, x1),
               std::max(touched.y2, y1)};
}

template <class Write>
void paint_cut(const Surface& s, const SpanSet& spans, const pixman_box32_t* clip, int n,
               Write write, pixman_box32_t& touched) {
    if (n == 1) {
        // One clip rectangle: each span is cut by it alone.
        for (const pixman_box32_t& b : spans.boxes) paint_piece(s, b, clip[0], write, touched);
        return;
    }
    const pixman_box32_t* end = clip + n;
    for (const pixman_box32_t& b : spans.boxes) {
        // The clip's rectangles come in bands sorted by row: start at the
        // first band that ends below the span's top.
        const pixman_box32_t* c = std::upper_bound(
            clip, end, b.y1, [](int y, const pixman_box32_t& r) { return y < r.y2; });
        for (; c != end && c->y1 < b.y2; ++c) paint_piece(s, b, *c, write, touched);
    }
}

}  // namespace

void paint_disjoint_spans(DcObj& dc, const SpanSet& spans, int rop2, uint32_t pixel) {
    const pixman_region32_t* visible = dc_visible(dc);
    if (!visible || spans.boxes.empty()) return;
    int n = 0;
    const pixman_box32_t* clip =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(visible), &n);
    Surface s = dc_surface(dc);
    pixman_box32_t touched = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    if (rop2 == R2_COPYPEN) {
        // A pen's spans are mostly a few pixels long: plain stores, no call
        // per row.
        const uint32_t v = pixel & kRgb;
        auto store = [v](uint32_t* p, int count) {
            for (int i = 0; i < count; ++i) p[i] = v;
        };
        paint_cut(s, spans, clip, n, store, touched);
    } else {
        RopRow row = rop_row(rop2);
        paint_cut(
            s, spans, clip, n, [&](uint32_t* p, int count) { row(p, count, pixel); }, touched);
    }
    if (touched.x1 < touched.x2) dc_touch(dc, RECT{touched.x1, touched.y1, touched.x2, touched.y2});
}

}  // namespace w32x
