// Properties of curves and wide pens, where GDI's exact pixels are not
// fixed by a rule (the Wine comparison bounds the difference): shapes stay
// inside their box, ellipses are symmetric, equal end points give the whole
// ellipse, quarter arcs add up to the outline, and caps, joins and dashes
// of geometric pens reach where their definitions say.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "gdi_test_dib.h"
#include "sweep.h"

namespace {

constexpr uint32_t kWhite = 0xffffff;

bool drawn(TestDib& d, int x, int y) {
    return d.at(x, y) != kWhite;
}

enum class Shape { ellipse, arc, pie, chord };

void draw(HDC dc, Shape s, const RECT& r, POINT a, POINT b) {
    switch (s) {
        case Shape::ellipse:
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
            break;
        case Shape::arc:
            Arc(dc, r.left, r.top, r.right, r.bottom, a.x, a.y, b.x, b.y);
            break;
        case Shape::pie:
            Pie(dc, r.left, r.top, r.right, r.bottom, a.x, a.y, b.x, b.y);
            break;
        case Shape::chord:
            Chord(dc, r.left, r.top, r.right, r.bottom, a.x, a.y, b.x, b.y);
            break;
    }
}

// Random boxes and end points; every curve drawn with a one-pixel pen stays
// within columns left .. right - 1 and rows top .. bottom - 1.
TEST(GdiCurves, StayInsideTheirBox) {
    auto [first, end] = testsupport::sweep_iterations(400);
    for (int i = first; i < end; ++i) {
        std::mt19937 g = testsupport::sweep_rng(7, i);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
        TestDib d(40, 40);
        RECT r = {pick(2, 20), pick(2, 20), 0, 0};
        r.right = r.left + pick(1, 18), r.bottom = r.top + pick(1, 18);
        Shape s = Shape(pick(0, 3));
        draw(d.dc, s, r, {pick(0, 40), pick(0, 40)}, {pick(0, 40), pick(0, 40)});
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                if (!drawn(d, x, y)) continue;
                ASSERT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    << testsupport::sweep_replay(i) << ": shape " << int(s) << " box " << r.left
                    << "," << r.top << " " << r.right << "," << r.bottom << " pixel " << x << ","
                    << y;
            }
    }
}

// A one-pixel outline mirrors about both axes of its box. A wide pen's
// edges sit on whole pixels rounded toward one side (left thicker than
// right, as GDI draws them; see the wide_rect reference cases), so an odd
// width keeps only the top-bottom mirror.
TEST(GdiCurves, EllipsesAreSymmetric) {
    const RECT boxes[] = {
        {3, 3, 23, 23}, {2, 5, 27, 14}, {4, 1, 9, 28}, {5, 5, 8, 8}, {1, 1, 30, 2}};
    for (int width : {1, 3, 5}) {
        for (const RECT& r : boxes) {
            TestDib d(32, 32);
            HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0x80));
            HGDIOBJ old = SelectObject(d.dc, pen);
            Ellipse(d.dc, r.left, r.top, r.right, r.bottom);
            SelectObject(d.dc, old);
            DeleteObject(pen);
            // Mirror about the box's centre: x -> left + right - 1 - x.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    int mx = r.left + r.right - 1 - x, my = r.top + r.bottom - 1 - y;
                    if (mx < 0 || mx >= 32 || my < 0 || my >= 32) continue;
                    if (width == 1) {
                        ASSERT_EQ(d.at(x, y), d.at(mx, y))
                            << "width " << width << " at " << x << "," << y;
                    }
                    ASSERT_EQ(d.at(x, y), d.at(x, my))
                        << "width " << width << " at " << x << "," << y;
                }
        }
    }
}

TEST(GdiCurves, EqualEndPointsGiveTheWholeEllipse) {
    const RECT r = {2, 3, 26, 21};
    TestDib whole(28, 24);
    Ellipse(whole.dc, r.left, r.top, r.right, r.bottom);
    for (Shape s : {Shape::pie, Shape::chord}) {
        TestDib d(28, 24);
        draw(d.dc, s, r, {5, 5}, {5, 5});
        EXPECT_TRUE(std::equal(d.px, d.px + 28 * 24, whole.px)) << int(s);
    }
    // The arc is the outline alone: the ellipse with a null brush.
    TestDib arc(28, 24), hollow(28, 24);
    draw(arc.dc, Shape::arc, r, {0, 0}, {0, 0});
    SelectObject(hollow.dc, GetStockObject(NULL_BRUSH));
    Ellipse(hollow.dc, r.left, r.top, r.right, r.bottom);
    EXPECT_TRUE(std::equal(arc.px, arc.px + 28 * 24, hollow.px));
}

