// Copy and paste between the interval entry and another X client (xclip)
// through the CLIPBOARD selection, with real keys and pointer drags.
#include <gtest/gtest.h>

#include <string>

#include "e2e_session.h"

namespace {

using e2e::Session;

constexpr int kMockX = 475, kButtonY = 562;
constexpr int kEntryLeft = 108, kEntryRight = 160, kEntryY = 562;

// Selects the entry's whole text with a drag across it.
void select_entry(Session& s, const std::string& win) {
    s.run("xdotool mousemove --window " + win + " " + std::to_string(kEntryLeft) + " " +
          std::to_string(kEntryY) + " mousedown 1 mousemove --window " + win + " " +
          std::to_string(kEntryRight) + " " + std::to_string(kEntryY) + " mouseup 1");
}

// Waits until the program has handled everything sent before, and what
// that queued in turn: a copy answers its own request, a paste receives
// its text, one event after the key; so two runs of the example data
// (each printing its line) follow it.
void settle(Session& s, std::size_t& mark) {
    for (int i = 0; i < 2; ++i) {
        s.click(kMockX, kButtonY);
        mark = s.wait_line("example: ok", mark) + 1;
    }
}

std::string clipboard(Session& s) {
    return s.run("xclip -selection clipboard -o 2>/dev/null");
}

TEST(HopmeterClipboard, CtrlCAndCtrlVGoThroughTheXClipboard) {
    Session s;
    ASSERT_TRUE(s.start({}));
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    std::size_t mark = 0;
    s.set_interval("2.5");
    select_entry(s, win);
    s.key("ctrl+c");
    settle(s, mark);
    EXPECT_EQ(clipboard(s), "2.5") << "the copy did not reach another client";

    // Another client's text, pasted at the caret after "2.5".
    // The session's DISPLAY reaches only the first command of a line.
    s.run(
        "sh -c 'printf 0.7 | xclip -selection clipboard -i >/dev/null 2>&1; "
        "until [ \"$(xclip -selection clipboard -o 2>/dev/null)\" = 0.7 ]; do :; done'");
    s.click(kEntryRight, kEntryY);
    s.key("ctrl+v");
    settle(s, mark);  // the pasted text comes in one event after the key
    select_entry(s, win);
    s.key("ctrl+c");
    settle(s, mark);
    EXPECT_EQ(clipboard(s), "2.50.7") << "the paste did not arrive in the entry";
    s.xvfb().kill_now();
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
