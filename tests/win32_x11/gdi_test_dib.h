// A memory DC with a w x h top-down DIB section selected, for the GDI tests.
#pragma once

#include <windows.h>

#include <cstdint>

struct TestDib {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* px = nullptr;
    int w, h;

    TestDib(int width, int height, uint32_t fill = 0xffffff) : w(width), h(height) {
        BITMAPINFO bi = {};
        // The negative height puts row 0 first in memory, and 32-bit pixels need no row padding,
        // so at() can index y * w + x.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        px = static_cast<uint32_t*>(bits);
        old = SelectObject(dc, bmp);
        // px stays null if the section could not be created.
        for (int i = 0; px && i < w * h; ++i) px[i] = fill;
    }
    ~TestDib() {
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // A copy would free the same handles twice.
    TestDib(const TestDib&) = delete;
    TestDib& operator=(const TestDib&) = delete;

    uint32_t& at(int x, int y) { return px[y * w + x]; }
    int count(uint32_t v) const {
        int n = 0;
        for (int i = 0; i < w * h; ++i) n += px[i] == v;
        return n;
    }
};
