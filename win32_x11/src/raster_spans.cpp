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
    if (dc.has_clip) {
        // A clip inside the surface is the visible area itself: no copy of
        // it to make (and allocate) after every change of the clip.
        const pixman_box32_t& e = *pixman_region32_extents(&dc.clip);
        if (e.x1 >= 0 && e.y1 >= 0 && e.x2 <= s.width && e.y2 <= s.height)
            return pixman_region32_not_empty(&dc.clip) ? &dc.clip : nullptr;
    }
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

// Cuts spans by a clip region's rectangles. A stroke's spans mostly
// continue the last one a row further down, so the rectangle that held the
// last span is tried first, then the band it was found in; only a span
// elsewhere looks its band up. Each pixel of a span inside the
// clip is written once, with write(row, count); touched() bounds what was
// written.
template <class Write>
class ClipCutter {
  public:
    ClipCutter(const Surface& s, const pixman_box32_t* clip, int n, Write write)
        : s_(s), bands_{clip, clip + n, clip}, last_(clip), write_(write) {}

    void paint(const pixman_box32_t& b) {
        const pixman_box32_t& c = *last_;
        if (b.x1 >= c.x1 && b.x2 <= c.x2 && b.y1 >= c.y1 && b.y2 <= c.y2)
            return write_rows(b.x1, b.y1, b.x2, b.y2);
        for (int y = b.y1; y < b.y2;) {
            if (!bands_.seek(y)) return;
            const pixman_box32_t* band = bands_.band;
            const int y0 = std::max(y, band->y1), y1 = std::min(b.y2, band->y2);
            if (y0 >= y1) return;  // the next band starts below the span
            for (const pixman_box32_t* r = band; r != bands_.end && r->y1 == band->y1; ++r) {
                if (r->x2 <= b.x1) continue;
                if (r->x1 >= b.x2) break;
                last_ = r;
                write_rows(std::max(b.x1, r->x1), y0, std::min(b.x2, r->x2), y1);
            }
            y = y1;
        }
    }

    // The part of b inside c alone.
    void paint_within(const pixman_box32_t& b, const pixman_box32_t& c) {
        write_rows(std::max(b.x1, c.x1), std::max(b.y1, c.y1), std::min(b.x2, c.x2),
                   std::min(b.y2, c.y2));
    }

    const pixman_box32_t& touched() const { return touched_; }

  private:
    void write_rows(int x0, int y0, int x1, int y1) {
        if (x0 >= x1 || y0 >= y1) return;
        uint32_t* p = s_.pixels + ptrdiff_t(y0) * s_.stride + x0;
        for (int y = y0; y < y1; ++y, p += s_.stride) write_(p, x1 - x0);
        touched_ = {std::min(touched_.x1, x0), std::min(touched_.y1, y0), std::max(touched_.x2, x1),
                    std::max(touched_.y2, y1)};
    }

    const Surface& s_;
    BandCursor bands_;
    const pixman_box32_t* last_;  // the rectangle the last piece was cut by
    Write write_;
    pixman_box32_t touched_ = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

template <class Write>
pixman_box32_t paint_cut(const Surface& s, const SpanSet& spans, const pixman_box32_t* clip, int n,
                         Write write) {
    ClipCutter<Write> cut(s, clip, n, write);
    if (n == 1) {
        // One clip rectangle: each span is cut by it alone.
        for (const pixman_box32_t& b : spans.boxes) cut.paint_within(b, clip[0]);
    } else {
        for (const pixman_box32_t& b : spans.boxes) cut.paint(b);
    }
    return cut.touched();
}

}  // namespace

void paint_disjoint_spans(DcObj& dc, const SpanSet& spans, int rop2, uint32_t pixel) {
    const pixman_region32_t* visible = dc_visible(dc);
    if (!visible || spans.boxes.empty()) return;
    int n = 0;
    const pixman_box32_t* clip =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(visible), &n);
    Surface s = dc_surface(dc);
    pixman_box32_t touched;
    if (rop2 == R2_COPYPEN) {
        // A pen's spans are mostly a few pixels long: plain stores, no call
        // per row.
        const uint32_t v = pixel & kRgb;
        auto store = [v](uint32_t* p, int count) {
            for (int i = 0; i < count; ++i) p[i] = v;
        };
        touched = paint_cut(s, spans, clip, n, store);
    } else {
        RopRow row = rop_row(rop2);
        touched =
            paint_cut(s, spans, clip, n, [&](uint32_t* p, int count) { row(p, count, pixel); });
    }
    if (touched.x1 < touched.x2) dc_touch(dc, RECT{touched.x1, touched.y1, touched.x2, touched.y2});
}

RowPainter::RowPainter(DcObj& dc, uint32_t pixel) : dc_(dc), value_(pixel & kRgb) {
    int n = 0;
    const pixman_box32_t* clip =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(dc_visible(dc)), &n);
    bands_ = {clip, clip + n, clip};
    rect_ = clip[0];
    const Surface s = dc_surface(dc);
    pixels_ = s.pixels, stride_ = s.stride;
}

void RowPainter::cut_row(int y, int x0, int x1) {
    if (!bands_.seek(y) || bands_.band->y1 > y) return;
    const pixman_box32_t* band = bands_.band;
    uint32_t* row = pixels_ + ptrdiff_t(y) * stride_;
    for (const pixman_box32_t* r = band; r != bands_.end && r->y1 == band->y1; ++r) {
        const int a = std::max(x0, r->x1), b = std::min(x1, r->x2);
        if (r->x1 >= x1) break;
        if (a >= b) continue;
        rect_ = *r;
        std::fill(row + a, row + b, value_);
        grow({a, y, b, y + 1});
    }
}

bool RowPainter::tracks() const {
    return dc_.window != nullptr;
}

namespace {

template <bool kTrack>
void paint_rows(RowPainter& painter, const SpanSet& rest) {
    RowPainter::Run<kTrack> run(painter);
    for (const pixman_box32_t& b : rest.boxes)
        for (int y = b.y1; b.x1 < b.x2 && y < b.y2; ++y) run.row(y, b.x1, b.x2);
}

}  // namespace

void RowPainter::finish(const SpanSet& rest) {
    const POINT o = offset;
    offset = {0, 0};
    if (tracks())
        paint_rows<true>(*this, rest);
    else
        paint_rows<false>(*this, rest);
    offset = o;
    if (touched_.x1 < touched_.x2)
        dc_touch(dc_, RECT{touched_.x1, touched_.y1, touched_.x2, touched_.y2});
}

}  // namespace w32x
