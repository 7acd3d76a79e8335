// Writing pixels: raster operations and painting span sets through a DC's
// clip region. Everything that changes a surface ends here.
#pragma once

#include "coord_limit.h"
#include "gdi_objects.h"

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

// Rows of pixels a shape covers; boxes may overlap (painting unions them).
struct SpanSet {
    std::vector<pixman_box32_t> boxes;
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

}  // namespace w32x
