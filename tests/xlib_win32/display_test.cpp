// The display, drawable ids, the off-screen window buffer and the window
// calls, against the test command's X server (DISPLAY).
#include <gtest/gtest.h>
#include <windows.h>

#include "portable_env.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"
#include "xlib/xlib.h"

namespace {

// The three channel bytes differ, so a buffer with red and blue swapped would read 0x604020 and
// fail the pixel checks.
constexpr uint32_t kBackground = 0x204060;

// Opens the display anew for each test and closes it afterwards. The restart of the ids on
// reopening lets a test count on the first window being 2. TearDown runs even when the assertion
// in SetUp fails, hence its null check.
class XlibDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr) << "no X server in DISPLAY";
    }
    void TearDown() override {
        if (d_) XCloseDisplay(d_);
    }
    // The window comes back unmapped. Its drawing buffer can be used at once, but a test that
    // needs the window on the server has to map it first.
    Window make_window(int w, int h, uint32_t bg = kBackground) {
        return XCreateSimpleWindow(d_, QZXRootWindow(d_, 0), 10, 10, w, h, 1, 0, bg);
    }
    Display* d_ = nullptr;
};

TEST_F(XlibDisplayTest, IdsStartAtTwoAndRestartAfterClose) {
    // Opens are not counted: after this second open, the single XCloseDisplay below is enough to
    // restart the numbering.
    EXPECT_EQ(XOpenDisplay(nullptr), d_) << "one display per process";
    // The root holds id 1, which is why created drawables begin at 2.
    EXPECT_EQ(QZXRootWindow(d_, QZXDefaultScreen(d_)), 1u);
    Window w = make_window(20, 20);
    Pixmap p = XCreatePixmap(d_, w, 4, 4, 24);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(p, 3u) << "windows and pixmaps share one numbering";
    XCloseDisplay(d_);
    // Stored in d_ again because the old pointer was closed above; TearDown then closes this
    // display and not the old one.
    d_ = XOpenDisplay(nullptr);
    ASSERT_NE(d_, nullptr);
    EXPECT_EQ(make_window(20, 20), 2u);
    EXPECT_EQ(XCreatePixmap(d_, 1, 4, 4, 24), 3u);
}

