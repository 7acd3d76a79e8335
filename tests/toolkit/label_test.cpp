// GtkLabel: mnemonics, wrapping, alignment, clipping to the label's
// height, selection and the disabled colour, drawn on a real window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/label.h"
#include "toolkit/xf.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::kWhite;
using toolkit_test::read_pixels;

// The text colour of the styles used here, as a pixel value.
constexpr uint32_t kInk = 0x000000;

// Gives the tests a window, one style with a fixed font, and a second manager without styles for
// labels that have no font. Square corners and no theme are set first, so padding and colours are
// known.
class Labels : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        DesignGuard::rounded(false);
        qz_theme_active_ref() = nullptr;
        manager_ = toolkit_test::make_manager();
        manager_.add_style_ex("default", {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, 0,
                              1, kFixed13);
        // A fatal failure leaves SetUp before styles[0] is read, and the test body is then
        // skipped.
        ASSERT_EQ(manager_.styles.size(), 1u);
        font_ = manager_.styles[0].font;
        // Height of the glyphs alone. A label's line is 2 pixels higher, which is why the tests
        // below use fh_ + 2.
        fh_ = font_->ascent + font_->descent;
    }
    GtkLabel label(int x, int y, int w, int h, SStyle_Manager* m = nullptr) {
        return GtkLabel(dpy(), 0, win(), gc(), m ? m : &manager_, x, y, w, h);
    }
    SStyle_Manager manager_;
    // A new manager holds no styles, as the count of 1 after the single add in SetUp shows. Labels
    // built on it find no font and measure text at 8 pixels a byte.
    SStyle_Manager empty_ = toolkit_test::make_manager();
    XFontStruct* font_ = nullptr;
    int fh_ = 0;
    DesignGuard guard_;
};

TEST_F(Labels, Defaults) {
    const GtkLabel l = label(0, 0, 10, 10);
    EXPECT_EQ(l.type_name, "GtkLabel");
    EXPECT_EQ(l.text, "Label");
    // The right edge is exclusive: x plus width, one past the last column.
    EXPECT_EQ(l.x1, 10);
    EXPECT_EQ(l.disabled_rgb.r, 140);
    DesignGuard::theme("nord");
    // The colour is taken when a label is constructed, so a new label is made after the theme is
    // set.
    EXPECT_EQ(label(0, 0, 10, 10).disabled_rgb.r, 0xd8) << "the theme's muted colour";
}

TEST_F(Labels, Mnemonics) {
    GtkLabel l = label(0, 0, 200, 20);
    // A style without a font is enough here, since with wrap off the whole text comes back as one
    // line and no width matters.
    const SStyle none;
    struct Case {
        const char* text;
        // Pairs are read from the left. In &&&x the first two give a literal ampersand and the
        // third marks the x, so &x is shown. A single ampersand at the end has nothing to mark and
        // stays.
        const char* shown;
    } cases[] = {{"&File", "File"}, {"a&&b", "a&b"}, {"end&", "end"},
                 {"&&&x", "&x"},    {"", ""},        {"&&", "&"}};
    for (const Case& c : cases) {
        l.set_text(c.text);
        EXPECT_EQ(l.wrap_lines(none), std::vector<std::string>{c.shown}) << c.text;
    }
    l.mnemonics = false;
    l.set_text("&File");
    EXPECT_EQ(l.wrap_lines(none), std::vector<std::string>{"&File"});
}

