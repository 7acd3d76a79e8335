// Closed shapes and curves: Rectangle, Polygon, Ellipse, Arc, Pie and Chord.
//
// Each shape is built as two span sets, the inside for the brush and the
// outline for the pen, and painted brush first (paint_shape): a one-pixel
// frame goes over the whole fill, so a raster operation changes its pixels
// twice, as GDI's does; a wide one is cut out of the fill. Boxes leave out
// their right and bottom edges. Curves run counter-clockwise (on screen)
// from the ray through the start point to the ray through the end point,
// both from the box's centre; equal points, or points on one ray, give the
// whole ellipse; like LineTo, an arc leaves out its last pixel. A wide pen
// strokes a whole ellipse, a pie or a chord as a closed polygon. Limits:
// the arc direction is always counter-clockwise (no SetArcDirection);
// wide arcs (Arc) have no caps.
#include "gdi_draw.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace w32x {
namespace {

void normalize(int* l, int* t, int* r, int* b) {
    if (*l > *r) std::swap(*l, *r);
    if (*t > *b) std::swap(*t, *b);
}

enum class Curve { ellipse, arc, pie, chord };

// Positive when b lies counter-clockwise (on screen) of a, within half a
// turn.
double ccw(double ax, double ay, double bx, double by) {
    return ay * bx - ax * by;
}

// Which pixels of the ellipse a curve keeps.
struct CurveTest {
    Curve kind;
    bool full;
    EllipseF e;
    double start, sweep;  // angles, radians; pixels are kept up to sweep - end_cut
    double end_cut;
    PointF ps, pe;              // the curve's end points on the ellipse
    double side;                // chord: sign of the arc's side of the line ps-pe
    PointF ps_box{}, pe_box{};  // where the rays from the box's centre meet it
    // One-pixel pies and chords: their lines' end pixels bound the inside.
    bool by_lines = false;
    POINT first{}, last{}, centre{};