TEST_F(XlibDisplayTest, ScreenQueriesDescribeOneTrueColourScreen) {
    Visual* v = QZXDefaultVisual(d_, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(static_cast<void*>(v), static_cast<void*>(d_)) << "the visual leads the display";
    EXPECT_EQ(v->c_class, TrueColor);
    EXPECT_EQ(v->red_mask, 0xFF0000u);
    EXPECT_EQ(QZXWhitePixel(d_, 0), 0xFFFFFFu);
    EXPECT_EQ(QZXBlackPixel(d_, 0), 0u);
    EXPECT_EQ(QZXDefaultDepth(d_, 0), 32);
    EXPECT_NE(QZXDefaultGC(d_, 0), nullptr);
    // The expected width is asked of the X server by a separate program. Its output is the width
    // and height on one line, so for "1280 800" cut passes on 1280.
    EXPECT_EQ(QZXDisplayWidth(d_, 0),
              atoi(xt::shell_output("xdotool getdisplaygeometry | cut -d' ' -f1").c_str()));
    EXPECT_EQ(ConnectionNumber(d_), -1);
    // Starting from 7 makes untouched outputs visible: they would add up to 21 instead of 0.
    int a = 7, b = 7, c = 7;
    EXPECT_EQ(XQueryExtension(d_, "MIT-SHM", &a, &b, &c), 0);
    EXPECT_EQ(a + b + c, 0);
}

TEST(XlibDisplayNoServerTest, OpenFailsWithoutAnXServer) {
    // The threadsafe style runs the test program afresh for the child, so no display opened by an
    // earlier test is inherited. The changed environment also stays in that child, and the exit
    // code carries the result back.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testsupport::unset_env("DISPLAY");
            _exit(XOpenDisplay(nullptr) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Before the first XOpenDisplay of a process nothing exists to draw on.
TEST(XlibDisplayNoServerTest, BeforeOpeningNothingIsThere) {
    // A fresh process is essential here: a plain fork would carry over whatever earlier tests had
    // already opened. The checks are joined by &&, so the first one that does not hold ends the
    // chain and gives exit code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool empty = XPending(nullptr) == 0 && QZXDefaultGC(nullptr, 0) == nullptr &&
                         XFillRectangle(nullptr, 1, nullptr, 0, 0, 1, 1) == 0 &&
                         XCreatePixmap(nullptr, 1, 2, 2, 24) == 0 &&
                         XGetImage(nullptr, 1, 0, 0, 1, 1, AllPlanes, ZPixmap) == nullptr &&
                         QZXWaitForInput(nullptr, 0) == -1;
            _exit(empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(XlibDisplayTest, NewWindowBufferIsClientSizedAndFilledWithBackground) {
    Window w = make_window(960, 680);
    ASSERT_NE(w, 0u);
    unsigned int width = 0, height = 0, depth = 0;
    Window root = 0;
    ASSERT_EQ(XGetGeometry(d_, w, &root, nullptr, nullptr, &width, &height, nullptr, &depth), 1);
    EXPECT_EQ(root, 1u);
    // The border of 1 that make_window asks for is not part of the size.
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 680u);
    EXPECT_EQ(depth, 32u);
    XImage* img = XGetImage(d_, w, 0, 0, 960, 680, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    // Counts mismatches over 652,800 pixels so that a broken fill gives one failure with a number
    // rather than a line per pixel. The pixels are compared unmasked, so the top byte has to be 0
    // as well.
    int wrong = 0;
    for (int y = 0; y < 680; ++y) {
        for (int x = 0; x < 960; ++x) wrong += XGetPixel(img, x, y) != kBackground;
    }
    XDestroyImage(img);
    EXPECT_EQ(wrong, 0);

    XWindowAttributes a;
    ASSERT_EQ(XGetWindowAttributes(d_, w, &a), 1);
    EXPECT_EQ(a.map_state, IsUnmapped);
    EXPECT_EQ(a.width, 960);
    XSelectInput(d_, w, ExposureMask | KeyPressMask);
    XMapWindow(d_, w);
    // The new state must be visible as soon as XMapWindow returns; no event is read in between.
    ASSERT_EQ(XGetWindowAttributes(d_, w, &a), 1);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.your_event_mask, ExposureMask | KeyPressMask);
    EXPECT_EQ(XGetWindowAttributes(d_, 99, &a), 0);
    EXPECT_EQ(XGetWindowAttributes(d_, w, nullptr), 0);
}

// One XClearArea call on a 10 by 10 window: the rectangle as passed in, and the part of it that
// lies inside the window. An empty result is written as four zeros, which no pixel satisfies.
struct ClearCase {
    const char* name;
    int x, y;
    unsigned int w, h;
    int cleared_x0, cleared_y0, cleared_x1, cleared_y1;  // expected, exclusive ends
};

// Mappings of this process of `bytes` (and at most a few pages more).
int mappings_of_size(unsigned long bytes) {
    // Room for rounding up to whole pages and for a small header beside the pixels. A mapping
    // larger than that is taken for something else.
    constexpr unsigned long kSlack = 64 * 1024;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line)) {
        // A line starts with "start-end" in hex. stoul stops at the first character that is not a
        // digit, so "7f00-8f00 rw-p" gives 0x7f00 here and 0x8f00 below, a size of 0x1000.
        const unsigned long start = std::stoul(line, nullptr, 16);
        const unsigned long end = std::stoul(line.substr(line.find('-') + 1), nullptr, 16);
        count += end - start >= bytes && end - start <= bytes + kSlack;
    }
    return count;
}

// A screen-sized buffer (and, with shared memory, a segment and a round
// trip) for the root only once something draws on it or reads it.
TEST_F(XlibDisplayTest, RootGetsItsBufferWhenFirstUsed) {
    const int sw = QZXDisplayWidth(d_, 0), sh = QZXDisplayHeight(d_, 0);
    // Four bytes per pixel; the cast comes first so that the product is formed in unsigned long. A
    // 1920 by 1080 screen gives 8,294,400 bytes.
    const unsigned long screen_bytes = static_cast<unsigned long>(sw) * sh * 4;
    unsigned int width = 0, height = 0;
    // Asking for the root's size must not create its buffer; the count of 0 further down covers
    // this call as well as the work on an ordinary window.
    ASSERT_EQ(XGetGeometry(d_, 1, nullptr, nullptr, nullptr, &width, &height, nullptr, nullptr), 1);
    EXPECT_EQ(width, static_cast<unsigned>(sw));
    EXPECT_EQ(height, static_cast<unsigned>(sh));
    Window w = make_window(40, 30);
    XMapWindow(d_, w);
    XFillRectangle(d_, w, QZXDefaultGC(d_, 0), 0, 0, 10, 10);
    XFlush(d_);
    EXPECT_EQ(mappings_of_size(screen_bytes), 0) << "nothing has used the root";

    GC gc = XCreateGC(d_, 1, 0, nullptr);
    XSetForeground(d_, gc, 0x123456);
    XFillRectangle(d_, 1, gc, 5, 6, 7, 8);
    EXPECT_EQ(mappings_of_size(screen_bytes), 1);
    // The fill covers x 5 to 11 and y 6 to 13. The read starts at x 4 and is 9 wide, so image
    // columns 1 to 7 are filled, while columns 0 and 8 lie just outside and must still be 0.
    XImage* img = XGetImage(d_, 1, 4, 6, 9, 8, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int wrong = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
            wrong += (XGetPixel(img, x, y) & 0xFFFFFF) != (x >= 1 && x < 8 ? 0x123456u : 0u);
        }
    }
    XDestroyImage(img);
    EXPECT_EQ(wrong, 0);
    XFreeGC(d_, gc);
}

TEST_F(XlibDisplayTest, ClearAreaFillsTheCutRectangleAndQueuesExposeWhenAsked) {
    // "negative origin" spans -3 to 2 and is cut to 0 to 2; "past the edge" spans 8 to 18 and is
    // cut to 8 to 10. A zero size clears nothing here, unlike in the X protocol, where it reaches
    // to the window's far edge.
    const ClearCase cases[] = {
        {"inside", 2, 3, 4, 2, 2, 3, 6, 5},
        {"negative origin", -3, -3, 5, 5, 0, 0, 2, 2},
        {"past the edge", 8, 8, 10, 10, 8, 8, 10, 10},
        {"zero width", 2, 2, 0, 5, 0, 0, 0, 0},
        {"zero height", 2, 2, 5, 0, 0, 0, 0, 0},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w = make_window(10, 10, 0xABCDEF);
        GC gc = XCreateGC(d_, w, 0, nullptr);
        XFillRectangle(d_, w, gc, 0, 0, 10, 10);  // black everywhere
        ASSERT_EQ(XClearArea(d_, w, c.x, c.y, c.w, c.h, True), 1);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                bool in =
                    x >= c.cleared_x0 && x < c.cleared_x1 && y >= c.cleared_y0 && y < c.cleared_y1;
                ASSERT_EQ(xt::pixel_at(d_, w, x, y), in ? 0xABCDEFu : 0u) << x << "," << y;
            }
        }
        XEvent e;
        // The window has selected no events, yet the Expose is queued: XClearArea does not consult
        // the mask. Taking it out here also keeps it from being mistaken for the next case's
        // event.
        ASSERT_TRUE(XCheckTypedEvent(d_, Expose, &e)) << "exposures give an Expose even when empty";
        EXPECT_EQ(e.xexpose.window, w);
        // The event carries the rectangle as requested, not as cut: for "negative origin" x is -3
        // and the width 5.
        EXPECT_EQ(e.xexpose.x, c.x);
        EXPECT_EQ(e.xexpose.y, c.y);
        EXPECT_EQ(e.xexpose.width, static_cast<int>(c.w));
        EXPECT_EQ(e.xexpose.height, static_cast<int>(c.h));
        EXPECT_EQ(e.xexpose.count, 0);
        XFreeGC(d_, gc);
    }
    Window w = make_window(10, 10);
    XSync(d_, True);
    XClearArea(d_, w, 0, 0, 5, 5, False);
    XEvent e;
    EXPECT_FALSE(XCheckTypedEvent(d_, Expose, &e)) << "no exposures asked, none queued";
    EXPECT_EQ(XClearArea(d_, 77, 0, 0, 5, 5, True), 0);
}

