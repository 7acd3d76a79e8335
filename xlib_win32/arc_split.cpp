// Arcs, pies, chords and ellipses whose box GDI cannot take. Such a box is
// far larger than any drawable, so only a short stretch of its curve can
// show: the curve is walked in coarse steps, each step that may come near
// the view (its chord's box grown by how far the curve can stray from the
// chord) is halved until its steps are about two pixels long, and the rest
// keep only their end points, which lie outside the view. Coordinates then
// stay near the view, and the caller draws polylines and polygons that GDI
// takes. Accuracy is that of a two-pixel polyline, not of GDI's own curves.
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace xlib_win32 {

namespace {

constexpr int kCoarseSteps = 1024;
constexpr double kFineStep = 2.0;  // pixels of curve per point where it shows
constexpr int kMaxDepth = 48;      // halvings; far more than any box needs

struct Walk {
    double cx, cy, rx, ry;
    const RECT& view;
    std::vector<POINT>& points;
    std::vector<bool>& shows;
};

POINT at(const Walk& w, double t) {
    const double x = w.cx + w.rx * std::cos(t), y = w.cy - w.ry * std::sin(t);
    return {static_cast<LONG>(std::lround(std::clamp(x, -2e9, 2e9))),
            static_cast<LONG>(std::lround(std::clamp(y, -2e9, 2e9)))};
}

// Whether the curve between t0 and t1 (points p0, p1) can come near the view.
bool may_show(const Walk& w, POINT p0, POINT p1, double dt) {
    const double r = std::max(w.rx, w.ry);
    const double stray = r * dt * dt / 8 + 2;  // the sagitta, and rounding
    const double x0 = std::min(p0.x, p1.x) - stray, x1 = std::max(p0.x, p1.x) + stray;
    const double y0 = std::min(p0.y, p1.y) - stray, y1 = std::max(p0.y, p1.y) + stray;
    return x1 >= w.view.left && x0 <= w.view.right && y1 >= w.view.top && y0 <= w.view.bottom;
}

// Appends the points after p0 up to p1 for the curve from t0 to t1.
void walk(const Walk& w, double t0, POINT p0, double t1, POINT p1, int depth) {
    const double dt = std::abs(t1 - t0);
    if (!may_show(w, p0, p1, dt)) {
        w.shows.push_back(false);
        w.points.push_back(p1);
        return;
    }
    if (std::max(w.rx, w.ry) * dt <= kFineStep || depth >= kMaxDepth) {
        w.shows.push_back(true);
        w.points.push_back(p1);
        return;
    }
    const double tm = (t0 + t1) / 2;
    const POINT pm = at(w, tm);
    walk(w, t0, p0, tm, pm, depth + 1);
    walk(w, tm, pm, t1, p1, depth + 1);
}

// The crossing of segment a-b with the line x == c (vertical) or y == c.
POINT cross(POINT a, POINT b, bool vertical, LONG c) {
    const double ta = vertical ? a.x : a.y, tb = vertical ? b.x : b.y;
    const double f = (c - ta) / (tb - ta);
    const double other = vertical ? a.y + f * (double(b.y) - a.y) : a.x + f * (double(b.x) - a.x);
    const LONG o = static_cast<LONG>(std::lround(other));
    return vertical ? POINT{c, o} : POINT{o, c};
}

}  // namespace

void split_arc(double cx, double cy, double rx, double ry, double a1, double a2, const RECT& view,
               std::vector<POINT>& points, std::vector<bool>& shows) {
    points.clear();
    shows.clear();
    const Walk w = {cx, cy, rx, ry, view, points, shows};
    POINT p = at(w, a1);
    points.push_back(p);
    for (int i = 1; i <= kCoarseSteps; ++i) {
        const double t0 = a1 + (a2 - a1) * (i - 1) / kCoarseSteps;
        const double t1 = a1 + (a2 - a1) * i / kCoarseSteps;
        const POINT q = at(w, t1);
        walk(w, t0, p, t1, q, 0);
        p = q;
    }
}

void clip_polygon(std::vector<POINT>& points, const RECT& view) {
    struct Edge {
        bool vertical;
        LONG c;
        bool keep_greater;
    };
    const Edge edges[] = {{true, view.left, true},
                          {true, view.right, false},
                          {false, view.top, true},
                          {false, view.bottom, false}};
    std::vector<POINT> out;
    for (const Edge& e : edges) {
        out.clear();
        const auto inside = [&](POINT p) {
            const LONG v = e.vertical ? p.x : p.y;
            return e.keep_greater ? v >= e.c : v <= e.c;
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            const POINT a = points[i], b = points[(i + 1) % points.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b, e.vertical, e.c));
        }
        points.swap(out);
        if (points.empty()) return;
    }
}

}  // namespace xlib_win32
