// The drawing primitives' pixel rules, GC defaults and clipping, copies and
// pixmap lifetimes, as exact pixels on small pixmaps.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "internal.h"
#include "support.h"
#include "sweep.h"
#include "xlib/xlib.h"

namespace {

// The picture literals in the tests are written out as eight rows of eight characters, and several
// calls use 7 and 8 directly as the last pixel and the edge, so this value cannot change without
// them.
constexpr int kSize = 8;
// Compared for equality with what XGetPixel returns, so a pixel read back from a 24-bit drawable
// must carry nothing above its low 24 bits.
constexpr uint32_t kPaper = 0xFFFFFF;

// GoogleTest builds a new fixture object for each test, so a clip, function or colour set on gc_
// stays until the end of that test but does not reach the next one.
class XlibDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
        // Drawable 1 is the root window. With mask 0 no value is read from the null pointer, and
        // the GC keeps its X defaults, which several tests rely on for black drawing.
        gc_ = XCreateGC(d_, 1, 0, nullptr);
    }
    void TearDown() override { XCloseDisplay(d_); }

    // A kSize x kSize pixmap painted white.
    Pixmap paper(int size = kSize) {
        Pixmap p = XCreatePixmap(d_, 1, size, size, 24);
        // The background is painted with a GC of its own because tests call this while gc_ carries
        // a clip, a xor function or another colour, which would otherwise spoil the white.
        GC white = XCreateGC(d_, p, 0, nullptr);
        XSetForeground(d_, white, kPaper);
        XFillRectangle(d_, p, white, 0, 0, size, size);
        XFreeGC(d_, white);
        return p;
    }

    // The pixmap as rows of '#' (not white) and '.' (white).
    std::vector<std::string> picture(Drawable p, int size = kSize) {
        std::vector<std::string> rows;
        XImage* img = XGetImage(d_, p, 0, 0, size, size, AllPlanes, ZPixmap);
        for (int y = 0; y < size; ++y) {
            std::string row;
            // A picture tells only white from not white. Where the colour matters, as after a xor
            // or with two GCs, the tests also probe single pixels with xt::pixel_at.
            for (int x = 0; x < size; ++x) row += XGetPixel(img, x, y) == kPaper ? '.' : '#';
            rows.push_back(row);
        }
        XDestroyImage(img);
        return rows;
    }

    Display* d_ = nullptr;
    GC gc_ = nullptr;
};

// One drawing call and its result: draw passes on the status returned by the Xlib call, and
// expected has the row format that picture() produces.
struct PixelCase {
    const char* name;
    std::function<int(Display*, Drawable, GC)> draw;
    std::vector<std::string> expected;
};

TEST_F(XlibDrawTest, PrimitivesCoverTheirXPixels) {
    const PixelCase cases[] = {
        {"line includes both ends",
         [](Display* d, Drawable p, GC g) { return XDrawLine(d, p, g, 0, 0, 5, 0); },
         {"######..", "........", "........", "........", "........", "........", "........",
          "........"}},
        {"line of width 0 draws as width 1",
         [](Display* d, Drawable p, GC g) {
             // The attributes are set on the GC made for this case alone, so they do not carry
             // over to the cases after it.
             XSetLineAttributes(d, g, 0, LineSolid, CapButt, JoinMiter);
             return XDrawLine(d, p, g, 1, 1, 1, 4);
         },
         {"........", ".#......", ".#......", ".#......", ".#......", "........", "........",
          "........"}},
        {"rectangle outline covers x to x + width",
         [](Display* d, Drawable p, GC g) { return XDrawRectangle(d, p, g, 1, 1, 3, 3); },
         {"........", ".####...", ".#..#...", ".#..#...", ".####...", "........", "........",
          "........"}},
        {"filled rectangle covers x to x + width - 1",
         [](Display* d, Drawable p, GC g) { return XFillRectangle(d, p, g, 1, 1, 3, 3); },
         {"........", ".###....", ".###....", ".###....", "........", "........", "........",
          "........"}},
        {"filled rectangle cut at negative origin",
         [](Display* d, Drawable p, GC g) { return XFillRectangle(d, p, g, -2, -2, 4, 3); },
         {"##......", "........", "........", "........", "........", "........", "........",
          "........"}},
        {"polyline with relative points includes the last point",
         [](Display* d, Drawable p, GC g) {
             // With CoordModePrevious the second and third points are offsets, so the path is
             // (0,7), (3,7), (3,4): four pixels along the bottom row, then column 3 up to and
             // including row 4.
             XPoint pts[] = {{0, 7}, {3, 0}, {0, -3}};
             return XDrawLines(d, p, g, pts, 3, CoordModePrevious);
         },
         {"........", "........", "........", "........", "...#....", "...#....", "...#....",
          "####...."}},
        {"points, absolute",
         [](Display* d, Drawable p, GC g) {
             // The third point lies outside the 8 x 8 pixmap. It has to be dropped without making
             // the call fail, since the loop below expects 1 from it.
             XPoint pts[] = {{7, 0}, {0, 7}, {9, 9}};
             return XDrawPoints(d, p, g, pts, 3, CoordModeOrigin);
         },
         {".......#", "........", "........", "........", "........", "........", "........",
          "#......."}},
        {"filled polygon",
         [](Display* d, Drawable p, GC g) {
             // The expected fill is six pixels each way, 1 to 6, so the column and row of the far
             // vertices are included. A filled rectangle of width 5 from the same corner would
             // stop at 5.
             XPoint pts[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}};
             return XFillPolygon(d, p, g, pts, 4, Convex, CoordModeOrigin);
         },
         {"........", ".######.", ".######.", ".######.", ".######.", ".######.", ".######.",
          "........"}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pixmap and GC for each case keep pixels and GC settings from passing between
        // cases, so their order does not matter.
        Pixmap p = paper();
        GC g = XCreateGC(d_, p, 0, nullptr);
        EXPECT_EQ(c.draw(d_, p, g), 1);
        EXPECT_EQ(picture(p), c.expected);
        XFreeGC(d_, g);
    }
}

