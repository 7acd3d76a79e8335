// GtkEntry: the input filters, every editing key, caret placement from the
// pointer (with the halfway tie), dragging, scrolling, and drawing of text,
// password mask, placeholder, selection and focus.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/entry.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::kWhite;
using toolkit_test::pixel_at;
using toolkit_test::read_pixels;

// Entries are built on one of two managers: plain_ has no style and so no font, which makes widths
// exact multiples of 8, while fonted_ has a real font for tests that look at drawn text. The
// callbacks count edits and Enter presses, so a test can tell a key that was consumed from one
// that changed the text.
class Entries : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Rounding changes the text inset and a theme changes the colours, so both are set to the
        // plain case before a test builds an entry. guard_ puts the former values back afterwards.
        DesignGuard::rounded(false);
        qz_theme_active_ref() = nullptr;
        fonted_ = toolkit_test::make_manager();
        fonted_.add_style_ex("default", {255, 255, 255}, {255, 255, 255}, {90, 90, 90}, {0, 0, 0},
                             0, 1, kFixed13);
        ASSERT_EQ(fonted_.styles.size(), 1u);
    }
    // 100 x 30 at (100, 100); no font unless asked: 8 pixels a byte, and
    // with rounding off the text starts 8 pixels in (area 84).
    GtkEntry entry(bool font = false) {
        // The entry is given a pointer to a manager owned by the fixture, and the callbacks
        // capture the fixture rather than the entry, so returning the entry by value leaves both
        // valid.
        GtkEntry e(dpy(), 0, win(), gc(), font ? &fonted_ : &plain_, 100, 100, 100, 30);
        e.on_change = [this] { ++changes_; };
        e.on_enter = [this] { ++enters_; };
        // Keys are refused without the focus, so entries start focused and the tests that need
        // otherwise clear it.
        e.focused = true;
        return e;
    }
    SStyle_Manager plain_ = toolkit_test::make_manager();
    SStyle_Manager fonted_;
    int changes_ = 0;
    int enters_ = 0;
    DesignGuard guard_;
};

TEST_F(Entries, Defaults) {
    GtkEntry e = entry();
    EXPECT_EQ(e.type_name, "GtkEntry");
    EXPECT_EQ(e.text, "Sample text");
    // The default text has 11 bytes, so caret and anchor both start at its end with nothing
    // selected.
    EXPECT_EQ(e.cursor, 11);
    EXPECT_EQ(e.anchor, 11);
    EXPECT_EQ(e.placeholder, "Type here...");
    EXPECT_EQ(e.bg_rgb.r, 255);
    EXPECT_EQ(e.focus_rgb.b, 200);
    // The theme is activated before the second entry is built, and that entry starts with the
    // theme's colours in place of the plain defaults.
    DesignGuard::theme("dracula");
    GtkEntry themed = entry();
    EXPECT_EQ(themed.bg_rgb.r, 0x28);
    EXPECT_EQ(themed.disabled_bg_rgb.r, 0x34);
    EXPECT_EQ(themed.focus_rgb.r, 0xbd);
    EXPECT_EQ(themed.caret_rgb.r, 0xf8);
}

// In the table, case_mode 1 gives upper case and 2 lower case, and a max_len of 0 or -1 means no
// limit. A tab passes through set_text unchanged. Each call leaves the caret at the end of the
// filtered text, not of the input.
TEST_F(Entries, SetTextFilters) {
    GtkEntry e = entry();
    struct Case {
        bool digits;
        int case_mode, max_len;
        const char* in;
        const char* out;
    } cases[] = {
        {true, 0, 0, "12a3", "123"},   {true, 0, 2, "12a3", "12"},    {false, 1, 0, "abC1", "ABC1"},
        {false, 2, 0, "AbC1", "abc1"}, {false, 0, 0, "a\tb", "a\tb"}, {false, 0, -1, "xyz", "xyz"},
        {false, 0, 3, "", ""},
    };
    for (const Case& c : cases) {
        e.digits_only = c.digits;
        e.case_mode = c.case_mode;
        e.max_len = c.max_len;
        e.set_text(c.in);
        EXPECT_EQ(e.text, c.out) << c.in;
        EXPECT_EQ(e.cursor, static_cast<int>(std::string(c.out).size())) << c.in;
        EXPECT_EQ(e.anchor, e.cursor) << c.in;
    }
    EXPECT_EQ(changes_, 0) << "set_text is not an edit";
    // The last case leaves max_len at 3, which would cut the 20 bytes below to 3 and leave nothing
    // to scroll.
    e.digits_only = false;
    e.case_mode = 0;
    e.max_len = 0;
    e.set_text(std::string(20, 'w'));  // 160 pixels in an 84-pixel area
    EXPECT_EQ(e.scroll, 160 - 84) << "a long text shows its end";
}

