// One scene of Xlib drawing in groups, each on its own white pixmap: drawn
// through xlib_win32 on win32_x11 by scene_test.cpp and on Windows' GDI
// (under Wine) by scene_dump.cpp, whose output is data/xlib_scene.txt.
// Only the Xlib interface is used, so both sides build the same source.
// Text is left out: the faces differ between the two systems.
#pragma once

#include "../paper.h"
#include "xlib/xlib.h"

#include <cstdint>
#include <cstdlib>

namespace xlib_scene {

constexpr int kSize = 64;
constexpr uint32_t kPaper = paper::kPaper;

inline void lines(Display* d, Drawable p, GC gc) {
    // A fan of lines from the centre, both ways round.
    static const XPoint ends[] = {{60, 32}, {60, 40}, {60, 60}, {40, 60}, {32, 60}, {24, 60},
                                  {4, 60},  {4, 40},  {4, 32},  {4, 24},  {4, 4},   {24, 4},
                                  {32, 4},  {40, 4},  {60, 4},  {60, 24}, {50, 41}, {13, 19}};
    XSetForeground(d, gc, 0x203080);
    for (const XPoint& e : ends) XDrawLine(d, p, gc, 32, 32, e.x, e.y);
    XSetForeground(d, gc, 0xC02020);
    XDrawLine(d, p, gc, 2, 62, 61, 50);
    XDrawLine(d, p, gc, 62, 2, 50, 61);
    // A polyline in absolute and relative coordinates.
    XPoint zig[] = {{2, 2}, {20, 6}, {6, 14}, {28, 20}};
    XDrawLines(d, p, gc, zig, 4, CoordModeOrigin);
    XPoint rel[] = {{36, 50}, {8, -6}, {8, 10}, {-4, 4}};
    XDrawLines(d, p, gc, rel, 4, CoordModePrevious);
    XPoint dots[] = {{1, 30}, {1, 33}, {2, 36}, {62, 30}};
    XDrawPoints(d, p, gc, dots, 4, CoordModeOrigin);
}

// Lines under exclusive-or: drawn twice, a line leaves only its end point,
// which XDrawLine sets with SetPixelV.
inline void xor_lines(Display* d, Drawable p, GC gc) {
    XSetForeground(d, gc, 0xC02020);
    XDrawLine(d, p, gc, 2, 62, 61, 50);
    XSetFunction(d, gc, GXxor);
    XSetForeground(d, gc, 0x00FF00);
    XDrawLine(d, p, gc, 10, 40, 30, 56);
    XDrawLine(d, p, gc, 10, 40, 30, 56);
    XDrawLine(d, p, gc, 8, 44, 56, 44);
    XSetFunction(d, gc, GXcopy);
}

inline void rectangles(Display* d, Drawable p, GC gc) {
    XSetForeground(d, gc, 0x80C040);
    XFillRectangle(d, p, gc, 4, 4, 20, 12);
    XSetForeground(d, gc, 0x102030);
    XDrawRectangle(d, p, gc, 4, 4, 20, 12);
    XDrawRectangle(d, p, gc, 30, 4, 0, 0);
    XDrawRectangle(d, p, gc, 34, 4, 1, 1);
    XFillRectangle(d, p, gc, 40, 4, 1, 1);
    XRectangle many[] = {{4, 24, 10, 10}, {10, 30, 10, 10}, {30, 24, 26, 4}};
    XSetForeground(d, gc, 0x4060A0);
    XFillRectangles(d, p, gc, many, 3);
    XSetForeground(d, gc, 0xA02060);
    XDrawRectangles(d, p, gc, many, 3);
    // Outlines under exclusive-or and invert.
    XSetFunction(d, gc, GXxor);
    XSetForeground(d, gc, 0xFFFF00);
    XDrawRectangle(d, p, gc, 2, 44, 30, 16);
    XDrawRectangle(d, p, gc, 12, 48, 30, 10);
    XSetFunction(d, gc, GXinvert);
    XDrawRectangle(d, p, gc, 36, 36, 20, 20);
    XSetFunction(d, gc, GXcopy);
    // Off the pixmap's edges.
    XFillRectangle(d, p, gc, -5, 60, 10, 10);
    XDrawRectangle(d, p, gc, 58, -3, 10, 8);
}

inline void polygons(Display* d, Drawable p, GC gc) {
    XPoint star[] = {{16, 2}, {26, 30}, {2, 12}, {30, 12}, {6, 30}};
    XSetForeground(d, gc, 0x30A050);
    XFillPolygon(d, p, gc, star, 5, Complex, CoordModeOrigin);
    XPoint tri[] = {{36, 4}, {24, 0}, {-10, 22}};
    XSetForeground(d, gc, 0x5030A0);
    XFillPolygon(d, p, gc, tri, 3, Convex, CoordModePrevious);
    XPoint quad[] = {{4, 40}, {30, 34}, {26, 60}, {10, 56}};
    XSetForeground(d, gc, 0xA05030);
    XFillPolygon(d, p, gc, quad, 4, Convex, CoordModeOrigin);
    // Overlapping polygons under exclusive-or.
    XSetFunction(d, gc, GXxor);
    XSetForeground(d, gc, 0x00FFFF);
    XPoint a[] = {{34, 36}, {62, 40}, {46, 62}};
    XPoint b[] = {{36, 60}, {40, 34}, {62, 56}};
    XFillPolygon(d, p, gc, a, 3, Convex, CoordModeOrigin);
    XFillPolygon(d, p, gc, b, 3, Convex, CoordModeOrigin);
    XSetFunction(d, gc, GXcopy);
}

inline void clipping(Display* d, Drawable p, GC gc) {
    XRectangle rects[] = {{4, 4, 20, 20}, {20, 28, 30, 10}};
    XSetClipRectangles(d, gc, 2, 2, rects, 2, Unsorted);
    XSetForeground(d, gc, 0x208040);
    XFillRectangle(d, p, gc, 0, 0, 64, 40);
    XSetForeground(d, gc, 0x802040);
    XDrawLine(d, p, gc, 0, 0, 63, 39);
    XDrawRectangle(d, p, gc, 8, 8, 40, 28);
    XPoint tri[] = {{0, 30}, {40, 2}, {50, 38}};
    XFillPolygon(d, p, gc, tri, 3, Convex, CoordModeOrigin);
    // A mask from a bitmap: a checkerboard of 4-pixel squares.
    unsigned char bits[8 * 16];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) bits[y * 8 + x] = (y / 4) % 2 ? 0xF0 : 0x0F;
    Pixmap mask = XCreateBitmapFromData(d, p, reinterpret_cast<const char*>(bits), 60, 16);
    XSetClipMask(d, gc, mask);
    XSetClipOrigin(d, gc, 2, 44);
    XSetForeground(d, gc, 0x3050C0);
    XFillRectangle(d, p, gc, 0, 40, 64, 24);
    XSetForeground(d, gc, 0xC05030);
    XDrawLine(d, p, gc, 0, 62, 63, 42);
    XSetClipMask(d, gc, None);
    XFreePixmap(d, mask);
    // No rectangles: nothing is drawn.
    XSetClipRectangles(d, gc, 0, 0, nullptr, 0, Unsorted);
    XFillRectangle(d, p, gc, 0, 0, 64, 64);
    XSetClipMask(d, gc, None);
}

