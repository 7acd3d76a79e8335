// The BITMAPINFO of the DIB sections the window-layer tests draw into.
#pragma once

#include <windows.h>

namespace wtest {

// A top-down (negative height: the first row is the top) 32-bit RGB DIB.
inline BITMAPINFO top_down_rgb32(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

}  // namespace wtest