TEST_F(Entries, Typing) {
    GtkEntry e = entry();
    e.set_text("");
    e.case_mode = 1;
    EXPECT_TRUE(e.on_key(XK_a, "a"));
    EXPECT_TRUE(e.on_key(XK_b, "b"));
    EXPECT_EQ(e.text, "AB");
    EXPECT_EQ(changes_, 2);
    e.set_text("");
    e.max_len = 2;
    changes_ = 0;
    // One key event may carry several bytes. They are put in upper case and cut to the room left,
    // so "xyz" becomes "XY", and the whole insertion counts as a single change.
    EXPECT_TRUE(e.on_key(XK_a, "xyz"));
    EXPECT_EQ(e.text, "XY");
    EXPECT_EQ(changes_, 1);
    EXPECT_TRUE(e.on_key(XK_a, "q")) << "full: consumed, nothing inserted";
    EXPECT_EQ(changes_, 1);
    e.max_len = 0;
    e.case_mode = 0;
    e.digits_only = true;
    e.set_text("12");
    e.cursor = e.anchor = 1;
    // The digits filter drops the "a" and the control byte is dropped too, so "56" goes in between
    // 1 and 2 and the caret moves from 1 to 3. The literal is split because \x01 followed directly
    // by 6 would be read as one longer hex escape.
    EXPECT_TRUE(e.on_key(XK_a,
                         "a5\x01"
                         "6"));
    EXPECT_EQ(e.text, "1562") << "letters and control bytes dropped, inserted at the caret";
    EXPECT_EQ(e.cursor, 3);
    EXPECT_FALSE(e.on_key(XK_F1, "")) << "no text, not an editing key";
    // A control byte in first place makes the entry refuse the event, whereas the one inside the
    // text above was merely skipped.
    EXPECT_FALSE(e.on_key(XK_a,
                          "\x01"
                          "a"))
        << "the first byte decides";
    EXPECT_FALSE(e.on_key(XK_a, nullptr));
}

// A key that finds nothing to delete is still consumed and returns true; the change count is what
// shows that the text stayed as it was.
TEST_F(Entries, DeletingAndSelections) {
    GtkEntry e = entry();
    e.set_text("hello");
    e.cursor = e.anchor = 0;
    EXPECT_TRUE(e.on_key(XK_BackSpace, ""));
    EXPECT_EQ(e.text, "hello");
    EXPECT_EQ(changes_, 0) << "BackSpace at 0 changes nothing";
    EXPECT_TRUE(e.on_key(XK_Delete, ""));
    EXPECT_EQ(e.text, "ello");
    EXPECT_EQ(e.cursor, 0);
    EXPECT_EQ(changes_, 1);
    EXPECT_TRUE(e.on_key(XK_End, ""));
    EXPECT_TRUE(e.on_key(XK_Delete, ""));
    EXPECT_EQ(changes_, 1) << "Delete at the end changes nothing";
    EXPECT_TRUE(e.on_key(XK_BackSpace, ""));
    EXPECT_EQ(e.text, "ell");
    EXPECT_EQ(e.cursor, 3);
    // Typing replaces a selection; BackSpace and Delete remove it.
    e.anchor = 1;
    e.cursor = 3;
    EXPECT_TRUE(e.on_key(XK_x, "X"));
    EXPECT_EQ(e.text, "eX");
    EXPECT_EQ(e.cursor, 2);
    e.set_text("abcdef");
    e.anchor = 4;
    e.cursor = 1;
    EXPECT_TRUE(e.on_key(XK_BackSpace, ""));
    EXPECT_EQ(e.text, "aef");
    EXPECT_EQ(e.cursor, 1);
    EXPECT_EQ(e.anchor, 1);
    // The caret is still at 1, so this selects "ef" of "aef".
    e.anchor = 3;
    EXPECT_TRUE(e.on_key(XK_Delete, ""));
    EXPECT_EQ(e.text, "a");
    // Positions left beyond a text the owner replaced are brought back.
    e.text = "ab";
    e.cursor = 40;
    e.anchor = 40;
    EXPECT_TRUE(e.on_key(XK_BackSpace, ""));
    EXPECT_EQ(e.text, "a");
    // The range -5 to 9 is narrowed to 0 to 1, the whole of the remaining "a".
    e.cursor = -5;
    e.anchor = 9;
    e.delete_selection();
    EXPECT_EQ(e.text, "");
    EXPECT_EQ(e.cursor, 0);
}

