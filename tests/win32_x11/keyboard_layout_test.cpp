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

WORD layout_langid() {
    return LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)));
}

// Switches the server's layout and waits until the program has learnt it.
bool set_layout(const testsupport::PrivateXvfb& xvfb, const std::string& layout, WORD langid) {
    if (testsupport::run_with_display(xvfb.display(), "setxkbmap " + layout) != 0) return false;
    return pump_until([langid] { return layout_langid() == langid; });
}

// The key-down message of a letter xdotool types while the program waits:
// one the map lacks goes on a spare keycode bound for the moment of the key.
const Seen* type_with_xdotool(const testsupport::PrivateXvfb& xvfb, const std::string& keysym) {
    log().clear();
    std::thread user(
        [&] { testsupport::run_with_display(xvfb.display(), "xdotool key " + keysym); });
    bool up = pump_until([] { return find(WM_KEYUP) != nullptr; });
    user.join();
    return up ? find(WM_KEYDOWN) : nullptr;
}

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
    EXPECT_EQ(layout_langid(), 0x0409);

    ASSERT_TRUE(set_layout(xvfb, "de", 0x0407));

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
        EXPECT_EQ(de->wp, c.vk);
        EXPECT_EQ(de->text, c.text);
    }

    // Letters as xdotool types them (type_with_xdotool).
    struct Typed {
        const char* keysym;
        WPARAM vk;
        std::wstring text;
    };
    const Typed typed[] = {{"odiaeresis", VK_OEM_3, L"\u00f6"}, {"ssharp", VK_OEM_4, L"\u00df"}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.keysym);
        const Seen* down = type_with_xdotool(xvfb, t.keysym);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->wp, t.vk);
        EXPECT_EQ(down->text, t.text);
    }

    // French: the digit row's letters keep the digits' virtual keys.
    ASSERT_TRUE(set_layout(xvfb, "fr", 0x040C));
    const Seen* fr = type(peer, {11});
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->wp, WPARAM{'2'});
    EXPECT_EQ(fr->text, L"\u00e9");
    DestroyWindow(hwnd);
}

}  // namespace