TEST_F(XlibDisplayTest, ResizeKeepsOverlapFillsBackgroundAndQueuesConfigureWhenSelected) {
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "StructureNotifyMask" : "no mask");
        Window w = make_window(40, 30, 0x112233);
        if (selected) XSelectInput(d_, w, StructureNotifyMask);
        GC gc = XCreateGC(d_, w, 0, nullptr);
        XSetForeground(d_, gc, 0xFF00FF);
        XFillRectangle(d_, w, gc, 0, 0, 40, 30);
        // Changed after creation and before the resize, so the new area shows which of the two
        // backgrounds is used. Pixels already drawn are not affected.
        XSetWindowBackground(d_, w, 0x00FF00);
        XSync(d_, True);

        // Wider but lower: the overlap is 40 by 20, its last pixel (39, 19). Column 40 is the
        // first new one.
        ASSERT_EQ(XResizeWindow(d_, w, 60, 20), 1);
        unsigned int width = 0, height = 0;
        XGetGeometry(d_, w, nullptr, nullptr, nullptr, &width, &height, nullptr, nullptr);
        EXPECT_EQ(width, 60u);
        EXPECT_EQ(height, 20u);
        EXPECT_EQ(xt::pixel_at(d_, w, 39, 19), 0xFF00FFu) << "overlap kept";
        EXPECT_EQ(xt::pixel_at(d_, w, 40, 0), 0x00FF00u) << "new area has the background";
        EXPECT_EQ(xt::pixel_at(d_, w, 59, 19), 0x00FF00u);

        int configures = 0;
        XEvent e;
        // Keeps looking after the first hit so that a second ConfigureNotify for the same resize
        // would be counted.
        for (int i = 0; i < 50; ++i) {
            while (XCheckTypedEvent(d_, ConfigureNotify, &e)) {
                ++configures;
                EXPECT_EQ(e.xconfigure.window, w);
                EXPECT_EQ(e.xconfigure.event, w);
                EXPECT_EQ(e.xconfigure.width, 60);
                EXPECT_EQ(e.xconfigure.height, 20);
            }
        }
        EXPECT_EQ(configures, selected ? 1 : 0);
        XFreeGC(d_, gc);
    }
}