// With a selection, Left and Right drop it and go to its lower or upper end; without one they move
// by one position and stop at 0 and at the length. The second of each pair of presses below tests
// that stop.
TEST_F(Entries, CaretKeys) {
    GtkEntry e = entry();
    e.set_text("abcd");
    e.anchor = 1;
    e.cursor = 3;
    EXPECT_TRUE(e.on_key(XK_Left, ""));
    EXPECT_EQ(e.cursor, 1) << "collapses to the lower end without moving further";
    EXPECT_EQ(e.anchor, 1);
    EXPECT_TRUE(e.on_key(XK_Left, ""));
    EXPECT_TRUE(e.on_key(XK_Left, ""));
    EXPECT_EQ(e.cursor, 0);
    e.anchor = 3;
    EXPECT_TRUE(e.on_key(XK_Right, ""));
    EXPECT_EQ(e.cursor, 3);
    EXPECT_EQ(e.anchor, 3);
    EXPECT_TRUE(e.on_key(XK_Right, ""));
    EXPECT_TRUE(e.on_key(XK_Right, ""));
    EXPECT_EQ(e.cursor, 4);
    EXPECT_TRUE(e.on_key(XK_Home, ""));
    // Neither position is negative, so a sum of 0 means that both are at the start.
    EXPECT_EQ(e.cursor + e.anchor, 0);
    EXPECT_TRUE(e.on_key(XK_End, ""));
    EXPECT_EQ(e.anchor, 4);
    EXPECT_EQ(changes_, 0);
}

// Without the focus or when disabled, the entry refuses keys, Return included. When it is only not
// editable, keys that would change the text are refused but caret movement and Return still work.
TEST_F(Entries, FocusEnabledAndEditable) {
    GtkEntry e = entry();
    e.focused = false;
    EXPECT_FALSE(e.on_key(XK_a, "a"));
    EXPECT_FALSE(e.on_key(XK_Return, "\r"));
    e.focused = true;
    e.enabled = false;
    EXPECT_FALSE(e.on_key(XK_a, "a"));
    e.enabled = true;
    e.editable = false;
    EXPECT_FALSE(e.on_key(XK_a, "a"));
    EXPECT_FALSE(e.on_key(XK_BackSpace, ""));
    EXPECT_TRUE(e.on_key(XK_Left, "")) << "the caret still moves";
    EXPECT_TRUE(e.on_key(XK_Return, "\r"));
    EXPECT_TRUE(e.on_key(XK_KP_Enter, "\r"));
    EXPECT_EQ(enters_, 2) << "Return and keypad Enter run on_enter even when not editable";
    EXPECT_EQ(e.text, "Sample text");
}

