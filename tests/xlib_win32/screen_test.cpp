// What the X server shows of a window: drawing reaches it only at a flush.
//
// On a server of this program's own. On a shared one another program's
// window may cover ours and go away again; that exposes ours, and answering
// an exposure shows the buffer as it is, the unflushed drawing included
// (a repaint copies the whole buffer), while the covering window's pixels
// are what the server shows meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support.h"
#include "xlib/xlib.h"

namespace {

TEST(XlibScreenTest, DrawingReachesTheScreenOnlyAtFlush) {
    ASSERT_FALSE(xt::private_display().empty());
    ASSERT_EQ(system("command -v xwd >/dev/null"), 0) << "xwd (Debian x11-apps) reads the server";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    std::string title = xt::unique_title("flush");
    Window w = XCreateSimpleWindow(d, 1, 10, 10, 64, 48, 1, 0, 0x0000FF);
    XStoreName(d, w, title.c_str());
    // The server's exposure of the mapped window is its one repaint, which
    // copies the whole buffer to the screen; it must be behind us before
    // the drawing.
    XSelectInput(d, w, ExposureMask);
    XMapWindow(d, w);
    XEvent exposed;
    ASSERT_TRUE(xt::wait_event(d, Expose, &exposed)) << "the server exposes the mapped window";
    std::string xid = xt::x_window(d, title);
    ASSERT_FALSE(xid.empty());
    ASSERT_TRUE(xt::poll_until(d, [&] { return xt::server_image(xid).at(30, 30) == 0x0000FF; }))
        << "the mapped window shows its background";

    GC gc = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc, 0xFF0000);
    XFillRectangle(d, w, gc, 0, 0, 64, 48);
    EXPECT_EQ(xt::pixel_at(d, w, 30, 30), 0xFF0000u) << "XGetImage reads the buffer";
    for (int i = 0; i < 20; ++i) XPending(d);
    EXPECT_EQ(xt::server_image(xid).at(30, 30), 0x0000FFu) << "not on the screen before a flush";
    EXPECT_FALSE(XCheckTypedEvent(d, Expose, &exposed)) << "nothing exposed the window meanwhile";

    XFlush(d);
    EXPECT_TRUE(xt::poll_until(d, [&] { return xt::server_image(xid).at(30, 30) == 0xFF0000; }));
    XFreeGC(d, gc);
    XCloseDisplay(d);
}

}  // namespace
