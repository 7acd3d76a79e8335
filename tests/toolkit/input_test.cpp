// Real input on the user's path: XTEST clicks and typing through xdotool
// reach the widgets as X events from XNextEvent, the way the application
// routes them. The pointer and keyboard are the server's, so the program
// runs on an Xvfb of its own rather than the one its neighbours share.
#include <gtest/gtest.h>

#include "portable_env.h"

#include <cstdlib>
#include <string>

#include "design_guard.h"
#include "display_fixture.h"
#include "private_xvfb.h"
#include "toolkit/button.h"
#include "toolkit/entry.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;

constexpr const char* kTitle = "toolkit real input";

class RealInput : public DisplayTest {
  protected:
    static void SetUpTestSuite() {
        static testsupport::PrivateXvfb server;
        ASSERT_FALSE(server.display().empty()) << "no private Xvfb";
        testsupport::set_env("DISPLAY", server.display().c_str());
        toolkit_test::g_window_x = 0;  // the pointer has to reach it
    }
    void SetUp() override {
        DisplayTest::SetUp();
        DesignGuard::rounded(false);
        XStoreName(dpy(), win(), kTitle);
        XFlush(dpy());
        manager_ = toolkit_test::make_manager();
        manager_.add_style_ex("default", {230, 230, 230}, {200, 200, 200}, {0, 0, 0}, {0, 0, 0}, 0,
                              1, kFixed13);
    }
    int xdotool(const std::string& args) {
        const char* display = std::getenv("DISPLAY");
        return testsupport::run_with_display(
            display ? display : "",
            "xdotool search --sync --name '" + std::string(kTitle) + "' " + args);
    }
    // Routes events to the widgets until done() holds, for at most a
    // bounded number of waits.
    template <typename Done>
    void pump(GtkButton& b, GtkEntry& e, Done done) {
        for (int round = 0; round < 300 && !done(); ++round) {
            if (XPending(dpy()) == 0) {
                QZXWaitForInput(dpy(), 100);
                continue;
            }
            XEvent ev;
            XNextEvent(dpy(), &ev);
            if (ev.type == ButtonPress) {
                b.on_button_press(ev.xbutton.x, ev.xbutton.y, ev.xbutton.button) ||
                    e.on_button_press(ev.xbutton.x, ev.xbutton.y, ev.xbutton.button);
            } else if (ev.type == ButtonRelease) {
                b.on_button_release(ev.xbutton.x, ev.xbutton.y, ev.xbutton.button) ||
                    e.on_button_release(ev.xbutton.x, ev.xbutton.y, ev.xbutton.button);
            } else if (ev.type == KeyPress) {
                char text[32] = {};
                KeySym ks = 0;
                XLookupString(&ev.xkey, text, sizeof text - 1, &ks, nullptr);
                e.on_key(ks, text);
            }
        }
    }
    SStyle_Manager manager_;
    DesignGuard guard_;
};

TEST_F(RealInput, ClickAButtonAndTypeIntoAnEntry) {
    GtkButton b(dpy(), 0, win(), gc(), &manager_, 100, 100, 100, 34);
    int clicks = 0;
    b.on_click = [&] { ++clicks; };
    GtkEntry e(dpy(), 0, win(), gc(), &manager_, 100, 200, 120, 34);
    e.set_text("");
    e.digits_only = true;
    int changes = 0;
    e.on_change = [&] { ++changes; };
    b.draw();
    e.draw();
    ASSERT_EQ(xdotool("windowfocus --sync mousemove --window %1 150 117 click 1"), 0);
    pump(b, e, [&] { return clicks == 1; });
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.focused);
    ASSERT_EQ(xdotool("mousemove --window %1 130 217 click 1"), 0);
    pump(b, e, [&] { return e.focused; });
    ASSERT_TRUE(e.focused);
    ASSERT_EQ(xdotool("type --delay 20 '12a3'"), 0);
    pump(b, e, [&] { return e.text.size() >= 3; });
    EXPECT_EQ(e.text, "123") << "the letter is filtered out";
    ASSERT_EQ(xdotool("key BackSpace"), 0);
    pump(b, e, [&] { return e.text.size() == 2; });
    EXPECT_EQ(e.text, "12");
    EXPECT_EQ(changes, 4);
}

}  // namespace