// Counter-clockwise quarters from the rays through the box's edges: each
// lies in its own quadrant, and together they trace the outline.
TEST(GdiCurves, QuarterArcsRunCounterClockwiseAndAddUp) {
    const RECT r = {2, 2, 23, 23};  // centre (12, 12)
    const POINT right = {30, 12}, top = {12, -5}, left = {-5, 12}, bottom = {12, 30};
    struct Quarter {
        POINT from, to;
        int sx, sy;  // the quadrant: sign of x - 12 and y - 12
    };
    const Quarter quarters[] = {
        {right, top, 1, -1}, {top, left, -1, -1}, {left, bottom, -1, 1}, {bottom, right, 1, 1}};
    TestDib all(25, 25), outline(25, 25);
    SelectObject(outline.dc, GetStockObject(NULL_BRUSH));
    Ellipse(outline.dc, r.left, r.top, r.right, r.bottom);
    for (const Quarter& q : quarters) {
        TestDib d(25, 25);
        Arc(d.dc, r.left, r.top, r.right, r.bottom, q.from.x, q.from.y, q.to.x, q.to.y);
        Arc(all.dc, r.left, r.top, r.right, r.bottom, q.from.x, q.from.y, q.to.x, q.to.y);
        int n = 0;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x) {
                if (!drawn(d, x, y)) continue;
                ++n;
                EXPECT_GE((x - 12) * q.sx, 0) << x << "," << y;
                EXPECT_GE((y - 12) * q.sy, 0) << x << "," << y;
            }
        EXPECT_GT(n, 10);
    }
    // Together they trace the outline, less at most the last pixel of each
    // quarter (GDI leaves it out, as LineTo does).
    int missing = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x) {
            EXPECT_TRUE(!drawn(all, x, y) || drawn(outline, x, y)) << x << "," << y;
            missing += drawn(outline, x, y) && !drawn(all, x, y);
        }
    EXPECT_LE(missing, 4);
}

HPEN geometric(DWORD style, DWORD width) {
    LOGBRUSH lb = {BS_SOLID, RGB(0x40, 0, 0x40), 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &lb, 0, nullptr);
}

// A horizontal line from x = 10 to 20 at y = 10, four pixels wide: rows
// 8 .. 11 (the width's upper half above the line), columns by the cap.
TEST(GdiWidePens, CapsReachWhereTheyShould) {
    struct Case {
        DWORD cap;
        int first, last;
        bool corners;  // the box's corner pixels are drawn
    };
    const Case cases[] = {{PS_ENDCAP_FLAT, 10, 20, true},
                          {PS_ENDCAP_SQUARE, 8, 22, true},
                          {PS_ENDCAP_ROUND, 8, 22, false}};
    for (const Case& c : cases) {
        TestDib d(32, 20);
        HPEN pen = geometric(PS_SOLID | c.cap | PS_JOIN_MITER, 4);
        SelectObject(d.dc, pen);
        MoveToEx(d.dc, 10, 10, nullptr);
        LineTo(d.dc, 20, 10);
        SelectObject(d.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 32; ++x) {
                bool in_box = x >= c.first && x < c.last && y >= 8 && y < 12;
                bool corner = (x == c.first || x == c.last - 1) && (y == 8 || y == 11);
                bool want = in_box && (c.corners || !corner);
                EXPECT_EQ(drawn(d, x, y), want) << "cap " << c.cap << " at " << x << "," << y;
            }
    }
}

// A right angle (10,10) -> (20,10) -> (20,20), five pixels wide: the outer
// corner is square for a mitre, cut for a bevel, rounded for a round join.
TEST(GdiWidePens, JoinsShapeTheOuterCorner) {
    struct Case {
        DWORD join;
        bool tip, cut_edge;  // pixel (22, 8) at the mitre's tip; (21, 8) just inside the bevel
    };
    const Case cases[] = {
        {PS_JOIN_MITER, true, true}, {PS_JOIN_BEVEL, false, false}, {PS_JOIN_ROUND, false, true}};
    for (const Case& c : cases) {
        TestDib d(32, 32);
        HPEN pen = geometric(PS_SOLID | PS_ENDCAP_FLAT | c.join, 5);
        SelectObject(d.dc, pen);
        const POINT path[] = {{10, 10}, {20, 10}, {20, 20}};
        Polyline(d.dc, path, 3);
        SelectObject(d.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        EXPECT_EQ(drawn(d, 22, 8), c.tip) << c.join;
        EXPECT_EQ(drawn(d, 21, 8), c.cut_edge) << c.join;
        EXPECT_TRUE(drawn(d, 20, 10)) << c.join;  // the vertex itself
        EXPECT_TRUE(drawn(d, 19, 8)) << c.join;   // inside both strokes' reach
        EXPECT_FALSE(drawn(d, 23, 7)) << c.join;  // beyond every join
    }
}

// Geometric dashes scale with the width: PS_DASH is 3 widths on, 1 off;
// PS_DOT 1 on, 1 off (flat caps, so runs are exact).
TEST(GdiWidePens, DashesScaleWithTheWidth) {
    struct Case {
        DWORD style;
        DWORD width;
        const char* row;  // columns 0 .. 31 of the line's middle row, from x = 2
    };
    const Case cases[] = {
        {PS_DASH, 2, "..######..######..######..######"},
        {PS_DOT, 3, "..###...###...###...###...###..."},
        {PS_DASHDOT, 2, "..######..##..######..##..######"},
    };
    for (const Case& c : cases) {
        TestDib d(32, 8);
        HPEN pen = geometric(c.style | PS_ENDCAP_FLAT | PS_JOIN_MITER, c.width);
        SelectObject(d.dc, pen);
        MoveToEx(d.dc, 2, 4, nullptr);
        LineTo(d.dc, 40, 4);
        SelectObject(d.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        std::string row;
        for (int x = 0; x < 32; ++x) row += drawn(d, x, 4) ? '#' : '.';
        EXPECT_EQ(row, c.row) << c.style;
    }
}

}  // namespace
