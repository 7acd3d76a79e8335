// Damage: the rectangles a frame clears and redraws, kept disjoint and few
// (a new rectangle adds only its pieces outside the listed ones),
// and the frame's damage that the card drawing reads to blend only there.
//
// The list holds at most Damage::kMaxRects rectangles, so a frame costs a
// bounded number of clears, clip rectangles and uploads whatever changed.
// Coordinates are cut to the 16-bit range of X rectangles.
#include <algorithm>
#include <cstdlib>

#include "toolkit/design/design.h"
#include "toolkit/xf.h"

namespace xf {

namespace {

struct Box {
    int x0, y0, x1, y1;
};

Box box_of(const XRectangle& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

XRectangle rect_of(const Box& b) {
    return {static_cast<short>(b.x0), static_cast<short>(b.y0),
            static_cast<unsigned short>(b.x1 - b.x0), static_cast<unsigned short>(b.y1 - b.y0)};
}

bool meet(const Box& a, const Box& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

Box bounds(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

long long area(const Box& b) {
    return static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
}

bool overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// n less every listed rectangle, as disjoint pieces appended to out; false
// when more than room pieces would be needed.
bool pieces_outside(const Damage& d, int from, Box n, Box* out, int& count, int room) {
    for (int i = from; i < d.count; ++i) {
        const Box b = box_of(d.rects[i]);
        if (!overlap(b, n)) continue;
        // The parts of n above, below, left and right of b.
        const Box parts[4] = {{n.x0, n.y0, n.x1, b.y0},
                              {n.x0, b.y1, n.x1, n.y1},
                              {n.x0, std::max(n.y0, b.y0), b.x0, std::min(n.y1, b.y1)},
                              {b.x1, std::max(n.y0, b.y0), n.x1, std::min(n.y1, b.y1)}};
        for (const Box& part : parts) {
            if (part.x0 >= part.x1 || part.y0 >= part.y1) continue;
            if (!pieces_outside(d, i + 1, part, out, count, room)) return false;
        }
        return true;
    }
    if (count == room) return false;
    out[count++] = n;
    return true;
}

// When the pieces do not fit: n takes in every rectangle it meets, and if
// the list is still full, joins the one whose bounds it grows least.
void add_merging(Damage& d, Box n) {
    for (int i = 0; i < d.count;) {
        const Box b = box_of(d.rects[i]);
        if (!meet(b, n)) {
            ++i;
            continue;
        }
        n = bounds(b, n);
        d.rects[i] = d.rects[--d.count];
        i = 0;
    }
    if (d.count < Damage::kMaxRects) {
        d.rects[d.count++] = rect_of(n);
        return;
    }
    int best = 0;
    long long best_growth = -1;
    for (int i = 0; i < d.count; ++i) {
        const Box b = box_of(d.rects[i]);
        const long long growth = area(bounds(b, n)) - area(b);
        if (best_growth < 0 || growth < best_growth) {
            best = i;
            best_growth = growth;
        }
    }
    const Box grown = bounds(box_of(d.rects[best]), n);
    d.rects[best] = d.rects[--d.count];
    add_merging(d, grown);
}

// Thin rectangles that cross (a crosshair's two lines) stay apart as
// pieces instead of becoming the box around them; the rectangles must not
// overlap, because a card blends once per rectangle.
void add_box(Damage& d, Box n) {
    Box pieces[Damage::kMaxRects];
    int count = 0;
    if (pieces_outside(d, 0, n, pieces, count, Damage::kMaxRects - d.count)) {
        for (int i = 0; i < count; ++i) d.rects[d.count++] = rect_of(pieces[i]);
        return;
    }
    add_merging(d, n);
}

}  // namespace

void damage_add(Damage& d, int x0, int y0, int x1, int y1) {
    const Box b{std::clamp(x0, 0, 32767), std::clamp(y0, 0, 32767), std::clamp(x1, 0, 32767),
                std::clamp(y1, 0, 32767)};
    if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
    add_box(d, b);
}

bool damage_meets(const Damage& d, int x0, int y0, int x1, int y1) {
    for (int i = 0; i < d.count; ++i) {
        const Box b = box_of(d.rects[i]);
        if (b.x0 < x1 && x0 < b.x1 && b.y0 < y1 && y0 < b.y1) return true;
    }
    return false;
}

bool damage_covers(const Damage& d, int x0, int y0, int x1, int y1) {
    if (x0 >= x1 || y0 >= y1) return true;
    // The rectangles are disjoint: their overlaps with the box add up to
    // its area exactly when they cover it.
    long long covered = 0;
    for (int i = 0; i < d.count; ++i) {
        const Box b = box_of(d.rects[i]);
        const Box c{std::max(b.x0, x0), std::max(b.y0, y0), std::min(b.x1, x1), std::min(b.y1, y1)};
        if (c.x0 < c.x1 && c.y0 < c.y1) covered += area(c);
    }
    return covered == area(Box{x0, y0, x1, y1});
}

void damage_outside(const Damage& d, int x0, int y0, int x1, int y1, Damage& out) {
    const Box hole{x0, y0, x1, y1};
    for (int i = 0; i < d.count; ++i) {
        const Box b = box_of(d.rects[i]);
        if (!overlap(b, hole)) {
            damage_add(out, b.x0, b.y0, b.x1, b.y1);
            continue;
        }
        // Above, below, left and right of the hole.
        damage_add(out, b.x0, b.y0, b.x1, std::min(b.y1, hole.y0));
        damage_add(out, b.x0, std::max(b.y0, hole.y1), b.x1, b.y1);
        const int top = std::max(b.y0, hole.y0), bottom = std::min(b.y1, hole.y1);
        damage_add(out, b.x0, top, std::min(b.x1, hole.x0), bottom);
        damage_add(out, std::max(b.x0, hole.x1), top, b.x1, bottom);
    }
}

const Damage*& frame_damage() {
    static const Damage* current = nullptr;
    return current;
}

int shadow_margin() {
    const Design& d = design_ref();
    return std::abs(d.shadow_dy) + std::max(d.shadow_blur, 0) + 2;
}

}  // namespace xf
