// GtkButton: press, release, keys, the rounded hit test and the look of
// the pressed, disabled, focused and highlighted states.
#include <gtest/gtest.h>

#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/button.h"
#include "toolkit/xf.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::kWhite;
using toolkit_test::pixel_at;
using toolkit_test::read_pixels;

// The three colours are the style's own, as SetUp registers them, so a pixel that equals one of
// them tells which part of the button painted it. Change them together with the add_style_ex call.
constexpr uint32_t kBg = 0xDDDDDD;
constexpr uint32_t kPressedBg = 0x8899AA;
constexpr uint32_t kBorder = 0x102030;

class Buttons : public DisplayTest {
  protected:
    // The base SetUp goes first, because the window and display come from it. Rounded design is
    // then off, so tests start with square corners and only the corner test turns it on.
    void SetUp() override {
        DisplayTest::SetUp();
        DesignGuard::rounded(false);
        manager_ = toolkit_test::make_manager();
        manager_.add_style_ex("default", {0xDD, 0xDD, 0xDD}, {0x88, 0x99, 0xAA}, {0x10, 0x20, 0x30},
                              {0, 0, 0}, 0, 1, kFixed13);
        // A fatal failure in SetUp keeps the test body from running, so no test draws with a
        // missing style.
        ASSERT_EQ(manager_.styles.size(), 1u);
    }
    // 100 x 34 at (100, 100).
    GtkButton button(SStyle_Manager* m = nullptr) {
        GtkButton b(dpy(), 0, win(), gc(), m ? m : &manager_, 100, 100, 100, 34);
        // The callback captures the fixture, so all buttons made here add to the same clicks_ and
        // a test with several buttons reads one running total.
        b.on_click = [this] { ++clicks_; };
        return b;
    }
    // Buttons keep a pointer to this manager. They are locals of the test body, so they are gone
    // before the fixture's members are.
    SStyle_Manager manager_;
    SStyle_Manager empty_ = toolkit_test::make_manager();
    int clicks_ = 0;
    // As a member it is built before SetUp changes the design and destroyed after the test has
    // ended.
    DesignGuard guard_;
};

TEST_F(Buttons, ClickAndCancelledClick) {
    GtkButton b = button();
    EXPECT_EQ(b.type_name, "GtkButton");
    EXPECT_EQ(b.text, "Button");
    EXPECT_TRUE(b.on_button_press(150, 117, 1));
    EXPECT_TRUE(b.pressed);
    EXPECT_TRUE(b.focused);
    EXPECT_TRUE(b.on_button_release(150, 117, 1));
    EXPECT_EQ(clicks_, 1);
    EXPECT_FALSE(b.pressed);
    // The first release cleared pressed, so a second one at the same point is not handled.
    EXPECT_FALSE(b.on_button_release(150, 117, 1)) << "no press to release";
    // Dragged off and released elsewhere: handled, no click.
    EXPECT_TRUE(b.on_button_press(150, 117, 1));
    // The return value says that the release ended a press, not that it clicked: the count stays
    // at 1.
    EXPECT_TRUE(b.on_button_release(400, 400, 1));
    EXPECT_EQ(clicks_, 1);
    // Another pointer button.
    GtkButton other = button();
    EXPECT_FALSE(other.on_button_press(150, 117, 3));
    EXPECT_FALSE(other.focused);
    EXPECT_TRUE(other.on_button_press(150, 117, 1));
    // Releasing button 3 must not end the press that button 1 began.
    EXPECT_FALSE(other.on_button_release(150, 117, 3));
    EXPECT_TRUE(other.pressed);
}

TEST_F(Buttons, CornerRefusedOnlyWhenRounded) {
    struct Case {
        bool rounded;
        // The button spans 100 to 200 across and 100 to 134 down. The plain one accepts (200,
        // 134), so its far edges count as inside; (150, 100) shows that rounding gives up the
        // corners but not the straight edge.
        int x, y;
        bool handled;
    } cases[] = {{true, 100, 100, false}, {false, 100, 100, true}, {true, 200, 134, false},
                 {false, 200, 134, true}, {true, 150, 100, true},  {true, 99, 117, false}};
    for (const Case& c : cases) {
        DesignGuard::rounded(c.rounded);
        GtkButton b = button();
        EXPECT_EQ(b.on_button_press(c.x, c.y, 1), c.handled)
            << c.x << "," << c.y << (c.rounded ? " rounded" : " plain");
    }
}