TEST_F(Entries, CaretFromThePointer) {
    GtkEntry e = entry();
    e.set_text("abcdef");  // tx = 108; position i at 108 + 8i
    // The focus is taken away so that the check after the loop shows a press giving it back.
    e.focused = false;
    struct Case {
        int x, caret;
    } cases[] = {{112, 0}, {113, 1}, {108, 0}, {120, 1}, {132, 3}, {199, 6}, {101, 0}};
    // At x = 112 the pointer is 4 pixels past position 0 at 108 and 4 before position 1 at 116,
    // and the tie goes to 0; 113 is nearer to 1. Points beyond the text go to its ends: 199 gives
    // 6 and 101 gives 0.
    for (const Case& c : cases) {
        ASSERT_TRUE(e.on_button_press(c.x, 115, 1)) << c.x;
        EXPECT_EQ(e.cursor, c.caret) << "x " << c.x << " (112 is halfway: the lower one)";
        EXPECT_EQ(e.anchor, c.caret);
        EXPECT_TRUE(e.on_button_release(c.x, 115, 1));
    }
    EXPECT_TRUE(e.focused);
    // Dragging extends from where the press put the anchor.
    ASSERT_TRUE(e.on_button_press(124, 115, 1));
    EXPECT_TRUE(e.on_motion(148, 115));
    EXPECT_EQ(e.anchor, 2);
    EXPECT_EQ(e.cursor, 5);
    EXPECT_TRUE(e.on_button_release(148, 115, 1));
    EXPECT_FALSE(e.on_motion(100, 115)) << "no drag in progress";
    EXPECT_EQ(e.cursor, 5);
    EXPECT_FALSE(e.on_button_release(148, 115, 1));
    EXPECT_FALSE(e.on_button_press(150, 115, 3));
    EXPECT_FALSE(e.on_button_press(250, 115, 1)) << "outside";
    // With this set, a press selects the whole text wherever it lands, here 0 to 6.
    e.select_on_click = true;
    ASSERT_TRUE(e.on_button_press(130, 115, 1));
    EXPECT_EQ(e.anchor, 0);
    EXPECT_EQ(e.cursor, 6);
    // Centred and right-aligned texts move the origin.
    e.select_on_click = false;
    e.set_text("ab");  // free = 100 - 16 - 16 = 68
    e.align = 1;
    // Centring shifts the origin by half of the free 68 pixels, from 108 to 142, so x = 150 is
    // exactly position 1. Right alignment shifts it by all 68, to 176, and x = 192 is position 2.
    ASSERT_TRUE(e.on_button_press(108 + 34 + 8, 115, 1));
    EXPECT_EQ(e.cursor, 1);
    e.align = 2;
    ASSERT_TRUE(e.on_button_press(108 + 68 + 16, 115, 1));
    EXPECT_EQ(e.cursor, 2);
    e.set_text("");
    ASSERT_TRUE(e.on_button_press(150, 115, 1));
    EXPECT_EQ(e.cursor, 0);
}

// The text is 160 pixels wide in an area of 84. Scrolling moves just far enough to keep the caret
// in view, so twelve steps from Home put it at 96 and the scroll at 12.
TEST_F(Entries, ScrollFollowsTheCaret) {
    GtkEntry e = entry();
    e.set_text(std::string(20, 'm'));
    EXPECT_EQ(e.scroll, 76);
    EXPECT_TRUE(e.on_key(XK_Home, ""));
    EXPECT_EQ(e.scroll, 0);
    for (int i = 0; i < 12; ++i) e.on_key(XK_Right, "");
    EXPECT_EQ(e.scroll, 96 - 84) << "caret at the right edge of the area";
    EXPECT_TRUE(e.on_key(XK_End, ""));
    EXPECT_EQ(e.scroll, 160 - 84);
    // A click with scrolling counts hidden pixels.
    ASSERT_TRUE(e.on_button_press(108, 115, 1));
    EXPECT_EQ(e.cursor, 76 / 8 + (76 % 8 > 4 ? 1 : 0));
    DesignGuard::rounded(true);
    EXPECT_EQ(e.text_inset(), 14) << "16 x 0.9 with rounding on";
    xf::design_ref().radius_base = 0;
    EXPECT_EQ(e.text_inset(), 0) << "no lower bound";
}

// Widths are cached per byte value and summed, so the 3000 bytes, which cycle through 14 distinct
// characters, add at most 14 entries. Typing, drawing, pressing and dragging all run before the
// count is checked, as each may measure text.
TEST_F(Entries, LongPastedTextIsMeasuredOnceForEachByteValue) {
    GtkEntry e = entry(true);
    e.set_text("");
    std::string pasted;
    for (int i = 0; i < 3000; ++i) pasted.push_back("0123456789.Wil"[i % 14]);
    const std::size_t before = xf::text_width_cache_size();
    ASSERT_LT(before, 4000u) << "room for one entry per prefix, which the old measuring made";
    ASSERT_TRUE(e.on_key(XK_0, pasted.c_str()));
    ASSERT_EQ(e.text, pasted);
    e.draw();
    ASSERT_TRUE(e.on_button_press(150, 115, 1));
    ASSERT_TRUE(e.on_motion(120, 115));
    EXPECT_LE(xf::text_width_cache_size(), before + 14) << "one entry per distinct byte";
    XFontStruct* font = fonted_.resolve("default").font;
    ASSERT_NE(font, nullptr);
    // The sums must equal what Xlib measures for the whole prefix. The indices cover the empty
    // prefix, both sides of the first 14-byte cycle, a point inside a later one and the full text.
    for (int i : {0, 1, 13, 14, 1501, 3000})
        EXPECT_EQ(e.char_x(i), XTextWidth(font, pasted.data(), i)) << "prefix of " << i;
}

