// The drawing surface of the GDI benchmarks: a DIB section of the default
// window size (960 x 680, 32 bits a pixel) selected into a memory DC.
#pragma once

#include <windows.h>

#include <cstddef>

namespace bench_dib {

constexpr int kWidth = 960, kHeight = 680;
constexpr std::size_t kBytes = std::size_t(kWidth) * kHeight * 4;

struct Dib {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    Dib() {
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
};

}  // namespace bench_dib