TEST_F(Labels, WrappingWithoutAFont) {
    GtkLabel l = label(0, 0, 100, 60);  // text area 96 at 8 pixels a byte
    // The padding of 2 pixels on both sides leaves 96 of the 100, which is 12 bytes without a
    // font.
    l.wrap = true;
    const SStyle none;
    using Lines = std::vector<std::string>;
    // A line is broken when the next word would take it past 96. Twelve letters are exactly 96 and
    // still fit, while adding a blank and b makes 14 bytes, or 112. Blanks at a break are dropped,
    // those inside a line are kept.
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"abcd efgh ijkl", {"abcd efgh", "ijkl"}},     // 72 fits, 112 does not
        {"abcdefghijklmnopq", {"abcdefghijklmnopq"}},  // one wide word stays whole
        {"ab  cd", {"ab  cd"}},                        // two blanks: an empty word
        {"ab ", {"ab "}},                              // a final empty word
        {"", {""}},
        {"aaaaaaaaaaaa b", {"aaaaaaaaaaaa", "b"}},  // exactly 96 then too wide
    };
    for (const Case& c : cases) {
        l.set_text(c.text);
        EXPECT_EQ(l.wrap_lines(none), c.lines) << c.text;
    }
    l.wrap = false;
    l.set_text("abcd efgh ijkl");
    EXPECT_EQ(l.wrap_lines(none).size(), 1u);
}

TEST_F(Labels, AlignmentAndLineTop) {
    GtkLabel l = label(20, 20, 300, 26);
    l.set_text("hop");
    l.draw();
    // The box edges are inclusive: a label at 20 that is 20 wide has its last column at 39.
    int left, top, right, bottom;
    ASSERT_TRUE(read_pixels(20, 20, 300, 26).box_not(kWhite, left, top, right, bottom));
    const int tw = xf::text_width_cached(font_, "hop");
    // The line of fh_ + 2 is centred in the label's 26 pixels.
    const int line_top = 20 + (26 - (fh_ + 2)) / 2;
    EXPECT_GE(left, 20 + 2) << "left aligned: starts pad pixels in";
    // Two more pixels are allowed, since the first columns of a glyph may carry no ink.
    EXPECT_LE(left, 20 + 2 + 2);
    EXPECT_GE(top, line_top);
    EXPECT_LE(bottom, line_top + fh_ + 2);
    // Cleared so that the next box describes one draw and not the ink of two.
    toolkit_test::clear_window();
    l.halign = 1.0;
    l.draw();
    ASSERT_TRUE(read_pixels(20, 20, 300, 26).box_not(kWhite, left, top, right, bottom));
    EXPECT_LE(right, 320 - 2) << "right aligned: ends pad pixels before the edge";
    EXPECT_GE(left, 320 - 2 - tw);
    // Wider than the label: starts at x0 + pad whatever the alignment and
    // ends at the label's edge.
    toolkit_test::clear_window();
    GtkLabel narrow = label(20, 100, 20, 26);
    // Right alignment places the text by the free width, which is negative here; without a limit
    // the line would start left of the label.
    narrow.halign = 1.0;
    narrow.set_text("much too wide for it");
    narrow.draw();
    ASSERT_TRUE(read_pixels(0, 100, 400, 26).box_not(kWhite, left, top, right, bottom));
    EXPECT_GE(left, 22);
    EXPECT_LE(left, 24);
    // The text runs up to the label's edge and no further.
    EXPECT_EQ(right, 39) << "clipped to the label";
    // A text that fits only without the padding (the wide padding of the
    // rounded look) is shown whole, inside: its ink as wide as in a roomy
    // label.
    DesignGuard::rounded(true);
    toolkit_test::clear_window();
    GtkLabel roomy = label(20, 140, 300, 26);
    roomy.set_text("Interval(s):");
    roomy.draw();
    int whole_left, whole_right;
    // The roomy label is measured first, at the same place, as the reference for the ink's full
    // width.
    ASSERT_TRUE(read_pixels(0, 140, 400, 26).box_not(kWhite, whole_left, top, whole_right, bottom));
    toolkit_test::clear_window();
    // One pixel more than the text: enough for the text, too little for text and padding. The
    // padding has to give way, so the ink may start at 20.
    const int tight_w = xf::text_width_cached(font_, "Interval(s):") + 1;
    GtkLabel tight = label(20, 140, tight_w, 26);
    tight.set_text("Interval(s):");
    tight.draw();
    ASSERT_TRUE(read_pixels(0, 140, 400, 26).box_not(kWhite, left, top, right, bottom));
    EXPECT_GE(left, 20);
    EXPECT_LT(right, 20 + tight_w);
    EXPECT_EQ(right - left, whole_right - whole_left) << "cut";
}