    bool on_arc(int x, int y) const {
        if (full) return true;
        double a = screen_angle(e, x, y) - start;
        if (a < 0) a += 2 * M_PI;
        return a <= sweep - end_cut;
    }
    bool inside(int x, int y) const {
        if (full || kind == Curve::ellipse) return true;
        if (by_lines && kind == Curve::pie) {
            // Counter-clockwise of the start line and clockwise of the end
            // line (either, when the lines part by more than half a turn).
            double px = x - centre.x, py = y - centre.y;
            double fx = first.x - centre.x, fy = first.y - centre.y;
            double lx = last.x - centre.x, ly = last.y - centre.y;
            bool after_start = ccw(fx, fy, px, py) >= 0;
            bool before_end = ccw(px, py, lx, ly) >= 0;
            double turn = ccw(fx, fy, lx, ly);
            bool wide = turn < 0 || (turn == 0 && sweep > M_PI);
            return wide ? after_start || before_end : after_start && before_end;
        }
        if (kind == Curve::pie) return (x == e.cx && y == e.cy) || on_arc(x, y);
        if (by_lines) {
            double c =
                double(last.x - first.x) * (y - first.y) - double(last.y - first.y) * (x - first.x);
            return c * side >= 0;
        }
        double c = (pe.x - ps.x) * (y - ps.y) - (pe.y - ps.y) * (x - ps.x);
        return c * side >= 0;
    }
};

CurveTest curve_test(Curve kind, const EllipseF& e, POINT s, POINT f) {
    CurveTest t{kind, true, e, 0, 2 * M_PI, 0, {}, {}, 0};
    if (kind == Curve::ellipse || (s.x == f.x && s.y == f.y)) return t;
    // The rays leave the box's centre, half a pixel below and right of
    // the centre of its pixels.
    EllipseF box = {e.cx + 0.5, e.cy + 0.5, e.rx, e.ry};
    t.start = screen_angle(box, s.x, s.y);
    double sweep = screen_angle(box, f.x, f.y) - t.start;
    if (sweep < 0) sweep += 2 * M_PI;
    if (sweep == 0) return t;
    t.full = false;
    t.sweep = sweep;
    t.ps = ellipse_ray_point(e, s.x, s.y);
    t.pe = ellipse_ray_point(e, f.x, f.y);
    t.ps_box = ellipse_ray_point(e, s.x - 0.5, s.y - 0.5);
    t.pe_box = ellipse_ray_point(e, f.x - 0.5, f.y - 0.5);
    // The curve leaves out its last pixel, as LineTo leaves out its end
    // point: it stops one pixel of its length short of the end ray.
    double reach = std::max(std::hypot(t.pe.x - e.cx, t.pe.y - e.cy), 1.0);
    t.end_cut = std::min(1 / reach, sweep);
    double mid = t.start + sweep / 2;
    PointF m = ellipse_ray_point(e, e.cx + std::cos(mid), e.cy - std::sin(mid));
    double c = (t.pe.x - t.ps.x) * (m.y - t.ps.y) - (t.pe.y - t.ps.y) * (m.x - t.ps.x);
    t.side = c >= 0 ? 1 : -1;
    return t;
}

// Adds the pixels of [x0, x1) on row y that pass `keep`, as runs.
template <class F>
void add_kept(SpanSet& out, int y, int x0, int x1, const ScanWindow& w, F keep) {
    x0 = std::max(x0, w.x0), x1 = std::min(x1, w.x1);
    int run = x0;
    for (int x = x0; x < x1; ++x) {
        if (keep(x, y)) continue;
        out.add(y, run, x);
        run = x + 1;
    }
    out.add(y, run, x1);
}

POINT rounded(PointF p) {
    return {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
}

// The inside [ix0, ix1) of row y of a one-pixel outline whose row is
// [ox0, ox1): the outline is the shape's border, the pixels with a
// neighbour (left, right, above or below) outside it. False when the whole
// row is outline.
bool thin_inside(const EllipseF& e, double inset, int y, int ox0, int ox1, int* ix0, int* ix1) {
    int ua, ub, da, db;
    if (!ellipse_row(e, inset, y - 1, &ua, &ub) || !ellipse_row(e, inset, y + 1, &da, &db))
        return false;
    *ix0 = std::max({ox0 + 1, ua, da});
    *ix1 = std::min({ox1 - 1, ub, db});
    return *ix0 < *ix1;
}

// The inside of a one-pixel pie or chord as GDI fills it: the polygon
// through its outline's pixels in order along the arc (then the box's
// centre, for a pie), scan-converted with the polygon rule, so the pixels
// along the outline's right and lower side stay out of the fill. Only the
// rows of the window are visited (the outline leaves and re-enters them on
// one row, an edge that crosses none), and of each row's outline runs only
// the ends of their kept stretches, which change only where a ray crosses
// the row: the cost does not grow with the shape's size.
void lined_fill(const CurveTest& t, double inset, const ScanWindow& w, SpanSet& fill) {
    thread_local std::vector<std::pair<double, PointF>> by_angle;
    thread_local std::vector<PointF> poly;
    by_angle.clear(), poly.clear();
    auto offset = [&](double x, double y) {
        double a = screen_angle(t.e, x, y) - t.start;
        return a < 0 ? a + 2 * M_PI : a;
    };
    auto vertex = [&](int64_t x, int y) {
        by_angle.push_back({offset(double(x), y), PointF{double(x), double(y)}});
    };
    const double rays[2] = {t.start, t.start + t.sweep};
    int ya = std::max(int(std::floor(t.e.cy - t.e.ry)) - 1, w.y0);
    int yb = std::min(int(std::ceil(t.e.cy + t.e.ry)) + 1, w.y1);
    for (int y = ya; y <= yb; ++y) {
        int ox0, ox1, ix0, ix1;
        if (!ellipse_row(t.e, inset, y, &ox0, &ox1)) continue;
        if (!thin_inside(t.e, inset, y, ox0, ox1, &ix0, &ix1)) ix0 = ix1 = ox1;
        // Columns where a ray from the pixels' centre crosses the row.
        int64_t cuts[4];
        int n_cuts = 0;
        for (double r : rays) {
            double sn = std::sin(r), cs = std::cos(r);
            if (std::fabs(sn) < 1e-12 || (t.e.cy - y) / sn < 0) continue;
            double xc = t.e.cx + (t.e.cy - y) * cs / sn;
            if (std::fabs(xc) > 1e15) continue;
            cuts[n_cuts++] = int64_t(std::floor(xc));
            cuts[n_cuts++] = int64_t(std::floor(xc)) + 1;
        }
        const int runs[2][2] = {{ox0, ix0}, {ix1, ox1}};
        for (const auto& run : runs) {
            if (run[0] >= run[1]) continue;
            int64_t at[6] = {run[0], run[1]};
            int n = 2;
            for (int i = 0; i < n_cuts; ++i)
                if (cuts[i] > run[0] && cuts[i] < run[1]) at[n++] = cuts[i];
            for (int i = 1; i < n; ++i)  // a handful: insertion sort
                for (int j = i; j > 0 && at[j] < at[j - 1]; --j) std::swap(at[j], at[j - 1]);
            // Kept pieces between the cuts, merged into stretches.
            int64_t from = -1;
            bool open = false;
            for (int i = 0; i + 1 < n; ++i) {
                if (at[i] == at[i + 1]) continue;
                bool kept = t.on_arc(int(at[i]), y);
                if (kept && !open) from = at[i], open = true;
                if (!kept && open) {
                    vertex(from, y), vertex(at[i] - 1, y);
                    open = false;
                }
            }
            if (open) vertex(from, y), vertex(at[n - 1] - 1, y);
        }
    }
    by_angle.push_back({0.0, PointF{double(t.first.x), double(t.first.y)}});
    by_angle.push_back({t.sweep, PointF{double(t.last.x), double(t.last.y)}});
    // Pixels on one ray from the centre (a thin ellipse's tip) are walked
    // out and back, so that the outline never skips a row.
    auto dist = [&](const PointF& p) { return std::hypot(p.x - t.e.cx, p.y - t.e.cy); };
    std::sort(by_angle.begin(), by_angle.end(), [&](const auto& l, const auto& r) {
        return l.first != r.first ? l.first < r.first : dist(l.second) < dist(r.second);
    });
    for (size_t i = 0; i < by_angle.size();) {
        size_t j = i + 1;
        while (j < by_angle.size() && by_angle[j].first == by_angle[i].first) ++j;
        for (size_t k = i; k < j; ++k) poly.push_back(by_angle[k].second);
        for (size_t k = j - 1; k > i + 1; --k) poly.push_back(by_angle[k - 1].second);
        i = j;
    }
    if (t.kind == Curve::pie) poly.push_back({double(t.centre.x), double(t.centre.y)});
    scan_polygon(poly.data(), int(poly.size()), FillRule::alternate, w, fill);
}

// Whether (x, y) belongs to the one-pixel outline of `e` shrunk by
// `inset`: inside it with a neighbour (left, right, above or below) outside.
bool on_outline(const EllipseF& e, double inset, int x, int y) {
    auto in = [&](int u, int v) {
        int a, b;
        return ellipse_row(e, inset, v, &a, &b) && u >= a && u < b;
    };
    return in(x, y) && (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1));
}

// The outline pixel near `ray` where a one-pixel arc begins (the first one
// counter-clockwise from the start ray) or ends (the last one before the
// end ray). Found around the ray point, so clipping cannot move it.
enum class ArcEnd { first, last };
POINT arc_end_pixel(const CurveTest& t, double inset, PointF ray, ArcEnd which) {
    POINT best = rounded(ray);
    double best_a = which == ArcEnd::first ? HUGE_VAL : -HUGE_VAL;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            int x = int(std::lround(ray.x)) + dx, y = int(std::lround(ray.y)) + dy;
            if (!on_outline(t.e, inset, x, y)) continue;
            double a = screen_angle(t.e, x, y) - t.start;
            if (a < 0) a += 2 * M_PI;
            bool better = which == ArcEnd::first ? a < best_a : (a <= t.sweep && a > best_a);
            if (better) best = {x, y}, best_a = a;
        }
    return best;
}

