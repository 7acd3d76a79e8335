// Drawing cases shared by the reference dumper (built with mingw-w64 and
// run under Wine) and by our tests (built against win32_x11's <windows.h>).
// Only documented Win32 calls appear here, so the same source compiles
// unchanged on both sides; each case draws into a white 32-bit DIB section.
#pragma once

#include <windows.h>

namespace gdi_cases {

// ---- Lines, polylines, rectangles and fills ----

// End points around (12, 12): every octant, the axes, the diagonals and
// slopes with ties between two pixels.
inline constexpr POINT kLineEnds[] = {
    {20, 12}, {20, 15}, {20, 20}, {15, 20}, {12, 20}, {9, 20},  {4, 20}, {4, 15},
    {4, 12},  {4, 9},   {4, 4},   {9, 4},   {12, 4},  {15, 4},  {20, 4}, {20, 9},
    {18, 15}, {15, 18}, {9, 18},  {6, 15},  {6, 9},   {9, 6},   {15, 6}, {18, 9},
    {22, 13}, {13, 22}, {2, 11},  {11, 2},  {13, 12}, {12, 12},
};

inline void draw_line(HDC dc, int i) {
    MoveToEx(dc, 12, 12, nullptr);
    LineTo(dc, kLineEnds[i].x, kLineEnds[i].y);
}

inline void draw_line_reverse(HDC dc, int i) {
    MoveToEx(dc, kLineEnds[i].x, kLineEnds[i].y, nullptr);
    LineTo(dc, 12, 12);
}

inline void draw_polyline(HDC dc, int i) {
    static const POINT zig[] = {{2, 2}, {20, 5}, {4, 12}, {21, 21}, {2, 20}, {10, 3}};
    static const POINT back[] = {{3, 3}, {18, 3}, {18, 3}, {3, 3}};
    if (i == 0) Polyline(dc, zig, 6);
    if (i == 1) Polyline(dc, back, 4);
    if (i == 2) {
        // LineTo continues from where Polyline left the current position alone.
        MoveToEx(dc, 5, 5, nullptr);
        Polyline(dc, zig, 3);
        LineTo(dc, 5, 20);
    }
}

inline constexpr RECT kRects[] = {
    {2, 2, 10, 8}, {5, 5, 6, 6}, {5, 5, 7, 7}, {3, 4, 3, 10}, {10, 10, 4, 4}, {-3, -3, 6, 30},
};

inline void draw_rectangle(HDC dc, int i) {
    HBRUSH b = CreateSolidBrush(RGB(0x80, 0x40, 0x20));
    HGDIOBJ old = SelectObject(dc, b);
    const RECT& r = kRects[i];
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old);
    DeleteObject(b);
}

inline void draw_rectangle_null_pen(HDC dc, int i) {
    HBRUSH b = CreateSolidBrush(RGB(0x80, 0x40, 0x20));
    HGDIOBJ old_b = SelectObject(dc, b);
    HGDIOBJ old_p = SelectObject(dc, GetStockObject(NULL_PEN));
    const RECT& r = kRects[i];
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_b);
    SelectObject(dc, old_p);
    DeleteObject(b);
}

inline void draw_fill_rect(HDC dc, int i) {
    HBRUSH b = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
    FillRect(dc, &kRects[i], b);
    DeleteObject(b);
}

// ---- Raster operations ----

inline constexpr int kRops[] = {R2_COPYPEN, R2_XORPEN,   R2_NOT,     R2_BLACK,     R2_WHITE,
                                R2_NOP,     R2_MERGEPEN, R2_MASKPEN, R2_NOTXORPEN, R2_MERGEPENNOT};

// Draws `shape` with raster operation `rop`, a pen of `pen_width` and a
// brush, over a background whose left half is coloured, so that the
// operation acts on both white and colour.
inline void with_rop(HDC dc, int rop, int pen_width, void (*shape)(HDC)) {
    HBRUSH under = CreateSolidBrush(RGB(0x33, 0x99, 0xcc));
    RECT left = {0, 0, 12, 24};
    FillRect(dc, &left, under);
    HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(0xf0, 0x0f, 0x55));
    HBRUSH brush = CreateSolidBrush(RGB(0x0f, 0xf0, 0xaa));
    HGDIOBJ old_p = SelectObject(dc, pen);
    HGDIOBJ old_b = SelectObject(dc, brush);
    SetROP2(dc, rop);
    shape(dc);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, old_p);
    SelectObject(dc, old_b);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(under);
}

