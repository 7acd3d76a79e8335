// Key text that is more than one byte of UTF-8, from a real key of a
// German layout set before the layer connects: XLookupString cuts it to the
// caller's buffer.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
