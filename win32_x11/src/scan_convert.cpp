// Polygon and ellipse scan conversion into span sets (see scan_convert.h for
// the sampling rule). Polygons are converted row by row from an edge list
// with the alternate or winding rule; ellipses row by row from their
// equation. Limits: coordinates are doubles, so vertices beyond 2^52 lose
// precision; callers clamp far earlier.
#include "scan_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// ceil_snap(v) cut to [lo, hi], without a call to ceil: inside the window
// the value fits an int, whose truncation rounds toward zero.
int snap_within(double v, int lo, int hi) {
    double t = v - 1e-9;
    if (t <= lo) return lo;
    if (t >= hi) return hi;
    int i = int(t);
    return i < t ? i + 1 : i;
}

// One edge of a polygon that is not level, top to bottom; x at row y is
// computed as scan_polygon computes it, so both give the same pixels.
struct Edge {
    double top_x, top_y, bot_y, dx, dy;
    double x_at(int y) const { return top_x + (y - top_y) * dx / dy; }
};

// Whole coordinates of at most 2^20: the stroker's segments, caps and dash
// ends, whose edges walk_whole_edge steps through without dividing.
bool small_whole(const PointF& p) {
    constexpr double kLimit = 1 << 20;
    return std::fabs(p.x) <= kLimit && std::fabs(p.y) <= kLimit && double(int(p.x)) == p.x &&
           double(int(p.y)) == p.y;
}

// A rectangle along the axes with whole corners (a dash of a line along an
// axis, a wide pen's rectangle): each row of [y0, y1) is the columns
// between its sides, cut to the window, the spans scan_two_chains gives it.
bool scan_axis_rectangle(const PointF* p, int n, int y0, int y1, const ScanWindow& w,
                         SpanSet& out) {
    if (n != 4 || !small_whole(p[0]) || !small_whole(p[2])) return false;
    const bool across =
        p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!across && !down) return false;
    const int a = std::clamp(int(std::min(p[0].x, p[2].x)), w.x0, w.x1);
    const int b = std::clamp(int(std::max(p[0].x, p[2].x)), w.x0, w.x1);
    if (a < b)
        for (int y = y0; y < y1; ++y) out.boxes.push_back({a, y, b, y + 1});
    return true;
}

// An edge between whole points, top to bottom, stepped row by row without
// dividing: its column at row top.y + k is top.x plus the ceiling of
// k * dx / dy, kept as quotient q and remainder r (r = q * dy - k * dx,
// 0 <= r < dy). The same pixels as snap_within(Edge::x_at(y)): when
// k * dx / dy is whole the double quotient is exact and ceil_snap keeps
// it; otherwise its fraction is at least 1 / dy (2^-21) from a whole
// number, far beyond the 1e-9 of ceil_snap and the rounding of values
// below 2^22.
struct WholeEdge {
    int64_t tx, dy, q, r, step_q, step_r;
    int bot;

    // At row y of the edge from top to bot. Corners of at most 2^20 keep
    // dx and dy within 32 bits, whose division is the cheaper one.
    void start(PointF top, PointF bot_point, int y) {
        tx = int64_t(top.x), dy = int64_t(bot_point.y) - int64_t(top.y);
        bot = int(bot_point.y);
        const int32_t dx = int32_t(int64_t(bot_point.x) - tx), dy32 = int32_t(dy);
        const int64_t num = (y - int64_t(top.y)) * dx;
        q = num == 0 ? 0 : num > 0 ? (num + dy - 1) / dy : -((-num) / dy);
        r = q * dy - num;
        step_q = dx >= 0 ? dx / dy32 : -((-dx + dy32 - 1) / dy32);  // floor(dx / dy)
        step_r = dx - step_q * dy;                                  // 0 <= step_r < dy
    }
    int x(const ScanWindow& w) const { return int(std::clamp<int64_t>(tx + q, w.x0, w.x1)); }
    // Without a branch: whether the remainder wraps follows the slope's
    // fraction, which a branch predictor cannot guess.
    void step() {
        r -= step_r;
        const int64_t wrap = r >> 63;  // -1 when r < 0
        r += dy & wrap;
        q += step_q - wrap;
    }
};

// Rows [ya, yb) of an edge between whole points, each as put(y, x).
template <class Put>
void walk_whole_edge(PointF top, PointF bot, int ya, int yb, const ScanWindow& w, Put put) {
    if (ya >= yb) return;
    WholeEdge e;
    e.start(top, bot, ya);
    for (int y = ya; y < yb; ++y, e.step()) put(y, e.x(w));
}

// A polygon of at most kChainCorners whole corners whose edges go down,
// then up, once round: every row from its top to its bottom crosses one
// edge of each chain, and no other, so both chains are walked together
// and each row's span comes out at once. False, with nothing added, for
// other polygons.
constexpr int kChainCorners = 8;
struct Chain {
    struct Piece {
        PointF top, bot;
    };
    Piece pieces[kChainCorners];
    int n = 0;

    // Sorted from the top; false when the pieces do not join into one run.
    bool order() {
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && pieces[j].top.y < pieces[j - 1].top.y; --j)
                std::swap(pieces[j], pieces[j - 1]);
        for (int i = 1; i < n; ++i)
            if (pieces[i].top.y != pieces[i - 1].bot.y) return false;
        return n > 0;
    }
};

