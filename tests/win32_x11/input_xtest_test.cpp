// Real keyboard and mouse input (XTEST on the program's own Xvfb, no window
// manager) arriving at a real window as Win32 messages.
#include <gtest/gtest.h>

#include "window_private_display.h"
#include "window_test_support.h"

using namespace wtest;

namespace {

// The window's place on the screen. The tests move the pointer in screen coordinates and expect
// client ones: kX + 30 arrives as 30.
constexpr int kX = 100, kY = 80, kW = 200, kH = 150;

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip leaves SetUp before the window exists, so hwnd_ stays null, and TearDown checks
        // for that.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
        // Double-click messages go only to windows whose class has CS_DBLCLKS, which the
        // double-click test relies on.
        register_class(L"InputTest", CS_DBLCLKS);
        hwnd_ = open_window(peer_, L"InputTest", kX, kY, kW, kH);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override {
        if (hwnd_) DestroyWindow(hwnd_);
        // The log outlives the fixture. Clearing it after the window is destroyed keeps late
        // messages out of the next test.
        log().clear();
    }
    // The messages of one kind from the log, after pumping until `count`
    // of them arrived.
    std::vector<Seen> wait_for(UINT msg, size_t count) {
        // Rescans the whole log on each call, so count means the total since the log was last
        // cleared, not new arrivals. The result holds copies and stays usable after a clear.
        auto of_kind = [&] {
            std::vector<Seen> out;
            for (const Seen& s : log()) {
                if (s.msg == msg) out.push_back(s);
            }
            return out;
        };
        // The outcome of the wait is not checked here, so fewer messages than asked for may come
        // back. Callers that depend on the number compare the size themselves.
        pump_until([&] { return of_kind().size() >= count; });
        return of_kind();
    }

    Peer peer_;
    HWND hwnd_ = nullptr;
};

struct KeyCase {
    const char* name;
    std::vector<uint8_t> keys;  // pressed in order, released in reverse
    UINT down_msg;              // of the last key
    WPARAM vk;
    // Empty means that no character message may follow the key.
    std::wstring text;
    bool extended;
};

TEST_F(InputTest, KeysGiveVirtualKeyScanCodeAndText) {
    const KeyCase cases[] = {
        {"a", {kKeyA}, WM_KEYDOWN, 'A', L"a", false},
        {"Shift+1", {kKeyShiftL, kKey1}, WM_KEYDOWN, '1', L"!", false},
        {"Return", {kKeyReturn}, WM_KEYDOWN, VK_RETURN, L"\r", false},
        {"keypad Enter", {kKeyKpEnter}, WM_KEYDOWN, VK_RETURN, L"\r", true},
        {"Left", {kKeyLeft}, WM_KEYDOWN, VK_LEFT, L"", true},
        {"Alt+F4", {kKeyAltL, kKeyF4}, WM_SYSKEYDOWN, VK_F4, L"", false},
        {"Ctrl+A", {kKeyCtrlL, kKeyA}, WM_KEYDOWN, 'A', L"\x01", false},
        {"Escape", {kKeyEscape}, WM_KEYDOWN, VK_ESCAPE, L"\x1b", false},
        {"BackSpace", {kKeyBackSpace}, WM_KEYDOWN, VK_BACK, L"\b", false},
        {"Tab", {kKeyTab}, WM_KEYDOWN, VK_TAB, L"\t", false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        peer_.chord(c.keys);
        // The last key is released first, while Alt is still held, so a system key-down is paired
        // with a system key-up.
        UINT up_msg = c.down_msg == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP;
        std::vector<Seen> ups = wait_for(up_msg, 1);
        // Waits for the modifiers too, counting both kinds of key-up because Alt's own release
        // need not match the other key's. Otherwise a late release could land in the next case's
        // log.
        pump_until([&] {
            size_t ups_seen = 0;
            for (const Seen& s : log()) ups_seen += s.msg == WM_KEYUP || s.msg == WM_SYSKEYUP;
            return ups_seen >= c.keys.size();
        });
        // Modifiers go down first, so the last key-down belongs to the key under test: for Shift+1
        // it is the 1, not the Shift.
        const Seen* last_down = nullptr;
        for (const Seen& s : log()) {
            if (is_keydown(s.msg)) last_down = &s;
        }
        ASSERT_NE(last_down, nullptr);
        EXPECT_EQ(last_down->msg, c.down_msg);
        EXPECT_EQ(last_down->wp, c.vk);
        // Bits 16 .. 23 of lParam hold the scan code, and bit 24 marks an extended key, which is
        // what tells keypad Enter from Return.
        EXPECT_EQ((last_down->lp >> 16) & 0xff, c.keys.back()) << "scan code is the X keycode";
        EXPECT_EQ(((last_down->lp >> 24) & 1) != 0, c.extended);
        EXPECT_EQ(last_down->text, c.text);
        // TranslateMessage made the character message that follows the key.
        const Seen* ch = find(c.down_msg == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR);
        if (c.text.empty()) {
            EXPECT_EQ(ch, nullptr);
        } else {
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->wp, static_cast<WPARAM>(c.text[0]));
        }
        EXPECT_EQ(find(WM_CLOSE), nullptr);
    }
    EXPECT_TRUE(IsWindow(hwnd_)) << "Alt+F4 must not close the window";
    // GetKeyState sets the high bit of its 16-bit result while a key is down, so a value of zero
    // or more means up.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "all keys are up again";
}

