// GDI objects and device-context state: DIB sections, selecting and
// deleting objects (including stale and made-up handles), pens that cannot
// be made, regions and their combinations, the clip region a DC keeps, and
// the changed area a window DC records for the upload.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "gdi_objects.h"

#include "gdi_test_dib.h"

namespace {

BITMAPINFO dib_info(LONG w, LONG h, WORD bits = 32, DWORD compression = BI_RGB) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = bits;
    bi.bmiHeader.biCompression = compression;
    return bi;
}

using Dib = TestDib;

TEST(GdiDibSection, RefusesWhatItCannotMake) {
    struct Case {
        const char* what;
        BITMAPINFO info;
        UINT usage;
    };
    BITMAPINFO small_header = dib_info(4, 4);
    small_header.bmiHeader.biSize = 12;
    BITMAPINFO two_planes = dib_info(4, 4);
    two_planes.bmiHeader.biPlanes = 2;
    const Case cases[] = {
        {"24 bits", dib_info(4, 4, 24), DIB_RGB_COLORS},
        {"bitfields", dib_info(4, 4, 32, 3), DIB_RGB_COLORS},
        {"zero width", dib_info(0, 4), DIB_RGB_COLORS},
        {"zero height", dib_info(4, 0), DIB_RGB_COLORS},
        {"negative width", dib_info(-4, 4), DIB_RGB_COLORS},
        {"huge", dib_info(1 << 20, -(1 << 20)), DIB_RGB_COLORS},
        {"lowest height", dib_info(4, INT32_MIN), DIB_RGB_COLORS},
        {"palette colours", dib_info(4, 4), 1},
        {"short header", small_header, DIB_RGB_COLORS},
        {"two planes", two_planes, DIB_RGB_COLORS},
    };
    for (const Case& c : cases) {
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &c.info, c.usage, &bits, nullptr, 0), nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiDibSection, TopDownZeroedMemoryOfRgbWords) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    BITMAPINFO bi = dib_info(3, -2);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bmp, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], 0u);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_TRUE(SetPixelV(dc, 2, 1, RGB(0x11, 0x22, 0x33)));
    EXPECT_EQ(px[1 * 3 + 2], 0x112233u);  // row 1 is the second row in memory
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID);
    EXPECT_FALSE(SetPixelV(dc, -1, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bmp));
}

// A positive height makes a bottom-up bitmap: the image's top row is the
// last row in memory; copies between the two kinds keep the image upright.
TEST(GdiDibSection, BottomUpRowsAreReversedInMemory) {
    BITMAPINFO bi = dib_info(2, 3);
    void* bits = nullptr;
    HBITMAP up = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(up, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, up);
    SetPixelV(dc, 1, 0, RGB(0xaa, 0, 0));
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 2, 2);
    EXPECT_EQ(px[2 * 2 + 1], 0xaa0000u);  // image row 0 = memory row 2
    EXPECT_EQ(px[0], 0u);                 // image row 2 = memory row 0, black line
    EXPECT_EQ(px[1], 0u);
    Dib down(2, 3);
    BitBlt(down.dc, 0, 0, 2, 3, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(down.at(1, 0), 0xaa0000u);
    EXPECT_EQ(down.at(0, 2), 0u);
    EXPECT_EQ(down.at(0, 1), 0u);  // cleared bitmap
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(up);
}

TEST(GdiSelect, ReturnsThePreviousObjectOfEachKind) {
    Dib d(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HGDIOBJ old_pen = SelectObject(d.dc, pen);
    HGDIOBJ old_brush = SelectObject(d.dc, brush);
    EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(old_brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(d.dc, old_pen), pen);
    EXPECT_EQ(SelectObject(d.dc, old_brush), brush);
    // A bitmap lives in one DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, d.bmp), nullptr);
    // Selecting the stock font answers with the font in use before.
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    EXPECT_EQ(SelectObject(other, font), font);
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiSelect, DeletingASelectedObjectWaitsForTheDc) {
    Dib d(8, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0xff));
    HGDIOBJ old = SelectObject(d.dc, pen);
    EXPECT_TRUE(DeleteObject(pen));
    // The DC still draws with it; the handle itself is dead to callers.
    MoveToEx(d.dc, 0, 0, nullptr);
    LineTo(d.dc, 3, 0);
    EXPECT_EQ(d.at(1, 0), 0x0000ffu);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(d.dc, old), pen);  // released here
    EXPECT_EQ(SelectObject(d.dc, pen), nullptr);
}