// The straight part of a pie's or chord's outline. A one-pixel pen joins
// the arc's own end pixels (to the box's centre for a pie), as GDI does; a
// wide pen the points where the rays meet the ellipse.
void curve_lines(const DcObj& dc, const CurveTest& t, const ScanWindow& w, SpanSet& on,
                 SpanSet& off) {
    if (t.full || t.kind == Curve::arc || t.kind == Curve::ellipse) return;
    bool thin = t.by_lines;
    POINT ps = thin ? t.first : rounded(t.ps);
    POINT pe = thin ? t.last : rounded(t.pe);
    if (t.kind == Curve::pie) {
        POINT centre = {LONG(std::floor(t.e.cx + 0.5)), LONG(std::floor(t.e.cy + 0.5))};
        POINT path[3] = {pe, centre, ps};
        pen_path_spans(*dc.pen, path, 3, PathShape::open, w, on, off);
    } else {
        POINT path[2] = {pe, ps};
        pen_path_spans(*dc.pen, path, 2, PathShape::open, w, on, off);
    }
    if (thin) {
        on.add(ps.y, ps.x, ps.x + 1);
        on.add(pe.y, pe.x, pe.x + 1);
    }
}

// The whole pixels of the ellipse of pixel centres from parameter angle a0
// to a1, a vertex about every 0.9 pixels of its length (see below).
void flatten_arc(const EllipseF& e, double a0, double a1, std::vector<POINT>& pts) {
    constexpr int kMaxVertices = 4096;
    constexpr double kSpacing = 0.9;
    double rx = std::max(e.rx - 0.5, 0.0), ry = std::max(e.ry - 0.5, 0.0);
    double length = (a1 - a0) * std::sqrt((rx * rx + ry * ry) / 2);
    int n = std::clamp(int(std::ceil(length / kSpacing)), 8, kMaxVertices);
    pts.clear();
    for (int i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * i / n;
        POINT p = {LONG(std::floor(e.cx + rx * std::cos(a) + 0.5)),
                   LONG(std::floor(e.cy - ry * std::sin(a) + 0.5))};
        if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
    }
}

