// The window manager's close request (a real WM_DELETE_WINDOW client
// message sent by openbox on wmctrl's request) arrives as the close
// ClientMessage with the announced protocol atom, and closes nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "support.h"
#include "xlib/xlib.h"

namespace {

TEST(XlibWindowManagerTest, CloseRequestBecomesClientMessageAndTheWindowStays) {
    ASSERT_FALSE(xt::private_display().empty());
    pid_t wm =
        static_cast<pid_t>(atoi(xt::shell_output("openbox >/dev/null 2>&1 & echo $!").c_str()));
    ASSERT_GT(wm, 0);
    bool wm_ready = false;
    for (int i = 0; i < xt::kPollRounds && !wm_ready; ++i) {
        wm_ready = xt::x_command("wmctrl -m >/dev/null 2>&1") == 0;
        if (!wm_ready) usleep(xt::kPollPause);
    }
    ASSERT_TRUE(wm_ready) << "openbox did not start";

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    std::string title = xt::unique_title("close");
    Window w = XCreateSimpleWindow(d, 1, 20, 20, 120, 90, 1, 0, 0xFFFFFF);
    XStoreName(d, w, title.c_str());
    Atom protocol = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &protocol, 1);
    // Openbox announces itself before it manages windows, and drops a map
    // request that comes in between: map again until it has framed ours.
    std::string xid;
    for (int attempt = 0; attempt < 50 && xid.empty(); ++attempt) {
        XUnmapWindow(d, w);
        XMapWindow(d, w);
        for (int i = 0; i < 20 && xid.empty(); ++i) {
            XPending(d);
            xid = xt::shell_output("xdotool search --onlyvisible --name '^" + title + "$'");
            usleep(xt::kPollPause);
        }
    }
    ASSERT_FALSE(xid.empty()) << xt::shell_output("xwininfo -root -tree | grep -i xlibtest");

    ASSERT_EQ(xt::x_command("wmctrl -i -c " + xid), 0);
    XEvent e;
    ASSERT_TRUE(xt::wait_event(d, ClientMessage, &e));
    EXPECT_EQ(e.xclient.window, w);
    EXPECT_EQ(e.xclient.format, 32);
    EXPECT_EQ(e.xclient.message_type, XInternAtom(d, "WM_PROTOCOLS", True));
    EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]), protocol);
    EXPECT_NE(e.xclient.data.l[1], 0) << "the tick count of the request";

    for (int i = 0; i < 20; ++i) XPending(d);
    XWindowAttributes a;
    ASSERT_EQ(XGetWindowAttributes(d, w, &a), 1);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(xt::shell_output("xdotool search --onlyvisible --name '^" + title + "$'"), xid);
    XCloseDisplay(d);
    kill(wm, SIGTERM);
}

}  // namespace