inline void draw_rop(HDC dc, int i) {
    with_rop(dc, kRops[i], 1, [](HDC d) {
        Rectangle(d, 4, 4, 20, 14);
        MoveToEx(d, 1, 22, nullptr);
        LineTo(d, 22, 1);
        MoveToEx(d, 2, 18, nullptr);
        LineTo(d, 22, 18);
        LineTo(d, 2, 18);  // back over the same pixels
        // Fills ignore the raster operation.
        RECT f = {14, 16, 22, 22};
        HBRUSH brush = CreateSolidBrush(RGB(0x0f, 0xf0, 0xaa));
        FillRect(d, &f, brush);
        DeleteObject(brush);
    });
}

// ---- Clipping ----

inline void draw_clipped(HDC dc, int i) {
    HRGN a = CreateRectRgn(2, 2, 10, 10);
    HRGN b = CreateRectRgn(8, 12, 20, 22);
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(both, a, b, RGN_OR);
    SelectClipRgn(dc, both);
    DeleteObject(both);  // the DC keeps its own copy
    HBRUSH brush = CreateSolidBrush(RGB(0, 0x80, 0));
    HGDIOBJ old_b = SelectObject(dc, brush);
    if (i == 0) Rectangle(dc, 0, 0, 24, 24);
    if (i == 1) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 24, 24);
        MoveToEx(dc, 0, 20, nullptr);
        LineTo(dc, 24, 4);
    }
    if (i == 2) {
        RECT r = {0, 0, 24, 24};
        FillRect(dc, &r, brush);
        SetPixelV(dc, 0, 0, RGB(255, 0, 0));
        SetPixelV(dc, 3, 3, RGB(255, 0, 0));
    }
    if (i == 3) {
        SelectClipRgn(dc, nullptr);  // no clipping again
        Rectangle(dc, 0, 0, 24, 24);
    }
    SelectObject(dc, old_b);
    SelectClipRgn(dc, nullptr);
    DeleteObject(brush);
    DeleteObject(a);
    DeleteObject(b);
}

// ---- Block copies ----

inline void fill_pattern(HDC dc) {
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) SetPixelV(dc, x, y, RGB(x * 10, y * 10, (x * y) & 0xff));
}

inline constexpr POINT kBlitShifts[] = {{3, 2}, {-3, 2}, {3, -2}, {-3, -2}, {0, 5},
                                        {5, 0}, {0, -5}, {-5, 0}, {20, 20}, {-30, 0}};

// Overlapping copies inside one bitmap, in every direction.
inline void draw_blit_overlap(HDC dc, int i) {
    fill_pattern(dc);
    const POINT& d = kBlitShifts[i];
    BitBlt(dc, 4 + d.x, 4 + d.y, 14, 12, dc, 4, 4, SRCCOPY);
}

// A copy from another DC through a clip region, partly from outside the
// source bitmap.
inline void draw_blit_clipped(HDC dc, int i) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 10;
    bi.bmiHeader.biHeight = -10;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, bmp);
    fill_pattern(src);
    HRGN clip = CreateRectRgn(3, 3, 15, 9);
    HRGN more = CreateRectRgn(5, 12, 9, 20);
    CombineRgn(clip, clip, more, RGN_OR);
    if (i == 0) SelectClipRgn(dc, clip);
    BitBlt(dc, 2, 2, 16, 16, src, -2, 0, SRCCOPY);
    SelectClipRgn(dc, nullptr);
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bmp);
    DeleteObject(clip);
    DeleteObject(more);
}

// ---- Curves ----

inline constexpr RECT kBoxes[] = {{2, 2, 22, 22}, {3, 5, 21, 15}, {4, 2, 11, 21},
                                  {6, 6, 9, 9},   {2, 2, 23, 14}, {5, 5, 6, 10}};

inline void with_pen_and_brush(HDC dc, int pen_width, void (*f)(HDC, const RECT&), const RECT& r) {
    HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(0, 0, 0x90));
    HBRUSH brush = CreateSolidBrush(RGB(0xc0, 0xe0, 0));
    HGDIOBJ old_p = SelectObject(dc, pen);
    HGDIOBJ old_b = SelectObject(dc, brush);
    f(dc, r);
    SelectObject(dc, old_p);
    SelectObject(dc, old_b);
    DeleteObject(pen);
    DeleteObject(brush);
}

