// Presentation checked on the server's side: draw into a window DC, let the
// owning thread look at its queue, and compare the X server's own copy of
// the window (GetImage on the library's connection, so it is ordered after
// the upload) with what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "dib_info.h"
#include "present_surface.h"
#include "window_test_support.h"

namespace wtest {

inline uint32_t pattern(int x, int y, int seed) {
    return static_cast<uint32_t>((x * 7 + seed) & 0xff) << 16 |
           static_cast<uint32_t>((y * 13 + seed) & 0xff) << 8 |
           (static_cast<uint32_t>((x ^ y) + seed) & 0xff);
}

// A DIB section filled with pattern(seed), copied into the window with BitBlt.
inline void blit_pattern(HWND hwnd, int w, int h, int seed) {
    BITMAPINFO bi = top_down_rgb32(w, h);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = pattern(x, y, seed);
    }
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    HDC wdc = GetDC(hwnd);
    ASSERT_NE(wdc, nullptr);
    EXPECT_TRUE(BitBlt(wdc, 0, 0, w, h, mem, 0, 0, SRCCOPY));
    ReleaseDC(hwnd, wdc);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

// Pixels of the X window that differ from pattern(seed), read in bands.
inline size_t server_mismatches(HWND hwnd, int w, int h, int seed) {
    w32x::X11* x = w32x::x11();
    if (!x) return static_cast<size_t>(w) * h;
    size_t bad = 0;
    const int band = 256;
    for (int y0 = 0; y0 < h; y0 += band) {
        int rows = std::min(band, h - y0);
        auto* r = xcb_get_image_reply(
            x->c, xcb_get_image(x->c, XCB_IMAGE_FORMAT_Z_PIXMAP, xid_of(hwnd), 0, y0, w, rows, ~0u),
            nullptr);
        if (!r) return static_cast<size_t>(w) * h;
        const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        for (int y = 0; y < rows; ++y) {
            for (int xx = 0; xx < w; ++xx) {
                bad +=
                    (px[static_cast<size_t>(y) * w + xx] & 0xffffff) != pattern(xx, y0 + y, seed);
            }
        }
        std::free(r);
    }
    return bad;
}

// Two frames drawn one after the other, then one look at the queue: the
// screen shows the latest.
inline void check_presentation(Peer& peer, bool shm, int w, int h) {
    w32x::x11_set_shm_allowed(shm);
    register_class(L"PresentTest", 0);
    HWND hwnd = open_window(peer, L"PresentTest", 0, 0, w, h);
    ASSERT_NE(hwnd, nullptr);
    pump();
    blit_pattern(hwnd, w, h, 1);
    blit_pattern(hwnd, w, h, 2);
    // The window shows the last bitmap itself, a shared segment where the
    // server offers them.
    bool segment = w32x::present_segment(w32x::window_from(hwnd)->present) != 0;
    EXPECT_EQ(segment, shm && w32x::x11()->shm);
    pump();
    EXPECT_EQ(server_mismatches(hwnd, w, h, 2), 0u);
    DestroyWindow(hwnd);
    w32x::x11_set_shm_allowed(true);
}

}  // namespace wtest