// One pen and one brush shared by the DCs of several threads, while each
// thread also makes and deletes objects of its own.
TEST(GdiHandles, ObjectsSharedAcrossThreads) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0x80, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0x80, 0, 0));
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                Dib d(6, 3);
                HPEN own = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
                HGDIOBJ op = SelectObject(d.dc, own);
                SelectObject(d.dc, pen);
                HGDIOBJ ob = SelectObject(d.dc, brush);
                Rectangle(d.dc, 0, 0, 6, 3);
                wrong[size_t(t)] += d.at(0, 0) != 0x008000 || d.at(2, 1) != 0x800000;
                SelectObject(d.dc, op);
                SelectObject(d.dc, ob);
                DeleteObject(own);
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << t;
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiHandles, StaleAndMadeUpHandlesFailQuietly) {
    HBRUSH brush = CreateSolidBrush(0);
    ASSERT_TRUE(DeleteObject(brush));
    // A new object of the same kind made right after takes what the deleted
    // one leaves (its memory, its place among the handles).
    HBRUSH reused = CreateSolidBrush(RGB(0, 0, 0xff));
    ASSERT_NE(reused, nullptr);
    HDC gone_dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(gone_dc));
    HDC after_dc = CreateCompatibleDC(nullptr);
    int not_an_object = 0;
    HGDIOBJ inside_stock = static_cast<char*>(GetStockObject(GRAY_BRUSH)) + 1;
    HGDIOBJ before_stock = static_cast<char*>(GetStockObject(GRAY_BRUSH)) - 1;
    HGDIOBJ junk[] = {
        brush,        &not_an_object, reinterpret_cast<HGDIOBJ>(uintptr_t(16)), inside_stock,
        before_stock, gone_dc,        reinterpret_cast<HGDIOBJ>(~uintptr_t(0))};
    Dib d(2, 2);
    for (HGDIOBJ h : junk) {
        EXPECT_EQ(SelectObject(d.dc, h), nullptr);
        EXPECT_FALSE(DeleteObject(h));
        EXPECT_FALSE(DeleteDC(static_cast<HDC>(h)));
        EXPECT_EQ(SetROP2(static_cast<HDC>(h), R2_XORPEN), 0);
        EXPECT_FALSE(LineTo(static_cast<HDC>(h), 1, 1));
        RECT r = {0, 0, 1, 1};
        EXPECT_EQ(FillRect(d.dc, &r, static_cast<HBRUSH>(h)), 0);
        EXPECT_FALSE(BitBlt(d.dc, 0, 0, 1, 1, static_cast<HDC>(h), 0, 0, SRCCOPY));
    }
    EXPECT_EQ(d.at(0, 0), 0xffffffu);
    // What took the deleted objects' places still works.
    RECT first = {0, 0, 1, 1};
    EXPECT_EQ(FillRect(d.dc, &first, reused), 1);
    EXPECT_EQ(d.at(0, 0), 0x0000ffu);
    EXPECT_TRUE(DeleteObject(reused));
    EXPECT_TRUE(DeleteDC(after_dc));
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    RECT r = {0, 0, 1, 1};
    EXPECT_EQ(FillRect(d.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(d.at(0, 0), 0u);
    EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(GdiState, SettersAnswerWithThePreviousValue) {
    Dib d(1, 1);
    EXPECT_EQ(SetROP2(d.dc, R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(SetROP2(d.dc, 0), 0);  // refused, mode kept
    EXPECT_EQ(SetROP2(d.dc, 17), 0);
    EXPECT_EQ(GetROP2(d.dc), R2_XORPEN);
    EXPECT_EQ(SetBkMode(d.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(d.dc, 7), 0);
    EXPECT_EQ(SetBkMode(d.dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(d.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(d.dc, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(d.dc, 0), RGB(255, 255, 255));
    EXPECT_EQ(SetTextAlign(d.dc, 24), 0u);
    EXPECT_EQ(SetTextAlign(d.dc, 0), 24u);
    POINT old = {-1, -1};
    MoveToEx(d.dc, 5, 6, nullptr);
    EXPECT_TRUE(MoveToEx(d.dc, 1, 2, &old));
    EXPECT_EQ(old.x, 5);
    EXPECT_EQ(old.y, 6);
    EXPECT_TRUE(GdiFlush());
}

TEST(GdiPens, ExtCreatePenRefusesWhatItCannotDraw) {
    LOGBRUSH solid = {BS_SOLID, RGB(1, 2, 3), 0};
    LOGBRUSH hatched = {2, RGB(1, 2, 3), 0};
    DWORD user[2] = {2, 2};
    struct Case {
        const char* what;
        DWORD style, width;
        const LOGBRUSH* brush;
        DWORD n;
        const DWORD* user;
        bool made;
    };
    const Case cases[] = {
        {"geometric round", PS_GEOMETRIC | PS_SOLID, 5, &solid, 0, nullptr, true},
        {"geometric dashed flat miter", PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3,
         &solid, 0, nullptr, true},
        {"cosmetic one pixel", PS_COSMETIC | PS_DOT, 1, &solid, 0, nullptr, true},
        {"cosmetic wide", PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr, false},
        {"cosmetic with caps", PS_COSMETIC | PS_ENDCAP_FLAT, 1, &solid, 0, nullptr, false},
        {"no brush", PS_GEOMETRIC, 3, nullptr, 0, nullptr, false},
        {"hatched brush", PS_GEOMETRIC, 3, &hatched, 0, nullptr, false},
        {"user style", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, user, false},
        {"unknown cap", PS_GEOMETRIC | 0x300, 3, &solid, 0, nullptr, false},
        {"unknown join", PS_GEOMETRIC | 0x3000, 3, &solid, 0, nullptr, false},
        {"unknown type", 0x20000, 3, &solid, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        HPEN pen = ExtCreatePen(c.style, c.width, c.brush, c.n, c.user);
        EXPECT_EQ(pen != nullptr, c.made) << c.what;
        if (pen) DeleteObject(pen);
    }
    EXPECT_EQ(CreatePen(9, 1, 0), nullptr);
}

// Region data with its rectangles after the header, as ExtCreateRegion
// takes it.
std::vector<unsigned char> region_data(const std::vector<RECT>& rects) {
    std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    const RGNDATAHEADER h = {sizeof(RGNDATAHEADER), RDH_RECTANGLES,
                             static_cast<DWORD>(rects.size()),
                             static_cast<DWORD>(rects.size() * sizeof(RECT)), RECT{0, 0, 0, 0}};
    std::memcpy(data.data(), &h, sizeof h);
    if (!rects.empty())
        std::memcpy(data.data() + sizeof h, rects.data(), rects.size() * sizeof(RECT));
    return data;
}

// The pixels a region lets through, as a fill under it on a 16 x 12 DIB
// marks them.
std::vector<uint32_t> pixels_through(HRGN region) {
    Dib d(16, 12);
    SelectClipRgn(d.dc, region);
    RECT all = {0, 0, 16, 12};
    FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return std::vector<uint32_t>(d.px, d.px + 16 * 12);
}

TEST(GdiRegions, RegionDataMakesTheUnionOfItsRectangles) {
    std::vector<std::vector<RECT>> cases = {
        {},
        {{2, 3, 9, 7}},
        {{0, 0, 4, 4}, {8, 2, 14, 6}, {3, 8, 12, 11}},                  // apart
        {{0, 0, 8, 8}, {4, 4, 12, 10}, {6, 1, 15, 5}},                  // overlapping
        {{10, 9, 14, 12}, {1, 1, 3, 3}, {5, 0, 7, 12}, {0, 5, 16, 6}},  // unsorted, crossing
        {{4, 4, 4, 9}, {5, 5, 2, 8}, {1, 1, 6, 6}},     // empty and inverted ones add nothing
        {{0, 0, 4, 12}, {4, 3, 8, 9}, {8, 0, 12, 12}},  // side by side, touching
    };
    // Seeded sets: strips side by side as a frame's damage comes, and
    // rectangles that overlap, touch, nest and reach past the picture; the
    // last ones are longer than a region is cut into bands for.
    std::mt19937 rng(12);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int set = 0; set < 300; ++set) {
        std::vector<RECT> rects;
        const int n = set < 290 ? coord(2, 12) : coord(65, 90);
        for (int i = 0; i < n; ++i) {
            const int x = coord(-2, 17), y = coord(-2, 13);
            rects.push_back({x, y, x + coord(0, 9), y + coord(0, 8)});
        }
        cases.push_back(rects);
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<RECT>& rects = cases[c];
        SCOPED_TRACE(c);
        const std::vector<unsigned char> data = region_data(rects);
        HRGN made = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                    reinterpret_cast<const RGNDATA*>(data.data()));
        ASSERT_NE(made, nullptr);
        HRGN joined = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : rects) {
            if (r.left >= r.right || r.top >= r.bottom) continue;
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(joined, joined, part, RGN_OR);
            DeleteObject(part);
        }
        RECT made_box, joined_box;
        EXPECT_EQ(GetRgnBox(made, &made_box), GetRgnBox(joined, &joined_box));
        EXPECT_EQ(pixels_through(made), pixels_through(joined));
        DeleteObject(made);
        DeleteObject(joined);
    }
}

TEST(GdiRegions, RegionDataThatDoesNotHoldTogetherMakesNone) {
    std::vector<unsigned char> data = region_data({{0, 0, 4, 4}, {5, 5, 9, 9}});
    const auto* rgn = reinterpret_cast<const RGNDATA*>(data.data());
    const DWORD size = static_cast<DWORD>(data.size());
    EXPECT_EQ(ExtCreateRegion(nullptr, size, nullptr), nullptr);
    EXPECT_EQ(ExtCreateRegion(nullptr, size - 1, rgn), nullptr) << "too short for its rectangles";
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) - 1, rgn), nullptr);
    const XFORM twice = {2, 0, 0, 2, 0, 0};
    EXPECT_EQ(ExtCreateRegion(&twice, size, rgn), nullptr) << "transforms are not taken";
    const XFORM same = {1, 0, 0, 1, 0, 0};
    HRGN kept = ExtCreateRegion(&same, size, rgn);
    EXPECT_NE(kept, nullptr);
    DeleteObject(kept);
    RGNDATAHEADER wrong;
    std::memcpy(&wrong, data.data(), sizeof wrong);
    wrong.iType = 2;
    std::memcpy(data.data(), &wrong, sizeof wrong);
    EXPECT_EQ(ExtCreateRegion(nullptr, size, rgn), nullptr) << "not rectangles";
}

TEST(GdiRegions, CombineAnswersWithTheResultType) {
    struct Case {
        int mode;
        int type;
        RECT box;
    };
    // a = (0,0)-(10,10), b = (5,5)-(15,15)
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}}, {0, ERROR, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 10, 10),
             b = CreateRectRgn(15, 15, 5, 5);  // corners in any order
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.type) << c.mode;
        RECT box;
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, c.box.left) << c.mode;
        EXPECT_EQ(box.top, c.box.top) << c.mode;
        EXPECT_EQ(box.right, c.box.right) << c.mode;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.mode;
        DeleteObject(a), DeleteObject(b), DeleteObject(out);
    }
    HRGN a = CreateRectRgn(0, 0, 1, 1);
    HRGN gone = CreateRectRgn(0, 0, 2, 2);
    DeleteObject(gone);
    EXPECT_EQ(CombineRgn(a, a, gone, RGN_OR), ERROR);
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    RECT box;
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(a), DeleteObject(empty);
}

