// Polygon and ellipse scan conversion into span sets (see scan_convert.h for
// the sampling rule). Polygons are converted row by row from an edge list
// with the alternate or winding rule; ellipses row by row from their
// equation. Limits: coordinates are doubles, so vertices beyond 2^52 lose
// precision; callers clamp far earlier.
#include "scan_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace w32x {
namespace {

struct Crossing {
    double x;
    int dir;
};

// ceil, but values a hair above a whole number (rounding noise from
// computed points such as dash ends) count as that number.
double ceil_snap(double v) {
    return std::ceil(v - 1e-9);
}

// Columns [ceil(xl), ceil(xr)) cut to the window.
void add_run(int y, double xl, double xr, const ScanWindow& w, SpanSet& out) {
    double a = std::max(ceil_snap(xl), double(w.x0));
    double b = std::min(ceil_snap(xr), double(w.x1));
    if (a < b) out.add(y, int(a), int(b));
}

}  // namespace

ScanWindow scan_window(const pixman_region32_t& visible) {
    const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&visible));
    return {e->x1, e->y1, e->x2, e->y2};
}

POINT local_origin(int64_t ax, int64_t ay, const ScanWindow& w) {
    constexpr int64_t kNear = int64_t(1) << 24;
    if (ax > w.x0 - kNear && ax < w.x1 + kNear && ay > w.y0 - kNear && ay < w.y1 + kNear)
        return {LONG(ax), LONG(ay)};
    return {w.x0, w.y0};
}

ScanWindow window_from(const ScanWindow& w, POINT o) {
    return {w.x0 - o.x, w.y0 - o.y, w.x1 - o.x, w.y1 - o.y};
}

void scan_polygon(const PointF* p, int n, FillRule rule, const ScanWindow& w, SpanSet& out) {
    if (n < 3) return;
    double ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < n; ++i) ymin = std::min(ymin, p[i].y), ymax = std::max(ymax, p[i].y);
    int y0 = int(std::max(ceil_snap(ymin), double(w.y0)));
    int y1 = int(std::min(ceil_snap(ymax), double(w.y1)));
    thread_local std::vector<Crossing> xs;
    for (int y = y0; y < y1; ++y) {
        xs.clear();
        for (int i = 0; i < n; ++i) {
            const PointF& a = p[i];
            const PointF& b = p[(i + 1) % n];
            if (a.y == b.y) continue;
            bool down = a.y < b.y;
            const PointF& top = down ? a : b;
            const PointF& bot = down ? b : a;
            if (y < top.y || y >= bot.y) continue;
            xs.push_back({top.x + (y - top.y) * (bot.x - top.x) / (bot.y - top.y), down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind += rule == FillRule::alternate ? 1 : xs[i].dir;
            bool inside = rule == FillRule::alternate ? (wind & 1) != 0 : wind != 0;
            if (inside) add_run(y, xs[i].x, xs[i + 1].x, w, out);
        }
    }
}

void scan_convex(const PointF* p, int n, const ScanWindow& w, SpanSet& out) {
    if (n < 3) return;
    double ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < n; ++i) ymin = std::min(ymin, p[i].y), ymax = std::max(ymax, p[i].y);
    int y0 = int(std::max(ceil_snap(ymin), double(w.y0)));
    int y1 = int(std::min(ceil_snap(ymax), double(w.y1)));
    for (int y = y0; y < y1; ++y) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (int i = 0; i < n; ++i) {
            const PointF& a = p[i];
            const PointF& b = p[(i + 1) % n];
            if (a.y == b.y) continue;
            const PointF& top = a.y < b.y ? a : b;
            const PointF& bot = a.y < b.y ? b : a;
            if (y < top.y || y >= bot.y) continue;
            double x = top.x + (y - top.y) * (bot.x - top.x) / (bot.y - top.y);
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
        if (lo < hi) add_run(y, lo, hi, w, out);
    }
}

EllipseF ellipse_in_box(int64_t l, int64_t t, int64_t r, int64_t b) {
    return {(double(l) + r - 1) / 2, (double(t) + b - 1) / 2, (double(r) - l) / 2,
            (double(b) - t) / 2};
}

bool ellipse_row(const EllipseF& e, double inset, int y, int* x0, int* x1) {
    double rx = e.rx - inset, ry = e.ry - inset;
    if (rx <= 0 || ry <= 0) return false;
    double dy = (y - e.cy) / ry;
    double q = 1 - dy * dy;
    if (q <= 0) return false;
    double hw = rx * std::sqrt(q);
    // Samples strictly inside: the columns within (cx - hw, cx + hw).
    double a = std::floor(e.cx - hw) + 1;
    double b = std::ceil(e.cx + hw);
    if (a >= b) return false;
    *x0 = int(a);
    *x1 = int(b);
    return true;
}

PointF ellipse_ray_point(const EllipseF& e, double px, double py) {
    double ux = px - e.cx, uy = py - e.cy;
    double rx = std::max(e.rx - 0.5, 0.0), ry = std::max(e.ry - 0.5, 0.0);
    if (ux == 0 && uy == 0) return {e.cx + rx, e.cy};
    double k = (rx > 0 ? (ux / rx) * (ux / rx) : (ux != 0 ? 1e300 : 0)) +
               (ry > 0 ? (uy / ry) * (uy / ry) : (uy != 0 ? 1e300 : 0));
    double t = k > 0 ? 1 / std::sqrt(k) : 0;
    return {e.cx + ux * t, e.cy + uy * t};
}

double screen_angle(const EllipseF& e, double x, double y) {
    double a = std::atan2(-(y - e.cy), x - e.cx);
    return a < 0 ? a + 2 * M_PI : a;
}

}  // namespace w32x