TEST_F(Buttons, KeysActivateOnlyWithTheFocus) {
    GtkButton b = button();
    b.action_id = 7;
    EXPECT_FALSE(b.on_key(XK_Return, "\r")) << "no focus";
    b.focused = true;
    EXPECT_TRUE(b.on_key(XK_Return, "\r"));
    EXPECT_TRUE(b.on_key(XK_space, " "));
    // The keypad key brings the same text as Return and is still refused, so the choice goes by
    // the key symbol.
    EXPECT_FALSE(b.on_key(XK_KP_Enter, "\r"));
    EXPECT_FALSE(b.on_key(XK_a, "a"));
    EXPECT_EQ(clicks_, 2);
    EXPECT_TRUE(b.action_pending);
    EXPECT_EQ(b.action_fired, 7);
    // The focus stays set here, so being disabled is the only reason left for the refusal.
    // Enabling it again before hiding it isolates visibility in the same way.
    b.enabled = false;
    EXPECT_FALSE(b.on_key(XK_Return, "\r"));
    EXPECT_FALSE(b.on_button_press(150, 117, 1));
    b.enabled = true;
    b.visible = false;
    EXPECT_FALSE(b.on_button_press(150, 117, 1));
    EXPECT_EQ(clicks_, 2);
    // Without a callback or command number, activation is harmless.
    GtkButton bare(dpy(), 0, win(), gc(), &manager_, 0, 0, 10, 10);
    bare.activate();
    EXPECT_FALSE(bare.action_pending);
}

TEST_F(Buttons, PressedAndPlainLook) {
    GtkButton b = button();
    // With no caption, the sample at the centre can only show the background.
    b.text = "";
    b.draw();
    EXPECT_EQ(pixel_at(150, 117), kBg);
    EXPECT_EQ(pixel_at(150, 100), kBorder) << "plain outline";
    b.pressed = true;
    b.draw();
    EXPECT_EQ(pixel_at(150, 117), kPressedBg);
    b.pressed = false;
    b.highlighted = true;
    b.focused = true;
    b.draw();
    // Going down from the top edge, row 100 is the outline, 101 the highlight, 102 background and
    // 103 the focus ring. The gap at 102 shows that the two rings are separate lines.
    EXPECT_EQ(pixel_at(150, 101), kBorder) << "highlight ring";
    EXPECT_EQ(pixel_at(150, 103), kBorder) << "focus ring";
    EXPECT_EQ(pixel_at(150, 102), kBg);
}

TEST_F(Buttons, CaptionColoursAndShortening) {
    GtkButton b = button();
    b.text = "OK";
    b.draw();
    EXPECT_GT(read_pixels(100, 100, 100, 34).count(0x000000), 0) << "caption in the style fg";
    b.enabled = false;
    b.draw();
    const toolkit_test::Pixels dis = read_pixels(100, 100, 100, 34);
    EXPECT_GT(dis.count(0x8C8C8C), 0) << "disabled caption in 140, 140, 140";
    // The style's border is not pure black, so black pixels come from the caption, and none may
    // remain from the earlier enabled drawing.
    EXPECT_EQ(dis.count(0x000000), 0);
    b.enabled = true;
    // A caption wider than the button stays inside it, shortened.
    b.text = "A caption much too long for a hundred pixels";
    b.draw();
    int left, top, right, bottom;
    // The area starts at column 0, so the columns of the box found in it are window columns too.
    toolkit_test::Pixels wide = read_pixels(0, 90, 400, 60);
    // Only the button's own pixels differ from the white window.
    ASSERT_TRUE(wide.box_not(kWhite, left, top, right, bottom));
    EXPECT_GE(left, 100);
    EXPECT_LE(right, 200);
    // No font: background and rings, no caption.
    GtkButton plain = button(&empty_);
    plain.focused = true;
    // The long caption's button was drawn at the same place and would otherwise show through
    // wherever this one paints nothing.
    toolkit_test::clear_window();
    plain.draw();
    // One more column and row than the button's size, because the outline also covers column 200
    // and row 134.
    const toolkit_test::Pixels p = read_pixels(100, 100, 101, 35);
    EXPECT_EQ(p.count_not(0), 0) << "the empty style paints everything in pixel 0";
}

// The pointer over an enabled button lights its background; leaving or
// disabling it takes the look back.
TEST_F(Buttons, HoverLook) {
    GtkButton b = button();
    b.draw();
    const toolkit_test::Pixels plain = read_pixels(100, 100, 100, 34);
    // The result reports a change of the hover state, not whether the pointer is over the button:
    // entering and leaving both give true.
    EXPECT_TRUE(b.track_pointer(150, 117));
    EXPECT_FALSE(b.track_pointer(151, 117)) << "no change while staying over it";
    b.draw();
    EXPECT_NE(pixel_at(110, 105), kBg);
    EXPECT_NE(read_pixels(100, 100, 100, 34).px, plain.px);
    EXPECT_TRUE(b.track_pointer(50, 50));
    b.draw();
    EXPECT_EQ(read_pixels(100, 100, 100, 34).px, plain.px);
    b.enabled = false;
    EXPECT_FALSE(b.track_pointer(150, 117)) << "a disabled button does not light up";
}

}  // namespace