// A wide pen draws a whole ellipse by stroking the closed polygon of whole
// pixels through the ellipse of pixel centres, a vertex about every 0.9
// pixels of its length: its joins and rounded edges then fall where GDI's
// do (GDI strokes the flattened curve the same way; how finely it
// flattens is not known, the spacing is the one closest to its pixels).
// A pie or chord is stroked the same way as GDI strokes the figure: the
// arc from where the start ray meets the ellipse to where the end ray
// does, then the straight lines (through the box's centre for a pie) back
// to the start, one closed path with its joins.
void wide_curve_outline(const PenObj& pen, const CurveTest& t, const ScanWindow& w, SpanSet& on,
                        SpanSet& off) {
    const EllipseF& e = t.e;
    thread_local std::vector<POINT> pts;
    if (t.full) {
        flatten_arc(e, 0, 2 * M_PI, pts);
    } else {
        double rx = std::max(e.rx - 0.5, 0.0), ry = std::max(e.ry - 0.5, 0.0);
        auto param = [&](PointF p) {
            return std::atan2(ry > 0 ? -(p.y - e.cy) / ry : 0, rx > 0 ? (p.x - e.cx) / rx : 0);
        };
        double a0 = param(t.ps_box), a1 = param(t.pe_box);
        if (a1 <= a0) a1 += 2 * M_PI;
        flatten_arc(e, a0, a1, pts);
        if (t.kind == Curve::pie) {
            POINT c = {LONG(std::floor(e.cx + 0.5)), LONG(std::floor(e.cy + 0.5))};
            if (c.x != pts.back().x || c.y != pts.back().y) pts.push_back(c);
        }
    }
    while (pts.size() > 1 && pts.back().x == pts[0].x && pts.back().y == pts[0].y) pts.pop_back();
    pen_path_spans(pen, pts.data(), int(pts.size()), PathShape::closed, w, on, off);
}