TEST_F(InputTest, ButtonsCarryFlagsClientPointAndStateAfterTheEvent) {
    peer_.move_to(kX + 30, kY + 40);
    peer_.click(1);
    peer_.key(kKeyShiftL, Peer::Press::down);
    peer_.click(3);
    peer_.key(kKeyShiftL, Peer::Press::up);
    peer_.click(2);
    // The middle button's release is the last event sent, so once it is in, the earlier clicks can
    // be looked up without further waiting.
    wait_for(WM_MBUTTONUP, 1);

    const Seen* ldown = find(WM_LBUTTONDOWN);
    const Seen* lup = find(WM_LBUTTONUP);
    ASSERT_TRUE(ldown && lup);
    EXPECT_EQ(ldown->wp, WPARAM{MK_LBUTTON});
    EXPECT_EQ(LOWORD(ldown->lp), 30);
    EXPECT_EQ(HIWORD(ldown->lp), 40);
    EXPECT_LT(ldown->lbutton, 0) << "a button-down message already shows its button down";
    // The flags describe the state after the event, so a release no longer carries its own button.
    EXPECT_EQ(lup->wp, WPARAM{0});
    EXPECT_GE(lup->lbutton, 0);

    const Seen* rdown = find(WM_RBUTTONDOWN);
    ASSERT_NE(rdown, nullptr);
    EXPECT_EQ(rdown->wp, WPARAM{MK_RBUTTON | MK_SHIFT});
    EXPECT_LT(rdown->shift, 0);
    const Seen* mdown = find(WM_MBUTTONDOWN);
    ASSERT_NE(mdown, nullptr);
    // MK_MBUTTON without MK_SHIFT also shows that the Shift release sent before this click was
    // taken into account.
    EXPECT_EQ(mdown->wp, WPARAM{MK_MBUTTON});
}

TEST_F(InputTest, MotionAndWheelArriveWithTheirCoordinates) {
    peer_.move_to(kX + 50, kY + 60);
    ASSERT_TRUE(pump_until([] {
        const Seen* m = find(WM_MOUSEMOVE);
        return m && LOWORD(m->lp) == 50 && HIWORD(m->lp) == 60;
    }));
    // X reports the wheel as buttons 4 (up) and 5 (down), and one click is one notch of 120.
    peer_.click(4);
    peer_.click(5);
    std::vector<Seen> wheel = wait_for(WM_MOUSEWHEEL, 2);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wp), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].wp), -120);
    // The wheel's point is in screen coordinates.
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lp), kX + 50);
    EXPECT_EQ(GET_Y_LPARAM(wheel[0].lp), kY + 60);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, kX + 50);
    EXPECT_EQ(p.y, kY + 60);
    // Converts p in place: (150, 140) becomes (50, 60), and the call back to screen coordinates
    // below starts from that result.
    ASSERT_TRUE(ScreenToClient(hwnd_, &p));
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
    ASSERT_TRUE(ClientToScreen(hwnd_, &p));
    EXPECT_EQ(p.x, kX + 50);
}

bool track_leave(HWND hwnd) {
    TRACKMOUSEEVENT t = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    return TrackMouseEvent(&t) != 0;
}

// One WM_MOUSELEAVE per request, when the pointer leaves; a request made
// while the pointer is outside is answered at once.
TEST_F(InputTest, TrackMouseEventGivesOneLeavePerRequest) {
    // The window spans columns 100 .. 299, so 340 is clearly outside. The returns to the inside
    // use x offsets 31 and 32, which lets the wait below recognise the last motion.
    const int inside_x = kX + 30, inside_y = kY + 30, outside_x = kX + kW + 40;
    peer_.move_to(inside_x, inside_y);
    wait_for(WM_MOUSEMOVE, 1);
    ASSERT_TRUE(track_leave(hwnd_));
    peer_.move_to(outside_x, inside_y);
    peer_.move_to(inside_x + 1, inside_y);
    peer_.move_to(outside_x, inside_y);
    peer_.move_to(inside_x + 2, inside_y);
    // Messages come in order: once the last motion is in, every leave is.
    pump_until([&] {
        return !log().empty() && log().back().msg == WM_MOUSEMOVE &&
               GET_X_LPARAM(log().back().lp) == 32;
    });
    // The pointer left twice on a single request, so a second leave message here would mean that
    // the request was not used up.
    EXPECT_EQ(wait_for(WM_MOUSELEAVE, 1).size(), 1u);
    ASSERT_TRUE(track_leave(hwnd_));
    peer_.move_to(outside_x, inside_y);
    wait_for(WM_MOUSELEAVE, 2);
    // The pointer is still outside, so the third leave must come without further motion.
    ASSERT_TRUE(track_leave(hwnd_));
    EXPECT_EQ(wait_for(WM_MOUSELEAVE, 3).size(), 3u);
}

