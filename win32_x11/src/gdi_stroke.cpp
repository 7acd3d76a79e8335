// The stroker for geometric pens: a path becomes the union of one
// rectangle per segment, caps at open ends and joins at inner vertices,
// each scan-converted into the same span set (painting unions them, so
// every pixel is written once). Dashed pens cut the path into dashes first,
// each with its own caps; a dash's ends are cut to whole pixels but its
// edges keep the slope of the path under it.
//
// Edges sit on whole pixels, as GDI places them (measured against Windows'
// GDI as Wine runs it): a segment's long edges and a square cap's reach are
// its half width rounded per axis, one side rounded away from the line, so
// a pen is never thinner than its width. Caps: flat ends at the point,
// square ends about half the width beyond it (rounded by the way the cap
// faces, see square_reach), round ends with a half disc.
// Joins: round, bevel, or mitred up to a miter length of 10 times the half
// width (GDI's default miter limit), beyond which a bevel is drawn; they
// meet the segments' rounded edges. Limits: a geometric PS_DOT pen with
// square or round caps draws every dot here, where Wine draws only the
// first.
#include "gdi_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace w32x {
namespace {

constexpr double kMiterLimit = 10.0;

// Whole-pixel rounding of pen offsets: to the nearest pixel with halves
// toward +x/+y, and away from the line.
double nearest(double v) {
    return std::floor(v + 0.5);
}
double away(double v) {
    return v < 0 ? std::floor(v) : std::ceil(v);
}
// How far a square cap reaches past the last point, per axis: away from
// the line, except that half a pixel (odd widths along an axis) is
// dropped, so such a cap adds (width - 1) / 2 pixels at both ends.
double cap_reach(double v) {
    double m = std::fabs(v);
    double r = m - std::floor(m) == 0.5 ? std::floor(m) : std::ceil(m);
    return v < 0 ? -r : r;
}

// How far a square cap reaches past an end along (ex, ey), the pen's half
// width along the path, in whole pixels: a cap facing down (or right,
// when level) reaches as cap_reach says, one facing up (or left) to the
// nearest pixel, as GDI's do.
PointF square_reach(double ex, double ey) {
    bool down = ey > 0 || (ey == 0 && ex > 0);
    return down ? PointF{cap_reach(ex), cap_reach(ey)} : PointF{nearest(ex), nearest(ey)};
}
PointF add(PointF a, PointF b) {
    return {a.x + b.x, a.y + b.y};
}
// The unit vector from a to b; zero when they coincide.
PointF unit_from(PointF a, PointF b) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return len > 0 ? PointF{dx / len, dy / len} : PointF{0, 0};
}

// Which ends of a segment get the pen's caps.
struct Ends {
    bool start, end;
};
constexpr Ends kBothEnds = {true, true};

// Where a point on a dashed path lands: exactly, or on a whole pixel.
enum class Snap { exact, to_pixel };

struct Stroker {
    const PenObj& pen;
    const ScanWindow& win;
    SpanSet& out;
    double half;

    void polygon(std::initializer_list<PointF> pts) {
        scan_convex(pts.begin(), int(pts.size()), win, out);
    }

    // Round caps and joins, a tenth of a pixel inside the pen's edge as
    // with ellipses (a three-pixel pen's dot is a plus, as in GDI). An even
    // width covers the rows and columns from w/2 before the path to w/2 - 1
    // after it, so its discs sit half a pixel up and left to match.
    void disc(PointF c) {
        double shift = pen.width % 2 == 0 ? 0.5 : 0;
        c = {c.x - shift, c.y - shift};
        EllipseF e = {c.x, c.y, half - 0.1, half - 0.1};
        int y0 = int(std::max(std::floor(c.y - half), double(win.y0)));
        int y1 = int(std::min(std::ceil(c.y + half) + 1, double(win.y1)));
        for (int y = y0; y < y1; ++y) {
            int a, b;
            if (ellipse_row(e, 0, y, &a, &b)) out.add(y, std::max(a, win.x0), std::min(b, win.x1));
        }
    }

