// Pixel rules that the reference dumps do not pin down on their own: all
// sixteen binary raster operations, what ignores them, BitBlt's raster
// operations and edges, and shapes with coordinates far outside the bitmap
// (which must neither overflow nor take time in proportion to their size).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "gdi_test_dib.h"

namespace {

using Dib = TestDib;

// Pen 0x00F0CC0F as a pixel (RGB(0xf0, 0xcc, 0x0f)) over destination
// 0x003355AA; the expected pixels follow the documented R2_ definitions.
TEST(GdiRop2, EveryModeCombinesPenAndDestination) {
    const uint32_t P = 0xf0cc0f, D = 0x3355aa, M = 0xffffff;
    struct Case {
        int mode;
        uint32_t want;
    };
    const Case cases[] = {
        {R2_BLACK, 0},
        {R2_NOTMERGEPEN, ~(P | D) & M},
        {R2_MASKNOTPEN, ~P & D & M},
        {R2_NOTCOPYPEN, ~P & M},
        {R2_MASKPENNOT, P & ~D & M},
        {R2_NOT, ~D & M},
        {R2_XORPEN, P ^ D},
        {R2_NOTMASKPEN, ~(P & D) & M},
        {R2_MASKPEN, P & D},
        {R2_NOTXORPEN, ~(P ^ D) & M},
        {R2_NOP, D},
        {R2_MERGENOTPEN, (~P | D) & M},
        {R2_COPYPEN, P},
        {R2_MERGEPENNOT, (P | ~D) & M},
        {R2_MERGEPEN, P | D},
        {R2_WHITE, M},
    };
    for (const Case& c : cases) {
        Dib d(4, 3, D);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xf0, 0xcc, 0x0f));
        HBRUSH brush = CreateSolidBrush(RGB(0xf0, 0xcc, 0x0f));
        HGDIOBJ op = SelectObject(d.dc, pen), ob = SelectObject(d.dc, brush);
        SetROP2(d.dc, c.mode);
        MoveToEx(d.dc, 0, 0, nullptr);
        LineTo(d.dc, 4, 0);  // pen: row 0
        SelectObject(d.dc, GetStockObject(NULL_PEN));
        Rectangle(d.dc, 0, 1, 5, 3);  // brush: row 1 (null pen: one smaller)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(d.at(x, 0), c.want) << "pen, mode " << c.mode;
            EXPECT_EQ(d.at(x, 1), c.want) << "brush, mode " << c.mode;
            EXPECT_EQ(d.at(x, 2), D) << "mode " << c.mode;
        }
        SelectObject(d.dc, op), SelectObject(d.dc, ob);
        DeleteObject(pen), DeleteObject(brush);
    }
}

// FillRect and BitBlt bring their own operation; SetPixelV writes its
// colour too, which the Xlib layer's line end points rely on.
TEST(GdiRop2, FillsCopiesAndSinglePixelsIgnoreIt) {
    Dib d(3, 1, 0x123456), src(3, 1, 0x00ff00);
    SetROP2(d.dc, R2_XORPEN);
    RECT r = {0, 0, 1, 1};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(d.dc, &r, red);
    SetPixelV(d.dc, 1, 0, RGB(0, 0, 255));
    BitBlt(d.dc, 2, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(d.at(0, 0), 0xff0000u);
    EXPECT_EQ(d.at(1, 0), 0x0000ffu);
    EXPECT_EQ(d.at(2, 0), 0x00ff00u);
    DeleteObject(red);
}

TEST(GdiRop2, XorTwiceRestoresEveryShape) {
    Dib d(24, 24);
    for (int i = 0; i < 24 * 24; ++i) d.px[i] = uint32_t(i * 2654435761u) & 0xffffff;
    std::vector<uint32_t> before(d.px, d.px + 24 * 24);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0x55, 0xaa, 0x0f));
    HBRUSH brush = CreateSolidBrush(RGB(0x0f, 0x55, 0xaa));
    SelectObject(d.dc, pen), SelectObject(d.dc, brush);
    SetROP2(d.dc, R2_XORPEN);
    const POINT star[] = {{12, 1}, {19, 22}, {1, 8}, {23, 8}, {5, 22}};
    for (int pass = 0; pass < 2; ++pass) {
        Ellipse(d.dc, 2, 2, 20, 14);
        Pie(d.dc, 0, 0, 24, 24, 24, 12, 0, 0);
        Chord(d.dc, 3, 3, 21, 21, 0, 24, 24, 0);
        Rectangle(d.dc, 5, 5, 15, 19);
        Polygon(d.dc, star, 5);
        MoveToEx(d.dc, 1, 1, nullptr);
        LineTo(d.dc, 22, 17);
    }
    SelectObject(d.dc, GetStockObject(BLACK_PEN)), SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen), DeleteObject(brush);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d.px));
}