// The size changed from outside (as a user's drag or a window manager
// does), through the X server.
TEST_F(XlibDisplayTest, ServerSideResizeReachesTheBufferAndQueuesOneConfigure) {
    std::string title = xt::unique_title("drag");
    Window w = make_window(80, 60, 0x445566);
    XStoreName(d_, w, title.c_str());
    XSelectInput(d_, w, StructureNotifyMask);
    GC gc = XCreateGC(d_, w, 0, nullptr);
    XSetForeground(d_, gc, 0xEE0000);
    XFillRectangle(d_, w, gc, 0, 0, 80, 60);
    XMapWindow(d_, w);
    // The Window value is this layer's own small number, which xdotool cannot use. The server's id
    // is looked up through the unique title.
    std::string xid = xt::x_window(d_, title);
    ASSERT_FALSE(xid.empty());
    // Drops what mapping has queued, so that the ConfigureNotify awaited below stems from the
    // outside resize.
    XSync(d_, True);

    ASSERT_EQ(xt::x_command("xdotool windowsize " + xid + " 120 40"), 0);
    XEvent e;
    ASSERT_TRUE(xt::wait_event(d_, ConfigureNotify, &e));
    EXPECT_EQ(e.xconfigure.width, 120);
    EXPECT_EQ(e.xconfigure.height, 40);
    // Expected to be 0 although make_window asked for x 10.
    EXPECT_EQ(e.xconfigure.x, 0);
    unsigned int width = 0, height = 0;
    XGetGeometry(d_, w, nullptr, nullptr, nullptr, &width, &height, nullptr, nullptr);
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(height, 40u);
    EXPECT_EQ(xt::pixel_at(d_, w, 79, 39), 0xEE0000u) << "overlap kept";
    EXPECT_EQ(xt::pixel_at(d_, w, 80, 0), 0x445566u) << "new columns get the background";
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(XCheckTypedEvent(d_, ConfigureNotify, &e)) << "one per size change";
        usleep(xt::kPollPause);
    }
    XFreeGC(d_, gc);
}

TEST_F(XlibDisplayTest, ExposeFromRepaintsOnlyWithExposureMask) {
    std::string title_on = xt::unique_title("expose-on"),
                title_off = xt::unique_title("expose-off");
    Window on = make_window(50, 40), off = make_window(50, 40);
    XStoreName(d_, on, title_on.c_str());
    XStoreName(d_, off, title_off.c_str());
    XSelectInput(d_, on, ExposureMask);
    // Asks for a place clear of the other window, so that neither hides the other and a missing
    // Expose can be put down to the mask.
    XMoveWindow(d_, off, 200, 10);
    XMapWindow(d_, on);
    XMapWindow(d_, off);
    ASSERT_FALSE(xt::x_window(d_, title_on).empty());
    ASSERT_FALSE(xt::x_window(d_, title_off).empty());

    bool exposed_on = false, exposed_off = false;
    // Waits for the window that should be exposed, but notes events of both, since taking them
    // from the queue loses them.
    xt::poll_until(d_, [&] {
        XEvent e;
        while (XCheckTypedEvent(d_, Expose, &e)) {
            exposed_on |= e.xexpose.window == on;
            exposed_off |= e.xexpose.window == off;
        }
        return exposed_on;
    });
    // An Expose for the unselected window could arrive later than the other's, so the queue is
    // watched for a while longer before its absence counts.
    for (int i = 0; i < 40; ++i) {
        XEvent e;
        while (XCheckTypedEvent(d_, Expose, &e)) exposed_off |= e.xexpose.window == off;
        usleep(xt::kPollPause);
    }
    EXPECT_TRUE(exposed_on);
    EXPECT_FALSE(exposed_off);
}