    // The offsets of the two long edges of a segment from its centre line,
    // in whole pixels: the side whose normal points right (or down, for a
    // horizontal segment) is rounded away from the line, the other to the
    // nearest pixel, halves toward +x/+y. So a width-3 diagonal spans three
    // pixels on each axis and widths 3 and 4 draw the same diagonal (what
    // GDI draws, whichever way the segment runs).
    void edge_offsets(double ux, double uy, PointF* lo, PointF* hi) const {
        double nx = -uy * half, ny = ux * half;
        if (nx < 0 || (nx == 0 && ny < 0)) nx = -nx, ny = -ny;
        *hi = {away(nx), away(ny)};
        *lo = {nearest(-nx), nearest(-ny)};
    }

    // A dash too short for a straight part: its two caps around `c`,
    // facing along (ux, uy).
    void lone_caps(PointF c, double ux, double uy) {
        if ((pen.style & PS_ENDCAP_MASK) == PS_ENDCAP_ROUND) return disc(c);
        capped_segment(c, c, ux, uy, kBothEnds);
    }

    void capped_segment(PointF a, PointF b, double ux, double uy, Ends caps) {
        const bool cap_a = caps.start, cap_b = caps.end;
        UINT cap = pen.style & PS_ENDCAP_MASK;
        PointF a2 = a, b2 = b;
        if (cap == PS_ENDCAP_SQUARE) {
            if (cap_a) a2 = add(a, square_reach(-ux * half, -uy * half));
            if (cap_b) b2 = add(b, square_reach(ux * half, uy * half));
        }
        PointF lo, hi;
        edge_offsets(ux, uy, &lo, &hi);
        polygon({{a2.x + lo.x, a2.y + lo.y},
                 {b2.x + lo.x, b2.y + lo.y},
                 {b2.x + hi.x, b2.y + hi.y},
                 {a2.x + hi.x, a2.y + hi.y}});
        if (cap == PS_ENDCAP_ROUND) {
            if (cap_a) disc(a);
            if (cap_b) disc(b);
        }
    }

    // The whole-pixel offset of the edge on the side `side` (+1 or -1)
    // along the normal (-uy, ux) of a segment, as the segment draws it.
    PointF side_offset(double ux, double uy, double side) const {
        PointF lo, hi;
        edge_offsets(ux, uy, &lo, &hi);
        double nx = -uy * side, ny = ux * side;
        return nx * hi.x + ny * hi.y > nx * lo.x + ny * lo.y ? hi : lo;
    }

    // Joins fill the gap between the segments' own outer edges, so their
    // corners fall on the same whole pixels as the segments'.
    void join(PointF v, PointF d1, PointF d2) {
        UINT join = pen.style & PS_JOIN_MASK;
        if (join == PS_JOIN_ROUND) return disc(v);
        const double d1x = d1.x, d1y = d1.y, d2x = d2.x, d2y = d2.y;
        double cross = d1x * d2y - d1y * d2x;
        if (cross == 0) return;
        // The outer side of the turn is where the two offset edges part.
        double side = cross > 0 ? -1 : 1;
        PointF f1 = side_offset(d1x, d1y, side), f2 = side_offset(d2x, d2y, side);
        PointF o1 = {v.x + f1.x, v.y + f1.y}, o2 = {v.x + f2.x, v.y + f2.y};
        double cos_turn = d1x * d2x + d1y * d2y;
        double miter = 1 / std::sqrt(std::max((1 + cos_turn) / 2, 1e-12));  // in half widths
        if (join == PS_JOIN_MITER && miter <= kMiterLimit) {
            // Where the outer edge lines meet: o1 + t * d1 = o2 - s * d2.
            double t = ((o2.x - o1.x) * d2y - (o2.y - o1.y) * d2x) / cross;
            PointF m = {o1.x + t * d1x, o1.y + t * d1y};
            polygon({v, o1, m, o2});
        } else {
            polygon({v, o1, o2});
        }
    }

