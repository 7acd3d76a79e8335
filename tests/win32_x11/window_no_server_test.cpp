// Without an X server (DISPLAY unset, or naming a server that refuses the
// connection) every window call fails cleanly while the parts that need
// none (classes, thread messages, waits, memory drawing) still work. The
// connection is made once per process, so each case is meant to run in its
// own process, as CTest runs them; in one process all see the first mode.
#include <gtest/gtest.h>

#include <private_xvfb.h>

#include <cstdlib>

#include "dib_info.h"
#include "window_test_support.h"

using namespace wtest;

namespace {

enum class Absent { unset, refused };

class NoServerTest : public ::testing::TestWithParam<Absent> {
  protected:
    void SetUp() override {
        if (GetParam() == Absent::unset) {
            unsetenv("DISPLAY");
            return;
        }
        // A display number that a server just gave up: nobody listens there.
        std::string gone;
        {
            testsupport::PrivateXvfb xvfb;
            gone = xvfb.display();
        }
        ASSERT_FALSE(gone.empty());
        setenv("DISPLAY", gone.c_str(), 1);
    }
};

TEST_P(NoServerTest, WindowCallsFailWithNullHandlesAndZeroMetrics) {
    register_class(L"NoServer", 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 0);
    EXPECT_EQ(CreateWindowExW(0, L"NoServer", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    POINT p;
    EXPECT_FALSE(GetCursorPos(&p));
    EXPECT_EQ(SetCapture(nullptr), nullptr);
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
}

TEST_P(NoServerTest, ThreadMessagesAndWaitsStillWork) {
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0), DWORD{WAIT_TIMEOUT});
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER, 5, 6));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0),
              DWORD{WAIT_OBJECT_0});
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT{WM_USER});
    EXPECT_EQ(m.wParam, WPARAM{5});
}

TEST_P(NoServerTest, MemoryDrawingStillWorks) {
    BITMAPINFO bi = top_down_rgb32(4, 4);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(dib, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    ASSERT_NE(mem, nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(mem, old), dib);
    DeleteDC(mem);
    DeleteObject(dib);
}

INSTANTIATE_TEST_SUITE_P(Modes, NoServerTest, ::testing::Values(Absent::unset, Absent::refused),
                         [](const auto& info) {
                             return info.param == Absent::unset ? "DisplayUnset" : "Refused";
                         });

}  // namespace
