// Writing pixels: raster operations and painting span sets through a DC's
// clip region. Everything that changes a surface ends here.
#pragma once

#include "coord_limit.h"
#include "gdi_objects.h"

#include <algorithm>
#include <vector>

namespace w32x {

// ---- Colours ----

// COLORREF 0x00BBGGRR to a surface pixel 0x00RRGGBB.
inline uint32_t pixel_of(COLORREF c) {
    return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
}
inline COLORREF colorref_of(uint32_t p) {
    return pixel_of(p);
}

// ---- Raster operations ----

// Applies the binary raster operation `rop2` (R2_*) with `pen` to `n` pixels.
using RopRow = void (*)(uint32_t* row, int n, uint32_t pen);
RopRow rop_row(int rop2);

// ---- Span sets ----

class RowPainter;

// Rows of pixels a shape covers; boxes may overlap (painting unions them).
// With `direct` set, a scan converter may hand a shape's rows straight to
// it instead of adding them.
struct SpanSet {
    std::vector<pixman_box32_t> boxes;
    RowPainter* direct = nullptr;
    void add(int y, int x0, int x1) {
        if (x0 >= x1) return;
        // Runs that continue the last one on its row grow it instead.
        if (!boxes.empty()) {
            pixman_box32_t& b = boxes.back();
            if (b.y1 == y && b.y2 == y + 1 && b.x2 == x0) {
                b.x2 = x1;
                return;
            }
            if (b.y1 == y && b.y2 == y + 1 && b.x1 == x1) {
                b.x1 = x0;
                return;
            }
        }
        boxes.push_back({x0, y, x1, y + 1});
    }
    void add_box(int x0, int y0, int x1, int y1) {
        if (x0 < x1 && y0 < y1) boxes.push_back({x0, y0, x1, y1});
    }
    // Moves the boxes from index `from` on by (dx, dy).
    void shift_from(size_t from, int dx, int dy) {
        for (size_t i = from; i < boxes.size(); ++i)
            boxes[i] = {boxes[i].x1 + dx, boxes[i].y1 + dy, boxes[i].x2 + dx, boxes[i].y2 + dy};
    }
};

// ---- Regions ----

// A region of the box [x0, x1) x [y0, y1), empty when it is inverted.
inline void region_init_box(pixman_region32_t* r, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = clamp_coord(x0), y0 = clamp_coord(y0), x1 = clamp_coord(x1), y1 = clamp_coord(y1);
    if (x0 >= x1 || y0 >= y1)
        pixman_region32_init(r);
    else
        pixman_region32_init_rect(r, int(x0), int(y0), unsigned(x1 - x0), unsigned(y1 - y0));
}

// ---- Painting ----

// The area drawing may change: the surface cut by the DC's clip region,
// owned by the DC; null when the DC has no pixels or nothing is visible.
const pixman_region32_t* dc_visible(DcObj&);

// Paints the union of `spans` with `rop2` and `pixel`, cut by the surface
// and the clip region, and records the change with dc_touch.
void paint_spans(DcObj&, const SpanSet& spans, int rop2, uint32_t pixel);

// The same for a region; `shape` is left cut to what was painted.
void paint_region(DcObj&, pixman_region32_t* shape, int rop2, uint32_t pixel);

// The same for spans known not to overlap (one line segment), or that may
// overlap under a raster operation that ignores the destination, without
// building a region: nothing is allocated.
void paint_disjoint_spans(DcObj&, const SpanSet& spans, int rop2, uint32_t pixel);

// A place in a clip region's rectangles, which come in bands of equal rows
// sorted by row, each band's rectangles sorted by column. Shapes are cut
// row after row, so the next row's band is mostly the one before.
struct BandCursor {
    const pixman_box32_t *clip, *end;
    const pixman_box32_t* band;  // the first rectangle of the band last sought

    // Makes `band` the first band that ends below row y; false when none.
    bool seek(int y) {
        if (band != end && band->y2 > y && (band == clip || band[-1].y2 <= y)) return true;
        // The rectangles of a band share their rows, so the first one that
        // ends below y starts its band.
        band =
            std::upper_bound(clip, end, y, [](int v, const pixman_box32_t& r) { return v < r.y2; });
        return band != end;
    }
};

// Paints rows in one colour with R2_COPYPEN straight onto a DC's surface,
// cut by its visible area, as a wide line's segments make them: no span set
// in between. Rows come `offset` away from surface coordinates and hold at
// least one pixel. Painting a pixel twice leaves what painting it once
// does, so rows may overlap. finish() paints the spans made the other way
// and records the whole change once. The DC must have a visible area.
class RowPainter {
  public:
    RowPainter(DcObj&, uint32_t pixel);

    POINT offset = {0, 0};

    // A run of rows, with the painter's state in locals: the pixel stores
    // cannot change them, so they stay in registers. The clip rectangle
    // and the pixels are kept in the rows' coordinates. kTrack when the
    // change is recorded (a window's DC; other DCs keep no record).
    template <bool kTrack>
    class Run {
      public:
        explicit Run(RowPainter& p) : p_(p), stride_(p.stride_), value_(p.value_) { take_rect(); }
        ~Run() {
            if (kTrack && x0_ < x1_)
                p_.grow(
                    {x0_ + p_.offset.x, y0_ + p_.offset.y, x1_ + p_.offset.x, y1_ + p_.offset.y});
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        void row(int y, int x0, int x1) {
            // Most rows lie in the clip rectangle of the row before.
            if (y >= rect_.y1 && y < rect_.y2 && x0 >= rect_.x1 && x1 <= rect_.x2) {
                uint32_t* p = pixels_ + ptrdiff_t(y) * stride_;
                for (int x = x0; x < x1; ++x) p[x] = value_;
                if (kTrack) {
                    x0_ = std::min(x0_, x0), y0_ = std::min(y0_, y);
                    x1_ = std::max(x1_, x1), y1_ = std::max(y1_, y + 1);
                }
            } else {
                p_.cut_row(y + p_.offset.y, x0 + p_.offset.x, x1 + p_.offset.x);
                take_rect();
            }
        }

      private:
        void take_rect() {
            const POINT o = p_.offset;
            rect_ = {p_.rect_.x1 - o.x, p_.rect_.y1 - o.y, p_.rect_.x2 - o.x, p_.rect_.y2 - o.y};
            pixels_ = p_.pixels_ + ptrdiff_t(o.y) * stride_ + o.x;
        }

        RowPainter& p_;
        const ptrdiff_t stride_;
        const uint32_t value_;
        uint32_t* pixels_;  // where row 0, column 0 would be
        pixman_box32_t rect_;
        int x0_ = INT32_MAX, y0_ = INT32_MAX, x1_ = INT32_MIN, y1_ = INT32_MIN;  // painted
    };

    // Whether the change is recorded.
    bool tracks() const;

    // Paints `rest` (surface coordinates) and records what changed.
    void finish(const SpanSet& rest);

  private:
    // Row y's part in each clip rectangle, in surface coordinates.
    void cut_row(int y, int x0, int x1);
    void grow(pixman_box32_t b) {
        touched_ = {std::min(touched_.x1, b.x1), std::min(touched_.y1, b.y1),
                    std::max(touched_.x2, b.x2), std::max(touched_.y2, b.y2)};
    }

    DcObj& dc_;
    uint32_t* pixels_;
    ptrdiff_t stride_;
    uint32_t value_;
    BandCursor bands_;
    pixman_box32_t rect_;  // the clip rectangle that took the last row
    pixman_box32_t touched_ = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

}  // namespace w32x
