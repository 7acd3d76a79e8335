// MsgWaitForMultipleObjectsEx and WaitMessage: time-outs, early returns for
// posted messages from other threads and for real input, and Win32's
// difference between new input and input already waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "window_private_display.h"
#include "window_test_support.h"

using namespace wtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UINT kPing = WM_USER + 7;

bool take(UINT msg) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == msg) return true;
        DispatchMessageW(&m);
    }
    return false;
}

TEST(WaitTest, TimesOutWhenNothingComes) {
    auto t0 = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 120, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              DWORD{WAIT_TIMEOUT});
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(120)) << "a time-out is not early";
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0), DWORD{WAIT_TIMEOUT});
}

TEST(WaitTest, MessagePostedFromAnotherThreadEndsAnEndlessWait) {
    ASSERT_TRUE(PostMessageW(nullptr, WM_NULL, 0, 0));  // make this thread's queue
    take(WM_NULL);
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "a posted window message needs a window";
    register_class(L"WaitTest", 0);
    Peer peer;
    HWND hwnd = open_window(peer, L"WaitTest", 40, 40, 60, 40);
    ASSERT_NE(hwnd, nullptr);
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostMessageW(hwnd, kPing, 1, 2);
    });
    DWORD r = MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0);
    poster.join();
    EXPECT_EQ(r, DWORD{WAIT_OBJECT_0});
    EXPECT_TRUE(take(kPing));

    std::thread poster2([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageW(hwnd, kPing, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    poster2.join();
    EXPECT_TRUE(take(kPing));
    DestroyWindow(hwnd);
}

TEST(WaitTest, InputAlreadyWaitingEndsTheWaitOnlyWithInputAvailable) {
    ASSERT_TRUE(PostMessageW(nullptr, kPing, 0, 0));
    MSG m;
    // Looking at the queue makes the waiting message old input.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 80, QS_ALLINPUT, 0), DWORD{WAIT_TIMEOUT});
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 60000, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              DWORD{WAIT_OBJECT_0});
    EXPECT_TRUE(take(kPing));
}

// A window of its own on the shared server, for the waits that input
// arriving over the X connection ends.
class WaitWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
        register_class(L"WaitTest", 0);
        peer_.emplace();
        hwnd = open_window(*peer_, L"WaitTest", 40, 40, 60, 40);
        ASSERT_NE(hwnd, nullptr);
        pump();
    }
    void TearDown() override {
        if (hwnd) DestroyWindow(hwnd);
        log().clear();
    }
    Peer& peer() { return *peer_; }

    HWND hwnd = nullptr;

  private:
    std::optional<Peer> peer_;
};

TEST_F(WaitWindowTest, RealInputArrivingDuringTheWaitEndsIt) {
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Peer typist;
        typist.chord({kKeyA});
    });
    DWORD r = MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0);
    user.join();
    EXPECT_EQ(r, DWORD{WAIT_OBJECT_0});
    EXPECT_TRUE(pump_until([] { return find(WM_KEYDOWN) != nullptr; }));
}

TEST_F(WaitWindowTest, EventsAlreadyInXcbsQueueEndTheWait) {
    peer().chord({kKeyA});
    // A round trip on the library's connection that nobody routes: XCB reads
    // the key events into its own queue and the socket is empty again, so a
    // wait that only polled the connection would sleep forever.
    if (w32x::X11* x = w32x::x11()) {
        std::free(xcb_get_input_focus_reply(x->c, xcb_get_input_focus(x->c), nullptr));
    }
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0),
              DWORD{WAIT_OBJECT_0});
    EXPECT_TRUE(pump_until([] { return find(WM_KEYDOWN) != nullptr; }));
}

TEST_F(WaitWindowTest, ExposureIsNewInputForTheWait) {
    xcb_clear_area(peer().c(), 1, xid_of(hwnd), 5, 5, 10, 10);  // an exposure, nothing else
    peer().sync();
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30000, QS_ALLINPUT, 0), DWORD{WAIT_OBJECT_0});
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, hwnd, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT{WM_PAINT});
}

TEST(WaitTest, QuitArrivesAfterPostedMessagesWithItsCode) {
    ASSERT_TRUE(PostMessageW(nullptr, kPing, 0, 0));
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kPing);
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT{WM_QUIT});
    EXPECT_EQ(m.wParam, WPARAM{3});
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT comes once";
}

}  // namespace