// SetRectRgn replaces whatever the region held, in the same handle; a DC
// that selected the region before keeps what it held then.
TEST(GdiRegions, SetRectRgnReplacesTheRegionInPlace) {
    Dib d(6, 1);
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    HRGN other = CreateRectRgn(4, 0, 6, 1);
    CombineRgn(r, r, other, RGN_OR);
    ASSERT_EQ(SelectClipRgn(d.dc, r), COMPLEXREGION);
    ASSERT_TRUE(SetRectRgn(r, 2, 0, 4, 1));
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 4);
    RECT all = {0, 0, 6, 1};
    FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const uint32_t before[6] = {0, 0xffffff, 0xffffff, 0xffffff, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(x, 0), before[x]) << x;
    SelectClipRgn(d.dc, r);
    FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(x, 0), x == 1 ? 0xffffffu : 0u) << x;
    ASSERT_TRUE(SetRectRgn(r, 3, 0, 3, 1));
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    DeleteObject(other);
    EXPECT_FALSE(SetRectRgn(other, 0, 0, 1, 1));  // a deleted handle
    SelectClipRgn(d.dc, nullptr);
    DeleteObject(r);
}

TEST(GdiClip, TheDcKeepsItsOwnCopyOfTheRegion) {
    Dib d(6, 1);
    HRGN r = CreateRectRgn(2, 0, 4, 1);
    EXPECT_EQ(SelectClipRgn(d.dc, r), SIMPLEREGION);
    CombineRgn(r, r, r, RGN_DIFF);  // later changes to the region do not reach the DC
    DeleteObject(r);
    RECT all = {0, 0, 6, 1};
    FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const uint32_t want[6] = {0xffffff, 0xffffff, 0, 0, 0xffffff, 0xffffff};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(x, 0), want[x]) << x;
    EXPECT_EQ(SelectClipRgn(d.dc, nullptr), SIMPLEREGION);
    FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(x, 0), 0u) << x;
    // An empty clip region lets nothing through.
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(SelectClipRgn(d.dc, none), NULLREGION);
    FillRect(d.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(x, 0), 0u) << x;
    DeleteObject(none);
}

