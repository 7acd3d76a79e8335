// Heap allocations of warm Xlib drawing calls. Each call must allocate
// exactly what the GDI calls it is made of allocate, measured here on a
// the drawable's own memory DC: the layer itself adds nothing per call, and
// keeps its pens, brushes and clip regions from call to call (the GDI
// side, win32_x11, allocates for every one it creates). The figures are
// printed so that they stay visible.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "alloc_count.h"
#include "internal.h"

namespace {

constexpr int kW = 200, kH = 120;
const char* const kText = "Show example data 12345";

enum class Brush { kSolid, kNull };

// A clip region the context holds already is not selected again: the layer
// keeps a GC's clip in the context while its rectangles stay the same.
enum class Clip { kSelect, kHeld };

// The GDI state one drawing call needs, put into the context the way the
// layer leaves it there for the next call (nothing is undone), and `draw`
// (a template: a std::function could allocate and count against the GDI
// side).
template <class Draw>
void with_gc_state(HDC dc, HPEN pen, Brush b, HFONT font, Draw draw, HRGN clip = nullptr,
                   Clip how = Clip::kSelect) {
    static const HBRUSH solid = CreateSolidBrush(RGB(10, 20, 30));
    HBRUSH brush = b == Brush::kSolid ? solid : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SetTextColor(dc, RGB(10, 20, 30));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    if (how == Clip::kSelect) SelectClipRgn(dc, clip);
    SetROP2(dc, R2_COPYPEN);
    draw(brush);
}

HPEN thin_pen() {
    static const HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 20, 30));
    return pen;
}
HPEN wide_pen() {
    static const LOGBRUSH lb = {BS_SOLID, RGB(10, 20, 30), 0};
    static const HPEN pen =
        ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 2, &lb, 0, nullptr);
    return pen;
}

class XlibAllocations : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
        pix_ = XCreatePixmap(d_, QZXRootWindow(d_, 0), kW, kH, 24);
        gc_ = XCreateGC(d_, pix_, 0, nullptr);
        XSetForeground(d_, gc_, 0x0A141E);  // RGB(10, 20, 30), as the GDI side draws
        font_ = XLoadQueryFont(d_, "-misc-fixed-medium-r-normal--13-*");
        ASSERT_NE(font_, nullptr);
        native_font_ = xlib_win32::native_font(font_->fid);
        ASSERT_NE(native_font_, nullptr);
    }
    void TearDown() override {
        if (d_) XCloseDisplay(d_);
    }

    // Allocations of the third of three runs: the first two warm whatever
    // keeps buffers.
    static long warm(const std::function<void()>& f) {
        f();
        f();
        return alloc_count::allocations_in(f);
    }

    Display* d_ = nullptr;
    Pixmap pix_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    HFONT native_font_ = nullptr;
};