inline void images(Display* d, Drawable p, GC gc) {
    constexpr int w = 24, h = 20;
    char* data = static_cast<char*>(std::malloc(w * h * 4));
    XImage* img = XCreateImage(d, nullptr, 24, ZPixmap, 0, data, w, h, 32, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            XPutPixel(img, x, y, uint32_t(x * 10) << 16 | uint32_t(y * 12) << 8 | uint32_t(x * y));
    XPutImage(d, p, gc, img, 0, 0, 2, 2, w, h);
    // Part of it, partly off the pixmap, and partly outside the image.
    XPutImage(d, p, gc, img, 4, 4, 50, 2, 20, 20);
    // Through clip rectangles, with a function it must ignore.
    XRectangle clip[] = {{30, 30, 10, 30}, {0, 40, 64, 4}};
    XSetClipRectangles(d, gc, 0, 0, clip, 2, Unsorted);
    XSetFunction(d, gc, GXxor);
    XPutImage(d, p, gc, img, 0, 0, 20, 28, w, h);
    XSetFunction(d, gc, GXcopy);
    XSetClipMask(d, gc, None);
    XDestroyImage(img);
    // A one-bit image.
    unsigned char bits[4 * 12];
    for (int i = 0; i < 48; ++i) bits[i] = (unsigned char)(0x5A ^ i * 7);
    char* bit_data = static_cast<char*>(std::malloc(sizeof bits));
    for (int i = 0; i < 48; ++i) bit_data[i] = char(bits[i]);
    XImage* mono = XCreateImage(d, nullptr, 1, XYBitmap, 0, bit_data, 30, 12, 8, 4);
    XPutImage(d, p, gc, mono, 0, 0, 2, 50, 30, 12);
    XDestroyImage(mono);
}

inline void copies(Display* d, Drawable p, GC gc) {
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            XSetForeground(d, gc, uint32_t(x * 10) << 16 | uint32_t(y * 10) << 8 | 0x40);
            XDrawPoint(d, p, gc, x, y);
        }
    // Overlapping copies inside the pixmap, every way.
    XCopyArea(d, p, p, gc, 0, 0, 20, 20, 4, 3);
    XCopyArea(d, p, p, gc, 6, 6, 16, 16, 2, 1);
    XCopyArea(d, p, p, gc, 0, 0, 24, 24, 30, 0);
    XCopyArea(d, p, p, gc, 30, 0, 24, 24, 28, 4);
    // From another pixmap, partly from outside it, through a clip.
    Pixmap src = XCreatePixmap(d, p, 16, 16, 24);
    XSetForeground(d, gc, 0xE0A020);
    XFillRectangle(d, src, gc, 0, 0, 16, 16);
    XSetForeground(d, gc, 0x2040E0);
    XDrawLine(d, src, gc, 0, 0, 15, 15);
    XCopyArea(d, src, p, gc, -4, 0, 24, 16, 2, 30);
    XRectangle clip[] = {{30, 34, 12, 6}, {36, 44, 20, 14}};
    XSetClipRectangles(d, gc, 0, 0, clip, 2, Unsorted);
    XCopyArea(d, src, p, gc, 0, 0, 16, 16, 32, 32);
    XCopyArea(d, src, p, gc, 0, 0, 16, 16, 44, 44);
    XSetClipMask(d, gc, None);
    XFreePixmap(d, src);
}

