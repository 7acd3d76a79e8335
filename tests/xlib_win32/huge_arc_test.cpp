// Arcs, pies and chords whose box is millions of pixels across: their
// visible stretch on a small pixmap, nearly a straight line here, must be
// drawn (a box that size once crashed Wine's GDI). Uses only the Xlib
// interface, so that it also runs on Windows.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "paper.h"
#include "xlib/xlib.h"

namespace {

constexpr int kSize = 64;
constexpr int kRadius = 4000000;  // the box is 8 million pixels wide
constexpr int kTop = 32;          // row of the circle's topmost point
using paper::kPaper;

// A circle whose top passes through (kSize / 2, kTop): inside the pixmap its
// curve strays from that row by far less than a pixel.
constexpr int kBoxX = kSize / 2 - kRadius;
constexpr unsigned kBoxSide = 2u * kRadius;

struct HugeCase {
    const char* name;
    std::function<void(Display*, Drawable, GC)> draw;
    int ink_from, ink_to;      // columns whose curve rows (kTop +- 1) must hold ink
    int white_from, white_to;  // columns that must stay white
    bool filled;               // rows below the curve rows are ink where there is ink
};

void PrintTo(const HugeCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeArc : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeArc, DrawsTheVisiblePart) {
    const HugeCase& c = GetParam();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XImage* img = paper::draw_on_paper(d, kSize, c.draw);
    ASSERT_NE(img, nullptr);
    const auto ink = [&](int x, int y) { return (XGetPixel(img, x, y) & 0xFFFFFF) != kPaper; };
    for (int x = 0; x < kSize; ++x) {
        SCOPED_TRACE("column " + std::to_string(x));
        const bool inked = x >= c.ink_from && x < c.ink_to;
        const bool white = x >= c.white_from && x < c.white_to;
        int curve = 0, above = 0, below = 0;
        for (int y = 0; y < kSize; ++y) {
            if (!ink(x, y)) continue;
            if (y < kTop - 1)
                ++above;
            else if (y <= kTop + 1)
                ++curve;
            else
                ++below;
        }
        EXPECT_EQ(above, 0);
        if (inked) {
            EXPECT_GT(curve, 0);
            EXPECT_EQ(below, c.filled ? kSize - kTop - 2 : 0);
        }
        if (white) {
            EXPECT_EQ(curve + below, 0);
        }
    }
    XDestroyImage(img);
    XCloseDisplay(d);
}

void outline(Display* d, Drawable p, GC gc, int a1, int a2) {
    XDrawArc(d, p, gc, kBoxX, kTop, kBoxSide, kBoxSide, a1 * 64, a2 * 64);
}
void fill(Display* d, Drawable p, GC gc, int mode, int a1, int a2) {
    XGCValues v;
    v.arc_mode = mode;
    XChangeGC(d, gc, GCArcMode, &v);
    XFillArc(d, p, gc, kBoxX, kTop, kBoxSide, kBoxSide, a1 * 64, a2 * 64);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HugeArc,
    testing::Values(
        HugeCase{"whole_ellipse", [](Display* d, Drawable p, GC gc) { outline(d, p, gc, 0, 360); },
                 0, kSize, 0, 0, false},
        HugeCase{"upper_half_arc", [](Display* d, Drawable p, GC gc) { outline(d, p, gc, 0, 180); },
                 0, kSize, 0, 0, false},
        HugeCase{"lower_half_arc_is_out_of_sight",
                 [](Display* d, Drawable p, GC gc) { outline(d, p, gc, 180, 180); }, 0, 0, 0, kSize,
                 false},
        HugeCase{"clockwise_from_the_top_to_the_right",
                 [](Display* d, Drawable p, GC gc) { outline(d, p, gc, 90, -90); }, kSize / 2 + 1,
                 kSize, 0, kSize / 2 - 1, false},
        HugeCase{"filled_ellipse",
                 [](Display* d, Drawable p, GC gc) { fill(d, p, gc, ArcPieSlice, 0, 360); }, 0,
                 kSize, 0, 0, true},
        HugeCase{"pie_with_a_far_centre",
                 [](Display* d, Drawable p, GC gc) { fill(d, p, gc, ArcPieSlice, 0, 180); }, 0,
                 kSize, 0, 0, true},
        HugeCase{"chord_below_the_pixmap",
                 [](Display* d, Drawable p, GC gc) { fill(d, p, gc, ArcChord, 60, 60); }, 0, kSize,
                 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