TEST_F(XlibAllocations, DrawingCallsAddNothingToTheirGdiCalls) {
    const xlib_win32::DrawableImpl* target = xlib_win32::lookup_buffer(pix_);
    ASSERT_NE(target, nullptr);
    HDC dc = target->memory_dc;
    wchar_t wide[64];
    const int wide_n = MultiByteToWideChar(CP_UTF8, 0, kText, -1, wide, 64) - 1;
    XPoint pts[5] = {{5, 5}, {50, 40}, {90, 10}, {130, 70}, {190, 20}};
    POINT native_pts[5] = {{5, 5}, {50, 40}, {90, 10}, {130, 70}, {190, 20}};

    struct Case {
        const char* name;
        std::function<void()> xlib;
        std::function<void()> gdi;
    };
    // The region of the clip rectangles, as the GC keeps it between calls.
    XRectangle clips[2] = {{0, 0, 60, 20}, {70, 30, 40, 40}};
    HRGN clip_region = CreateRectRgn(0, 0, 60, 20);
    HRGN second = CreateRectRgn(70, 30, 110, 70);
    CombineRgn(clip_region, clip_region, second, RGN_OR);
    DeleteObject(second);
    HRGN first_only = CreateRectRgn(0, 0, 60, 20);
    // The GDI calls of the fill of (10, 10, 100, 34) under a clip region.
    auto fill_under = [&](HRGN clip, Clip how = Clip::kSelect) {
        with_gc_state(
            dc, thin_pen(), Brush::kSolid, nullptr,
            [&](HBRUSH brush) {
                RECT r = {10, 10, 110, 44};
                FillRect(dc, &r, brush);
            },
            clip, how);
    };
    // One context measures every text.
    HDC measuring = CreateCompatibleDC(nullptr);

    const Case cases[] = {
        {"XFillRectangle", [&] { XFillRectangle(d_, pix_, gc_, 10, 10, 100, 34); },
         [&] {
             with_gc_state(dc, thin_pen(), Brush::kSolid, nullptr, [&](HBRUSH brush) {
                 RECT r = {10, 10, 110, 44};
                 FillRect(dc, &r, brush);
             });
         }},
        {"XDrawLine", [&] { XDrawLine(d_, pix_, gc_, 3, 4, 150, 90); },
         [&] {
             with_gc_state(dc, thin_pen(), Brush::kNull, nullptr, [&](HBRUSH) {
                 MoveToEx(dc, 3, 4, nullptr);
                 LineTo(dc, 150, 90);
                 SetPixelV(dc, 150, 90, RGB(10, 20, 30));
             });
         }},
        {"XDrawRectangle", [&] { XDrawRectangle(d_, pix_, gc_, 10, 10, 100, 34); },
         [&] {
             with_gc_state(dc, thin_pen(), Brush::kNull, nullptr,
                           [&](HBRUSH) { Rectangle(dc, 10, 10, 111, 45); });
         }},
        {"XFillArc", [&] { XFillArc(d_, pix_, gc_, 10, 10, 40, 40, 0, 90 * 64); },
         [&] {
             with_gc_state(dc, thin_pen(), Brush::kSolid, nullptr,
                           [&](HBRUSH) { Pie(dc, 10, 10, 51, 51, 50, 30, 30, 10); });
         }},
        {"XDrawLines width 2",
         [&] {
             XSetLineAttributes(d_, gc_, 2, LineSolid, CapButt, JoinMiter);
             XDrawLines(d_, pix_, gc_, pts, 5, CoordModeOrigin);
             XSetLineAttributes(d_, gc_, 1, LineSolid, CapButt, JoinMiter);
         },
         [&] {
             with_gc_state(dc, wide_pen(), Brush::kNull, nullptr, [&](HBRUSH) {
                 Polyline(dc, native_pts, 5);
                 SetPixelV(dc, 190, 20, RGB(10, 20, 30));
             });
         }},
        {"XDrawString",
         [&] {
             XSetFont(d_, gc_, font_->fid);
             XDrawString(d_, pix_, gc_, 5, 60, kText, static_cast<int>(std::strlen(kText)));
         },
         [&] {
             with_gc_state(dc, thin_pen(), Brush::kSolid, native_font_, [&](HBRUSH) {
                 SetTextAlign(dc, TA_LEFT | TA_BASELINE);
                 MultiByteToWideChar(CP_UTF8, 0, kText, static_cast<int>(std::strlen(kText)), wide,
                                     64);
                 TextOutW(dc, 5, 60, wide, wide_n);
             });
         }},
        {"XFillRectangle clipped",
         [&] {
             XSetClipRectangles(d_, gc_, 0, 0, clips, 2, Unsorted);
             XFillRectangle(d_, pix_, gc_, 10, 10, 100, 34);
             XSetClipMask(d_, gc_, None);
         },
         [&] { fill_under(clip_region, Clip::kHeld); }},
        {"two clips in turn",
         [&] {
             XSetClipRectangles(d_, gc_, 0, 0, clips, 2, Unsorted);
             XFillRectangle(d_, pix_, gc_, 10, 10, 100, 34);
             XSetClipRectangles(d_, gc_, 0, 0, clips, 1, Unsorted);
             XFillRectangle(d_, pix_, gc_, 10, 10, 100, 34);
             XSetClipMask(d_, gc_, None);
         },
         [&] {
             fill_under(clip_region);
             fill_under(first_only);
         }},
        {"a clip of one rectangle that moves",
         [&] {
             // A new place at every call, as the hover readout's box goes.
             static short shift = 0;
             shift = static_cast<short>((shift + 7) % 50);
             XRectangle moved = {shift, 0, 60, 20};
             XSetClipRectangles(d_, gc_, 0, 0, &moved, 1, Unsorted);
             XFillRectangle(d_, pix_, gc_, 10, 10, 100, 34);
             XSetClipMask(d_, gc_, None);
         },
         [&] { fill_under(first_only); }},
        {"XTextWidth", [&] { XTextWidth(font_, kText, static_cast<int>(std::strlen(kText))); },
         [&] {
             HGDIOBJ old = SelectObject(measuring, native_font_);
             SIZE size;
             GetTextExtentPoint32W(measuring, wide, wide_n, &size);
             SelectObject(measuring, old);
         }},
        {"XCopyArea", [&] { XCopyArea(d_, pix_, pix_, gc_, 0, 0, 50, 40, 100, 60); },
         [&] {
             with_gc_state(dc, thin_pen(), Brush::kNull, nullptr,
                           [&](HBRUSH) { BitBlt(dc, 100, 60, 50, 40, dc, 0, 0, SRCCOPY); });
         }},
        {"XSetForeground", [&] { XSetForeground(d_, gc_, 0x0A141E); }, [] {}},
    };
    for (const Case& c : cases) {
        const long xlib = warm(c.xlib);
        const long gdi = warm(c.gdi);
        std::printf("%-20s %ld allocations (its GDI calls: %ld)\n", c.name, xlib, gdi);
        EXPECT_EQ(xlib, gdi) << c.name;
    }
    DeleteDC(measuring);
    DeleteObject(clip_region);
    DeleteObject(first_only);
}