// A polyline needs two points and a polygon three; one fewer is refused with 0. Drawables 0 and
// 4242 name nothing and are refused as well.
TEST_F(XlibDrawTest, CallsWithTooFewPointsOrNoDrawableReturnZero) {
    Pixmap p = paper();
    XPoint pts[] = {{0, 0}, {1, 1}};
    EXPECT_EQ(XDrawLines(d_, p, gc_, pts, 1, CoordModeOrigin), 0);
    EXPECT_EQ(XFillPolygon(d_, p, gc_, pts, 2, Complex, CoordModeOrigin), 0);
    EXPECT_EQ(XDrawLine(d_, 0, gc_, 0, 0, 1, 1), 0);
    EXPECT_EQ(XDrawLine(d_, 4242, gc_, 0, 0, 1, 1), 0);
    // An empty list is no error: the null pointer goes with a count of zero, so the call succeeds
    // without drawing.
    EXPECT_EQ(XFillRectangles(d_, p, gc_, nullptr, 0), 1);
    EXPECT_EQ(picture(p), picture(paper()));
}

// Counts the non-white pixels of each quadrant of the box, leaving out a
// band of three pixels along the axes where the quadrants meet.
struct Ink {
    int upper_left = 0, upper_right = 0, lower_left = 0, lower_right = 0;
};

// Works on an image read once from the drawable. With the odd size of 41 used by the arc test, mid
// is 20, the exact centre, and columns and rows 19 to 21 are left out.
Ink ink_by_quadrant(Display* d, Drawable p, int size) {
    Ink ink;
    XImage* img = XGetImage(d, p, 0, 0, size, size, AllPlanes, ZPixmap);
    int mid = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (std::abs(x - mid) <= 1 || std::abs(y - mid) <= 1) continue;
            if (XGetPixel(img, x, y) == kPaper) continue;
            // The reference selects the counter to raise. Rows grow downwards, so y < mid is the
            // upper half; neither x nor y can equal mid here because the band was skipped above.
            int& q = y < mid ? (x < mid ? ink.upper_left : ink.upper_right)
                             : (x < mid ? ink.lower_left : ink.lower_right);
            ++q;
        }
    }
    XDestroyImage(img);
    return ink;
}

// X arc angles are in 64ths of a degree, counted from three o'clock with positive sweeps going
// counter-clockwise, hence the factors of 64.
TEST_F(XlibDrawTest, ArcsFollowXAnglesAndWholeSweeps) {
    constexpr int kBox = 40;
    // The outline of a box of width 40 reaches column 40, so the pixmap is one pixel larger than
    // the box; otherwise the right and bottom extremes would be cut off.
    auto arc = [&](int a1, int a2) {
        Pixmap p = paper(kBox + 1);
        XDrawArc(d_, p, gc_, 0, 0, kBox, kBox, a1, a2);
        return p;
    };
    Pixmap full = arc(0, 360 * 64);
    Ink whole = ink_by_quadrant(d_, full, kBox + 1);
    EXPECT_GT(whole.upper_left, 0);
    EXPECT_GT(whole.lower_right, 0);
    EXPECT_EQ(picture(full, kBox + 1), picture(arc(0, 0), kBox + 1))
        << "a zero sweep reaches GDI as equal points: the whole ellipse";
    // A sweep of two turns backwards is limited to one whole turn, and then neither its direction
    // nor its start angle may change a pixel.
    EXPECT_EQ(picture(full, kBox + 1), picture(arc(90 * 64, -720 * 64), kBox + 1));
    EXPECT_EQ(xt::pixel_at(d_, full, kBox, kBox / 2), 0u) << "inscribed in (x + width)";

    // A negative sweep runs clockwise from three o'clock, and so through the lower right quadrant
    // only. The skipped band keeps the arc's ends, which lie on the axes, out of the counts.
    Ink quarter = ink_by_quadrant(d_, arc(0, -90 * 64), kBox + 1);
    EXPECT_GT(quarter.lower_right, 0) << "270 to 360 degrees";
    EXPECT_EQ(quarter.upper_left + quarter.upper_right + quarter.lower_left, 0);
    Ink upper = ink_by_quadrant(d_, arc(0, 90 * 64), kBox + 1);
    EXPECT_GT(upper.upper_right, 0);
    EXPECT_EQ(upper.upper_left + upper.lower_left + upper.lower_right, 0);
}

TEST_F(XlibDrawTest, FilledArcIsAPieOrAChord) {
    constexpr int kBox = 40;
    // gc_ is shared by both rounds, so the arc mode is set explicitly in each of them. Only the
    // GCArcMode bit is passed, and the zeroed rest of the values is ignored.
    for (int mode : {ArcPieSlice, ArcChord}) {
        SCOPED_TRACE(mode == ArcChord ? "chord" : "pie");
        Pixmap p = paper(kBox + 1);
        XGCValues v = {};
        v.arc_mode = mode;
        XChangeGC(d_, gc_, GCArcMode, &v);
        ASSERT_EQ(XFillArc(d_, p, gc_, 0, 0, kBox, kBox, 0, 90 * 64), 1);
        // Near the centre, inside the pie's corner but on the far side of
        // the chord from (40, 20) to (20, 0).
        EXPECT_EQ(xt::pixel_at(d_, p, 22, 18) != kPaper, mode == ArcPieSlice);
        EXPECT_NE(xt::pixel_at(d_, p, 32, 8), kPaper) << "between chord and arc";
        EXPECT_EQ(xt::pixel_at(d_, p, 10, 30), kPaper);
    }
}

// Drawing the same xor line twice brings back what was there, except at its last pixel, which
// receives the foreground itself both times. Code that erases a line by redrawing it must allow
// for that pixel.
TEST_F(XlibDrawTest, XorTwiceRestoresAllButTheEndPoint) {
    Pixmap p = paper();
    XSetFunction(d_, gc_, GXxor);
    XSetForeground(d_, gc_, 0x00FF00);
    XDrawLine(d_, p, gc_, 0, 2, 6, 2);
    // 0xFFFFFF xor 0x00FF00 is 0xFF00FF.
    EXPECT_EQ(xt::pixel_at(d_, p, 3, 2), 0xFF00FFu) << "white xor green";
    XDrawLine(d_, p, gc_, 0, 2, 6, 2);
    EXPECT_EQ(xt::pixel_at(d_, p, 3, 2), kPaper);
    EXPECT_EQ(xt::pixel_at(d_, p, 6, 2), 0x00FF00u) << "the end point is set, not xored";
    XSetFunction(d_, gc_, GXcopy);
}

