// Pen drawing shared by lines and shapes: one-pixel (cosmetic) lines by
// Windows' rule and wide (geometric) strokes as areas, both as span sets.
#pragma once

#include "scan_convert.h"

namespace w32x {

// ---- Pens ----

bool pen_is_null(const PenObj&);
// Dash runs in pixels (on, off, on, ...), or null for a solid pen.
const int* pen_dashes(const PenObj&, int* count);

// ---- One-pixel lines ----

// The pixels of the line from a to b without b: the minor coordinate is
// rounded to the nearest pixel, halves toward the smaller coordinate (what
// GDI draws). Dash runs advance `phase`; `off` receives the gaps.
void cosmetic_line(POINT a, POINT b, const ScanWindow&, const PenObj&, int* phase, SpanSet& on,
                   SpanSet& off);

// ---- Wide strokes ----

// A closed path also joins its last point to its first.
enum class PathShape { open, closed };

// The area a geometric pen covers along the path, with its caps and joins.
void stroke_path(const PointF*, int n, PathShape, const PenObj&, const ScanWindow&, SpanSet& out);

// ---- Painting ----

// The pen's pixels with its colour and the DC's raster operation; gaps of
// dashed cosmetic pens in the background colour when the mode is OPAQUE.
// `none` when the spans cannot overlap (one cosmetic segment), which paints
// without building a region.
enum class Overlap { none, possible };
void paint_pen(DcObj&, const SpanSet& on, const SpanSet& off, Overlap);

// The pixels of the path drawn with `pen`.
void pen_path_spans(const PenObj&, const POINT*, int n, PathShape, const ScanWindow&, SpanSet& on,
                    SpanSet& off);

// Draws the path with the DC's pen and raster operation, a cosmetic pen
// segment by segment.
void draw_pen_path(DcObj&, const POINT*, int n, PathShape);

// Paints the brush over `fill`, then the outline with the pen. A one-pixel
// frame is drawn over the whole fill, so under a raster operation its
// pixels change twice (as GDI draws them); a wide one is cut out of the
// fill, so every pixel changes once.
enum class Frame { over_fill, cut_from_fill };
void paint_shape(DcObj&, const SpanSet& fill, const SpanSet& on, const SpanSet& off, Frame);

// Visible area and the scan window for it; false when nothing can change.
bool dc_scan_window(DcObj&, ScanWindow* out);

}  // namespace w32x
