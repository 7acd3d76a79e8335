// Drawing into a window DC reaches the X server once the owning thread looks
// at its queue, through MIT-SHM and through plain PutImage.
#include <mutex>
#include <thread>

#include "present_check.h"
#include "window_private_display.h"

using namespace wtest;

namespace {

// The parameter: whether MIT-SHM may be used. Windows are made with the
// given choice; the default is restored after every case, also a failed one.
class PresentTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    }
    void TearDown() override { w32x::x11_set_shm_allowed(true); }

    // A shown window of the test's class, its buffer made with the
    // parameter's choice.
    HWND open_test_window(Peer& peer, int width, int height) {
        w32x::x11_set_shm_allowed(GetParam());
        register_class(L"PresentTest", 0);
        return open_window(peer, L"PresentTest", 0, 0, width, height);
    }
};

TEST_P(PresentTest, ServerCopyEqualsTheLatestDrawing) {
    Peer peer;
    check_presentation(peer, GetParam(), 320, 200);
}

TEST_P(PresentTest, ExposureIsRepaintedFromTheBuffer) {
    Peer peer;
    HWND hwnd = open_test_window(peer, 120, 90);
    ASSERT_NE(hwnd, nullptr);
    blit_pattern(hwnd, 120, 90, 5);
    pump();
    // Hide and show again: X drops the window's contents; the procedure
    // paints nothing, so only the buffer can bring them back.
    ShowWindow(hwnd, SW_HIDE);
    sync_library();
    // The server's exposure comes through the reader thread at a moment of
    // its own; the window is uploaded when this thread next looks at its
    // queue after that.
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_TRUE(pump_until(
        [&] { return peer.viewable(xid_of(hwnd)) && server_mismatches(hwnd, 120, 90, 5) == 0; }));
    DestroyWindow(hwnd);
}

// Drawn before the server has exposed it, then painted again with the same
// pixels (as a double-buffered program answers WM_PAINT): one upload, after
// the exposure, and nothing for the repaint.
TEST_P(PresentTest, WindowDrawnBeforeItsExposureIsUploadedOnce) {
    Peer peer;
    w32x::x11_set_shm_allowed(GetParam());
    register_class(L"PresentTest", 0);
    HWND hwnd = CreateWindowExW(0, L"PresentTest", L"test", WS_OVERLAPPEDWINDOW, 0, 0, 120, 90,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    blit_pattern(hwnd, 120, 90, 3);
    pump();
    ASSERT_TRUE(pump_until([&] { return peer.viewable(xid_of(hwnd)); }));
    sync_library();  // the map's exposure has reached the library's connection
    pump();
    blit_pattern(hwnd, 120, 90, 3);
    pump();
    pump();
    EXPECT_EQ(server_mismatches(hwnd, 120, 90, 3), 0u);
    EXPECT_EQ(w32x::window_from(hwnd)->upload_requests, 1u);
    DestroyWindow(hwnd);
}

// A double-buffered program's frame: the whole bitmap copied into the window
// is what the window shows, without a buffer of the window's own, also after
// the program deleted it; drawing into the window itself gives it its own
// pixels again, holding what it showed.
TEST_P(PresentTest, WholeBitmapIsShownWithoutABufferOfTheWindowsOwn) {
    Peer peer;
    HWND hwnd = open_test_window(peer, 200, 150);
    ASSERT_NE(hwnd, nullptr);
    blit_pattern(hwnd, 200, 150, 4);  // copies a DIB section, then deletes it
    const w32x::WindowSurface& shown = w32x::window_from(hwnd)->present;
    EXPECT_NE(shown.shown, nullptr);
    EXPECT_EQ(shown.own.pixels, nullptr);
    pump();
    EXPECT_EQ(server_mismatches(hwnd, 200, 150, 4), 0u);
    HDC dc = GetDC(hwnd);
    RECT corner = {0, 0, 10, 10};
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(shown.shown, nullptr);
    EXPECT_NE(shown.own.pixels, nullptr);
    pump();
    EXPECT_EQ(server_mismatches(hwnd, 200, 150, 4), 100u) << "only the white corner differs";
    DestroyWindow(hwnd);
}

TEST_P(PresentTest, DrawingFromAnotherThreadShowsWhileTheOwnerWaits) {
    Peer peer;
    HWND hwnd = open_test_window(peer, 100, 70);
    ASSERT_NE(hwnd, nullptr);
    pump();
    // The caller's serialisation (the Xlib layer's display lock); the owner
    // does not hold it while it waits.
    std::mutex display_lock;
    std::thread worker([&] {
        std::lock_guard<std::mutex> lock(display_lock);
        blit_pattern(hwnd, 100, 70, 9);
    });
    MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, 0);
    worker.join();
    {
        std::lock_guard<std::mutex> lock(display_lock);
        EXPECT_EQ(server_mismatches(hwnd, 100, 70, 9), 0u) << "without the owner looking";
    }
    DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Shm, PresentTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "MitShm" : "PutImage"; });

}  // namespace