TEST_F(XlibDrawTest, NewGcHasXDefaultsAndHonoursOnlyItsBits) {
    Pixmap p = paper();
    XFillRectangle(d_, p, gc_, 0, 0, 1, 1);
    EXPECT_EQ(xt::pixel_at(d_, p, 0, 0), 0u) << "foreground 0";
    // The structure also holds a line width and a function that the mask does not name. Were they
    // taken over, the line would cover rows 3 to 5 and its pixels would read 0xEDCBA9 instead of
    // 0x123456.
    XGCValues v = {};
    v.foreground = 0x123456;
    v.line_width = 3;
    v.function = GXxor;
    GC g = XCreateGC(d_, p, GCForeground, &v);  // only the foreground bit
    XDrawLine(d_, p, g, 2, 4, 6, 4);
    EXPECT_EQ(xt::pixel_at(d_, p, 4, 4), 0x123456u) << "copied, not xored";
    EXPECT_EQ(xt::pixel_at(d_, p, 4, 5), kPaper) << "width stays 1";
    // A mask that asks for a value needs a structure to read it from. A null GC is refused here
    // too, although the drawing calls take null as the default GC.
    EXPECT_EQ(XChangeGC(d_, g, GCForeground, nullptr), 0);
    EXPECT_EQ(XChangeGC(d_, nullptr, GCForeground, &v), 0);
    EXPECT_EQ(XFreeGC(d_, g), 1);
    // A second free of a GC is reported as a failure, unlike a second free of a pixmap, which
    // returns 1.
    EXPECT_EQ(XFreeGC(d_, g), 0);
}

TEST_F(XlibDrawTest, DrawingWithoutAnyGcDoesNothing) {
    Pixmap p = paper();
    EXPECT_EQ(XFillRectangle(d_, p, nullptr, 0, 0, 2, 2), 1) << "null means the default GC";
    // Freeing the default GC takes away what a null GC stands for. The next fill with null then
    // fails and leaves the pixmap alone; it does not fall back to gc_, which is still alive.
    ASSERT_EQ(XFreeGC(d_, QZXDefaultGC(d_, 0)), 1);
    EXPECT_EQ(QZXDefaultGC(d_, 0), nullptr);
    EXPECT_EQ(XFillRectangle(d_, p, nullptr, 4, 4, 2, 2), 0);
    EXPECT_EQ(xt::pixel_at(d_, p, 4, 4), kPaper);
}

TEST_F(XlibDrawTest, ClipRectanglesMasksAndOrigins) {
    Pixmap p = paper();
    XRectangle r[] = {{0, 0, 2, 1}, {5, 5, 1, 2}};
    // The origin (1, 0) is added to both rectangles: the first lets through columns 1 and 2 of row
    // 0, the second column 6 of rows 5 and 6. The full-size fill then shows the clip's own shape.
    XSetClipRectangles(d_, gc_, 1, 0, r, 2, Unsorted);
    XFillRectangle(d_, p, gc_, 0, 0, kSize, kSize);
    EXPECT_EQ(picture(p),
              (std::vector<std::string>{".##.....", "........", "........", "........", "........",
                                        "......#.", "......#.", "........"}));

    Pixmap q = paper();
    // An empty list of rectangles is a clip that lets nothing through, which is different from
    // having no clip; only XSetClipMask with None goes back to that.
    XSetClipRectangles(d_, gc_, 0, 0, nullptr, 0, Unsorted);
    XFillRectangle(d_, q, gc_, 0, 0, kSize, kSize);
    XDrawLine(d_, q, gc_, 0, 0, 7, 7);
    EXPECT_EQ(picture(q), picture(paper())) << "zero rectangles clip everything away";
    XSetClipMask(d_, gc_, None);
    XFillRectangle(d_, q, gc_, 0, 0, 1, 1);
    EXPECT_EQ(xt::pixel_at(d_, q, 0, 0), 0u) << "None removes the clip";

    // A 1-bit mask: rows 0b00000101 and 0b00000010, least significant bit first.
    const char bits[] = {0x05, 0x02};
    // Each row of the bitmap takes one byte. 0x05 sets columns 0 and 2 of the first row, 0x02 sets
    // column 1 of the second.
    Pixmap mask = XCreateBitmapFromData(d_, 1, bits, 3, 2);
    ASSERT_NE(mask, 0u);
    Pixmap m = paper();
    XSetClipMask(d_, gc_, mask);
    // The mask's corner moves to (2, 3), so its three set bits let through (2, 3), (4, 3) and (3,
    // 4).
    XSetClipOrigin(d_, gc_, 2, 3);
    XFillRectangle(d_, m, gc_, 0, 0, kSize, kSize);
    EXPECT_EQ(picture(m),
              (std::vector<std::string>{"........", "........", "........", "..#.#...", "...#....",
                                        "........", "........", "........"}));
    // The mask is freed while gc_ still refers to it. The pixel filled next, (0, 0), lies outside
    // the area the mask let through, so it turns black only if the clip is really gone.
    XFreePixmap(d_, mask);
    Pixmap n = paper();
    XFillRectangle(d_, n, gc_, 0, 0, 1, 1);
    EXPECT_EQ(xt::pixel_at(d_, n, 0, 0), 0u) << "a freed mask is no clip";
}

// A drawable's context keeps what the last call selected into it; a GC that
// drew there before must still draw with its own state after another GC (or
// its own changed clip) left the context otherwise.
struct BehindCase {
    const char* name;
    std::function<void(Display*, GC)> prepare;  // the first GC's state
    std::function<void(Display*, Drawable, GC own, GC other)> between;
    std::function<void(Display*, Drawable, GC)> again;  // the first GC once more
    std::vector<std::string> expected;
    uint32_t probe_colour;  // at (7, 7) after all three
};

// The region of one clip rectangle is remade in place when it moves: a
// drawable that holds it from before must still see the new rectangle.
void reclip_elsewhere(Display* d, GC own, XRectangle first, XRectangle second) {
    const Pixmap q = XCreatePixmap(d, 1, 8, 8, 24);
    XSetClipRectangles(d, own, 0, 0, &first, 1, Unsorted);
    // Drawing between the two clip changes matters: it puts the first rectangle to use on q before
    // the second one replaces it. The caller's own drawable is not touched and still has whatever
    // was selected there earlier.
    XFillRectangle(d, q, own, 0, 0, 8, 8);
    XSetClipRectangles(d, own, 0, 0, &second, 1, Unsorted);
    XFillRectangle(d, q, own, 0, 0, 8, 8);
    XFreePixmap(d, q);
}