inline void draw_ellipse(HDC dc, int i) {
    with_pen_and_brush(
        dc, 1, [](HDC d, const RECT& r) { Ellipse(d, r.left, r.top, r.right, r.bottom); },
        kBoxes[i]);
}

// Start and end points for the curves: quarter, half, most, tiny and equal.
inline constexpr POINT kArcPoints[][2] = {{{24, 12}, {12, 0}}, {{0, 0}, {24, 24}},
                                          {{12, 0}, {24, 12}}, {{24, 11}, {24, 13}},
                                          {{3, 20}, {3, 20}},  {{12, 24}, {0, 12}}};

inline void draw_arc(HDC dc, int i) {
    const POINT* p = kArcPoints[i];
    MoveToEx(dc, 0, 0, nullptr);
    Arc(dc, 2, 2, 22, 22, p[0].x, p[0].y, p[1].x, p[1].y);
}

// Arcs of about 40 degrees starting every 15 degrees around a circle:
// where each one starts and stops.
inline constexpr POINT kArcRays[][2] = {
    {{120, 20}, {97, -44}},  {{117, -6}, {77, -62}},  {{107, -30}, {54, -74}},
    {{91, -51}, {29, -80}},  {{70, -67}, {3, -78}},   {{46, -77}, {-22, -71}},
    {{20, -80}, {-44, -57}}, {{-6, -77}, {-62, -37}}, {{-30, -67}, {-74, -14}},
    {{-51, -51}, {-80, 11}}, {{-67, -30}, {-78, 37}}, {{-77, -6}, {-71, 62}},
    {{-80, 20}, {-57, 84}},  {{-77, 46}, {-37, 102}}, {{-67, 70}, {-14, 114}},
    {{-51, 91}, {11, 120}},  {{-30, 107}, {37, 118}}, {{-6, 117}, {62, 111}},
    {{20, 120}, {84, 97}},   {{46, 117}, {102, 77}},  {{70, 107}, {114, 54}},
    {{91, 91}, {120, 29}},   {{107, 70}, {118, 3}},   {{117, 46}, {111, -22}},
};

inline void draw_arc_ray(HDC dc, int i) {
    const POINT* p = kArcRays[i];
    Arc(dc, 4, 4, 36, 36, p[0].x, p[0].y, p[1].x, p[1].y);
}

// A pie or chord in `box` with a solid brush and the default pen.
using CurveCall = BOOL(WINAPI*)(HDC, int, int, int, int, int, int, int, int);
inline void filled_curve(HDC dc, CurveCall curve, const RECT& box, const POINT* p) {
    HBRUSH brush = CreateSolidBrush(RGB(0xc0, 0xe0, 0));
    HGDIOBJ old_b = SelectObject(dc, brush);
    curve(dc, box.left, box.top, box.right, box.bottom, p[0].x, p[0].y, p[1].x, p[1].y);
    SelectObject(dc, old_b);
    DeleteObject(brush);
}

inline void draw_pie(HDC dc, int i) {
    filled_curve(dc, Pie, RECT{2, 2, 22, 22}, kArcPoints[i]);
}

inline void draw_chord(HDC dc, int i) {
    filled_curve(dc, Chord, RECT{2, 2, 22, 22}, kArcPoints[i]);
}

inline void draw_polygon(HDC dc, int i) {
    static const POINT star[] = {{12, 1}, {19, 22}, {1, 8}, {23, 8}, {5, 22}};
    static const POINT tri[] = {{2, 3}, {21, 9}, {7, 20}};
    HBRUSH brush = CreateSolidBrush(RGB(0xc0, 0xe0, 0));
    HGDIOBJ old_b = SelectObject(dc, brush);
    HGDIOBJ old_p = i >= 2 ? SelectObject(dc, GetStockObject(NULL_PEN)) : nullptr;
    if (i % 2 == 0)
        Polygon(dc, star, 5);
    else
        Polygon(dc, tri, 3);
    if (old_p) SelectObject(dc, old_p);
    SelectObject(dc, old_b);
    DeleteObject(brush);
}

// ---- Wide and dashed pens ----