// Two clip regions with the same bounds but different rectangles, one after
// the other on one DC, then a different bitmap in the same DC: each drawing
// follows the clip and the bitmap in force at the time.
TEST(GdiClip, FollowsEveryChangeOfClipAndBitmap) {
    Dib d(6, 1);
    auto two_pixels = [](int a, int b) {
        HRGN r = CreateRectRgn(a, 0, a + 1, 1), s = CreateRectRgn(b, 0, b + 1, 1);
        CombineRgn(r, r, s, RGN_OR);
        DeleteObject(s);
        return r;
    };
    HRGN first = two_pixels(0, 5), second = two_pixels(0, 2);
    HRGN third = CreateRectRgn(0, 0, 6, 1);
    HRGN cut = two_pixels(1, 4);
    CombineRgn(third, third, cut, RGN_DIFF);  // 0, 2, 3, 5: same bounds as `first`
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all = {0, 0, 6, 1};
    SelectClipRgn(d.dc, first);
    FillRect(d.dc, &all, black);
    EXPECT_EQ(d.at(5, 0), 0u);
    EXPECT_EQ(d.at(2, 0), 0xffffffu);
    SelectClipRgn(d.dc, third);
    SetROP2(d.dc, R2_NOT);
    MoveToEx(d.dc, 0, 0, nullptr);
    LineTo(d.dc, 6, 0);  // inverts 0, 2, 3, 5
    const uint32_t want[6] = {0xffffff, 0xffffff, 0, 0, 0xffffff, 0xffffff};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(d.at(x, 0), want[x]) << x;
    Dib other(6, 1);
    HGDIOBJ mine = SelectObject(d.dc, other.old);  // d's bitmap out of d
    SelectObject(other.dc, mine);                  // and into other's DC
    SelectObject(d.dc, other.bmp);
    SelectClipRgn(d.dc, second);
    FillRect(d.dc, &all, black);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(other.at(x, 0), x == 0 || x == 2 ? 0u : 0xffffffu) << x;
    SetROP2(d.dc, R2_COPYPEN);
    SelectObject(other.dc, other.old);
    EXPECT_EQ(SelectObject(d.dc, mine), other.bmp);
    SelectObject(other.dc, other.bmp);
    DeleteObject(first), DeleteObject(second), DeleteObject(third), DeleteObject(cut);
}

