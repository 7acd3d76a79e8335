// The scan converter: polygons and ellipses become spans of pixels.
//
// Pixel (x, y) is the sample point (x, y). A polygon covers the samples
// inside it, with the left and top edges in and the right and bottom edges
// out, so that a rectangle from (l, t) to (r, b) covers columns l .. r - 1
// and rows t .. b - 1, as GDI fills do.
#pragma once

#include "raster_ops.h"

namespace w32x {

struct PointF {
    double x;
    double y;
};

// The rows and columns worth converting; everything outside is dropped
// before any per-row work, so huge shapes cost only their visible part.
struct ScanWindow {
    int x0, y0, x1, y1;
};
ScanWindow scan_window(const pixman_region32_t& visible);

// Shapes are computed in floating point around a local origin: the shape's
// own anchor (ax, ay) when it lies near the window, so that moving a shape
// and its bitmap together by whole pixels gives the same pixels; otherwise
// the window's corner, so that far-away anchors cannot overflow.
POINT local_origin(int64_t ax, int64_t ay, const ScanWindow&);
// The window seen from origin o.
ScanWindow window_from(const ScanWindow&, POINT o);

enum class FillRule { alternate, winding };

// ---- Polygons ----

void scan_polygon(const PointF*, int n, FillRule, const ScanWindow&, SpanSet& out);
// The same for a convex polygon (any fill rule gives the same pixels), one
// span per row and no sorting: the stroker's pieces.
void scan_convex(const PointF*, int n, const ScanWindow&, SpanSet& out);

// ---- Ellipses ----

// The ellipse through the centres of the pixels of the box [l, r) x [t, b):
// centre ((l + r - 1) / 2, (t + b - 1) / 2), and radii half the box size.
struct EllipseF {
    double cx, cy;
    double rx, ry;  // half the box width and height; samples strictly inside count
};
EllipseF ellipse_in_box(int64_t l, int64_t t, int64_t r, int64_t b);

// The columns [x0, x1) of row y inside `e` shrunk by `inset` on each axis;
// false when the row misses it.
bool ellipse_row(const EllipseF& e, double inset, int y, int* x0, int* x1);

// The point where the ray from the centre through (px, py) meets the
// ellipse of pixel centres (radii less half a pixel).
PointF ellipse_ray_point(const EllipseF& e, double px, double py);

// Angle of (x, y) around the centre, counter-clockwise on screen, in
// [0, 2 pi).
double screen_angle(const EllipseF& e, double x, double y);

}  // namespace w32x