    // `dirs`, when given, are the unit directions of the segments: a dash
    // whose ends were snapped to whole pixels keeps the direction of the
    // path under it, as GDI strokes it.
    void path(const PointF* p, int n, PathShape shape, const PointF* dirs = nullptr) {
        const bool closed = shape == PathShape::closed;
        if (n == 1) {
            if ((pen.style & PS_ENDCAP_MASK) == PS_ENDCAP_ROUND) disc(p[0]);
            return;
        }
        int segments = closed ? n : n - 1;
        thread_local std::vector<PointF> own;
        if (!dirs) {
            own.clear();
            for (int i = 0; i < segments; ++i) own.push_back(unit_from(p[i], p[(i + 1) % n]));
            dirs = own.data();
        }
        auto moving = [](PointF d) { return d.x != 0 || d.y != 0; };
        for (int i = 0; i < segments; ++i) {
            PointF a = p[i], b = p[(i + 1) % n];
            if ((a.x != b.x || a.y != b.y) && moving(dirs[i]))
                capped_segment(a, b, dirs[i].x, dirs[i].y,
                               {!closed && i == 0, !closed && i == segments - 1});
        }
        for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            PointF d1 = dirs[(i + segments - 1) % segments], d2 = dirs[i % segments];
            if (moving(d1) && moving(d2)) join(p[i], d1, d2);
        }
    }
};

// The part [t0, t1] (fractions) of segment a-b within `margin` of the
// window; false when it stays away (Liang-Barsky).
bool visible_part(PointF a, PointF b, const ScanWindow& w, double margin, double* t0, double* t1) {
    *t0 = 0, *t1 = 1;
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double lo[2] = {w.x0 - margin - a.x, w.y0 - margin - a.y};
    const double hi[2] = {w.x1 + margin - a.x, w.y1 + margin - a.y};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (lo[k] > 0 || hi[k] < 0) return false;
            continue;
        }
        double ta = lo[k] / d[k], tb = hi[k] / d[k];
        if (ta > tb) std::swap(ta, tb);
        *t0 = std::max(*t0, ta), *t1 = std::min(*t1, tb);
    }
    return *t0 <= *t1;
}

// A dashed path: the open polyline (a closed path repeats its first point)
// with the arc length at each point.
struct DashedPath {
    std::vector<PointF> pts;
    std::vector<double> at;

    PointF point_at(double d, Snap snap) const {
        size_t i = size_t(std::upper_bound(at.begin(), at.end(), d) - at.begin());
        i = std::clamp<size_t>(i, 1, pts.size() - 1);
        double len = at[i] - at[i - 1], f = len > 0 ? (d - at[i - 1]) / len : 0;
        f = std::clamp(f, 0.0, 1.0);
        double x = pts[i - 1].x + (pts[i].x - pts[i - 1].x) * f;
        double y = pts[i - 1].y + (pts[i].y - pts[i - 1].y) * f;
        if (snap == Snap::exact) return {x, y};
        // Dash ends fall on whole pixels, cut toward the start of their
        // segment on each axis, as GDI places them.
        auto cut = [](double v, double from) {
            return v >= from ? std::floor(v + 1e-9) : std::ceil(v - 1e-9);
        };
        return {cut(x, pts[i - 1].x), cut(y, pts[i - 1].y)};
    }
    // The unit direction of the path at arc length d (of the segment that
    // starts there at a corner).
    PointF direction_at(double d) const {
        size_t i = size_t(std::upper_bound(at.begin(), at.end(), d) - at.begin());
        i = std::clamp<size_t>(i, 1, pts.size() - 1);
        return unit_from(pts[i - 1], pts[i]);
    }
    // The points from arc length d0 to d1, corners included, and the
    // direction of the path along each piece between them.
    void piece(double d0, double d1, std::vector<PointF>& out, std::vector<PointF>& dirs) const {
        out.clear();
        dirs.clear();
        out.push_back(point_at(d0, Snap::to_pixel));
        dirs.push_back(direction_at(d0));
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            if (at[i] > d0 && at[i] < d1) {
                out.push_back(pts[i]);
                dirs.push_back(direction_at(at[i]));
            }
        out.push_back(point_at(d1, Snap::to_pixel));
    }
};