void draw_curve(DcObj& dc, int l, int t, int r, int b, POINT s, POINT f, Curve kind) {
    normalize(&l, &t, &r, &b);
    ScanWindow vw;
    if (r <= l || b <= t || !dc_scan_window(dc, &vw)) return;
    // Work relative to the box's corner (see local_origin), in 64 bits.
    POINT o = local_origin(l, t, vw);
    ScanWindow w = window_from(vw, o);
    int64_t ll = clamp_coord(int64_t(l) - o.x), lt = clamp_coord(int64_t(t) - o.y);
    int64_t lr = clamp_coord(int64_t(r) - o.x), lb = clamp_coord(int64_t(b) - o.y);
    s = {LONG(clamp_coord(int64_t(s.x) - o.x)), LONG(clamp_coord(int64_t(s.y) - o.y))};
    f = {LONG(clamp_coord(int64_t(f.x) - o.x)), LONG(clamp_coord(int64_t(f.y) - o.y))};
    const PenObj& pen = *dc.pen;
    bool null_pen = pen_is_null(pen);
    // A null pen leaves the inside one pixel smaller, as with Rectangle.
    EllipseF e = null_pen ? ellipse_in_box(ll, lt, lr - 1, lb - 1) : ellipse_in_box(ll, lt, lr, lb);
    // Pulling the outer edge in by a tenth of a pixel keeps lone pixels
    // off the flat ends of small ellipses, closest to what GDI draws.
    constexpr double kEdge = 0.1;
    double outer = null_pen ? kEdge : kEdge + 0.5 - pen.width / 2.0;
    double inner = null_pen ? 0 : 0.5 + pen.width / 2.0;
    CurveTest test = curve_test(kind, e, s, f);
    bool thin = !null_pen && !pen.geometric;
    // A one-pixel pie or chord keeps its arc's last pixel: its straight
    // lines start at the arc's end pixels and bound its inside.
    if (thin && !test.full && (kind == Curve::pie || kind == Curve::chord)) {
        test.end_cut = 0;
        test.by_lines = true;
        // Searched around where the rays, moved to the centre of the
        // pixels, meet the ellipse.
        test.first = arc_end_pixel(test, outer, test.ps_box, ArcEnd::first);
        test.last = arc_end_pixel(test, outer, test.pe_box, ArcEnd::last);
        test.centre = {LONG(std::floor(e.cx + 0.5)), LONG(std::floor(e.cy + 0.5))};
        double mid = test.start + test.sweep / 2;
        PointF m = ellipse_ray_point(e, e.cx + std::cos(mid), e.cy - std::sin(mid));
        double c = double(test.last.x - test.first.x) * (m.y - test.first.y) -
                   double(test.last.y - test.first.y) * (m.x - test.first.x);
        test.side = c >= 0 ? 1 : -1;
    }
    thread_local SpanSet fill, on, off;
    fill.boxes.clear(), on.boxes.clear(), off.boxes.clear();
    int y0 = std::max(int(std::floor(e.cy - e.ry + outer)) - 1, w.y0);
    int y1 = std::min(int(std::ceil(e.cy + e.ry - outer)) + 2, w.y1);
    // Wide pens stroke whole ellipses, pies and chords as closed paths.
    bool stroked = !null_pen && pen.geometric && pen.width > 1 &&
                   (kind == Curve::ellipse || (!test.full && kind != Curve::arc));
    for (int y = y0; y < y1; ++y) {
        int ox0, ox1, ix0, ix1;
        bool has_outer = ellipse_row(e, outer, y, &ox0, &ox1);
        bool has_inner = false;
        if (thin) {
            has_inner = has_outer && thin_inside(e, outer, y, ox0, ox1, &ix0, &ix1);
        } else {
            has_inner = ellipse_row(e, inner, y, &ix0, &ix1);
        }
        if (!has_inner) ix0 = ix1 = has_outer ? ox1 : 0;
        if (!null_pen && !stroked && has_outer) {
            auto arc = [&](int x, int yy) { return test.on_arc(x, yy); };
            add_kept(on, y, ox0, ix0, w, arc);
            add_kept(on, y, ix1, ox1, w, arc);
        }
        // Under a stroked outline the brush fills the whole ellipse; the
        // outline is cut out of it when painting.
        if (stroked && has_outer)
            add_kept(fill, y, ox0, ox1, w, [&](int x, int yy) { return test.inside(x, yy); });
        // Under a one-pixel frame the brush covers the whole shape.
        int fx0 = thin ? ox0 : ix0, fx1 = thin ? ox1 : ix1;
        if (!stroked && kind != Curve::arc && !test.by_lines && (thin ? has_outer : has_inner))
            add_kept(fill, y, fx0, fx1, w, [&](int x, int yy) { return test.inside(x, yy); });
    }
    if (stroked) wide_curve_outline(pen, test, w, on, off);
    if (test.by_lines) lined_fill(test, outer, w, fill);
    if (!null_pen && !stroked) curve_lines(dc, test, w, on, off);
    fill.shift_from(0, o.x, o.y), on.shift_from(0, o.x, o.y), off.shift_from(0, o.x, o.y);
    paint_shape(dc, fill, on, off, thin ? Frame::over_fill : Frame::cut_from_fill);
}

}  // namespace

