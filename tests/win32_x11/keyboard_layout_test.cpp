// Virtual keys and text follow the keyboard layout, also when it changes
// while the program runs (`setxkbmap de` on a private server).
#include <gtest/gtest.h>
#include <private_xvfb.h>

#include <string>
#include <thread>

#include "window_test_support.h"

using namespace wtest;

namespace {

// The last key-down message after typing `keys`.
const Seen* type(Peer& peer, const std::vector<uint8_t>& keys) {
    log().clear();
    peer.chord(keys);
    pump_until([&] {
        size_t ups = 0;
        for (const Seen& s : log()) ups += s.msg == WM_KEYUP || s.msg == WM_SYSKEYUP;
        return ups >= keys.size();
    });
    const Seen* last = nullptr;
    for (const Seen& s : log()) {
        if (is_keydown(s.msg)) last = &s;
    }
    return last;
}

constexpr uint8_t kKeyQ = 24, kKeyAltGr = 108;

TEST(KeyboardLayoutTest, GermanLayoutMovesYAndZAndGivesItsOwnText) {
    testsupport::PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    ASSERT_EQ(testsupport::run_with_display(xvfb.display(), "setxkbmap us"), 0);
    register_class(L"LayoutTest", 0);
    Peer peer;
    HWND hwnd = open_window(peer, L"LayoutTest", 20, 20, 100, 80);
    ASSERT_NE(hwnd, nullptr);

    const Seen* us = type(peer, {kKeyZ});
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(us->wp, WPARAM{'Z'});
    EXPECT_EQ(us->text, L"z");
    EXPECT_EQ(LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))), 0x0409);

    ASSERT_EQ(testsupport::run_with_display(xvfb.display(), "setxkbmap de"), 0);
    ASSERT_TRUE(pump_until(
        [] { return LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))) == 0x0407; }));

    struct Case {
        const char* name;
        std::vector<uint8_t> keys;
        WPARAM vk;
        std::wstring text;
    };
    const Case cases[] = {
        {"the US Z position", {kKeyZ}, 'Y', L"y"},
        {"Shift and the US Z position", {kKeyShiftL, kKeyZ}, 'Y', L"Y"},
        {"the US semicolon position", {kKeyOdiaeresisDe}, VK_OEM_3, L"\u00f6"},
        {"AltGr+Q", {kKeyAltGr, kKeyQ}, 'Q', L"@"},
        {"the US 2 position, Shift", {kKeyShiftL, 11}, '2', L"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen* de = type(peer, c.keys);
        ASSERT_NE(de, nullptr);
        if (c.vk) {
            EXPECT_EQ(de->wp, c.vk);
        }
        EXPECT_EQ(de->text, c.text);
    }

    // xdotool types a letter the map lacks on a spare keycode that it binds
    // for the moment of the key; typed while the program waits.
    struct Typed {
        const char* keysym;
        WPARAM vk;
        std::wstring text;
    };
    const Typed typed[] = {{"odiaeresis", VK_OEM_3, L"\u00f6"}, {"ssharp", VK_OEM_4, L"\u00df"}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.keysym);
        log().clear();
        std::thread user([&] {
            testsupport::run_with_display(xvfb.display(), std::string("xdotool key ") + t.keysym);
        });
        bool up = pump_until([] { return find(WM_KEYUP) != nullptr; });
        user.join();
        ASSERT_TRUE(up);
        const Seen* down = find(WM_KEYDOWN);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->wp, t.vk);
        EXPECT_EQ(down->text, t.text);
    }

    // French: the digit row's letters keep the digits' virtual keys.
    ASSERT_EQ(testsupport::run_with_display(xvfb.display(), "setxkbmap fr"), 0);
    ASSERT_TRUE(pump_until(
        [] { return LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))) == 0x040C; }));
    const Seen* fr = type(peer, {11});
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->wp, WPARAM{'2'});
    EXPECT_EQ(fr->text, L"\u00e9");
    DestroyWindow(hwnd);
}

}  // namespace
