// The X server going away under a running program: the thread waiting in
// its message loop gets WM_QUIT, and every later window call fails cleanly.
// A private server, since this test ends it.
#include <gtest/gtest.h>
#include <private_xvfb.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "window_test_support.h"

using namespace wtest;

namespace {

TEST(ServerLossTest, WaitingThreadReceivesWmQuitAndLaterCallsFail) {
    testsupport::PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    register_class(L"LossTest", 0);
    HWND hwnd;
    {
        Peer peer;
        hwnd = open_window(peer, L"LossTest", 10, 10, 80, 60);
    }
    ASSERT_NE(hwnd, nullptr);

    std::chrono::steady_clock::time_point killed;
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        killed = std::chrono::steady_clock::now();
        xvfb.kill_now();
    });
    MSG m = {};
    for (;;) {
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0);
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message == WM_QUIT) break;
        DispatchMessageW(&m);
    }
    auto got_quit = std::chrono::steady_clock::now();
    killer.join();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(got_quit - killed).count();
    std::cout << "WM_QUIT " << ms << " ms after the server was killed\n";
    RecordProperty("quit_after_ms", static_cast<int>(ms));

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(
        CreateWindowExW(0, L"LossTest", L"x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    POINT p;
    EXPECT_FALSE(GetCursorPos(&p));
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
    HDC dc = GetDC(hwnd);  // the buffer still exists; drawing into it is harmless
    if (dc) ReleaseDC(hwnd, dc);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, 0), DWORD{WAIT_TIMEOUT});
    EXPECT_TRUE(DestroyWindow(hwnd));
}

}  // namespace
