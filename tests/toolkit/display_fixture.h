// One display per test program, with one mapped window to draw into and
// read back: the font cache is keyed by the display and outlives
// XCloseDisplay, so the display stays open until the program ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/style.h"
#include "xlib/xlib.h"

namespace toolkit_test {

constexpr int kWinW = 1000;
constexpr int kWinH = 720;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr const char* kFixed13 = "-misc-fixed-medium-r-normal--13-*";

// Where the test window goes: off the screen of a shared server, so that
// it never covers the windows of tests that run beside it and take real
// input. Drawing and read-back use the window's buffer, not the screen.
inline int g_window_x = 3000;

struct TestDisplay {
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
};

inline TestDisplay& test_display() {
    static TestDisplay t = [] {
        TestDisplay d;
        d.dpy = XOpenDisplay(nullptr);
        if (!d.dpy) return d;
        d.win = XCreateSimpleWindow(d.dpy, QZXRootWindow(d.dpy, 0), g_window_x, 0, kWinW, kWinH, 0,
                                    0, kWhite);
        XSelectInput(d.dpy, d.win,
                     ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask |
                         ButtonReleaseMask | PointerMotionMask);
        XMapWindow(d.dpy, d.win);
        d.gc = XCreateGC(d.dpy, d.win, 0, nullptr);
        XFlush(d.dpy);
        return d;
    }();
    return t;
}

// Closes the display once every test of the program has run, so that its
// windows, pixmaps, GCs and fonts are released before the leak check.
class CloseDisplayAtExit : public ::testing::Environment {
  public:
    void TearDown() override {
        TestDisplay& t = test_display();
        if (t.dpy) XCloseDisplay(t.dpy);
        t = TestDisplay{};
    }
};
inline ::testing::Environment* const g_close_display =
    ::testing::AddGlobalTestEnvironment(new CloseDisplayAtExit);

// Fills the whole window with one pixel value.
inline void clear_window(uint32_t pixel = kWhite) {
    TestDisplay& t = test_display();
    XSetForeground(t.dpy, t.gc, pixel);
    XFillRectangle(t.dpy, t.win, t.gc, 0, 0, kWinW, kWinH);
}

// The window's pixels, read back through XGetImage.
struct Pixels {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint32_t> px;

    uint32_t at(int x, int y) const {
        if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return 0xFF000000u;
        return px[static_cast<std::size_t>(y - y0) * w + static_cast<std::size_t>(x - x0)];
    }
    int count(uint32_t pixel) const {
        int n = 0;
        for (uint32_t p : px) n += p == pixel;
        return n;
    }
    int count_not(uint32_t pixel) const { return static_cast<int>(px.size()) - count(pixel); }
    // Bounding box of the pixels that differ from background; false when none.
    bool box_not(uint32_t background, int& left, int& top, int& right, int& bottom) const {
        left = top = 1 << 30;
        right = bottom = -(1 << 30);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (px[static_cast<std::size_t>(y) * w + x] == background) continue;
                left = std::min(left, x0 + x);
                right = std::max(right, x0 + x);
                top = std::min(top, y0 + y);
                bottom = std::max(bottom, y0 + y);
            }
        }
        return right >= left;
    }
};

inline Pixels read_pixels(int x, int y, int w, int h) {
    TestDisplay& t = test_display();
    Pixels p;
    p.x0 = x;
    p.y0 = y;
    XImage* img = XGetImage(t.dpy, t.win, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return p;
    p.w = w;
    p.h = h;
    p.px.resize(static_cast<std::size_t>(w) * h);
    for (int yy = 0; yy < h; ++yy) {
        for (int xx = 0; xx < w; ++xx) {
            p.px[static_cast<std::size_t>(yy) * w + xx] = XGetPixel(img, xx, yy) & 0xFFFFFF;
        }
    }
    XDestroyImage(img);
    return p;
}

inline uint32_t pixel_at(int x, int y) {
    return read_pixels(x, y, 1, 1).at(x, y);
}

// A manager on the test window, with nothing registered.
inline SStyle_Manager make_manager() {
    TestDisplay& t = test_display();
    SStyle_Manager m;
    m.dpy = t.dpy;
    m.win = t.win;
    m.screen = 0;
    m.gc = t.gc;
    m.current = 0;
    return m;
}

inline uint32_t rgb_pixel(Srgb c) {
    return (static_cast<uint32_t>(c.r & 0xFF) << 16) | (static_cast<uint32_t>(c.g & 0xFF) << 8) |
           static_cast<uint32_t>(c.b & 0xFF);
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(test_display().dpy, nullptr) << "no display at DISPLAY";
        clear_window();
    }
    Display* dpy() { return test_display().dpy; }
    Window win() { return test_display().win; }
    GC gc() { return test_display().gc; }
};

}  // namespace toolkit_test
