// Arcs, pies and chords whose sweep spans a pixel or two of their curve, in
// boxes of several sizes, starting at several angles, both ways round: every
// pixel drawn must lie next to the short stretch the sweep asks for (GDI,
// given end points that rounding had crossed, once drew nearly the whole
// ellipse). Uses only the Xlib interface, so that it also runs on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "paper.h"
#include "xlib/xlib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSize = 128;
constexpr int kBoxOrigin = 10;
using paper::kPaper;
constexpr double kNear = 1.5;  // pixels from the shape a drawn pixel may be

struct Point {
    double x, y;
};

double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t =
        len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

enum class Kind { kArc, kPie, kChord };

struct TinyCase {
    Kind kind;
    int box;
};

void PrintTo(const TinyCase& c, std::ostream* os) {
    *os << int(c.kind) << "/" << c.box;
}

std::string case_name(const testing::TestParamInfo<TinyCase>& info) {
    static const char* const kinds[] = {"arc", "pie", "chord"};
    return std::string(kinds[int(info.param.kind)]) + "_" + std::to_string(info.param.box);
}

class TinyArc : public testing::TestWithParam<TinyCase> {};

TEST_P(TinyArc, DrawsOnlyNearItsSweep) {
    const TinyCase& c = GetParam();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const double r = c.box / 2.0, cx = kBoxOrigin + r, cy = kBoxOrigin + r;
    const Point centre = {cx, cy};
    // Starts off the axes and on them; sweeps from 1/64 degree to a
    // stretch of about two pixels of the largest box.
    const int starts[] = {0, 46 * 64, 90 * 64, 135 * 64, 200 * 64, 300 * 64, 359 * 64 + 63};
    const int sweeps[] = {1, 3, 10, 64, 150, -1, -10, -64, -150};
    for (int a1 : starts) {
        for (int a2 : sweeps) {
            if (std::abs(a2) / 64.0 * kPi / 180 * r > 2.5) continue;
            SCOPED_TRACE("angle1 " + std::to_string(a1) + " angle2 " + std::to_string(a2));
            XImage* img = paper::draw_on_paper(d, kSize, [&](Display* dpy, Drawable p, GC gc) {
                XGCValues v = {};
                v.arc_mode = c.kind == Kind::kChord ? ArcChord : ArcPieSlice;
                XChangeGC(dpy, gc, GCArcMode, &v);
                if (c.kind == Kind::kArc)
                    XDrawArc(dpy, p, gc, kBoxOrigin, kBoxOrigin, c.box, c.box, a1, a2);
                else
                    XFillArc(dpy, p, gc, kBoxOrigin, kBoxOrigin, c.box, c.box, a1, a2);
            });
            ASSERT_NE(img, nullptr);
            const double t1 = a1 / 64.0 * kPi / 180, t2 = (a1 + a2) / 64.0 * kPi / 180;
            const Point start = {cx + r * std::cos(t1), cy - r * std::sin(t1)};
            const Point end = {cx + r * std::cos(t2), cy - r * std::sin(t2)};
            int far = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    if ((XGetPixel(img, x, y) & 0xFFFFFF) == kPaper) continue;
                    const Point q = {double(x), double(y)};
                    double nearest = distance_to_segment(q, start, end);
                    if (c.kind == Kind::kPie)
                        nearest = std::min({nearest, distance_to_segment(q, centre, start),
                                            distance_to_segment(q, centre, end)});
                    if (nearest > kNear) ++far;
                }
            XDestroyImage(img);
            EXPECT_EQ(far, 0) << "pixels away from the sweep";
        }
    }
    XCloseDisplay(d);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TinyArc,
                         testing::Values(TinyCase{Kind::kArc, 6}, TinyCase{Kind::kArc, 20},
                                         TinyCase{Kind::kArc, 41}, TinyCase{Kind::kArc, 100},
                                         TinyCase{Kind::kPie, 6}, TinyCase{Kind::kPie, 20},
                                         TinyCase{Kind::kPie, 41}, TinyCase{Kind::kPie, 100},
                                         TinyCase{Kind::kChord, 6}, TinyCase{Kind::kChord, 20},
                                         TinyCase{Kind::kChord, 41}, TinyCase{Kind::kChord, 100}),
                         case_name);

}  // namespace