TEST_F(XlibDrawTest, AGcDrawsWithItsOwnStateWhateverDrewBetween) {
    // Static storage lets the lambdas below use these rectangles without a capture, and they are
    // not const because their addresses go to XSetClipRectangles, which takes a pointer to mutable
    // rectangles.
    static XRectangle corner = {0, 0, 2, 2};
    static XRectangle far_corner = {6, 6, 2, 2};
    const BehindCase cases[] = {
        {"another GC's colour",
         [](Display* d, GC g) { XSetForeground(d, g, 0x0000AA); },
         [](Display* d, Drawable p, GC, GC o) { XFillRectangle(d, p, o, 0, 0, 1, 1); },
         [](Display* d, Drawable p, GC g) { XDrawLine(d, p, g, 7, 0, 7, 7); },
         {"#......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#",
          ".......#"},
         0x0000AA},
        {"another GC's clip",
         [](Display* d, GC g) { XSetForeground(d, g, 0x0000AA); },
         [](Display* d, Drawable p, GC, GC o) {
             XSetClipRectangles(d, o, 0, 0, &corner, 1, Unsorted);
             XFillRectangle(d, p, o, 0, 0, 8, 8);
         },
         [](Display* d, Drawable p, GC g) { XFillRectangle(d, p, g, 4, 4, 4, 4); },
         {"##......", "##......", "........", "........", "....####", "....####", "....####",
          "....####"},
         0x0000AA},
        {"its own clip after another GC's none",
         [](Display* d, GC g) { XSetClipRectangles(d, g, 0, 0, &far_corner, 1, Unsorted); },
         [](Display* d, Drawable p, GC, GC o) { XFillRectangle(d, p, o, 0, 0, 1, 1); },
         [](Display* d, Drawable p, GC g) { XFillRectangle(d, p, g, 0, 0, 8, 8); },
         {"#.......", "........", "........", "........", "........", "........", "......##",
          "......##"},
         0},
        {"its own clip moved while drawing elsewhere",
         [](Display* d, GC g) { XSetClipRectangles(d, g, 0, 0, &corner, 1, Unsorted); },
         [](Display* d, Drawable, GC g, GC) {
             // The case's pixmap last saw this GC with the clip at the corner. The clip then moves
             // twice while only another pixmap is drawn on, and the final fill must cover just
             // columns and rows 6 and 7.
             reclip_elsewhere(d, g, {3, 3, 1, 1}, far_corner);
         },
         [](Display* d, Drawable p, GC g) { XFillRectangle(d, p, g, 0, 0, 8, 8); },
         {"........", "........", "........", "........", "........", "........", "......##",
          "......##"},
         0},
        {"another GC's function",
         [](Display* d, GC g) { XSetForeground(d, g, 0x00AA00); },
         [](Display* d, Drawable p, GC, GC o) {
             // The other GC leaves xor behind. If it were still in force, the final line would xor
             // 0x00AA00 onto the same colour at (7, 7) and give 0. That line starts at (7, 7)
             // because an end point is set, not xored, and would hide the difference.
             XSetFunction(d, o, GXxor);
             XSetForeground(d, o, 0x00AA00);
             XDrawLine(d, p, o, 0, 0, 3, 0);
         },
         [](Display* d, Drawable p, GC g) { XDrawLine(d, p, g, 7, 7, 7, 0); },
         {"####...#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#",
          ".......#"},
         0x00AA00},
        {"another GC's outline then a fill",
         [](Display* d, GC g) { XSetForeground(d, g, 0xAA0000); },
         [](Display* d, Drawable p, GC, GC o) { XDrawRectangle(d, p, o, 0, 0, 3, 3); },
         [](Display* d, Drawable p, GC g) {
             // The vertices at 8 lie just past the pixmap, so the fill shows as the 4 x 4 block in
             // the corner. It must be solid even though the call before it drew an outline only.
             XPoint tri[] = {{4, 4}, {8, 4}, {8, 8}, {4, 8}};
             XFillPolygon(d, p, g, tri, 4, Convex, CoordModeOrigin);
         },
         {"####....", "#..#....", "#..#....", "####....", "....####", "....####", "....####",
          "....####"},
         0xAA0000},
        {"another GC's fill then an outline",
         [](Display* d, GC g) { XSetForeground(d, g, 0xAA0000); },
         [](Display* d, Drawable p, GC, GC o) {
             // This fill covers columns and rows 0 to 2, its far vertices included. The outline
             // drawn after it must stay hollow, so the four pixels inside it have to remain white.
             XPoint tri[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
             XFillPolygon(d, p, o, tri, 4, Convex, CoordModeOrigin);
         },
         [](Display* d, Drawable p, GC g) { XDrawRectangle(d, p, g, 4, 4, 3, 3); },
         {"###.....", "###.....", "###.....", "........", "....####", "....#..#", "....#..#",
          "....####"},
         0xAA0000},
        {"kept pens of many other colours",
         [](Display* d, GC g) { XSetForeground(d, g, 0x0000AA); },
         [](Display* d, Drawable p, GC, GC o) {
             // Forty colours, none of them the first GC's 0x0000AA, are drawn in turn, so a store
             // of pens with fewer places has to drop some. The first GC must get its own colour
             // back whether or not its pen was kept.
             for (uint32_t i = 1; i <= 40; ++i) {
                 XSetForeground(d, o, i);
                 XDrawLine(d, p, o, 0, 0, 0, 1);
             }
         },
         [](Display* d, Drawable p, GC g) { XDrawLine(d, p, g, 7, 7, 7, 0); },
         {"#......#", "#......#", ".......#", ".......#", ".......#", ".......#", ".......#",
          ".......#"},
         0x0000AA},
    };
    for (const BehindCase& c : cases) {
        SCOPED_TRACE(c.name);
        GC g = XCreateGC(d_, 1, 0, nullptr);
        GC other = XCreateGC(d_, 1, 0, nullptr);
        c.prepare(d_, g);
        Pixmap p = paper();
        // The first GC draws where the other's drawing or its own covers it
        // again (or clips it away), so that its state is in the context.
        XFillRectangle(d_, p, g, 7, 7, 1, 1);
        // The order is the point of the test: the first GC draws, the other one (or the first
        // elsewhere) changes things, then the first draws again without having its state set anew.
        c.between(d_, p, g, other);
        c.again(d_, p, g);
        EXPECT_EQ(picture(p), c.expected);
        // The picture cannot tell one dark colour from another, so this probe shows whose
        // foreground the last call used.
        EXPECT_EQ(xt::pixel_at(d_, p, 7, 7), c.probe_colour);
        XFreePixmap(d_, p);
        XFreeGC(d_, other);
        XFreeGC(d_, g);
    }
}

TEST_F(XlibDrawTest, CopyAreaReadsAWindowBufferThroughTheClip) {
    // The window is never mapped in this test, so both the fill and the copy have to work on its
    // buffer, not on the screen.
    Window w = XCreateSimpleWindow(d_, 1, 0, 0, 16, 16, 0, 0, 0x00AA00);
    XSetForeground(d_, gc_, 0xAA0000);
    XFillRectangle(d_, w, gc_, 4, 4, 4, 4);
    Pixmap p = paper();
    // Source (2, 2) lands on (1, 1), so each pixel moves by one: the red square at 4 to 7 arrives
    // at 3 to 6, and the copy ends at 6, leaving row and column 7 white.
    ASSERT_EQ(XCopyArea(d_, w, p, gc_, 2, 2, 6, 6, 1, 1), 1);
    EXPECT_EQ(xt::pixel_at(d_, p, 0, 0), kPaper);
    EXPECT_EQ(xt::pixel_at(d_, p, 1, 1), 0x00AA00u);
    EXPECT_EQ(xt::pixel_at(d_, p, 3, 3), 0xAA0000u);
    EXPECT_EQ(xt::pixel_at(d_, p, 6, 6), 0xAA0000u);
    EXPECT_EQ(xt::pixel_at(d_, p, 7, 7), kPaper);

    Pixmap clipped = paper();
    // The clip is in destination coordinates. Only (3, 3) passes, and with no offset it takes
    // source pixel (3, 3), which is still background because the red square begins at 4.
    XRectangle only = {3, 3, 1, 1};
    XSetClipRectangles(d_, gc_, 0, 0, &only, 1, Unsorted);
    XCopyArea(d_, w, clipped, gc_, 0, 0, 8, 8, 0, 0);
    EXPECT_EQ(xt::pixel_at(d_, clipped, 3, 3), 0x00AA00u);
    EXPECT_EQ(xt::pixel_at(d_, clipped, 4, 4), kPaper);
    EXPECT_EQ(XCopyArea(d_, 999, p, gc_, 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(XCopyArea(d_, w, 999, gc_, 0, 0, 1, 1, 0, 0), 0);
}

// Putting the retained copy of a window back changes only what differs: an
// unchanged copy leaves the window with nothing to present, a copy with one
// changed line gives it just that line.
TEST_F(XlibDrawTest, CopyIntoAWindowNotesOnlyWhatItChanges) {
    Window w = XCreateSimpleWindow(d_, 1, 0, 0, 40, 30, 0, 0, 0x00AA00);
    XFillRectangle(d_, w, gc_, 5, 5, 10, 10);
    Pixmap kept = XCreatePixmap(d_, w, 40, 30, 24);
    // The copy is taken after the square was drawn, so window and pixmap agree in every pixel
    // before the record of changes is cleared.
    XCopyArea(d_, w, kept, gc_, 0, 0, 40, 30, 0, 0);
    xlib_win32::DrawableImpl* win = xlib_win32::lookup(w);
    ASSERT_NE(win, nullptr);
    // Reads the window's record afresh on each call and writes the rectangles as
    // "left,top-right,bottom " with a trailing space. changed_all stands for the whole window, so
    // it is looked at before the list.
    auto changed = [&] {
        std::string out;
        if (win->changed_all) return std::string("everything");
        for (int i = 0; i < win->changed_count; ++i) {
            const RECT& r = win->changed[i];
            out += std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                   std::to_string(r.right) + "," + std::to_string(r.bottom) + " ";
        }
        return out;
    };
    // As a present leaves it (the window is not mapped here): nothing waits
    // to be shown.
    win->changed_all = false;
    win->changed_count = 0;
    XCopyArea(d_, kept, w, gc_, 0, 0, 40, 30, 0, 0);
    EXPECT_EQ(changed(), "");
    XSetForeground(d_, gc_, 0x123456);
    // The line covers columns 3 to 30 of row 20. RECTs leave out their right and bottom edges, so
    // the copy back must note 3,20-31,21 although it was asked for the whole 40 x 30 area.
    XDrawLine(d_, kept, gc_, 3, 20, 30, 20);
    XCopyArea(d_, kept, w, gc_, 0, 0, 40, 30, 0, 0);
    EXPECT_EQ(changed(), "3,20-31,21 ");
    EXPECT_EQ(xt::pixel_at(d_, w, 30, 20), 0x123456u);
    XFreePixmap(d_, kept);
}

// More separate changes than the window keeps rectangles for: each is
// still noted, and what is noted stays near them instead of becoming the
// whole window (a pointer motion once uploaded all 652,800 pixels of the
// application's window when its frame changed seventeen small areas).
TEST_F(XlibDrawTest, ManySmallChangesAreNotedNearWhereTheyAre) {
    Window w = XCreateSimpleWindow(d_, 1, 0, 0, 400, 300, 0, 0, 0xFFFFFF);
    xlib_win32::DrawableImpl* win = xlib_win32::lookup(w);
    ASSERT_NE(win, nullptr);
    // The record is emptied first so that only the fills below are counted, not what creating the
    // window may have noted.
    win->changed_all = false;
    win->changed_count = 0;
    std::vector<RECT> drawn;
    for (int i = 0; i < 40; ++i) {
        // The steps scatter the areas over the window and the remainders keep them inside it: x is
        // at most 386 and y at most 284, so 6 x 4 pixels always fit. For i = 8 the area starts at
        // (51, 253).
        const int x = 7 + (i * 53) % 380, y = 5 + (i * 31) % 280;
        XFillRectangle(d_, w, gc_, x, y, 6, 4);
        drawn.push_back(RECT{x, y, x + 6, y + 4});
    }
    // With changed_all set the list would say nothing about the area to be shown, so the checks
    // below depend on this one.
    ASSERT_FALSE(win->changed_all);
    long noted = 0;
    for (int i = 0; i < win->changed_count; ++i) {
        const RECT& r = win->changed[i];
        // Overlapping rectangles are counted twice, so the sum is never less than the area really
        // noted. The fills themselves come to 40 x 24 = 960 pixels against a limit of 30,000,
        // which leaves room for merging neighbours.
        noted += long(r.right - r.left) * (r.bottom - r.top);
    }
    EXPECT_LT(noted, 400L * 300 / 4) << "noted pixels of 120,000";
    for (const RECT& d : drawn) {
        bool covered = false;
        for (int i = 0; i < win->changed_count && !covered; ++i) {
            const RECT& r = win->changed[i];
            // A fill counts as covered only if a single noted rectangle contains it whole; being
            // split between two would not pass.
            covered =
                r.left <= d.left && r.top <= d.top && r.right >= d.right && r.bottom >= d.bottom;
        }
        EXPECT_TRUE(covered) << d.left << "," << d.top;
    }
    XDestroyWindow(d_, w);
}

// Rectangles filled in one call: the pixels of filling each alone, and the
// areas noted as changed, which go to the screen: rectangles close together
// as the box around them, rectangles far apart each as itself, only what a
// clip lets through, nothing for empty ones.
TEST_F(XlibDrawTest, FilledRectanglesAreNotedAsTheBoxesAroundTheCloseOnes) {
    // rects and clip give position and size, while noted gives edges with right and bottom left
    // out: {5, 5, 10, 10} is noted as {5, 5, 15, 15}.
    struct Case {
        const char* name;
        std::vector<XRectangle> rects;
        std::vector<XRectangle> clip;  // none when empty
        std::vector<RECT> noted;       // in any order
    };
    std::vector<XRectangle> ticks;
    // Twelve ticks one pixel wide at x = 20, 50, ... 350, so the box around them ends at 351.
    for (short i = 0; i < 12; ++i) ticks.push_back({static_cast<short>(20 + 30 * i), 100, 1, 5});
    // In the clipped case the box around the ticks is cut to the clip, giving 100 to 150, and is
    // not tightened to the ticks at 110 and 140 that pass. At the window's edge the parts outside
    // are cut off: -5 to 5 becomes 0 to 5, and 395 to 415 becomes 395 to 400.
    const Case cases[] = {
        {"a row of ticks", ticks, {}, {{20, 100, 351, 105}}},
        {"two far apart",
         {{5, 5, 10, 10}, {380, 280, 10, 10}},
         {},
         {{5, 5, 15, 15}, {380, 280, 390, 290}}},
        {"overlapping", {{10, 10, 20, 20}, {20, 20, 20, 20}}, {}, {{10, 10, 40, 40}}},
        {"close, then far, then close to the far one",
         {{10, 10, 4, 4}, {20, 10, 4, 4}, {300, 200, 4, 4}, {300, 210, 4, 4}},
         {},
         {{10, 10, 24, 14}, {300, 200, 304, 214}}},
        {"empty ones add nothing",
         {{50, 50, 0, 10}, {60, 60, 10, 0}, {70, 70, 4, 4}},
         {},
         {{70, 70, 74, 74}}},
        {"through a clip", ticks, {{100, 0, 50, 300}}, {{100, 100, 150, 105}}},
        {"over the window's edge",
         {{-5, -5, 10, 10}, {395, 10, 20, 4}},
         {},
         {{0, 0, 5, 5}, {395, 10, 400, 14}}},
    };
    // Left, top, right, bottom, in order.
    auto sorted = [](const RECT* r, std::size_t n) {
        // RECT has no ordering, so the edges go into tuples, which compare from left to right.
        // Sorting both sides makes the comparison independent of the order in which the window
        // keeps its rectangles.
        std::vector<std::tuple<LONG, LONG, LONG, LONG>> v;
        for (std::size_t i = 0; i < n; ++i)
            v.emplace_back(r[i].left, r[i].top, r[i].right, r[i].bottom);
        std::sort(v.begin(), v.end());
        return v;
    };
    auto pixels = [&](Window w) {
        XImage* img = XGetImage(d_, w, 0, 0, 400, 300, AllPlanes, ZPixmap);
        std::vector<uint32_t> px;
        for (int y = 0; img && y < 300; ++y)
            for (int x = 0; x < 400; ++x) px.push_back(XGetPixel(img, x, y));
        if (img) XDestroyImage(img);
        return px;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two equal windows receive the same rectangles through the same GC, one in a single call
        // and the other one by one; the second serves as the reference for the pixels.
        Window one_call = XCreateSimpleWindow(d_, 1, 0, 0, 400, 300, 0, 0, kPaper);
        Window each = XCreateSimpleWindow(d_, 1, 0, 0, 400, 300, 0, 0, kPaper);
        GC gc = XCreateGC(d_, one_call, 0, nullptr);
        XSetForeground(d_, gc, 0x336699);
        // An empty clip list in the table means no clip at all. Passing it on would set a clip of
        // zero rectangles and suppress the drawing.
        if (!c.clip.empty()) {
            std::vector<XRectangle> clip = c.clip;
            XSetClipRectangles(d_, gc, 0, 0, clip.data(), static_cast<int>(clip.size()), Unsorted);
        }
        xlib_win32::DrawableImpl* win = xlib_win32::lookup(one_call);
        ASSERT_NE(win, nullptr);
        win->changed_all = false;
        win->changed_count = 0;
        std::vector<XRectangle> rects = c.rects;
        EXPECT_EQ(XFillRectangles(d_, one_call, gc, rects.data(), static_cast<int>(rects.size())),
                  1);
        for (const XRectangle& r : c.rects)
            XFillRectangle(d_, each, gc, r.x, r.y, r.width, r.height);
        ASSERT_FALSE(win->changed_all);
        EXPECT_EQ(sorted(win->changed, static_cast<std::size_t>(win->changed_count)),
                  sorted(c.noted.data(), c.noted.size()));
        EXPECT_TRUE(pixels(one_call) == pixels(each)) << "pixels differ from filling each alone";
        XFreeGC(d_, gc);
        XDestroyWindow(d_, one_call);
        XDestroyWindow(d_, each);
    }
}

// Copies between pixmaps of different sizes, without a clip and through
// one clip rectangle, from and to places partly or wholly outside either:
// a destination pixel takes the source pixel when the source pixel exists
// (and the clip lets it through), else it stays.
TEST_F(XlibDrawTest, SeededCopiesKeepXRulesAtTheEdges) {
    constexpr int kSrc = 11, kDst = 9;
    // x * 13 + y differs for each pixel because y stays below 11, and its largest value, 140,
    // keeps the product below 0xFFFFFF. No two source pixels are alike and none is white, so a
    // shifted or missing pixel shows.
    auto source_pixel = [](int x, int y) { return static_cast<uint32_t>(0x010203 * (x * 13 + y)); };
    Pixmap src = XCreatePixmap(d_, 1, kSrc, kSrc, 24);
    for (int y = 0; y < kSrc; ++y) {
        for (int x = 0; x < kSrc; ++x) {
            XSetForeground(d_, gc_, source_pixel(x, y));
            XDrawPoint(d_, src, gc_, x, y);
        }
    }
    const uint32_t seed = 0xC0B1u;
    const testsupport::SweepIterations run = testsupport::sweep_iterations(300);
    for (int it = run.first; it < run.end; ++it) {
        // The generator is made anew from the seed and the iteration number, so one iteration can
        // be run alone and gives the same case.
        std::mt19937 rng = testsupport::sweep_rng(seed, it);
        // Yields -8 to 15, beyond both edges of either pixmap. The conversion to int comes before
        // the subtraction; in unsigned arithmetic the negative values would wrap.
        auto coord = [&] { return static_cast<int>(rng() % 24) - 8; };
        // The order of these draws, down to the clip's, decides what a seed and iteration mean.
        // Adding or moving one changes the cases that follow from the same numbers.
        const int sx = coord(), sy = coord(), dx = coord(), dy = coord();
        // Sizes run from 0 to 13, so there are empty copies as well as ones larger than either
        // pixmap.
        const unsigned w = rng() % 14, h = rng() % 14;
        const bool clipped = rng() % 2;
        const XRectangle clip = {static_cast<short>(rng() % kDst), static_cast<short>(rng() % kDst),
                                 static_cast<unsigned short>(rng() % 6),
                                 static_cast<unsigned short>(rng() % 6)};
        Pixmap dst = paper(kDst);
        if (clipped) XSetClipRectangles(d_, gc_, 0, 0, const_cast<XRectangle*>(&clip), 1, Unsorted);
        ASSERT_EQ(XCopyArea(d_, src, dst, gc_, sx, sy, w, h, dx, dy), 1);
        // gc_ is used again in the next round, and an unclipped round sets no clip of its own, so
        // the clip must be removed here.
        XSetClipMask(d_, gc_, None);
        XImage* img = XGetImage(d_, dst, 0, 0, kDst, kDst, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        int wrong = 0;
        for (int y = 0; y < kDst; ++y) {
            for (int x = 0; x < kDst; ++x) {
                // Goes from the destination pixel back to its source. With dx = 3 and sx = -2,
                // column 4 maps to -1, which does not exist and stays white, while column 5 maps
                // to 0.
                const int u = x - dx + sx, v = y - dy + sy;
                // The sizes are converted to int because dx and dy can be negative, and adding an
                // unsigned size would turn the comparison unsigned.
                const bool in_copy = x >= dx && x < dx + int(w) && y >= dy && y < dy + int(h);
                const bool in_source = u >= 0 && u < kSrc && v >= 0 && v < kSrc;
                const bool in_clip = !clipped || (x >= clip.x && x < clip.x + clip.width &&
                                                  y >= clip.y && y < clip.y + clip.height);
                const uint32_t want =
                    in_copy && in_source && in_clip ? source_pixel(u, v) & 0xFFFFFF : kPaper;
                wrong += XGetPixel(img, x, y) != want;
            }
        }
        XDestroyImage(img);
        XFreePixmap(d_, dst);
        EXPECT_EQ(wrong, 0) << testsupport::sweep_replay(it);
    }
    XFreePixmap(d_, src);
}

// A seeded sweep of fills, outlines, points and clipped image puts over
// random sizes, positions (also outside the pixmap) and clip rectangle
// sets, each compared pixel by pixel with X's rules computed here.
TEST_F(XlibDrawTest, SeededSweepMatchesXRules) {
    constexpr int kN = 24;
    std::mt19937 rng;
    // Gives -6 to 29 for a pixmap of 24, so shapes start outside it on either side. rng is
    // captured by reference and given a new state at the start of each round.
    auto coord = [&] { return static_cast<int>(rng() % (kN + 12)) - 6; };
    auto size = [&] { return static_cast<unsigned>(rng() % 12); };
    // The image takes over the malloc block, and XDestroyImage at the end frees both, so the block
    // must come from malloc. A line length of 0 lets Xlib work it out from the width and the
    // padding.
    XImage* src = XCreateImage(d_, nullptr, 24, ZPixmap, 0, static_cast<char*>(malloc(kN * kN * 4)),
                               kN, kN, 32, 0);
    for (int y = 0; y < kN; ++y) {
        // Each pixel gets its own value, with the column in the top byte and the row plus one in
        // the lowest, so none is equal to the paper.
        for (int x = 0; x < kN; ++x) XPutPixel(src, x, y, 0x010000u * x + y + 1);
    }
    auto [first, end] = testsupport::sweep_iterations(300);
    for (int round = first; round < end; ++round) {
        SCOPED_TRACE(testsupport::sweep_replay(round));
        rng = testsupport::sweep_rng(20240611, round);
        int op = static_cast<int>(rng() % 4);
        // Zero to three rectangles, which may be empty or overlap. They are drawn from the
        // generator even if the round turns out to be unclipped, so a clipped round with none of
        // them must show an untouched pixmap.
        std::vector<XRectangle> clips(rng() % 4);
        for (XRectangle& c : clips) {
            c = {static_cast<int16_t>(coord()), static_cast<int16_t>(coord()),
                 static_cast<uint16_t>(size()), static_cast<uint16_t>(size())};
        }
        bool clipped = rng() % 3 != 0;
        int ox = coord() / 2, oy = coord() / 2;
        int x = coord(), y = coord();
        unsigned w = size(), h = size();
        // The model of the clip: a pixel passes if at least one rectangle, moved by the clip
        // origin, contains it. With no rectangles nothing passes.
        auto in_clip = [&](int px, int py) {
            if (!clipped) return true;
            for (const XRectangle& c : clips) {
                if (px >= c.x + ox && px < c.x + ox + c.width && py >= c.y + oy &&
                    py < c.y + oy + c.height) {
                    return true;
                }
            }
            return false;
        };
        GC g = XCreateGC(d_, 1, 0, nullptr);
        XSetForeground(d_, g, 0xC00000);
        if (clipped) {
            XSetClipRectangles(d_, g, ox, oy, clips.data(), static_cast<int>(clips.size()),
                               Unsorted);
        }
        Pixmap p = paper(kN);
        std::vector<uint32_t> want(kN * kN, kPaper);
        for (int py = 0; py < kN; ++py) {
            for (int px = 0; px < kN; ++px) {
                // u and v are the pixel's place relative to the shape's corner. The tests below
                // use only these, so negative positions need no cases of their own.
                int u = px - x, v = py - y;
                bool hit = false;
                uint32_t colour = 0xC00000;
                switch (op) {
                    case 0:  // XFillRectangle: [x, x + w) x [y, y + h)
                        hit =
                            u >= 0 && v >= 0 && u < static_cast<int>(w) && v < static_cast<int>(h);
                        break;
                    case 1:  // XDrawRectangle: the edges of [x, x + w] x [y, y + h]
                        // Both far edges belong to the outline, and a size of zero still draws: w
                        // = 0 and h = 3 give one column of four pixels.
                        hit = u >= 0 && v >= 0 && u <= static_cast<int>(w) &&
                              v <= static_cast<int>(h) &&
                              (u == 0 || v == 0 || u == static_cast<int>(w) ||
                               v == static_cast<int>(h));
                        break;
                    case 2:  // XDrawPoint
                        hit = u == 0 && v == 0;
                        break;
                    default:  // XPutImage of the source's (1, 2) corner
                        hit =
                            u >= 0 && v >= 0 && u < static_cast<int>(w) && v < static_cast<int>(h);
                        // Inside the area, with sizes of at most 11, this reads up to column 11
                        // and row 12 of the source, well within its 24 x 24 pixels.
                        colour = XGetPixel(src, 1 + u, 2 + v);
                        break;
                }
                if (hit && in_clip(px, py)) want[static_cast<size_t>(py) * kN + px] = colour;
            }
        }
        // The numbers must select the same operations as in the switch that computes the expected
        // pixels.
        switch (op) {
            case 0:
                XFillRectangle(d_, p, g, x, y, w, h);
                break;
            case 1:
                XDrawRectangle(d_, p, g, x, y, w, h);
                break;
            case 2:
                XDrawPoint(d_, p, g, x, y);
                break;
            default:
                XPutImage(d_, p, g, src, 1, 2, x, y, w, h);
                break;
        }
        XImage* got = XGetImage(d_, p, 0, 0, kN, kN, AllPlanes, ZPixmap);
        // Differences are counted and reported once per round, together with the operation and its
        // geometry, not once for each pixel.
        int wrong = 0;
        for (int py = 0; py < kN; ++py) {
            for (int px = 0; px < kN; ++px) {
                wrong += XGetPixel(got, px, py) != want[static_cast<size_t>(py) * kN + px];
            }
        }
        XDestroyImage(got);
        EXPECT_EQ(wrong, 0) << "op " << op << " at " << x << "," << y << " size " << w << "x" << h
                            << (clipped ? " clipped" : "");
        XFreeGC(d_, g);
        XFreePixmap(d_, p);
    }
    XDestroyImage(src);
}

// Coordinates far outside any buffer draw nothing and must not overflow
// (the sanitizer build checks the arithmetic).
TEST_F(XlibDrawTest, ExtremeCoordinatesChangeNothing) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    Pixmap p = paper();
    Window w = XCreateSimpleWindow(d_, 1, 0, 0, kSize, kSize, 0, 0, kPaper);
    // Neither corner nor size is small: x + width does not fit in an int, and the width itself
    // becomes negative if it is converted to one.
    XFillRectangle(d_, p, gc_, kMax - 1, kMax - 1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    XDrawRectangle(d_, p, gc_, kMax, kMax, 0xFFFFFFFFu, 5);
    XDrawArc(d_, p, gc_, kMax, kMin, 0xFFFFFFFFu, 0xFFFFFFFFu, kMin, kMin);
    XFillArc(d_, p, gc_, kMin, kMax, 7, 7, kMax, kMax);
    // The points are offsets that add up to 32767, 65534 and 98301, so the running position
    // outgrows the 16 bits of an XPoint member.
    XPoint extreme[] = {{32767, 32767}, {32767, 32767}, {32767, 32767}};
    XDrawLines(d_, p, gc_, extreme, 3, CoordModePrevious);
    // Source and destination lie at opposite ends of the range, so even their difference overflows
    // an int.
    XCopyArea(d_, w, p, gc_, kMin, kMin, 4, 4, kMax, kMax);
    XClearArea(d_, w, kMax, kMax, 0xFFFFFFFFu, 0xFFFFFFFFu, False);
    XRectangle r = {0, 0, 8, 8};
    // The origin moves the clip rectangle far away from the pixmap, so the ordinary fill that
    // follows must be clipped away completely.
    XSetClipRectangles(d_, gc_, kMax, kMin, &r, 1, Unsorted);
    XFillRectangle(d_, p, gc_, 0, 0, kSize, kSize);
    EXPECT_EQ(picture(p), picture(paper()));
    // An area wholly outside the drawable still yields an image, and its pixels read as 0.
    XImage* img = XGetImage(d_, p, kMin, kMax, 2, 2, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 1, 1), 0u);
    // The null GC means the default one, so the distant clip left on gc_ is not what keeps this
    // put from drawing.
    EXPECT_EQ(XPutImage(d_, p, nullptr, img, kMax, kMin, kMin, kMax, 2, 2), 1);
    XDestroyImage(img);
    EXPECT_EQ(picture(p), picture(paper()));
}

TEST_F(XlibDrawTest, FreePixmapRules) {
    Window w = XCreateSimpleWindow(d_, 1, 0, 0, 4, 4, 0, 0, 0x010203);
    Pixmap p = paper();
    // XFreePixmap accepts pixmaps only: a window, the root, zero and an unknown id all give 0, and
    // the window keeps its contents.
    EXPECT_EQ(XFreePixmap(d_, w), 0);
    EXPECT_EQ(xt::pixel_at(d_, w, 1, 1), 0x010203u) << "the window is intact";
    EXPECT_EQ(XFreePixmap(d_, 1), 0) << "the root";
    EXPECT_EQ(XFreePixmap(d_, 0), 0);
    EXPECT_EQ(XFreePixmap(d_, 5000), 0);
    EXPECT_EQ(XFreePixmap(d_, p), 1);
    EXPECT_EQ(XFreePixmap(d_, p), 1) << "the id stays allocated";
    // A freed pixmap's id is still accepted by XFreePixmap, but it can no longer be drawn on or
    // read.
    EXPECT_EQ(XFillRectangle(d_, p, gc_, 0, 0, 1, 1), 0);
    EXPECT_EQ(XGetImage(d_, p, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    // The new pixmap gets the next number, not the freed one. Creating another drawable between
    // paper() and this line would break the expectation.
    EXPECT_EQ(XCreatePixmap(d_, 1, 2, 2, 8), p + 1);
    unsigned int depth = 0;
    // Results that are not wanted may be passed as null; only the depth given at creation is
    // checked.
    XGetGeometry(d_, p + 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &depth);
    EXPECT_EQ(depth, 8u);
}

}  // namespace