TEST(GdiWindowDc, DrawingRecordsTheChangedAreaForTheUpload) {
    std::vector<uint32_t> pixels(20 * 10, 0);
    w32x::WindowSurface ws;
    ws.surface = {pixels.data(), 20, 10, 20};
    HDC dc = w32x::dc_create_for_window(nullptr, &ws);
    ASSERT_NE(dc, nullptr);
    auto rect_is = [](const RECT& r, RECT want) {
        return r.left == want.left && r.top == want.top && r.right == want.right &&
               r.bottom == want.bottom;
    };
    RECT r = {2, 3, 5, 4};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(ws.dirty.count, 1);
    EXPECT_TRUE(rect_is(ws.dirty.r[0], {2, 3, 5, 4}));
    // A separate area stays separate, so the upload does not take the box
    // around both; the part beyond the buffer is cut off.
    RECT corner = {18, 8, 25, 15};
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(ws.dirty.count, 2);
    EXPECT_TRUE(rect_is(ws.dirty.r[1], {18, 8, 20, 10}));
    // Drawing inside a listed area adds nothing; drawing that covers both
    // replaces them.
    SetPixelV(dc, 19, 9, 0);
    EXPECT_EQ(ws.dirty.count, 2);
    RECT cover = {1, 2, 20, 10};
    FillRect(dc, &cover, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(ws.dirty.count, 1);
    EXPECT_TRUE(rect_is(ws.dirty.r[0], {1, 2, 20, 10}));
    // Two thin crossing lines stay two rectangles, not the box around them.
    ws.dirty.clear();
    RECT across = {0, 5, 20, 6}, down = {10, 0, 11, 10};
    FillRect(dc, &across, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &down, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(ws.dirty.count, 2);
    // A box drawn again a little further on, overlapping its old place, goes
    // up as one rectangle: the bounds are fewer pixels than the two. Boxes
    // overlapping by a corner, whose bounds would be more, stay two.
    struct Pair {
        RECT first, second;
        int count;
    };
    for (const Pair& p :
         {Pair{{2, 2, 12, 6}, {5, 2, 15, 6}, 1}, Pair{{2, 2, 12, 4}, {2, 4, 12, 9}, 1},
          Pair{{0, 0, 10, 2}, {8, 1, 18, 9}, 2}}) {
        ws.dirty.clear();
        FillRect(dc, &p.first, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FillRect(dc, &p.second, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_EQ(ws.dirty.count, p.count) << p.second.left << "," << p.second.top;
        if (p.count == 1) {
            EXPECT_TRUE(rect_is(ws.dirty.r[0],
                                {p.first.left, p.first.top, p.second.right, p.second.bottom}));
        }
    }
    // A wide line records the box around the pixels it painted, its mitred
    // join included, also where a clip leaves two parts of it.
    LOGBRUSH white = {BS_SOLID, RGB(0xff, 0xff, 0xff), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &white, 0,
                             nullptr);
    HGDIOBJ old_pen = SelectObject(dc, wide);
    HRGN two = CreateRectRgn(0, 0, 7, 10), right = CreateRectRgn(12, 0, 20, 10);
    CombineRgn(two, two, right, RGN_OR);
    for (HRGN clip : {HRGN(nullptr), two}) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        ws.dirty.clear();
        SelectClipRgn(dc, clip);
        const POINT path[] = {{2, 9}, {10, 2}, {17, 9}};
        Polyline(dc, path, 3);
        RECT painted = {20, 10, 0, 0};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                if (pixels[size_t(y * 20 + x)] != 0)
                    painted = {std::min<LONG>(painted.left, x), std::min<LONG>(painted.top, y),
                               std::max<LONG>(painted.right, x + 1),
                               std::max<LONG>(painted.bottom, y + 1)};
        ASSERT_EQ(ws.dirty.count, 1) << (clip ? "clipped" : "whole");
        EXPECT_TRUE(rect_is(ws.dirty.r[0], painted)) << (clip ? "clipped" : "whole");
        EXPECT_LT(painted.top, 2) << "the join reaches above its point";
    }
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, old_pen);
    DeleteObject(wide), DeleteObject(two), DeleteObject(right);
    // Drawing entirely outside the buffer changes nothing.
    ws.dirty.clear();
    MoveToEx(dc, -50, -5, nullptr);
    LineTo(dc, -1, -5);
    EXPECT_TRUE(ws.dirty.empty());
    // More separate areas than the list holds: each joins the one it grows
    // least, and everything drawn stays covered.
    for (int i = 0; i < 20; ++i) SetPixelV(dc, i, i % 2 == 0 ? 0 : 9, 0);
    EXPECT_LE(ws.dirty.count, w32x::DirtyRects::kMax);
    for (int i = 0; i < 20; ++i) {
        const int y = i % 2 == 0 ? 0 : 9;
        bool covered = false;
        for (int k = 0; k < ws.dirty.count; ++k) {
            const RECT& d = ws.dirty.r[k];
            covered = covered || (i >= d.left && i < d.right && y >= d.top && y < d.bottom);
        }
        EXPECT_TRUE(covered) << i;
    }
    // Window DCs do not take bitmaps.
    Dib d(2, 2);
    SelectObject(d.dc, d.old);
    EXPECT_EQ(SelectObject(dc, d.bmp), nullptr);
    SelectObject(d.dc, d.bmp);
    w32x::dc_release(dc);
    EXPECT_FALSE(DeleteDC(dc));
}

}  // namespace
