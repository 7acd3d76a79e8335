// Window life and the server's window events: creation and placement,
// titles, a window manager's close request, resizing and partial exposure,
// a window's own DC.
// A second connection plays the window manager.
#include <gtest/gtest.h>

#include <cstring>

#include "window_private_display.h"
#include "window_test_support.h"

using namespace wtest;

namespace {

constexpr int kX = 300, kY = 200, kW = 160, kH = 120;

class WindowEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
        register_class(L"EventsTest", CS_HREDRAW | CS_VREDRAW);
        hwnd_ = open_window(peer_, L"EventsTest", kX, kY, kW, kH);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override {
        if (hwnd_) DestroyWindow(hwnd_);
        log().clear();
    }
    std::string property(xcb_atom_t prop) {
        auto* r = xcb_get_property_reply(
            peer_.c(),
            xcb_get_property(peer_.c(), 0, xid_of(hwnd_), prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        std::string v;
        if (r)
            v.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     xcb_get_property_value_length(r));
        std::free(r);
        return v;
    }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(
            peer_.c(), xcb_intern_atom(peer_.c(), 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }

    Peer peer_;
    HWND hwnd_ = nullptr;
};

TEST_F(WindowEventsTest, WindowSitsWhereAskedWithItsClientSize) {
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd_, &r));
    EXPECT_EQ(r.left, kX);
    EXPECT_EQ(r.top, kY);
    EXPECT_EQ(r.right - r.left, kW);
    EXPECT_EQ(r.bottom - r.top, kH);
    RECT adjusted = {0, 0, kW, kH};
    ASSERT_TRUE(AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, FALSE));
    EXPECT_EQ(adjusted.right, kW) << "the window manager owns the frame";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), peer_.screen()->width_in_pixels);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), peer_.screen()->height_in_pixels);
}

TEST_F(WindowEventsTest, TitleGoesToNetWmNameAsUtf8AndToWmName) {
    ASSERT_TRUE(SetWindowTextW(hwnd_, L"hop \u00fc \u2192"));
    sync_library();
    EXPECT_EQ(property(atom("_NET_WM_NAME")), "hop \xc3\xbc \xe2\x86\x92");
    EXPECT_EQ(property(XCB_ATOM_WM_NAME), "hop \xfc ?");
    std::string protocols = property(atom("WM_PROTOCOLS"));
    ASSERT_EQ(protocols.size(), 4u);
    xcb_atom_t announced;
    std::memcpy(&announced, protocols.data(), 4);
    EXPECT_EQ(announced, atom("WM_DELETE_WINDOW"));
}

TEST_F(WindowEventsTest, WindowManagersCloseRequestArrivesAsWmClose) {
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xid_of(hwnd_);
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    xcb_send_event(peer_.c(), 0, ev.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ev));
    peer_.sync();
    ASSERT_TRUE(pump_until([] { return find(WM_CLOSE) != nullptr; }));
    EXPECT_TRUE(IsWindow(hwnd_)) << "the procedure decides; this one keeps the window";
}

TEST_F(WindowEventsTest, ResizeByTheServerArrivesAsWmSizeAndResizesTheBuffer) {
    uint32_t size[] = {220, 90};
    xcb_configure_window(peer_.c(), xid_of(hwnd_),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    peer_.sync();
    ASSERT_TRUE(pump_until([] { return find(WM_SIZE) != nullptr; }));
    const Seen* s = find(WM_SIZE);
    EXPECT_EQ(LOWORD(s->lp), 220);
    EXPECT_EQ(HIWORD(s->lp), 90);
    RECT c;
    ASSERT_TRUE(GetClientRect(hwnd_, &c));
    EXPECT_EQ(c.right, 220);
    EXPECT_EQ(c.bottom, 90);
    w32x::WindowObj* w = w32x::window_from(hwnd_);
    EXPECT_EQ(w->present.surface.width, 220);
    EXPECT_EQ(w->present.surface.height, 90);
}

TEST_F(WindowEventsTest, SetWindowPosSendsWmSizeAtOnce) {
    ASSERT_TRUE(SetWindowPos(hwnd_, nullptr, 0, 0, 140, 100, SWP_NOMOVE | SWP_NOZORDER));
    const Seen* s = find(WM_SIZE);
    ASSERT_NE(s, nullptr) << "sent from inside SetWindowPos";
    EXPECT_EQ(LOWORD(s->lp), 140);
    EXPECT_EQ(HIWORD(s->lp), 100);
    log().clear();
    pump_until([] { return find(WM_PAINT) != nullptr; });
    EXPECT_EQ(find(WM_SIZE), nullptr) << "the server's confirmation is not a second WM_SIZE";
}

TEST_F(WindowEventsTest, PartialExposureRepaintsExactlyThatRectangle) {
    // Another client has the server expose part of our window (ClearArea
    // with exposures; the window has no background, so nothing is cleared).
    pump();
    log().clear();
    xcb_clear_area(peer_.c(), 1, xid_of(hwnd_), 10, 20, 30, 40);
    peer_.sync();
    ASSERT_TRUE(pump_until([] { return find(WM_PAINT) != nullptr; }));
    RECT r = find(WM_PAINT)->paint;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
}

TEST_F(WindowEventsTest, DestroyedHandlesAreRejected) {
    HWND gone = hwnd_;
    ASSERT_TRUE(DestroyWindow(gone));
    hwnd_ = nullptr;
    EXPECT_NE(find(WM_DESTROY), nullptr);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(ShowWindow(gone, SW_SHOW));
    EXPECT_EQ(GetDC(gone), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(gone, GWLP_USERDATA), 0);
    EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
}

// A CS_OWNDC window hands out one DC, whose state outlives ReleaseDC, until
// the window goes; another class's GetDC starts from the defaults each time.
TEST_F(WindowEventsTest, OwnDcWindowKeepsOneDcWithItsStateUntilDestroyed) {
    register_class(L"OwnDcTest", CS_OWNDC);
    HWND own = open_window(peer_, L"OwnDcTest", kX + 20, kY + 20, kW, kH);
    ASSERT_NE(own, nullptr);
    struct Case {
        HWND hwnd;
        bool kept;
    };
    for (const Case& c : {Case{own, true}, Case{hwnd_, false}}) {
        HDC first = GetDC(c.hwnd);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(SetTextColor(first, RGB(1, 2, 3)), RGB(0, 0, 0));
        EXPECT_EQ(ReleaseDC(c.hwnd, first), 1);
        HDC again = GetDC(c.hwnd);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(SetTextColor(again, RGB(0, 0, 0)), c.kept ? RGB(1, 2, 3) : RGB(0, 0, 0))
            << (c.kept ? "own DC" : "common DC");
        if (c.kept) {
            EXPECT_EQ(again, first);
            EXPECT_FALSE(DeleteDC(again)) << "only the window deletes its own DC";
        }
        EXPECT_EQ(ReleaseDC(c.hwnd, again), 1);
    }
    HDC dc = GetDC(own);
    ASSERT_TRUE(DestroyWindow(own));
    EXPECT_EQ(SetTextColor(dc, RGB(0, 0, 0)), CLR_INVALID);
    EXPECT_EQ(GetDC(own), nullptr);
}

TEST_F(WindowEventsTest, UserDataSlotKeepsItsValue) {
    EXPECT_EQ(GetWindowLongPtrW(hwnd_, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd_, GWLP_USERDATA), 42);
}

}  // namespace