TEST_F(XlibDisplayTest, CheckMaskEventTakesTheFirstMatchAndLeavesTheRestInOrder) {
    Window w = make_window(30, 30);
    XSelectInput(d_, w, StructureNotifyMask);
    XSync(d_, True);
    // The x values 1, 2 and 3 tag the Exposes. The queue ends up as Expose 1, ConfigureNotify,
    // Expose 2, ClientMessage, Expose 3.
    XClearArea(d_, w, 1, 0, 1, 1, True);
    XResizeWindow(d_, w, 31, 31);
    XClearArea(d_, w, 2, 0, 1, 1, True);
    PostQuitMessage(0);  // becomes a ClientMessage at the next pump
    // Pumps now, so that the ClientMessage is queued ahead of the third Expose and the mask search
    // has to step over it.
    XPending(d_);
    XClearArea(d_, w, 3, 0, 1, 1, True);

    XEvent e;
    EXPECT_FALSE(XCheckMaskEvent(d_, KeyPressMask | ButtonPressMask, &e));
    // The match is second in the queue; Expose 1 before it must stay, as the list below confirms.
    ASSERT_TRUE(XCheckMaskEvent(d_, StructureNotifyMask, &e));
    EXPECT_EQ(e.type, ConfigureNotify);
    std::vector<int> exposed_x;
    while (XCheckMaskEvent(d_, ExposureMask, &e)) exposed_x.push_back(e.xexpose.x);
    EXPECT_EQ(exposed_x, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(XCheckMaskEvent(d_, ~0, &e)) << "no mask selects a ClientMessage";
    ASSERT_EQ(XPending(d_), 1);
    XNextEvent(d_, &e);
    EXPECT_EQ(e.type, ClientMessage);
}

TEST_F(XlibDisplayTest, QuitMessageBecomesTheCloseClientMessage) {
    Atom deleted = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    PostQuitMessage(0);
    XEvent e;
    ASSERT_TRUE(xt::wait_event(d_, ClientMessage, &e));
    // A quit message belongs to the thread, not to a window, so the event names none.
    EXPECT_EQ(e.xclient.window, 0u);
    EXPECT_EQ(e.xclient.format, 32);
    EXPECT_EQ(static_cast<Atom>(e.xclient.data.l[0]), deleted);
    // With True the atom is looked up, not created, so it must exist already without this test
    // having made it.
    EXPECT_EQ(e.xclient.message_type, XInternAtom(d_, "WM_PROTOCOLS", True));
    EXPECT_EQ(e.xclient.data.l[1], 0);
}

TEST_F(XlibDisplayTest, SyncWithDiscardEmptiesTheQueueAndPeekKeepsTheHead) {
    Window w = make_window(10, 10);
    for (int i = 0; i < 3; ++i) XClearArea(d_, w, i, 0, 1, 1, True);
    XSync(d_, False);
    EXPECT_EQ(XPending(d_), 3);
    XEvent e;
    XPeekEvent(d_, &e);
    EXPECT_EQ(e.xexpose.x, 0);
    EXPECT_EQ(XPending(d_), 3);
    XNextEvent(d_, &e);
    EXPECT_EQ(e.xexpose.x, 0);
    XEvent f;
    XNextEvent(d_, &f);
    // The two events were queued one after the other, so their serials are neighbours.
    EXPECT_EQ(f.xany.serial, e.xany.serial + 1) << "serials count the events";
    EXPECT_EQ(f.xany.display, d_);
    // One of the three events is still unread here, so the discard has something to remove.
    XSync(d_, True);
    EXPECT_EQ(XPending(d_), 0);
}

TEST_F(XlibDisplayTest, DestroyedWindowKeepsItsIdAndBuffer) {
    Window w = make_window(8, 8, 0x123456);
    ASSERT_EQ(XDestroyWindow(d_, w), 1);
    // The id still resolves after destruction: reading and clearing the buffer work, while mapping
    // and resizing, which need the real window, return 0.
    EXPECT_EQ(xt::pixel_at(d_, w, 3, 3), 0x123456u);
    EXPECT_EQ(XMapWindow(d_, w), 0);
    EXPECT_EQ(XResizeWindow(d_, w, 9, 9), 0);
    EXPECT_EQ(XClearWindow(d_, w), 1);
    EXPECT_EQ(XDestroyWindow(d_, 0), 0);
    EXPECT_EQ(XDestroyWindow(d_, 500), 0);
    EXPECT_EQ(make_window(5, 5), w + 1) << "ids are not reused";
}

}  // namespace