// Strokes the dashes of the path. With round or square caps GDI starts the
// pattern half a width before the path and counts the caps into each dash,
// so a dash's straight part is its run less one width and a dot is a lone
// cap; a dash whose straight part would begin past the path's end is left
// out. Only dashes near the window are visited, so far-away parts of a long
// path cost nothing.
void stroke_dashed(Stroker& s, const PointF* p, int n, PathShape shape, const int* runs,
                   int count) {
    thread_local DashedPath path;
    thread_local std::vector<PointF> piece, piece_dirs;
    path.pts.assign(p, p + n);
    if (shape == PathShape::closed) path.pts.push_back(p[0]);
    path.at.assign(1, 0.0);
    for (size_t i = 1; i < path.pts.size(); ++i)
        path.at.push_back(path.at.back() + std::hypot(path.pts[i].x - path.pts[i - 1].x,
                                                      path.pts[i].y - path.pts[i - 1].y));
    double period = 0;
    for (int i = 0; i < count; ++i) period += runs[i];
    bool capped = (s.pen.style & PS_ENDCAP_MASK) != PS_ENDCAP_FLAT;
    double origin = capped ? -s.half : 0, shrink = capped ? s.half : 0;
    double total = path.at.back();
    int64_t last_period = -1;
    for (size_t i = 1; i < path.pts.size(); ++i) {
        double t0, t1, len = path.at[i] - path.at[i - 1];
        if (!visible_part(path.pts[i - 1], path.pts[i], s.win, s.half + 2, &t0, &t1)) continue;
        double v0 = path.at[i - 1] + t0 * len, v1 = path.at[i - 1] + t1 * len;
        int64_t k0 = std::max(int64_t(std::floor((v0 - origin) / period)) - 1, last_period + 1);
        int64_t k1 = int64_t(std::floor((v1 - origin) / period)) + 1;
        for (int64_t k = k0; k <= k1; ++k) {
            double d = origin + double(k) * period;
            for (int r = 0; r < count; d += runs[r], ++r) {
                if (r % 2) continue;
                double a = std::max(d + shrink, 0.0), b = std::min(d + runs[r] - shrink, total);
                if (d + runs[r] <= 0 || d + shrink >= total) continue;
                if (a >= b) {
                    // Lone caps keep the direction of the path under them.
                    double mid = std::clamp((d + d + runs[r]) / 2, 0.0, total);
                    PointF p0 = path.point_at(mid - 1e-3, Snap::exact);
                    PointF p1 = path.point_at(mid + 1e-3, Snap::exact);
                    double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
                    if (len > 0) {
                        s.lone_caps(path.point_at(mid, Snap::to_pixel), (p1.x - p0.x) / len,
                                    (p1.y - p0.y) / len);
                    }
                    continue;
                }
                path.piece(a, b, piece, piece_dirs);
                s.path(piece.data(), int(piece.size()), PathShape::open, piece_dirs.data());
            }
            last_period = k;
        }
    }
}

}  // namespace

void stroke_path(const PointF* p, int n, PathShape shape, const PenObj& pen, const ScanWindow& w,
                 SpanSet& out) {
    if (n < 1) return;
    POINT o = local_origin(int64_t(std::floor(p[0].x)), int64_t(std::floor(p[0].y)), w);
    thread_local std::vector<PointF> local;
    local.clear();
    for (int i = 0; i < n; ++i) local.push_back({p[i].x - o.x, p[i].y - o.y});
    ScanWindow lw = window_from(w, o);
    if (out.direct) out.direct->offset = o;
    size_t first = out.boxes.size();
    Stroker s{pen, lw, out, pen.width / 2.0};
    int count = 0;
    const int* runs = pen_dashes(pen, &count);
    if (runs)
        stroke_dashed(s, local.data(), n, shape, runs, count);
    else
        s.path(local.data(), n, shape);
    out.shift_from(first, o.x, o.y);
}

}  // namespace w32x