TEST_F(Labels, LinesBelowTheBottomAreNotDrawn) {
    const int lh = fh_ + 2;
    // Room for two and a half lines. The third would run from 2 to 3 line heights, past the bottom
    // at 2.5, and a line that does not fit is dropped whole instead of being cut.
    GtkLabel l = label(20, 20, 40, 2 * lh + lh / 2);
    // Top alignment puts the first line at y 20, which the limits below count from.
    l.valign = 0;
    l.wrap = true;
    l.set_text("aaa bbb ccc");
    l.draw();
    int left, top, right, bottom;
    ASSERT_TRUE(read_pixels(0, 0, 200, 200).box_not(kWhite, left, top, right, bottom));
    EXPECT_LT(bottom, 20 + 2 * lh) << "the third line is left out";
    EXPECT_GE(bottom, 20 + lh) << "the second line is drawn";
}

TEST_F(Labels, EmptyTextAndNoFontDrawNothing) {
    GtkLabel l = label(20, 20, 200, 30);
    l.set_text("");
    l.draw();
    // This label keeps its default text, so an empty window here is due to the lacking font and
    // not to lacking text.
    GtkLabel plain = label(20, 60, 200, 30, &empty_);
    plain.draw();
    EXPECT_EQ(read_pixels(0, 0, 300, 120).count_not(kWhite), 0);
}

TEST_F(Labels, SelectionHighlight) {
    // No font: 8 pixels a byte, line height 14. Label 200 x 30 at (20, 20):
    // line top 20 + 8, left edge 22.
    GtkLabel l = label(20, 20, 200, 30, &empty_);
    // Selection offsets count raw bytes, the ampersand included, and the end is exclusive: 1 to 3
    // covers two bytes, or 16 pixels.
    l.set_text("a&cdef");
    l.selectable = true;
    l.sel_start = 1;
    l.sel_end = 3;
    l.draw();
    const toolkit_test::Pixels p = read_pixels(0, 0, 300, 100);
    const uint32_t sel = toolkit_test::rgb_pixel(l.selection_rgb);
    // The exact count works because no glyphs are drawn over the highlight without a font. The
    // line is 14 high from y 28, and the highlight leaves out one row above and one below: rows 29
    // to 40.
    EXPECT_EQ(p.count(sel), 16 * 12) << "bytes 1..3 of the raw text, lh - 2 high";
    EXPECT_EQ(p.at(22 + 8, 29), sel);
    EXPECT_EQ(p.at(22 + 8 + 15, 29 + 11), sel);
    // One pixel to the left and one row above are still background, so with the two corners the
    // rectangle's place is fixed as well as its size.
    EXPECT_EQ(p.at(22 + 7, 29), kWhite);
    EXPECT_EQ(p.at(22 + 8, 28), kWhite);
    // Beyond the text, inverted or with wrapping lines: nothing.
    toolkit_test::clear_window();
    // The text has 6 bytes, so 10 to 12 lies behind its end. The window is not cleared between the
    // draws: the single read below covers these and the one with selectable off.
    for (auto sel_case : {std::pair{10, 12}, std::pair{3, 1}, std::pair{-1, 2}}) {
        l.sel_start = sel_case.first;
        l.sel_end = sel_case.second;
        l.draw();
    }
    l.selectable = false;
    l.sel_start = 0;
    l.sel_end = 3;
    l.draw();
    EXPECT_EQ(read_pixels(0, 0, 300, 100).count_not(kWhite), 0);
    // set_text clears it.
    l.set_text("x");
    // The value -1 stands for no selection; a range kept from the old text could point past the
    // end of the new one.
    EXPECT_EQ(l.sel_start, -1);
    EXPECT_EQ(l.sel_end, -1);
}