// A sample's series is a wide line through the strips of its damage, and
// the Xlib layer selects the clip for every call: warm, selecting the same
// strips again and drawing allocates nothing (the visible area was made
// anew, and allocated, after every selection).
TEST_F(XlibAllocations, WideLineThroughStripsSelectedAgainAllocatesNothing) {
    const xlib_win32::DrawableImpl* target = xlib_win32::lookup_buffer(pix_);
    ASSERT_NE(target, nullptr);
    HDC dc = target->memory_dc;
    HRGN strips = CreateRectRgn(0, 0, 0, 0);
    for (int k = 0; k < 4; ++k) {
        HRGN r = CreateRectRgn(10 + 45 * k, 5 + 20 * k, 55 + 45 * k, 60 + 15 * k);
        CombineRgn(strips, strips, r, RGN_OR);
        DeleteObject(r);
    }
    const POINT pts[5] = {{5, 5}, {50, 110}, {90, 10}, {130, 70}, {190, 20}};
    HGDIOBJ old_pen = SelectObject(dc, wide_pen());
    const long n = warm([&] {
        SelectClipRgn(dc, strips);
        Polyline(dc, pts, 5);
    });
    std::printf("wide line, strips    %ld allocations\n", n);
    EXPECT_EQ(n, 0);
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, old_pen);
    DeleteObject(strips);
}

// A flush copies a mapped window's changed buffer to the window through the
// window's own DC (GetDC, BitBlt, ReleaseDC) and allocates nothing, the
// upload included; a buffer the window already shows is not copied again.
TEST_F(XlibAllocations, FlushAllocatesNothingOnceWarm) {
    Window w = XCreateSimpleWindow(d_, QZXRootWindow(d_, 0), 3000, 0, kW, kH, 0, 0, 0xFFFFFF);
    XMapWindow(d_, w);
    const xlib_win32::DrawableImpl* win = xlib_win32::lookup_buffer(w);
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->window_handle, nullptr);
    // The server answers the map (MapNotify, Expose) at a moment of its
    // own; its events, read during a measurement, would count there. A round
    // trip to the server (the pointer query) brings them in first.
    POINT pointer;
    ASSERT_TRUE(GetCursorPos(&pointer));
    XFlush(d_);
    XPending(d_);
    EXPECT_EQ(warm([&] {
                  XFlush(d_);
                  XPending(d_);
              }),
              0)
        << "nothing changed: no copy";
    // Clearing a pixel changes the buffer without allocating; the copy is
    // made when the thread next looks at its events.
    const long xlib = warm([&] {
        XClearArea(d_, w, 0, 0, 1, 1, False);
        XFlush(d_);
        XPending(d_);
    });
    const long gdi = warm([&] {
        HDC dc = GetDC(win->window_handle);
        BitBlt(dc, 0, 0, win->width, win->height, win->memory_dc, 0, 0, SRCCOPY);
        ReleaseDC(win->window_handle, dc);
        GdiFlush();
        MSG msg;  // the look at the queue that uploads the window
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    });
    std::printf("flush, one window    %ld allocations (its Win32 calls: %ld)\n", xlib, gdi);
    EXPECT_EQ(xlib, gdi);
    EXPECT_EQ(xlib, 0) << "a frame's present makes no DC";
    XDestroyWindow(d_, w);
}

