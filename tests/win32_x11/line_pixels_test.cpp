// The pixels of lines, polylines, rectangles and polygon outlines, pinned
// case by case to what the general painters drew before the painters got
// their fast paths (data/line_pixels.txt: one FNV-1a hash of the bitmap per
// case). The cases are seeded: pens cosmetic and geometric (widths 1 to 3,
// every cap and join, solid and dashed), segments along the axes and
// slanted, ends off the bitmap, clips of up to three rectangles, raster
// operations with and without the destination, over a random background.
// Which pixels are right is the business of the reference and sweep tests;
// this one says that none moved. HOPMETER_LINE_PIXELS_OUT=FILE also writes
// the hashes this build draws, to record the file again after a change
// meant to move pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gdi_test_dib.h"
#include "scan_convert.h"
#include "sweep.h"

namespace {

constexpr int kCases = 2400;
constexpr uint32_t kSeed = 20261222;
constexpr int kW = 48, kH = 40;

enum class Shape { line, polyline, rectangle, polygon, count };
const char* const kShapeNames[] = {"line", "polyline", "rectangle", "polygon"};

// Raster operations: copies first (the common case, and the ones that need
// no union of the pen's pixels), then ones that read the destination.
constexpr int kRops[] = {R2_COPYPEN,     R2_COPYPEN, R2_COPYPEN,   R2_COPYPEN, R2_NOTCOPYPEN,
                         R2_BLACK,       R2_WHITE,   R2_NOP,       R2_XORPEN,  R2_NOTXORPEN,
                         R2_MERGEPEN,    R2_MASKPEN, R2_NOT,       R2_XORPEN,  R2_MASKNOTPEN,
                         R2_MERGENOTPEN, R2_COPYPEN, R2_NOTMASKPEN};
constexpr UINT kStyles[] = {PS_SOLID, PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT};
constexpr UINT kCaps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE, PS_ENDCAP_ROUND};
constexpr UINT kJoins[] = {PS_JOIN_MITER, PS_JOIN_BEVEL, PS_JOIN_ROUND};

// Picks by plain modulo, so the cases do not depend on the standard
// library's distributions.
struct Picker {
    std::mt19937 g;
    int in(int lo, int hi) { return lo + int(g() % uint32_t(hi - lo + 1)); }
    template <class T, size_t N>
    T of(const T (&table)[N]) {
        return table[g() % N];
    }
};

struct Case {
    Shape shape;
    int rop;
    bool geometric, null_brush, opaque;
    UINT style;
    int width;
    std::vector<POINT> pts;
};

// Points of a path: chains of moves along the axes (the graph's frames and
// crosshairs), slanted ones (its series), or a mix.
std::vector<POINT> random_points(Picker& p, int n) {
    std::vector<POINT> pts;
    int kind = p.in(0, 2);
    POINT at = {p.in(-10, kW + 10), p.in(-10, kH + 10)};
    pts.push_back(at);
    for (int i = 1; i < n; ++i) {
        bool axis = kind == 0 || (kind == 2 && p.in(0, 1) == 0);
        if (axis && i % 2 == 1)
            at.x = p.in(-10, kW + 10);
        else if (axis)
            at.y = p.in(-10, kH + 10);
        else
            at = {p.in(-10, kW + 10), p.in(-10, kH + 10)};
        pts.push_back(at);
    }
    return pts;
}

Case random_case(Picker& p) {
    Case c{};
    c.shape = Shape(p.in(0, int(Shape::count) - 1));
    c.rop = p.of(kRops);
    c.geometric = p.in(0, 2) != 0;
    c.style = p.of(kStyles);
    c.width = c.geometric ? p.in(1, 3) : 1;
    if (c.geometric) {
        const UINT cap = p.of(kCaps);
        c.style |= cap | p.of(kJoins);
    }
    c.null_brush = p.in(0, 1) == 0;
    c.opaque = p.in(0, 1) == 0;
    int n = c.shape == Shape::line ? 2 : c.shape == Shape::rectangle ? 2 : p.in(2, 8);
    c.pts = random_points(p, n);
    return c;
}

// None, or the union of one to three rectangles, some past the bitmap.
HRGN random_clip(Picker& p) {
    int n = p.in(-2, 3);
    if (n <= 0) return nullptr;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        // Picked last corner first, in named steps: the recorded cases were
        // made that way, and arguments have no order of their own.
        const int bottom = p.in(-4, kH + 4), right = p.in(-4, kW + 4);
        const int top = p.in(-4, kH + 4), left = p.in(-4, kW + 4);
        HRGN r = CreateRectRgn(left, top, right, bottom);
        CombineRgn(clip, clip, r, RGN_OR);
        DeleteObject(r);
    }
    return clip;
}

void draw(HDC dc, const Case& c) {
    HPEN pen;
    if (c.geometric) {
        LOGBRUSH lb = {BS_SOLID, RGB(0x20, 0x80, 0xe0), 0};
        pen = ExtCreatePen(PS_GEOMETRIC | c.style, DWORD(c.width), &lb, 0, nullptr);
    } else {
        pen = CreatePen(int(c.style & PS_STYLE_MASK), 1, RGB(0x20, 0x80, 0xe0));
    }
    HBRUSH brush = CreateSolidBrush(RGB(0xc0, 0x40, 0x10));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, c.null_brush ? GetStockObject(NULL_BRUSH) : brush);
    SetROP2(dc, c.rop);
    SetBkMode(dc, c.opaque ? OPAQUE : TRANSPARENT);
    SetBkColor(dc, RGB(0x12, 0x34, 0x56));
    const POINT* p = c.pts.data();
    const int n = int(c.pts.size());
    switch (c.shape) {
        case Shape::line:
            MoveToEx(dc, p[0].x, p[0].y, nullptr);
            LineTo(dc, p[1].x, p[1].y);
            break;
        case Shape::polyline:
            Polyline(dc, p, n);
            break;
        case Shape::rectangle:
            Rectangle(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case Shape::polygon:
            Polygon(dc, p, n);
            break;
        case Shape::count:
            break;
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    SetROP2(dc, R2_COPYPEN);
    DeleteObject(pen);
    DeleteObject(brush);
}

uint64_t fnv1a(const uint32_t* px, int n) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < 32; b += 8) h = (h ^ ((px[i] >> b) & 0xff)) * 1099511628211ull;
    return h;
}