TEST_F(Labels, DisabledColour) {
    GtkLabel l = label(20, 20, 300, 30);
    l.set_text("Disabled text");
    l.enabled = false;
    // A colour found nowhere else in the window, so counting 0xC80000 counts disabled ink and
    // nothing else.
    l.disabled_rgb = {200, 0, 0};
    l.draw();
    const toolkit_test::Pixels p = read_pixels(20, 20, 300, 30);
    EXPECT_GT(p.count(0xC80000), 0);
    EXPECT_EQ(p.count(kInk), 0);
    toolkit_test::clear_window();
    l.enabled = true;
    l.draw();
    const toolkit_test::Pixels q = read_pixels(20, 20, 300, 30);
    EXPECT_GT(q.count(kInk), 0);
    EXPECT_EQ(q.count(0xC80000), 0);
}

// After a change of text alone, every pixel that differs from the old
// text's lies inside the boxes label_text_changes gives, up to four of them
// or only one, in a fixed and a proportional font; pieces that keep their
// place leave the rest of the line out of them.
TEST_F(Labels, ATextChangeDamagesOnlyInsideItsBoxes) {
    // In a proportional font a changed letter can move what follows it: when mill becomes mall,
    // the tail shifts if i and a differ in width, and the boxes must cover it too.
    manager_.add_style_ex("wide", {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, 0, 1,
                          "-adobe-helvetica-medium-r-normal--14-*");
    struct Case {
        const char* style;
        const char* before;
        const char* after;
        double halign;
        int most_chars;  // the boxes at most this many characters wide; 0: no bound
    };
    // The bounds count the changed characters. For 1111 to 1181 and 2222 to 2922 that is 2. Five
    // changed digits do not fit four boxes, so two neighbours share one: 7 characters for a
    // stretch like 1 and 2, plus 3 single digits, makes 10.
    const Case cases[] = {
        {"", "rate 1111/s avg 2222/s", "rate 1181/s avg 2922/s", 0, 2},
        {"", "rate 1111/s avg 2222/s", "rate 9999/s avg 9999/s", 0, 0},
        {"", "a b c d e f g h i j", "A B C D E F G H I J", 0, 0},
        {"", "1 and 2 and 3 and 4 and 5", "9 and 8 and 7 and 6 and 0", 0, 10},
        {"", "total 999", "total 1000", 0, 4},
        {"", "total 1000", "total 999", 0, 4},
        {"", "", "from nothing", 0, 0},
        {"", "to nothing", "", 0, 0},
        {"", "centred 1111", "centred 1181", 0.5, 1},
        {"wide", "rate 1111/s avg 2222/s", "rate 1181/s avg 2922/s", 0, 0},
        {"wide", "rate iiii/s avg 2222/s", "rate WWWW/s avg 2222/s", 0, 0},
        {"wide", "rate WWWW/s avg 2222/s", "rate iiii/s avg 2222/s", 0, 0},
        {"wide", "mill ill", "mall ill", 0, 0},
        {"wide", "&File menu", "&Film menu", 0, 0},
    };
    for (const int most_boxes : {4, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.style) + ": '" + c.before + "' -> '" + c.after + "' in " +
                         std::to_string(most_boxes) + " boxes");
            toolkit_test::clear_window();
            GtkLabel l = label(20, 20, 400, 26);
            l.style_name = c.style;
            l.halign = c.halign;
            l.set_text(c.before);
            l.draw();
            // Records the look just drawn as the one later changes are compared with. It has to
            // follow draw() and precede set_text(), or the old text would not be known.
            widget_look_drawn(l);
            const toolkit_test::Pixels was = read_pixels(0, 0, 460, 60);
            l.set_text(c.after);
            XRectangle boxes[4];
            const int n = label_text_changes(l, 2, boxes, most_boxes);
            // A negative result means that the changes are unknown; these cases must all be
            // answered with boxes.
            ASSERT_GE(n, 0);
            ASSERT_LE(n, most_boxes);
            // Without this the old ink would remain and hide pixels that the new text no longer
            // sets.
            toolkit_test::clear_window();
            l.draw();
            const toolkit_test::Pixels now = read_pixels(0, 0, 460, 60);
            int outside = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 460; ++x) {
                    // Equal pixels are skipped, so boxes may be larger than the change; what fails
                    // is a differing pixel that no box covers.
                    if (was.at(x, y) == now.at(x, y)) continue;
                    bool in = false;
                    for (int k = 0; k < n; ++k)
                        in = in || (x >= boxes[k].x && x < boxes[k].x + boxes[k].width &&
                                    y >= boxes[k].y && y < boxes[k].y + boxes[k].height);
                    outside += !in;
                }
            EXPECT_EQ(outside, 0) << "changed pixels outside the boxes";
            int columns = 0;
            for (int k = 0; k < n; ++k) columns += boxes[k].width;
            const int char_w = xf::text_width_uncached(font_, "0");
            // A single box has to span from the first change to the last, unchanged text between
            // them included, so the bound holds for four boxes only. Each box may be 4 pixels
            // wider than its characters.
            if (c.most_chars > 0 && most_boxes == 4) {
                EXPECT_LE(columns, c.most_chars * char_w + n * 4);
            }
        }
}