// Events fill and empty the queues of both layers (the thread's messages,
// the display's events) at every pointer motion: once they have held a
// burst, another burst passes through them without an allocation. Posted
// closes go the whole way without asking the server anything.
TEST_F(XlibAllocations, EventsPassThroughTheQueuesWithoutAllocatingOnceWarm) {
    Window w = XCreateSimpleWindow(d_, QZXRootWindow(d_, 0), 3000, 0, kW, kH, 0, 0, 0xFFFFFF);
    Atom close = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d_, w, &close, 1);
    const xlib_win32::DrawableImpl* win = xlib_win32::lookup_buffer(w);
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->window_handle, nullptr);
    POINT pointer;  // a round trip: what the server sends about the new window is in
    ASSERT_TRUE(GetCursorPos(&pointer));
    XPending(d_);
    int read = 0, closes = 0;
    auto burst = [&] {
        for (int i = 0; i < 40; ++i) PostMessageW(win->window_handle, WM_CLOSE, 0, 0);
        while (XPending(d_) > 0) {
            XEvent e;
            XNextEvent(d_, &e);
            ++read;
            if (e.type == ClientMessage && e.xclient.window == w &&
                static_cast<Atom>(e.xclient.data.l[0]) == close)
                ++closes;
        }
    };
    EXPECT_EQ(warm(burst), 0);
    EXPECT_EQ(read, 3 * 40);
    EXPECT_EQ(closes, 3 * 40);
    XDestroyWindow(d_, w);
}

// Reading back a block, blending into it and putting it back is the card
// path of every themed widget: warm, it reuses the image records and the
// pixel block, and the unclipped put writes straight into the buffer.
TEST_F(XlibAllocations, ReadModifyPutCycleAllocatesNothingWhenWarm) {
    static uint32_t pixels[40 * 30];
    auto cycle = [&] {
        XImage* under = XGetImage(d_, pix_, 5, 5, 40, 30, AllPlanes, ZPixmap);
        ASSERT_NE(under, nullptr);
        XDestroyImage(under);
        XImage* img = XCreateImage(d_, QZXDefaultVisual(d_, 0), 24, ZPixmap, 0,
                                   reinterpret_cast<char*>(pixels), 40, 30, 32, 40 * 4);
        ASSERT_NE(img, nullptr);
        XPutImage(d_, pix_, gc_, img, 0, 0, 5, 5, 40, 30);
        img->data = nullptr;
        XDestroyImage(img);
    };
    EXPECT_EQ(warm(cycle), 0);
}

// The reused block must not leak into a later image's contents: every read
// returns what lies in the drawable now, also after a smaller read.
TEST_F(XlibAllocations, ReusedImageBlocksHoldTheCurrentPixels) {
    XSetForeground(d_, gc_, 0x00FF00);
    XFillRectangle(d_, pix_, gc_, 0, 0, kW, kH);
    XImage* big = XGetImage(d_, pix_, 0, 0, 50, 50, AllPlanes, ZPixmap);
    ASSERT_NE(big, nullptr);
    XDestroyImage(big);
    XSetForeground(d_, gc_, 0x0000FF);
    XFillRectangle(d_, pix_, gc_, 0, 0, 10, 10);
    for (int size : {10, 50}) {
        XImage* img = XGetImage(d_, pix_, 0, 0, size, size, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(XGetPixel(img, 0, 0), 0x0000FFu) << size;
        EXPECT_EQ(XGetPixel(img, size - 1, size - 1), size == 10 ? 0x0000FFu : 0x00FF00u) << size;
        XDestroyImage(img);
    }
    // Two images alive at once get two blocks.
    XImage* a = XGetImage(d_, pix_, 0, 0, 10, 10, AllPlanes, ZPixmap);
    XImage* b = XGetImage(d_, pix_, 40, 40, 10, 10, AllPlanes, ZPixmap);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->data, b->data);
    EXPECT_EQ(XGetPixel(a, 0, 0), 0x0000FFu);
    EXPECT_EQ(XGetPixel(b, 0, 0), 0x00FF00u);
    XDestroyImage(a);
    XDestroyImage(b);
}

}  // namespace