inline constexpr DWORD kGeometricStyles[] = {
    PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,        PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
    PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,       PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER,
    PS_DASHDOTDOT | PS_ENDCAP_SQUARE | PS_JOIN_MITER, PS_DASHDOT | PS_ENDCAP_ROUND | PS_JOIN_BEVEL,
};
inline constexpr int kGeometricWidths[] = {3, 4, 7};

inline void draw_wide(HDC dc, int i) {
    static const POINT path[] = {{4, 6}, {26, 6}, {10, 26}, {28, 28}};
    LOGBRUSH lb = {BS_SOLID, RGB(0x40, 0, 0x40), 0};
    DWORD style = PS_GEOMETRIC | kGeometricStyles[i / 3];
    HPEN pen = ExtCreatePen(style, DWORD(kGeometricWidths[i % 3]), &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, path, 4);
    SelectObject(dc, old);
    DeleteObject(pen);
}

inline void draw_wide_rect(HDC dc, int i) {
    HPEN pen = CreatePen(PS_SOLID, 3 + i, RGB(0x40, 0, 0x40));
    HGDIOBJ old = SelectObject(dc, pen);
    Rectangle(dc, 6, 6, 24, 20);
    Ellipse(dc, 4, 22, 28, 30);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Single wide segments with flat caps: both ways along both diagonals and
// along shallow and steep slopes, at widths 2 to 8. Their edges sit on whole
// pixels, so the rule fixes every pixel.
inline constexpr POINT kWideSegments[][2] = {
    {{6, 6}, {22, 22}},  {{22, 22}, {6, 6}},  {{22, 6}, {6, 22}}, {{6, 22}, {22, 6}},
    {{4, 9}, {25, 16}},  {{25, 16}, {4, 9}},  {{9, 4}, {16, 25}}, {{16, 25}, {9, 4}},
    {{4, 20}, {25, 13}}, {{13, 4}, {20, 25}},
};
inline constexpr int kWideSegmentCount = int(sizeof kWideSegments / sizeof kWideSegments[0]);

inline void draw_wide_segment(HDC dc, int i) {
    LOGBRUSH lb = {BS_SOLID, RGB(0x40, 0, 0x40), 0};
    DWORD style = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT;
    HPEN pen = ExtCreatePen(style, DWORD(2 + i / kWideSegmentCount), &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT* p = kWideSegments[i % kWideSegmentCount];
    MoveToEx(dc, p[0].x, p[0].y, nullptr);
    LineTo(dc, p[1].x, p[1].y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Wide-pen ellipses of several sizes and widths, the brush under them.
inline constexpr RECT kWideEllipseBoxes[] = {
    {4, 4, 36, 36}, {3, 8, 37, 22}, {10, 3, 20, 37}, {8, 8, 16, 16}, {2, 2, 39, 30}};
inline constexpr int kWideEllipseBoxCount =
    int(sizeof kWideEllipseBoxes / sizeof kWideEllipseBoxes[0]);

inline void draw_wide_ellipse(HDC dc, int i) {
    const RECT& r = kWideEllipseBoxes[i % kWideEllipseBoxCount];
    with_pen_and_brush(
        dc, 2 + i / kWideEllipseBoxCount,
        [](HDC d, const RECT& b) { Ellipse(d, b.left, b.top, b.right, b.bottom); }, r);
}

inline constexpr int kCosmeticDashes[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};

inline void draw_cosmetic_dash(HDC dc, int i) {
    HPEN pen = CreatePen(kCosmeticDashes[i / 2], 1, RGB(0x90, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetBkColor(dc, RGB(0, 0xa0, 0xff));
    SetBkMode(dc, i % 2 ? TRANSPARENT : OPAQUE);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 30, 2);
    LineTo(dc, 30, 30);
    LineTo(dc, 2, 8);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// ---- Filled shapes under raster operations ----

inline constexpr int kShapeRops[] = {R2_XORPEN, R2_NOTXORPEN, R2_MERGEPEN, R2_NOT, R2_MASKPENNOT};
inline constexpr int kShapeRopCount = int(sizeof kShapeRops / sizeof kShapeRops[0]);

// Each shape with a one-pixel pen and a three-pixel one.
inline void with_rop_pen(HDC dc, int i, void (*shape)(HDC)) {
    with_rop(dc, kShapeRops[i % kShapeRopCount], i / kShapeRopCount == 0 ? 1 : 3, shape);
}

inline void draw_rop_rectangle(HDC dc, int i) {
    with_rop_pen(dc, i, [](HDC d) { Rectangle(d, 3, 4, 21, 19); });
}

inline void draw_rop_polygon(HDC dc, int i) {
    with_rop_pen(dc, i, [](HDC d) {
        static const POINT star[] = {{12, 1}, {19, 22}, {1, 8}, {23, 8}, {5, 22}};
        Polygon(d, star, 5);
    });
}

inline void draw_rop_ellipse(HDC dc, int i) {
    with_rop_pen(dc, i, [](HDC d) { Ellipse(d, 2, 3, 22, 21); });
}

inline void draw_rop_pie(HDC dc, int i) {
    with_rop_pen(dc, i, [](HDC d) { Pie(d, 2, 2, 22, 22, 22, 4, 3, 20); });
}

inline void draw_rop_chord(HDC dc, int i) {
    with_rop_pen(dc, i, [](HDC d) { Chord(d, 2, 2, 22, 22, 22, 4, 3, 20); });
}

// The same with a three-pixel pen.
inline void draw_rop_rectangle_wide(HDC dc, int i) {
    draw_rop_rectangle(dc, kShapeRopCount + i);
}
inline void draw_rop_polygon_wide(HDC dc, int i) {
    draw_rop_polygon(dc, kShapeRopCount + i);
}
inline void draw_rop_ellipse_wide(HDC dc, int i) {
    draw_rop_ellipse(dc, kShapeRopCount + i);
}
inline void draw_rop_pie_wide(HDC dc, int i) {
    draw_rop_pie(dc, kShapeRopCount + i);
}
inline void draw_rop_chord_wide(HDC dc, int i) {
    draw_rop_chord(dc, kShapeRopCount + i);
}

// Pies and chords of about 40 degrees starting every 15 degrees: where
// their straight lines run.
inline void draw_pie_ray(HDC dc, int i) {
    filled_curve(dc, Pie, RECT{4, 4, 36, 36}, kArcRays[i]);
}

inline void draw_chord_ray(HDC dc, int i) {
    filled_curve(dc, Chord, RECT{4, 4, 36, 36}, kArcRays[i]);
}

// Geometric dashed pens along diagonals, shallow and steep slopes: every
// dash style with every cap at three widths, but dots with square or round
// caps, of which Wine draws only the first. Dash ends land on whole pixels
// and each dash keeps the slope of the line, so the rule fixes every pixel.
struct DashPen {
    DWORD style, cap;
};
inline constexpr DashPen kDashPens[] = {
    {PS_DASH, PS_ENDCAP_FLAT},         {PS_DASH, PS_ENDCAP_SQUARE},
    {PS_DASH, PS_ENDCAP_ROUND},        {PS_DOT, PS_ENDCAP_FLAT},
    {PS_DASHDOT, PS_ENDCAP_FLAT},      {PS_DASHDOT, PS_ENDCAP_SQUARE},
    {PS_DASHDOT, PS_ENDCAP_ROUND},     {PS_DASHDOTDOT, PS_ENDCAP_FLAT},
    {PS_DASHDOTDOT, PS_ENDCAP_SQUARE}, {PS_DASHDOTDOT, PS_ENDCAP_ROUND},
};
inline constexpr int kDashPenCount = int(sizeof kDashPens / sizeof kDashPens[0]);
inline constexpr int kDashWidths[] = {2, 3, 5};
inline constexpr POINT kDashLines[][2] = {
    {{3, 3}, {37, 37}}, {{3, 37}, {37, 3}}, {{2, 10}, {38, 28}}, {{26, 2}, {12, 38}}};
inline constexpr int kDashLineCount = int(sizeof kDashLines / sizeof kDashLines[0]);
inline constexpr int kDashCaseCount = kDashPenCount * 3 * kDashLineCount;

inline void draw_dash_diagonal(HDC dc, int i) {
    const POINT* p = kDashLines[i % kDashLineCount];
    int k = i / kDashLineCount;
    const DashPen& d = kDashPens[k % kDashPenCount];
    LOGBRUSH lb = {BS_SOLID, RGB(0x40, 0, 0x40), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | d.style | d.cap, DWORD(kDashWidths[k / kDashPenCount]),
                            &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, p[0].x, p[0].y, nullptr);
    LineTo(dc, p[1].x, p[1].y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// ---- The table ----

// One row per drawing function; `count` cases call it with 0 .. count - 1.
struct CaseGroup {
    const char* name;
    int count;
    int width;
    int height;
    void (*draw)(HDC, int);
    bool exact;  // pixels fixed by a rule; otherwise a small difference is allowed
};

inline constexpr CaseGroup kGroups[] = {
    {"line", int(sizeof kLineEnds / sizeof kLineEnds[0]), 25, 25, draw_line, true},
    {"line_reverse", int(sizeof kLineEnds / sizeof kLineEnds[0]), 25, 25, draw_line_reverse, true},
    {"polyline", 3, 24, 24, draw_polyline, true},
    {"rectangle", int(sizeof kRects / sizeof kRects[0]), 24, 24, draw_rectangle, true},
    {"rectangle_null_pen", int(sizeof kRects / sizeof kRects[0]), 24, 24, draw_rectangle_null_pen,
     true},
    {"fill_rect", int(sizeof kRects / sizeof kRects[0]), 24, 24, draw_fill_rect, true},
    {"rop", int(sizeof kRops / sizeof kRops[0]), 24, 24, draw_rop, true},
    {"clipped", 4, 24, 24, draw_clipped, true},
    {"blit_overlap", int(sizeof kBlitShifts / sizeof kBlitShifts[0]), 24, 24, draw_blit_overlap,
     true},
    {"blit_clipped", 2, 24, 24, draw_blit_clipped, true},
    {"polygon", 4, 24, 24, draw_polygon, true},
    {"ellipse", int(sizeof kBoxes / sizeof kBoxes[0]), 24, 24, draw_ellipse, false},
    {"arc", int(sizeof kArcPoints / sizeof kArcPoints[0]), 24, 24, draw_arc, false},
    {"arc_ray", int(sizeof kArcRays / sizeof kArcRays[0]), 40, 40, draw_arc_ray, false},
    {"pie", int(sizeof kArcPoints / sizeof kArcPoints[0]), 24, 24, draw_pie, false},
    {"chord", int(sizeof kArcPoints / sizeof kArcPoints[0]), 24, 24, draw_chord, false},
    {"wide", 18, 32, 32, draw_wide, false},
    {"wide_segment", 7 * kWideSegmentCount, 29, 29, draw_wide_segment, true},
    {"wide_ellipse", 4 * kWideEllipseBoxCount, 40, 40, draw_wide_ellipse, false},
    {"wide_rect", 3, 32, 32, draw_wide_rect, false},
    {"cosmetic_dash", 8, 32, 32, draw_cosmetic_dash, true},
    {"rop_rectangle", kShapeRopCount, 24, 24, draw_rop_rectangle, true},
    {"rop_polygon", kShapeRopCount, 24, 24, draw_rop_polygon, true},
    {"rop_ellipse", kShapeRopCount, 24, 24, draw_rop_ellipse, true},
    {"rop_pie", kShapeRopCount, 24, 24, draw_rop_pie, true},
    {"rop_chord", kShapeRopCount, 24, 24, draw_rop_chord, true},
    {"rop_rectangle_wide", kShapeRopCount, 24, 24, draw_rop_rectangle_wide, true},
    {"rop_polygon_wide", kShapeRopCount, 24, 24, draw_rop_polygon_wide, true},
    {"rop_ellipse_wide", kShapeRopCount, 24, 24, draw_rop_ellipse_wide, false},
    {"rop_pie_wide", kShapeRopCount, 24, 24, draw_rop_pie_wide, false},
    {"rop_chord_wide", kShapeRopCount, 24, 24, draw_rop_chord_wide, false},
    {"pie_ray", int(sizeof kArcRays / sizeof kArcRays[0]), 40, 40, draw_pie_ray, false},
    {"chord_ray", int(sizeof kArcRays / sizeof kArcRays[0]), 40, 40, draw_chord_ray, false},
    {"dash_diagonal", kDashCaseCount, 40, 40, draw_dash_diagonal, true},
};

// A white DIB section in a memory DC; `pixels` points at its top row.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* pixels = nullptr;
    int width = 0;
    int height = 0;

    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<DWORD*>(bits);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i) pixels[i] = 0xffffff;
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

}  // namespace gdi_cases