TEST(GdiLines, EndPointIsLeftOut) {
    Dib d(8, 3);
    MoveToEx(d.dc, 0, 1, nullptr);
    LineTo(d.dc, 5, 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(d.at(x, 1), x < 5 ? 0u : 0xffffffu) << x;
    // A zero-length line draws nothing; the position still moves.
    LineTo(d.dc, 5, 1);
    EXPECT_EQ(d.at(5, 1), 0xffffffu);
    POINT pos;
    MoveToEx(d.dc, 0, 0, &pos);
    EXPECT_EQ(pos.x, 5);
    const POINT one[] = {{1, 1}};
    EXPECT_FALSE(Polyline(d.dc, one, 1));
    EXPECT_FALSE(Polyline(d.dc, nullptr, 3));
}

TEST(GdiBlit, RasterOperationsAndEdges) {
    struct Case {
        DWORD rop;
        uint32_t want;
    };
    const uint32_t S = 0x0f0ff0, D = 0x335577;
    const Case cases[] = {
        {SRCCOPY, S},       {NOTSRCCOPY, ~S & 0xffffff}, {SRCAND, S & D}, {SRCPAINT, S | D},
        {SRCINVERT, S ^ D}, {DSTINVERT, ~D & 0xffffff},  {BLACKNESS, 0},  {WHITENESS, 0xffffff},
    };
    for (const Case& c : cases) {
        Dib d(2, 1, D), src(2, 1, S);
        EXPECT_TRUE(BitBlt(d.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
        EXPECT_EQ(d.at(0, 0), c.want) << std::hex << c.rop;
        EXPECT_EQ(d.at(1, 0), D) << std::hex << c.rop;
    }
    Dib d(4, 4, D), src(2, 2, S);
    EXPECT_FALSE(BitBlt(d.dc, 0, 0, 1, 1, src.dc, 0, 0, 0x00AA0029));  // unknown operation
    // Pixels whose source lies outside the source bitmap stay as they were.
    EXPECT_TRUE(BitBlt(d.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY));
    EXPECT_EQ(d.count(S), 4);
    EXPECT_EQ(d.at(0, 0), D);
    EXPECT_EQ(d.at(1, 1), S);
    EXPECT_EQ(d.at(2, 2), S);
    EXPECT_EQ(d.at(3, 3), D);
    // Extreme offsets neither overflow nor draw.
    EXPECT_TRUE(
        BitBlt(d.dc, INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX, src.dc, INT_MIN, INT_MAX, SRCCOPY));
    EXPECT_TRUE(BitBlt(d.dc, 0, 0, -3, 2, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(d.count(S), 4);
    // A memory DC without a bitmap of its own has nothing to give.
    HDC bare = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(BitBlt(d.dc, 0, 0, 4, 4, bare, 0, 0, SRCCOPY));
    EXPECT_EQ(d.count(S), 4);
    DeleteDC(bare);
}

// Shapes reaching to the ends of the coordinate range still draw their
// visible part: a huge box fills the bitmap, a huge diagonal line crosses it.
TEST(GdiExtremes, HugeShapesDrawTheirVisiblePart) {
    Dib d(16, 16);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0x80));
    SelectObject(d.dc, brush);
    SelectObject(d.dc, GetStockObject(NULL_PEN));
    EXPECT_TRUE(Rectangle(d.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_EQ(d.count(0x000080), 256);
    EXPECT_TRUE(Ellipse(d.dc, -1000000000, -1000000000, 1000000000, 1000000000));
    const POINT tri[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}};
    EXPECT_TRUE(Polygon(d.dc, tri, 3));
    RECT all = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_EQ(FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
    EXPECT_EQ(d.count(0xffffff), 256);

    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    MoveToEx(d.dc, -1000000000, -1000000000, nullptr);
    LineTo(d.dc, 1000000000, 1000000000);
    EXPECT_EQ(d.count(0), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.at(i, i), 0u) << i;

    LOGBRUSH lb = {BS_SOLID, RGB(0x80, 0, 0), 0};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE, 3, &lb, 0, nullptr);
    ASSERT_NE(dashed, nullptr);
    SelectObject(d.dc, dashed);
    const POINT far_path[] = {{INT_MIN, 8}, {INT_MAX, 8}, {8, INT_MAX}};
    EXPECT_TRUE(Polyline(d.dc, far_path, 3));
    EXPECT_GT(d.count(0x800000), 0);
    EXPECT_TRUE(Arc(d.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 5, 5));
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(dashed);
    DeleteObject(brush);
}

}  // namespace