std::map<int, uint64_t> load_recorded() {
    std::map<int, uint64_t> recorded;
    FILE* f = std::fopen(WIN32_X11_TEST_DATA "/line_pixels.txt", "r");
    if (!f) return recorded;
    int index;
    unsigned long long hash;
    while (std::fscanf(f, "%d %llx", &index, &hash) == 2) recorded[index] = hash;
    std::fclose(f);
    return recorded;
}

std::string describe(int iter, const Case& c) {
    std::string s = testsupport::sweep_replay(iter) + ": " + kShapeNames[int(c.shape)] + " rop " +
                    std::to_string(c.rop) + (c.geometric ? " geometric" : " cosmetic") + " width " +
                    std::to_string(c.width) + " style " + std::to_string(c.style) + " points";
    for (const POINT& p : c.pts) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

TEST(LinePixels, EveryCaseDrawsTheRecordedPixels) {
    const std::map<int, uint64_t> recorded = load_recorded();
    EXPECT_EQ(recorded.size(), size_t(kCases)) << "data/line_pixels.txt is missing cases";
    const char* out_path = std::getenv("HOPMETER_LINE_PIXELS_OUT");
    FILE* out = out_path ? std::fopen(out_path, "w") : nullptr;
    int failures = 0;
    auto [first, end] = testsupport::sweep_iterations(kCases);
    for (int iter = first; iter < end; ++iter) {
        Picker p{testsupport::sweep_rng(kSeed, iter)};
        TestDib d(kW, kH);
        for (int i = 0; i < kW * kH; ++i) d.px[i] = p.g() & 0xffffff;
        HRGN clip = random_clip(p);
        SelectClipRgn(d.dc, clip);
        if (clip) DeleteObject(clip);
        const Case c = random_case(p);
        draw(d.dc, c);
        const uint64_t hash = fnv1a(d.px, kW * kH);
        if (out) std::fprintf(out, "%d %016llx\n", iter, static_cast<unsigned long long>(hash));
        auto it = recorded.find(iter);
        if ((it == recorded.end() || it->second != hash) && ++failures <= 10)
            ADD_FAILURE() << describe(iter, c) << ": pixels differ from the recorded ones";
    }
    if (out) std::fclose(out);
    EXPECT_EQ(failures, 0);
}

// Convex polygons with whole corners far from the origin (the stroker's
// pieces are such, and the convex converter walks their edges without
// dividing): the general converter, which divides on every row, must give
// the same spans. Triangles, parallelograms and rectangles along the axes
// up to 2^20 pixels out, seen through a window near them.
TEST(LinePixels, ConvexSpansEqualTheGeneralConverter) {
    constexpr int kPolygons = 4000;
    auto [first, end] = testsupport::sweep_iterations(kPolygons);
    int failures = 0;
    for (int iter = first; iter < end && failures < 5; ++iter) {
        Picker p{testsupport::sweep_rng(kSeed + 1, iter)};
        const int far = 1 << p.in(4, 20);
        const int cx = p.in(-far, far), cy = p.in(-far, far);
        const int reach = p.in(1, 300);
        auto near = [&](int c) { return double(std::clamp(c + p.in(-reach, reach), -far, far)); };
        w32x::PointF a = {near(cx), near(cy)}, b = {near(cx), near(cy)}, c = {near(cx), near(cy)};
        const int kind = p.in(0, 2);  // a triangle, a parallelogram, a rectangle along the axes
        const bool triangle = kind == 0;
        if (kind == 2) b = {c.x, a.y};
        w32x::PointF pts[4] = {a, b, c, {a.x + c.x - b.x, a.y + c.y - b.y}};
        const int n = triangle ? 3 : 4;
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) == 0) continue;
        const int wx = cx + p.in(-200, 0), wy = cy + p.in(-200, 0);
        const w32x::ScanWindow win = {wx, wy, wx + p.in(1, 400), wy + p.in(1, 400)};
        w32x::SpanSet convex, general;
        w32x::scan_convex(pts, n, win, convex);
        w32x::scan_polygon(pts, n, w32x::FillRule::alternate, win, general);
        bool same = convex.boxes.size() == general.boxes.size();
        for (size_t i = 0; same && i < convex.boxes.size(); ++i) {
            const pixman_box32_t &l = convex.boxes[i], &r = general.boxes[i];
            same = l.x1 == r.x1 && l.x2 == r.x2 && l.y1 == r.y1 && l.y2 == r.y2;
        }
        if (!same && ++failures)
            ADD_FAILURE() << testsupport::sweep_replay(iter) << ": " << n << " corners from " << a.x
                          << "," << a.y << ": spans differ from the general converter's ("
                          << convex.boxes.size() << " and " << general.boxes.size() << ")";
    }
}

}  // namespace