TEST_F(Entries, PasswordDrawsStarsAtTheRealWidths) {
    GtkEntry masked = entry(true);
    masked.set_text("abc");
    masked.password = true;
    masked.draw();
    // The outline includes column 200 and row 130, so the picture of an entry is 101 by 31 pixels.
    const toolkit_test::Pixels a = read_pixels(100, 100, 101, 31);
    GtkEntry stars = entry(true);
    stars.set_text("***");
    toolkit_test::clear_window();
    stars.draw();
    const toolkit_test::Pixels b = read_pixels(100, 100, 101, 31);
    EXPECT_EQ(a.px, b.px) << "a monospaced font: the same picture as three stars";
    masked.reveal = true;
    toolkit_test::clear_window();
    masked.draw();
    EXPECT_NE(read_pixels(100, 100, 101, 31).px, b.px) << "revealed";
}

TEST_F(Entries, LookOfTheStates) {
    GtkEntry e = entry(true);
    e.set_text("");
    e.focused = true;
    e.draw();
    const toolkit_test::Pixels p = read_pixels(100, 100, 101, 31);
    EXPECT_GT(p.count(toolkit_test::rgb_pixel(e.placeholder_rgb)), 0)
        << "the placeholder shows while focused";
    EXPECT_EQ(pixel_at(100, 115), toolkit_test::rgb_pixel(e.focus_rgb)) << "focus outline";
    EXPECT_EQ(pixel_at(108, 105), toolkit_test::rgb_pixel(e.caret_rgb)) << "caret at the start";
    // The placeholder is emptied as well, so no text can cover the background pixel checked at
    // 150, 102.
    e.enabled = false;
    e.focused = false;
    e.placeholder = "";
    e.draw();
    EXPECT_EQ(pixel_at(150, 102), toolkit_test::rgb_pixel(e.disabled_bg_rgb));
    EXPECT_EQ(pixel_at(100, 115), 0x5A5A5Au) << "the style's outline when unfocused";
    EXPECT_EQ(pixel_at(108, 105), toolkit_test::rgb_pixel(e.disabled_bg_rgb)) << "no caret";
    // Selection from the lower to the upper end, 4 pixels in from top and bottom.
    GtkEntry s = entry();
    s.set_text("abcdef");
    s.anchor = 4;
    s.cursor = 1;
    // The caret would stand at position 1, x = 116, which is the first selected column tested
    // below.
    s.caret_on = false;
    toolkit_test::clear_window();
    s.draw();
    const uint32_t sel = toolkit_test::rgb_pixel(s.selection_rgb);
    // Positions 1 to 4 span 108 + 8 = 116 up to but not including 108 + 32 = 140. The rows run
    // from 104 to 125 in an entry that goes from 100 to 130.
    EXPECT_EQ(pixel_at(116, 104), sel);
    EXPECT_EQ(pixel_at(139, 125), sel);
    EXPECT_EQ(pixel_at(115, 104), kWhite) << "the entry's own background";
    EXPECT_EQ(pixel_at(140, 104), kWhite);
    s.focused = false;
    s.hide_selection = true;
    s.draw();
    EXPECT_EQ(pixel_at(116, 104), kWhite) << "hidden without the focus";
}

TEST_F(Entries, CharactersCutByTheLeftBorderAreNotDrawn) {
    GtkEntry e = entry(true);
    e.set_text(std::string(40, 'W'));
    // Without the focus there is no caret and the outline is the style's single pixel, so ink
    // between the border and the first character could come only from text.
    e.focused = false;
    ASSERT_GT(e.scroll, 0);
    e.draw();
    // The first character drawn is the first whose right edge lies beyond
    // x0 + 3; none of those before it leaves ink left of it.
    int first = 0;
    while (108 + e.char_x(first + 1) - e.scroll <= 103) ++first;
    const int first_left = 108 + e.char_x(first) - e.scroll;
    ASSERT_GT(first, 0);
    // The strip starts at 101, just inside the outline. The check keeps its width positive, for
    // the first character may begin at or before the border.
    if (first_left - 1 > 101) {
        EXPECT_EQ(read_pixels(101, 101, first_left - 1 - 101, 28).count_not(kWhite), 0);
    }
    EXPECT_GT(read_pixels(first_left, 101, 199 - first_left, 28).count_not(kWhite), 0);
}