void paint_shape(DcObj& dc, const SpanSet& fill, const SpanSet& on, const SpanSet& off,
                 Frame frame) {
    if (dc.brush && dc.brush->style != BS_NULL && !fill.boxes.empty()) {
        pixman_region32_t inside, outline;
        pixman_region32_init_rects(&inside, fill.boxes.data(), int(fill.boxes.size()));
        if (frame == Frame::cut_from_fill) {
            pixman_region32_init_rects(&outline, on.boxes.data(), int(on.boxes.size()));
            pixman_region32_subtract(&inside, &inside, &outline);
            pixman_region32_fini(&outline);
        }
        if (frame == Frame::cut_from_fill && !off.boxes.empty()) {
            pixman_region32_init_rects(&outline, off.boxes.data(), int(off.boxes.size()));
            pixman_region32_subtract(&inside, &inside, &outline);
            pixman_region32_fini(&outline);
        }
        paint_region(dc, &inside, dc.rop2, pixel_of(dc.brush->color));
        pixman_region32_fini(&inside);
    }
    paint_pen(dc, on, off, Overlap::possible);
}

}  // namespace w32x

using namespace w32x;

BOOL WINAPI Rectangle(HDC h, int l, int t, int r, int b) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    normalize(&l, &t, &r, &b);
    ScanWindow w;
    if (!dc_scan_window(*dc, &w)) return TRUE;
    thread_local SpanSet fill, on, off;
    fill.boxes.clear(), on.boxes.clear(), off.boxes.clear();
    // The outline runs through the outermost pixels the box covers; the
    // inside is the box less its right and bottom edges less the outline.
    int64_t x1 = clamp_coord(int64_t(r) - 1), y1 = clamp_coord(int64_t(b) - 1);
    int64_t x0 = clamp_coord(l), y0 = clamp_coord(t);
    fill.add_box(int(std::max<int64_t>(x0, w.x0)), int(std::max<int64_t>(y0, w.y0)),
                 int(std::min<int64_t>(x1, w.x1)), int(std::min<int64_t>(y1, w.y1)));
    if (!pen_is_null(*dc->pen) && r > l && b > t) {
        POINT path[4] = {
            {LONG(x0), LONG(y0)}, {LONG(x1), LONG(y0)}, {LONG(x1), LONG(y1)}, {LONG(x0), LONG(y1)}};
        pen_path_spans(*dc->pen, path, 4, PathShape::closed, w, on, off);
    }
    paint_shape(*dc, fill, on, off, Frame::cut_from_fill);
    return TRUE;
}

BOOL WINAPI Polygon(HDC h, const POINT* p, int n) {
    DcObj* dc = as_dc(h);
    if (!dc || !p || n < 2) return FALSE;
    ScanWindow w;
    if (!dc_scan_window(*dc, &w)) return TRUE;
    thread_local std::vector<PointF> pts;
    thread_local SpanSet fill, on, off;
    pts.clear(), fill.boxes.clear(), on.boxes.clear(), off.boxes.clear();
    POINT o = local_origin(p[0].x, p[0].y, w);
    for (int i = 0; i < n; ++i)
        pts.push_back({double(clamp_coord(int64_t(p[i].x) - o.x)),
                       double(clamp_coord(int64_t(p[i].y) - o.y))});
    scan_polygon(pts.data(), n, FillRule::alternate, window_from(w, o), fill);
    fill.shift_from(0, o.x, o.y);
    if (dc->pen->geometric) {
        pen_path_spans(*dc->pen, p, n, PathShape::closed, w, on, off);
        paint_shape(*dc, fill, on, off, Frame::cut_from_fill);
        return TRUE;
    }
    // A one-pixel frame goes over the fill segment by segment, as LineTo
    // draws it: under R2_XORPEN its crossings change twice.
    paint_shape(*dc, fill, on, off, Frame::over_fill);
    draw_pen_path(*dc, p, n, PathShape::closed);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC h, int l, int t, int r, int b) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    draw_curve(*dc, l, t, r, b, POINT{0, 0}, POINT{0, 0}, Curve::ellipse);
    return TRUE;
}

BOOL WINAPI Arc(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    draw_curve(*dc, l, t, r, b, POINT{xs, ys}, POINT{xe, ye}, Curve::arc);
    return TRUE;
}

BOOL WINAPI Pie(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    draw_curve(*dc, l, t, r, b, POINT{xs, ys}, POINT{xe, ye}, Curve::pie);
    return TRUE;
}

BOOL WINAPI Chord(HDC h, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    draw_curve(*dc, l, t, r, b, POINT{xs, ys}, POINT{xe, ye}, Curve::chord);
    return TRUE;
}
