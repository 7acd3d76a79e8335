// Damage: the rectangles a frame clears and redraws, kept disjoint and few,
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

void add_box(Damage& d, Box n) {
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
    add_box(d, grown);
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

const Damage*& frame_damage() {
    static const Damage* current = nullptr;
    return current;
}

int shadow_margin() {
    const Design& d = design_ref();
    return std::abs(d.shadow_dy) + std::max(d.shadow_blur, 0) + 2;
}

}  // namespace xf