// Keys with modifiers: Shift keeps the anchor while the caret moves, Ctrl+A
// selects everything. Each case starts from "abcdef" with the caret at 3.
struct SelectionCase {
    const char* name;
    // Each pair is a key and the modifier mask held with it, sent in this order.
    std::vector<std::pair<KeySym, unsigned int>> keys;
    // The expected ends after the last key; they are equal when nothing is selected.
    int anchor, cursor;
};

TEST_F(Entries, ShiftExtendsAndCtrlASelectsAll) {
    const SelectionCase cases[] = {
        {"shift left", {{XK_Left, ShiftMask}}, 3, 2},
        {"shift right twice", {{XK_Right, ShiftMask}, {XK_Right, ShiftMask}}, 3, 5},
        {"shift home", {{XK_Home, ShiftMask}}, 3, 0},
        {"shift end", {{XK_End, ShiftMask}}, 3, 6},
        {"shift right at the end stays", {{XK_End, 0}, {XK_Right, ShiftMask}}, 6, 6},
        {"plain left collapses to the lower end", {{XK_Left, ShiftMask}, {XK_Left, 0}}, 2, 2},
        {"ctrl a", {{XK_a, ControlMask}}, 0, 6},
        {"ctrl shift A", {{XK_A, ControlMask | ShiftMask}}, 0, 6},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        GtkEntry e = entry();
        e.set_text("abcdef");
        e.cursor = e.anchor = 3;
        // The keys carry no text, so the sym and the modifiers alone must trigger the action.
        for (const auto& [sym, mods] : c.keys) EXPECT_TRUE(e.on_key(sym, "", mods));
        EXPECT_EQ(e.anchor, c.anchor);
        EXPECT_EQ(e.cursor, c.cursor);
        EXPECT_EQ(e.text, "abcdef");
    }
    EXPECT_EQ(changes_, 0);
    // Selected with Ctrl+A, typing replaces the whole text.
    GtkEntry e = entry();
    e.set_text("abcdef");
    // Here the key brings the control byte 0x01 along as its text. It must select everything and
    // not be taken as typing.
    e.on_key(XK_a, "\x01", ControlMask);
    e.on_key(XK_2, "2", 0);
    EXPECT_EQ(e.text, "2");
}

// Scrolled text, its selection and the caret stay inside the two-pixel
// outline; an unusable text shows in the invalid colour.
TEST_F(Entries, TextSelectionAndCaretStayInsideTheOutline) {
    GtkEntry e = entry(true);
    e.set_text(std::string(40, 'W'));
    const uint32_t ring = toolkit_test::rgb_pixel(e.focus_rgb);
    // Everything selected and scrolled to the end, the selection and the
    // text run out past the left border; from the start, past the right.
    for (const KeySym sym : {XK_a, XK_Home}) {
        SCOPED_TRACE(sym == XK_a ? "scrolled to the end" : "from the start");
        // End without Shift drops the selection left by the previous round, so each round begins
        // with the caret at the end.
        e.on_key(XK_End, "", 0);
        // Ctrl+A leaves the caret at the end, with the hidden text on the left. Shift+Home keeps
        // the anchor at 40 and brings the caret to 0, with the hidden text on the right.
        e.on_key(sym, "", sym == XK_a ? ControlMask : ShiftMask);
        ASSERT_NE(e.anchor, e.cursor);
        toolkit_test::clear_window();
        e.draw();
        for (const int x : {100, 199}) {
            SCOPED_TRACE(x);
            // Rows 103 to 126 stay clear of the top and bottom outline, so all 24 pixels of the
            // column belong to a side edge. One pixel of selection, text or caret there would
            // lower the count.
            EXPECT_EQ(read_pixels(x, 103, 1, 24).count(ring), 24) << "the outline is whole";
        }
    }
    // The entry still has the focus, so this also shows that the invalid colour takes precedence
    // over the focus colour.
    e.invalid = true;
    e.draw();
    EXPECT_EQ(read_pixels(100, 103, 1, 24).count(toolkit_test::rgb_pixel(e.invalid_rgb)), 24);
}

}  // namespace
