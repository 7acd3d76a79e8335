// Key text that is more than one byte of UTF-8, from a real key of a
// German layout set before the layer connects: XLookupString cuts it to the
// caller's buffer. And the table of key texts over many keys: it keeps the
// recent ones and does not grow.
#include <gtest/gtest.h>
#include <malloc.h>
#include <windows.h>

#include <string>

#include "internal.h"
#include "support.h"
#include "xlib/xlib.h"

namespace {

TEST(XlibKeyTextTest, LookupStringCutsMultiByteTextToTheBuffer) {
    ASSERT_FALSE(xt::private_display().empty());
    ASSERT_EQ(xt::x_command("setxkbmap de"), 0);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    std::string title = xt::unique_title("keytext");
    Window w = XCreateSimpleWindow(d, 1, 0, 0, 120, 90, 1, 0, 0xFFFFFF);
    XStoreName(d, w, title.c_str());
    XMapWindow(d, w);
    std::string xid = xt::x_window(d, title);
    ASSERT_FALSE(xid.empty());
    ASSERT_EQ(xt::x_command("xdotool windowfocus --sync " + xid + " key odiaeresis"), 0);
    XEvent e;
    ASSERT_TRUE(xt::wait_event(d, KeyPress, &e));
    char buf[4] = {};
    EXPECT_EQ(XLookupString(&e.xkey, buf, 1, nullptr, nullptr), 1);
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xC3) << "first byte of UTF-8 o-umlaut";
    EXPECT_EQ(XLookupString(&e.xkey, buf, 4, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(buf, 2), "\xC3\xB6");
    XCloseDisplay(d);
}

TEST(XlibKeyTextTest, TenThousandKeysLeaveTheTableItsSize) {
    ASSERT_FALSE(xt::private_display().empty());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window w = XCreateSimpleWindow(d, 1, 0, 0, 120, 90, 1, 0, 0xFFFFFF);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask);
    const xlib_win32::DrawableImpl* impl = xlib_win32::lookup(w);
    ASSERT_NE(impl, nullptr);
    HWND hwnd = impl->window_handle;
    XEvent first = {};
    // One press and release of A through the window procedure; the press's
    // text and KeySym as XLookupString reads them.
    auto key_a = [&](std::string* text, KeySym* sym) {
        SendMessageW(hwnd, WM_KEYDOWN, 'A', 1 | (0x26 << 16));
        SendMessageW(hwnd, WM_KEYUP, 'A', 1 | (0x26 << 16) | (3u << 30));
        XEvent e;
        while (XPending(d) > 0) {
            XNextEvent(d, &e);
            if (e.type != KeyPress) continue;
            if (first.type == 0) first = e;
            char buf[8];
            const int n = XLookupString(&e.xkey, buf, sizeof buf, sym, nullptr);
            *text = std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    };
    std::string text;
    KeySym sym = NoSymbol;
    for (int i = 0; i < 200; ++i) key_a(&text, &sym);
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 10000; ++i) key_a(&text, &sym);
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_EQ(text, "a");
    EXPECT_EQ(sym, static_cast<KeySym>(XK_a));
    EXPECT_LT(after, before + 64 * 1024) << "heap grew by " << after - before << " bytes";
    // The first press is 20,000 events old: its text is gone.
    char buf[8];
    EXPECT_EQ(XLookupString(&first.xkey, buf, sizeof buf, &sym, nullptr), 0);
    EXPECT_EQ(sym, static_cast<KeySym>(NoSymbol));
    XCloseDisplay(d);
}

}  // namespace
