// Real input (XTEST through xdotool) into a mapped window on a private X
// server without a window manager: keys through XLookupString, buttons and
// wheel notches, the queue calls with key events, and the QZX wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "xlib/xlib.h"

namespace {

class XlibInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(xt::private_display().empty()) << "could not start Xvfb";
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
        title_ = xt::unique_title("input");
        w_ = XCreateSimpleWindow(d_, 1, 0, 0, 200, 150, 1, 0, 0xFFFFFF);
        XStoreName(d_, w_, title_.c_str());
        XSelectInput(d_, w_, KeyPressMask | ButtonPressMask | ExposureMask);
        XMapWindow(d_, w_);
        xid_ = xt::x_window(d_, title_);
        ASSERT_FALSE(xid_.empty());
        ASSERT_EQ(xt::x_command("xdotool windowfocus --sync " + xid_ + " mousemove --window " +
                                xid_ + " 50 40"),
                  0);
        // The focus and pointer changes have arrived once a motion event did.
        XEvent e;
        ASSERT_TRUE(xt::wait_event(d_, MotionNotify, &e));
        XSync(d_, True);
    }
    void TearDown() override {
        if (d_) XCloseDisplay(d_);
    }

    // The next KeyPress whose KeySym is not a modifier's.
    bool next_key(XEvent* out, KeySym* keysym) {
        return xt::poll_until(d_, [&] {
            while (XCheckTypedEvent(d_, KeyPress, out)) {
                *keysym = XLookupKeysym(&out->xkey, 0);
                if (*keysym != XK_Shift_L && *keysym != XK_Alt_L && *keysym != XK_Control_L) {
                    return true;
                }
            }
            return false;
        });
    }

    Display* d_ = nullptr;
    Window w_ = 0;
    std::string title_;
    std::string xid_;
};

TEST_F(XlibInputTest, KeysGiveKeysymTextAndModifiers) {
    struct Case {
        const char* xdotool;
        KeySym keysym;
        const char* text;
        unsigned int modifiers;
    };
    const Case cases[] = {
        {"a", XK_a, "a", 0},
        {"shift+a", XK_A, "A", ShiftMask},
        {"shift+1", XK_1, "!", ShiftMask},
        {"shift+Tab", XK_ISO_Left_Tab, "\t", ShiftMask},
        {"KP_Enter", XK_KP_Enter, "\r", 0},
        {"BackSpace", XK_BackSpace, "\b", 0},
        {"Left", XK_Left, "", 0},
        {"Return", XK_Return, "\r", 0},
        {"ctrl+a", XK_a, "\x01", ControlMask},
        {"alt+F4", XK_F4, "", Mod1Mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdotool);
        ASSERT_EQ(xt::x_command(std::string("xdotool key ") + c.xdotool), 0);
        XEvent e;
        KeySym k = 0;
        ASSERT_TRUE(next_key(&e, &k));
        EXPECT_EQ(e.xkey.window, w_);
        EXPECT_EQ(e.xkey.root, 1u);
        EXPECT_EQ(e.xkey.same_screen, 1);
        EXPECT_EQ(e.xkey.state & (ShiftMask | ControlMask | Mod1Mask), c.modifiers);
        EXPECT_EQ(e.xkey.x, 50);
        EXPECT_EQ(e.xkey.y, 40);
        char buf[32] = {};
        KeySym looked = 0;
        int n = XLookupString(&e.xkey, buf, 31, &looked, nullptr);
        EXPECT_EQ(looked, c.keysym);
        EXPECT_EQ(std::string(buf, n), c.text);
        XEvent copy = e;
        EXPECT_EQ(XLookupString(&copy.xkey, buf, 31, nullptr, nullptr), n) << "copies work too";
        XSync(d_, True);
    }
    XWindowAttributes a;
    ASSERT_EQ(XGetWindowAttributes(d_, w_, &a), 1);
    EXPECT_EQ(a.map_state, IsViewable) << "Alt+F4 did not close the window";
    EXPECT_EQ(xt::shell_output("xdotool search --onlyvisible --name '^" + title_ + "$'"), xid_);
}

// A key event says where the pointer was when the key went down, not where
// it is when the program reads its queue: here the pointer has moved on
// before the queue is looked at.
TEST_F(XlibInputTest, KeysCarryThePointerPositionOfTheirOwnMoment) {
    ASSERT_EQ(xt::x_command("xdotool mousemove --window " + xid_ +
                            " 30 20 key a mousemove --window " + xid_ + " 120 90"),
              0);
    XEvent e;
    KeySym keysym = NoSymbol;
    ASSERT_TRUE(next_key(&e, &keysym));
    EXPECT_EQ(keysym, XK_a);
    EXPECT_EQ(e.xkey.x, 30);
    EXPECT_EQ(e.xkey.y, 20);
}

TEST_F(XlibInputTest, KeyReleaseHasAKeysymButNoText) {
    ASSERT_EQ(xt::x_command("xdotool key a"), 0);
    XEvent e;
    ASSERT_TRUE(xt::wait_event(d_, KeyRelease, &e)) << "delivered whatever the mask";
    char buf[8];
    KeySym k = 0;
    EXPECT_EQ(XLookupString(&e.xkey, buf, sizeof buf, &k, nullptr), 0);
    EXPECT_EQ(k, static_cast<KeySym>(XK_a));
}