// The rows [y0, y1) of the two chains in order, each as put(y, lo, hi),
// the columns [lo, hi) (empty where the chains meet). kCut when the
// polygon reaches past the window's columns (an edge's columns lie
// between its ends' otherwise). Between two corners the steppers' state
// stays in locals: this loop is most of a wide line's cost.
template <bool kCut, class Put>
void walk_chains(const Chain& down, const Chain& up, int y0, int y1, const ScanWindow& w,
                 Put& put) {
    int di = 0, ui = 0;
    while (down.pieces[di].bot.y <= y0) ++di;
    while (up.pieces[ui].bot.y <= y0) ++ui;
    WholeEdge d, u;
    d.start(down.pieces[di].top, down.pieces[di].bot, y0);
    u.start(up.pieces[ui].top, up.pieces[ui].bot, y0);
    for (int y = y0; y < y1;) {
        if (y >= d.bot) ++di, d.start(down.pieces[di].top, down.pieces[di].bot, y);
        if (y >= u.bot) ++ui, u.start(up.pieces[ui].top, up.pieces[ui].bot, y);
        const int stop = std::min({d.bot, u.bot, y1});
        int64_t dq = d.tx + d.q, dr = d.r, uq = u.tx + u.q, ur = u.r;
        for (; y < stop; ++y) {
            int a = int(dq), b = int(uq);
            if (kCut) a = std::clamp(a, w.x0, w.x1), b = std::clamp(b, w.x0, w.x1);
            put(y, std::min(a, b), std::max(a, b));
            dr -= d.step_r, ur -= u.step_r;
            const int64_t dwrap = dr >> 63, uwrap = ur >> 63;  // -1 on a wrap
            dr += d.dy & dwrap, ur += u.dy & uwrap;
            dq += d.step_q - dwrap, uq += u.step_q - uwrap;
        }
        d.q = dq - d.tx, d.r = dr, u.q = uq - u.tx, u.r = ur;
    }
}

// The rows of the two chains appended to `out`, written straight into room
// made for them first, or handed to its direct painter.
template <bool kCut>
void put_chains(const Chain& down, const Chain& up, int y0, int y1, const ScanWindow& w,
                SpanSet& out) {
    if (out.direct) {
        auto walk = [&](auto& run) {
            auto put = [&run](int y, int lo, int hi) {
                if (lo != hi) run.row(y, lo, hi);
            };
            walk_chains<kCut>(down, up, y0, y1, w, put);
        };
        if (out.direct->tracks()) {
            RowPainter::Run<true> run(*out.direct);
            walk(run);
        } else {
            RowPainter::Run<false> run(*out.direct);
            walk(run);
        }
        return;
    }
    const size_t at = out.boxes.size();
    out.boxes.resize(at + size_t(y1 - y0));
    pixman_box32_t* next = out.boxes.data() + at;
    auto put = [&next](int y, int lo, int hi) {
        *next = {lo, y, hi, y + 1};
        next += lo != hi;
    };
    walk_chains<kCut>(down, up, y0, y1, w, put);
    out.boxes.resize(size_t(next - out.boxes.data()));
}

bool scan_two_chains(const PointF* p, int n, int y0, int y1, const ScanWindow& w, SpanSet& out) {
    if (n > kChainCorners) return false;
    Chain down, up;
    double xmin = p[0].x, xmax = p[0].x;
    for (int i = 0; i < n; ++i) {
        const PointF& a = p[i];
        const PointF& b = p[(i + 1) % n];
        if (!small_whole(a)) return false;
        xmin = std::min(xmin, a.x), xmax = std::max(xmax, a.x);
        if (a.y < b.y) down.pieces[down.n++] = {a, b};
        if (a.y > b.y) up.pieces[up.n++] = {b, a};
    }
    if (!down.order() || !up.order() || down.pieces[0].top.y != up.pieces[0].top.y ||
        down.pieces[down.n - 1].bot.y != up.pieces[up.n - 1].bot.y)
        return false;
    if (xmin >= w.x0 && xmax <= w.x1)
        put_chains<false>(down, up, y0, y1, w, out);
    else
        put_chains<true>(down, up, y0, y1, w, out);
    return true;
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
    if (y0 >= y1 || scan_axis_rectangle(p, n, y0, y1, w, out) ||
        scan_two_chains(p, n, y0, y1, w, out))
        return;
    // Edge by edge into per-row bounds rather than row by row over every
    // edge: the rounded column of each crossing, as add_run rounds it, and
    // the least and greatest of them per row (rounding keeps their order).
    thread_local std::vector<int> lo, hi;
    const size_t rows = size_t(y1 - y0);
    lo.assign(rows, INT32_MAX);
    hi.assign(rows, INT32_MIN);
    for (int i = 0; i < n; ++i) {
        const PointF& a = p[i];
        const PointF& b = p[(i + 1) % n];
        if (a.y == b.y) continue;
        const PointF& top = a.y < b.y ? a : b;
        const PointF& bot = a.y < b.y ? b : a;
        // The rows y with top.y <= y < bot.y.
        int ya = int(std::max(std::ceil(top.y), double(y0)));
        int yb = int(std::min(std::ceil(bot.y), double(y1)));
        auto put = [&](int y, int x) {
            size_t r = size_t(y - y0);
            lo[r] = std::min(lo[r], x), hi[r] = std::max(hi[r], x);
        };
        if (small_whole(top) && small_whole(bot)) {
            walk_whole_edge(top, bot, ya, yb, w, put);
            continue;
        }
        const Edge e = {top.x, top.y, bot.y, bot.x - top.x, bot.y - top.y};
        for (int y = ya; y < yb; ++y) put(y, snap_within(e.x_at(y), w.x0, w.x1));
    }
    for (size_t r = 0; r < rows; ++r)
        if (lo[r] < hi[r]) out.add(y0 + int(r), lo[r], hi[r]);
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