inline void set_arc_mode(Display* d, GC gc, int mode) {
    XGCValues v = {};
    v.arc_mode = mode;
    XChangeGC(d, gc, GCArcMode, &v);
}

inline void arcs(Display* d, Drawable p, GC gc) {
    XSetForeground(d, gc, 0x203080);
    XDrawArc(d, p, gc, 2, 2, 28, 28, 0, 360 * 64);
    XDrawArc(d, p, gc, 34, 2, 26, 16, 30 * 64, 120 * 64);
    XDrawArc(d, p, gc, 34, 8, 26, 20, 0, -90 * 64);
    XDrawArc(d, p, gc, 6, 6, 20, 20, 200 * 64, 100 * 64);
    XSetForeground(d, gc, 0x60A020);
    XFillArc(d, p, gc, 2, 34, 28, 28, 45 * 64, 270 * 64);
    set_arc_mode(d, gc, ArcChord);
    XFillArc(d, p, gc, 34, 34, 28, 28, 20 * 64, 160 * 64);
    XSetForeground(d, gc, 0xA02060);
    XFillArc(d, p, gc, 36, 48, 24, 14, 200 * 64, 140 * 64);
    set_arc_mode(d, gc, ArcPieSlice);
    XFillArc(d, p, gc, 14, 40, 12, 12, 0, 360 * 64);
}

// Sweeps that span a pixel or two of their curve, each way round: GDI,
// given their rounded end points, would draw nearly the whole ellipse.
inline void tiny_arcs(Display* d, Drawable p, GC gc) {
    XSetForeground(d, gc, 0x203080);
    XDrawArc(d, p, gc, 2, 2, 28, 28, 46 * 64, 1);
    XDrawArc(d, p, gc, 2, 2, 28, 28, 90 * 64, 3);
    XDrawArc(d, p, gc, 34, 2, 26, 16, 200 * 64, -10);
    XDrawArc(d, p, gc, 4, 4, 6, 6, 300 * 64, 64);
    XSetForeground(d, gc, 0x60A020);
    XFillArc(d, p, gc, 2, 34, 28, 28, 135 * 64, 2);
    XFillArc(d, p, gc, 34, 34, 28, 28, 90 * 64, -64);
    set_arc_mode(d, gc, ArcChord);
    XFillArc(d, p, gc, 2, 34, 28, 28, 0, 10);
    set_arc_mode(d, gc, ArcPieSlice);
}

inline void wide_lines(Display* d, Drawable p, GC gc) {
    XSetForeground(d, gc, 0x402040);
    XSetLineAttributes(d, gc, 3, LineSolid, CapButt, JoinMiter);
    XDrawLine(d, p, gc, 4, 4, 28, 4);
    XDrawLine(d, p, gc, 4, 10, 28, 26);
    XSetLineAttributes(d, gc, 5, LineSolid, CapRound, JoinRound);
    XPoint path[] = {{36, 6}, {58, 6}, {42, 24}, {60, 28}};
    XDrawLines(d, p, gc, path, 4, CoordModeOrigin);
    XSetLineAttributes(d, gc, 4, LineSolid, CapProjecting, JoinBevel);
    XDrawRectangle(d, p, gc, 6, 34, 20, 12);
    XSetLineAttributes(d, gc, 3, LineOnOffDash, CapButt, JoinMiter);
    XDrawLine(d, p, gc, 2, 56, 60, 56);
    XDrawLine(d, p, gc, 34, 34, 60, 50);
    XSetLineAttributes(d, gc, 3, LineSolid, CapButt, JoinMiter);
    XSetForeground(d, gc, 0x2080A0);
    XDrawArc(d, p, gc, 30, 30, 30, 20, 0, 360 * 64);
    XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
}

struct Group {
    const char* name;
    void (*draw)(Display*, Drawable, GC);
    bool exact;  // pixels fixed by GDI's rules; otherwise a share may differ
};

inline constexpr Group kGroups[] = {
    {"lines", lines, true},
    {"xor_lines", xor_lines, true},
    {"rectangles", rectangles, true},
    {"polygons", polygons, true},
    {"clipping", clipping, true},
    {"images", images, true},
    {"copies", copies, true},
    {"arcs", arcs, false},
    {"wide_lines", wide_lines, false},
    {"tiny_arcs", tiny_arcs, true},
};

// The group drawn on a fresh white pixmap with a fresh GC, read back.
inline XImage* draw_group(Display* d, const Group& g) {
    return paper::draw_on_paper(d, kSize, g.draw);
}

}  // namespace xlib_scene