// Left-button messages of the log, in order.
std::vector<UINT> left_button_messages() {
    std::vector<UINT> seq;
    for (const Seen& s : log()) {
        // The down, up and double-click messages of the left button have consecutive numbers, so a
        // range test picks out these three.
        if (s.msg >= WM_LBUTTONDOWN && s.msg <= WM_LBUTTONDBLCLK) seq.push_back(s.msg);
    }
    return seq;
}

TEST_F(InputTest, FastSecondClickIsADoubleClickAndAThirdStartsOver) {
    peer_.move_to(kX + 20, kY + 20);
    peer_.click(1);
    peer_.click(1);
    peer_.click(1);
    wait_for(WM_LBUTTONUP, 3);
    std::vector<UINT> want = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
                              WM_LBUTTONUP,   WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(left_button_messages(), want);
}

TEST_F(InputTest, SecondClickFarAwayOrWithoutCsDblclksIsAPlainClick) {
    std::vector<UINT> plain = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    // Beyond SM_CXDOUBLECLK / 2 from the first press.
    peer_.move_to(kX + 20, kY + 20);
    peer_.click(1);
    // Moves a full SM_CXDOUBLECLK, twice the distance allowed to either side of the first press.
    peer_.move_to(kX + 20 + GetSystemMetrics(SM_CXDOUBLECLK), kY + 20);
    peer_.click(1);
    wait_for(WM_LBUTTONUP, 2);
    EXPECT_EQ(left_button_messages(), plain);

    register_class(L"NoDblClks", 0);
    HWND other = open_window(peer_, L"NoDblClks", kX + kW + 20, kY, 80, 60);
    ASSERT_NE(other, nullptr);
    peer_.move_to(kX + kW + 40, kY + 20);
    peer_.click(1);
    peer_.click(1);
    wait_for(WM_LBUTTONUP, 2);
    EXPECT_EQ(left_button_messages(), plain);
    DestroyWindow(other);
}

TEST_F(InputTest, CaptureReportsPointsOutsideTheWindowRelativeToIt) {
    peer_.move_to(kX + 10, kY + 10);
    peer_.button(1, Peer::Press::down);
    wait_for(WM_LBUTTONDOWN, 1);
    SetCapture(hwnd_);
    EXPECT_EQ(GetCapture(), hwnd_);
    // Drops the motion that brought the pointer into the window, so the lookup below finds motions
    // made under capture.
    log().clear();
    peer_.move_to(kX - 20, kY - 5);
    ASSERT_TRUE(pump_until([] {
        const Seen* m = find(WM_MOUSEMOVE);
        // Captured points can be negative, so they need the signed GET_X_LPARAM; LOWORD would turn
        // -20 into 65516.
        return m && GET_X_LPARAM(m->lp) == -20 && GET_Y_LPARAM(m->lp) == -5;
    }));
    peer_.button(1, Peer::Press::up);
    std::vector<Seen> up = wait_for(WM_LBUTTONUP, 1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(up[0].lp), -20);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace

namespace {

// Logs the message with its key states and text left empty, then lets DefWindowProcW act on it.
// Logging first keeps the order right when that call sends further messages, such as WM_CLOSE from
// WM_SYSCOMMAND.
LRESULT CALLBACK default_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    log().push_back(Seen{msg, wp, lp, 0, 0, {}, {}});
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// What DefWindowProcW does with what the window procedure passes on: Alt+F4
// becomes SC_CLOSE, then WM_CLOSE, which destroys the window.
TEST_F(InputTest, AltF4PassedToDefWindowProcClosesTheWindow) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = default_proc;
    wc.lpszClassName = L"DefaultProc";
    RegisterClassExW(&wc);
    // Starts at column 320, to the right of the fixture's window, so the two do not overlap.
    HWND plain = open_window(peer_, L"DefaultProc", kX + kW + 20, kY, 80, 60);
    ASSERT_NE(plain, nullptr);
    peer_.chord({kKeyAltL, kKeyF4});
    // Destruction is the last step of the chain, so the messages leading to it are in the log by
    // then.
    ASSERT_TRUE(pump_until([&] { return !IsWindow(plain); }));
    ASSERT_NE(find(WM_SYSCOMMAND), nullptr);
    // Windows uses the low four bits of a system command internally, so they are masked off before
    // comparing.
    EXPECT_EQ(find(WM_SYSCOMMAND)->wp & 0xFFF0, WPARAM{SC_CLOSE});
    EXPECT_NE(find(WM_CLOSE), nullptr);
    EXPECT_NE(find(WM_DESTROY), nullptr);
    EXPECT_TRUE(IsWindow(hwnd_)) << "the other window stays";
}

}  // namespace