// Where more than the text changed, or the text is not measured piece by
// piece, the boxes are not known and the caller falls back to the ink.
TEST_F(Labels, TextChangesAreUnknownBeyondPlainText) {
    struct Case {
        const char* name;
        void (*change)(GtkLabel&);
    };
    // The NUL case passes its length of 10, since a string built from the literal alone would end
    // after rate.
    const Case cases[] = {
        {"marked changed", [](GtkLabel& l) { l.mark_changed(); }},
        {"hidden", [](GtkLabel& l) { l.visible = false; }},
        {"disabled", [](GtkLabel& l) { l.enabled = false; }},
        {"another style", [](GtkLabel& l) { l.style_name = "other"; }},
        {"wrapped", [](GtkLabel& l) { l.wrap = true; }},
        {"beyond ASCII", [](GtkLabel& l) { l.set_text("rate 12\xc3\xa9"); }},
        {"a NUL byte", [](GtkLabel& l) { l.set_text(std::string("rate\0 1211", 10)); }},
        {"a very long line", [](GtkLabel& l) { l.set_text("rate 1211" + std::string(5000, ' ')); }},
        {"a selection",
         [](GtkLabel& l) {
             l.selectable = true;
             l.sel_start = 0;
             l.sel_end = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtkLabel l = label(20, 20, 400, 26);
        l.set_text("rate 1111");
        l.draw();
        widget_look_drawn(l);
        l.set_text("rate 1211");
        XRectangle boxes[4];
        // Checked before the case's own change, so the -1 below is caused by that change and not
        // by the label or its first edit.
        ASSERT_GE(label_text_changes(l, 2, boxes, 4), 0) << "the plain change is known";
        c.change(l);
        EXPECT_EQ(label_text_changes(l, 2, boxes, 4), -1);
    }
    // A centred line that changes its width moves.
    GtkLabel centred = label(20, 20, 400, 26);
    // The twelfth character widens the line, and centring shifts its start by half that width, so
    // even the unchanged characters move.
    centred.halign = 0.5;
    centred.set_text("centred 111");
    centred.draw();
    widget_look_drawn(centred);
    centred.set_text("centred 1111");
    XRectangle moved[4];
    EXPECT_EQ(label_text_changes(centred, 2, moved, 4), -1) << "a line that moves";
    // Neither draw() nor widget_look_drawn() has run on this label, so there is no earlier look to
    // compare with.
    GtkLabel never = label(20, 20, 400, 26);
    XRectangle boxes[4];
    EXPECT_EQ(label_text_changes(never, 2, boxes, 4), -1) << "never drawn";
}

}  // namespace