TEST_F(XlibInputTest, ButtonsCarryTheirMaskAndWheelNotchesComeAsPairs) {
    ASSERT_EQ(xt::x_command("xdotool click 1"), 0);
    XEvent press, release;
    ASSERT_TRUE(xt::wait_event(d_, ButtonPress, &press));
    ASSERT_TRUE(xt::wait_event(d_, ButtonRelease, &release));
    EXPECT_EQ(press.xbutton.button, 1u);
    EXPECT_EQ(press.xbutton.x, 50);
    EXPECT_EQ(press.xbutton.y, 40);
    EXPECT_EQ(press.xbutton.state & Button1Mask, static_cast<unsigned>(Button1Mask));
    EXPECT_EQ(release.xbutton.state & Button1Mask, 0u);
    int dx = press.xbutton.x_root - press.xbutton.x, dy = press.xbutton.y_root - press.xbutton.y;
    EXPECT_GE(dx, 0);
    EXPECT_GE(dy, 0);

    for (unsigned int button : {4u, 5u}) {
        SCOPED_TRACE(button);
        XSync(d_, True);
        ASSERT_EQ(xt::x_command("xdotool click " + std::to_string(button)), 0);
        ASSERT_TRUE(xt::wait_event(d_, ButtonPress, &press));
        ASSERT_TRUE(xt::wait_event(d_, ButtonRelease, &release));
        EXPECT_EQ(press.xbutton.button, button);
        EXPECT_EQ(release.xbutton.button, button);
        EXPECT_EQ(press.xbutton.x, 50);
        EXPECT_EQ(press.xbutton.x_root, 0) << "wheel buttons carry no root position";
        EXPECT_EQ(release.xany.serial, press.xany.serial + 1);
    }
}

// The second press of a fast double click arrives as a double-click
// message; it is a press all the same: two presses, two releases.
TEST_F(XlibInputTest, DoubleClickGivesTwoPressesAndTwoReleases) {
    ASSERT_EQ(xt::x_command("xdotool click --repeat 2 --delay 30 1"), 0);
    std::vector<int> types;
    xt::poll_until(d_, [&] {
        XEvent e;
        while (XCheckMaskEvent(d_, ButtonPressMask | ButtonReleaseMask, &e)) {
            types.push_back(e.type);
        }
        return types.size() >= 4;
    });
    for (int i = 0; i < 20; ++i) {
        XEvent e;
        while (XCheckMaskEvent(d_, ButtonPressMask | ButtonReleaseMask, &e)) {
            types.push_back(e.type);
        }
        usleep(xt::kPollPause);
    }
    EXPECT_EQ(types, (std::vector<int>{ButtonPress, ButtonRelease, ButtonPress, ButtonRelease}));
}

TEST_F(XlibInputTest, CheckMaskEventSkipsKeysAndSyncDiscardsThem) {
    ASSERT_EQ(xt::x_command("xdotool key a b"), 0);
    ASSERT_TRUE(xt::poll_until(d_, [&] { return XPending(d_) >= 4; }));
    XClearArea(d_, w_, 0, 0, 2, 2, True);
    XEvent e;
    ASSERT_TRUE(XCheckMaskEvent(d_, ExposureMask, &e));
    EXPECT_EQ(e.type, Expose);
    KeySym order[2] = {};
    for (KeySym& k : order) {
        ASSERT_TRUE(XCheckMaskEvent(d_, KeyPressMask, &e));
        k = XLookupKeysym(&e.xkey, 0);
    }
    EXPECT_EQ(order[0], static_cast<KeySym>(XK_a));
    EXPECT_EQ(order[1], static_cast<KeySym>(XK_b));
    EXPECT_FALSE(XCheckMaskEvent(d_, ExposureMask | KeyPressMask, &e));
    EXPECT_TRUE(XCheckMaskEvent(d_, KeyReleaseMask, &e));

    ASSERT_EQ(xt::x_command("xdotool key c d e"), 0);
    ASSERT_TRUE(xt::poll_until(d_, [&] { return XPending(d_) >= 6; }));
    XSync(d_, True);
    EXPECT_EQ(XPending(d_), 0);
}

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST_F(XlibInputTest, WaitRunsOutWhenNothingComes) {
    auto start = Clock::now();
    EXPECT_EQ(QZXWaitForInput(d_, 300), 0);
    EXPECT_GE(ms_since(start), 290) << "the whole time-out was waited";
}

TEST_F(XlibInputTest, WaitEndsForQueuedEventsAndForArrivingInput) {
    XClearArea(d_, w_, 0, 0, 1, 1, True);
    EXPECT_EQ(QZXWaitForInput(d_, 60000), 1) << "an event already queued";
    XSync(d_, True);

    std::thread typist([] { xt::x_command("sleep 0.2; xdotool key z"); });
    EXPECT_EQ(QZXWaitForInput(d_, 60000), 1) << "input arriving during the wait";
    typist.join();
    XEvent e;
    KeySym k = 0;
    ASSERT_TRUE(next_key(&e, &k));
    EXPECT_EQ(k, static_cast<KeySym>(XK_z));
}

TEST_F(XlibInputTest, WaitDoesNotHoldTheDisplayLock) {
    std::atomic<bool> locked{false};
    std::thread worker([&] {
        usleep(100000);
        XLockDisplay(d_);
        locked = true;
        XUnlockDisplay(d_);
        xt::x_command("xdotool key y");  // wakes the waiting thread
    });
    int woke = QZXWaitForInput(d_, 10000);
    bool locked_while_waiting = locked;
    worker.join();
    EXPECT_EQ(woke, 1);
    EXPECT_TRUE(locked_while_waiting);
}

}  // namespace
