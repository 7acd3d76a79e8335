// Fills, outlines, push-button backgrounds and graph panels with rounding
// on and off, and the retained copy of the window in the three render
// modes, on pixels read back from a real window.
#include <gtest/gtest.h>

#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/design/design.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

using toolkit_test::clear_window;
using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::kWhite;
using toolkit_test::make_manager;
using toolkit_test::pixel_at;
using toolkit_test::read_pixels;

// The components spell out the two pixel constants below: 100, 150, 200 is 0x64, 0x96, 0xC8 and
// 20, 30, 40 is 0x14, 0x1E, 0x28. A change here has to be carried into those and into the gradient
// colour as well.
constexpr Srgb kBg = {100, 150, 200};
constexpr Srgb kBorder = {20, 30, 40};
constexpr uint32_t kBgPixel = 0x6496C8;
constexpr uint32_t kBorderPixel = 0x141E28;
// highlight (111, 157, 204) to shade (95, 143, 190) at row t = 17/33 or 50/99.
constexpr uint32_t kCardCentre = 0x6796C5;

// Googletest builds a new fixture object for each test. guard_ saves the design and the active
// theme while that object is built, before SetUp or the test body runs, and puts them back when it
// is destroyed, so a test may switch rounding as often as it likes.
class Drawing : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        manager_ = make_manager();
        // The two styles differ only in name and corner radius, 6 against 0, so a difference at
        // their corners comes from the radius. Both borders are 1 wide, which the thin-outline
        // test relies on.
        manager_.add_style_ex("panel", kBg, {1, 2, 3}, kBorder, {0, 0, 0}, 6, 1, kFixed13);
        manager_.add_style_ex("square", kBg, {1, 2, 3}, kBorder, {0, 0, 0}, 0, 1, kFixed13);
        ASSERT_EQ(manager_.styles.size(), 2u);
        // The fill record is process-wide and a fill can leave it valid. Clearing it keeps one
        // test's fill from suppressing an outline in the next.
        xf::rounded_fill_rect() = {};
    }
    SStyle style(const char* name) { return manager_.resolve(name); }
    SStyle_Manager manager_;
    DesignGuard guard_;
};

// Fills are half-open: 10, 10 to 110, 44 covers columns 10 to 109 and rows 10 to 43. With radius 6
// the top edge is straight from x = 10 + 6 = 16, the pixel checked below.
TEST_F(Drawing, PlainFillCutsCornersWithArcs) {
    DesignGuard::rounded(false);
    xf::fill_rounded_rect(dpy(), win(), gc(), style("panel"), 10, 10, 110, 44);
    EXPECT_EQ(pixel_at(10, 10), kWhite) << "corner outside the arc";
    EXPECT_EQ(pixel_at(60, 27), kBgPixel);
    EXPECT_EQ(pixel_at(10, 27), kBgPixel) << "left edge, midway";
    EXPECT_EQ(pixel_at(16, 10), kBgPixel) << "top edge past the radius";
    EXPECT_EQ(pixel_at(109, 43), kWhite) << "bottom-right corner";
    EXPECT_EQ(pixel_at(110, 27), kWhite) << "the right edge is not filled";
    EXPECT_EQ(xf::rounded_fill_rect().valid, 0);
    xf::fill_rounded_rect(dpy(), win(), gc(), style("square"), 200, 10, 300, 44);
    EXPECT_EQ(pixel_at(200, 10), kBgPixel) << "square corners";
    EXPECT_EQ(pixel_at(299, 43), kBgPixel);
    EXPECT_EQ(pixel_at(300, 44), kWhite);
}

// Outlines include their end coordinates, so the same numbers put the right edge on column 110,
// one beyond the last column that a plain fill paints.
TEST_F(Drawing, PlainOutlineOnTheEdges) {
    DesignGuard::rounded(false);
    SStyle s = style("square");
    xf::draw_rounded_outline(dpy(), win(), gc(), s, 10, 10, 110, 44);
    EXPECT_EQ(pixel_at(10, 10), kBorderPixel);
    EXPECT_EQ(pixel_at(110, 44), kBorderPixel) << "outlines cover the right and bottom edges";
    EXPECT_EQ(pixel_at(60, 27), kWhite);
    const SStyle r = style("panel");
    xf::draw_rounded_outline(dpy(), win(), gc(), r, 200, 10, 300, 44);
    EXPECT_EQ(pixel_at(250, 10), kBorderPixel);
    EXPECT_EQ(pixel_at(200, 27), kBorderPixel);
    EXPECT_EQ(pixel_at(200, 10), kWhite) << "the arc leaves the corner";
}

// With rounding on, the fill draws its border too and reports this twice: in its return value and
// in the process-wide record. A thin outline of the same rectangle is then skipped, tested first
// with the returned value and then with the record.
TEST_F(Drawing, CardFillSuppressesAThinOutline) {
    DesignGuard::rounded(true);
    const SStyle s = style("panel");
    const xf::RoundedFill filled = xf::fill_rounded_rect(dpy(), win(), gc(), s, 10, 10, 110, 44);
    EXPECT_EQ(filled.valid, 1);
    EXPECT_EQ(xf::rounded_fill_rect().valid, 1);
    EXPECT_EQ(pixel_at(60, 27), kCardCentre) << "opaque interior: the gradient's row colour";
    // The snapshot runs to column 129 and row 69, past the outline's inclusive edges at 110 and
    // 44, so a stray outline pixel on those edges would show as a difference.
    const toolkit_test::Pixels before = read_pixels(0, 0, 130, 70);
    xf::draw_rounded_outline(dpy(), win(), gc(), s, 10, 10, 110, 44, filled);
    EXPECT_EQ(read_pixels(0, 0, 130, 70).px, before.px) << "the card drew its own border";
    EXPECT_EQ(xf::rounded_fill_rect().valid, 0) << "every outline clears the record";
    // The outline that reads the record skips the border alike.
    clear_window();
    xf::fill_rounded_rect(dpy(), win(), gc(), s, 10, 10, 110, 44);
    // No fill is passed here, so the call depends on the record left by the fill just before it.
    // Another outline in between would have cleared that record.
    xf::draw_rounded_outline(dpy(), win(), gc(), s, 10, 10, 110, 44);
    EXPECT_EQ(read_pixels(0, 0, 130, 70).px, before.px) << "after the fill on record";
    EXPECT_EQ(xf::rounded_fill_rect().valid, 0);
    // A wider outline is still drawn; so is one for another rectangle.
    SStyle wide = s;
    // The fill below is valid and has the same rectangle, so the width alone decides that this
    // outline is drawn.
    wide.border_width = 2;
    xf::fill_rounded_rect(dpy(), win(), gc(), s, 10, 10, 110, 44);
    xf::draw_rounded_outline(dpy(), win(), gc(), wide, 10, 10, 110, 44);
    EXPECT_EQ(pixel_at(60, 10), kBorderPixel);
    // A style without its real colours never takes the card path.
    SStyle no_rgb = s;
    // Rounding is still on, yet the fill falls back to one flat colour: the centre is 0x6496C8 and
    // not the gradient's 0x6796C5.
    no_rgb.has_rgb = false;
    clear_window();
    EXPECT_EQ(xf::fill_rounded_rect(dpy(), win(), gc(), no_rgb, 10, 10, 110, 44).valid, 0);
    EXPECT_EQ(xf::rounded_fill_rect().valid, 0);
    EXPECT_EQ(pixel_at(60, 27), kBgPixel);
}

TEST_F(Drawing, PolishedControl) {
    DesignGuard::rounded(true);
    xf::draw_polished_control(dpy(), win(), gc(), style("panel"), 10, 10, 110, 44);
    EXPECT_EQ(pixel_at(60, 27), kCardCentre);
    EXPECT_EQ(xf::rounded_fill_rect().valid, 0) << "the card path does not go through the fill";
    // Row 50 is six rows below the control's bottom coordinate of 44, clear of its body and
    // border.
    EXPECT_NE(pixel_at(60, 50), kWhite) << "the shadow falls below the button";
    DesignGuard::rounded(false);
    // Without this wipe the first control's shadow would still be on row 50 and the last check
    // would fail.
    clear_window();
    xf::draw_polished_control(dpy(), win(), gc(), style("panel"), 10, 10, 110, 44);
    EXPECT_EQ(pixel_at(60, 27), kBgPixel);
    EXPECT_EQ(pixel_at(60, 10), kBorderPixel);
    EXPECT_EQ(pixel_at(60, 50), kWhite) << "no shadow on the plain path";
}

TEST_F(Drawing, ShellPanel) {
    DesignGuard::rounded(true);
    const SStyle s = style("panel");
    // The flag starts at the opposite of the expected value, so the call itself must have set it.
    // The plain case further down presets it to true for the same reason.
    xf::shell_rounded_flag() = false;
    EXPECT_TRUE(xf::draw_shell(dpy(), win(), gc(), s, {255, 255, 255}, xf::kRoundedPanel, 1.0, 10,
                               10, 210, 110, xf::kAdaptToTheme));
    EXPECT_TRUE(xf::shell_rounded_flag());
    EXPECT_EQ(pixel_at(110, 60), kCardCentre) << "a white panel follows the style background";
    xf::draw_shell(dpy(), win(), gc(), s, {255, 255, 255}, xf::kRoundedPanel, 1.0, 300, 10, 500,
                   110, xf::kKeepFill);
    // Halfway down, 255 - 13 * 50/99 is about 248.4, which rounds to 248, or 0xF8 in each channel.
    EXPECT_EQ(pixel_at(400, 60), 0xF8F8F8u) << "white without adapting: 255 to 242";
    // Plain: the GC's foreground, and the flag cleared.
    XSetForeground(dpy(), gc(), 0x123456);
    EXPECT_FALSE(xf::draw_shell(dpy(), win(), gc(), s, {255, 255, 255}, xf::kSquarePanel, 1.0, 10,
                                200, 210, 300, xf::kAdaptToTheme));
    EXPECT_FALSE(xf::shell_rounded_flag());
    EXPECT_EQ(pixel_at(10, 200), 0x123456u);
    EXPECT_EQ(pixel_at(209, 299), 0x123456u);
    // The call above asked for a square panel with rounding on; the next asks for a rounded panel
    // with rounding off. Either condition is enough for the plain path.
    DesignGuard::rounded(false);
    xf::shell_rounded_flag() = true;
    XSetForeground(dpy(), gc(), 0x654321);
    EXPECT_FALSE(xf::draw_shell(dpy(), win(), gc(), s, {255, 255, 255}, xf::kRoundedPanel, 1.0, 300,
                                200, 500, 300, xf::kAdaptToTheme));
    EXPECT_FALSE(xf::shell_rounded_flag());
    EXPECT_EQ(pixel_at(300, 200), 0x654321u);
}

// --- Retained copy ---

class Scene : public DisplayTest {
  protected:
    // The retained scene outlives each test. Its pixmap is freed before the record is overwritten,
    // since the reset would lose the id. The reset also forgets that the window was exposed, so
    // each test starts as if before the first Expose.
    void SetUp() override {
        DisplayTest::SetUp();
        xf::RetainedScene& s = xf::retained_scene();
        if (s.pixmap) XFreePixmap(dpy(), s.pixmap);
        s = {};
        saved_mode_ = xf::render_mode_state();
    }
    void TearDown() override { xf::render_mode_state() = saved_mode_; }
    void paint(uint32_t pixel) { clear_window(pixel); }
    std::int32_t saved_mode_ = 2;
};

TEST_F(Scene, ImmediateRetainsNothing) {
    xf::render_mode_state() = xf::kRenderImmediate;
    EXPECT_FALSE(xf::restore_scene(dpy(), win(), 0, 0, 10, 10));
    // The restore notes the exposure even though it has nothing to put back. The capture after it
    // is therefore refused because of the mode, not for want of an Expose.
    EXPECT_TRUE(xf::retained_scene().exposed);
    xf::capture_scene(dpy(), win());
    EXPECT_EQ(xf::retained_scene().pixmap, 0u);
    EXPECT_FALSE(xf::restore_scene(dpy(), win(), 0, 0, 10, 10));
}

TEST_F(Scene, RetainedPutsBackTheWholeCopy) {
    xf::render_mode_state() = xf::kRenderRetained;
    // The order matters: this capture is refused, the restore returns false but marks the window
    // as exposed, and the second capture then copies the white window.
    xf::capture_scene(dpy(), win());
    EXPECT_EQ(xf::retained_scene().pixmap, 0u) << "no capture before the first Expose";
    EXPECT_FALSE(xf::restore_scene(dpy(), win(), 0, 0, 10, 10)) << "nothing valid yet";
    xf::capture_scene(dpy(), win());
    const xf::RetainedScene& s = xf::retained_scene();
    ASSERT_NE(s.pixmap, 0u);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.window, win());
    EXPECT_EQ(s.width, toolkit_test::kWinW);
    EXPECT_EQ(s.height, toolkit_test::kWinH);
    // Red differs from the captured white, so white at 300, 300, far outside the 10 by 10 request,
    // proves that the whole copy came back.
    paint(0xFF0000);
    EXPECT_TRUE(xf::restore_scene(dpy(), win(), 5, 5, 10, 10));
    EXPECT_EQ(pixel_at(300, 300), kWhite) << "retained restores everything";
    EXPECT_FALSE(xf::restore_scene(dpy(), win() + 1000, 0, 0, 10, 10)) << "another window";
}

TEST_F(Scene, DirtyRepairsOnlyTheExposedRectangle) {
    xf::render_mode_state() = xf::kRenderDirty;
    // This call plays the part of the first Expose; without it the capture below would be refused.
    xf::restore_scene(dpy(), win(), 0, 0, 0, 0);
    xf::capture_scene(dpy(), win());
    ASSERT_TRUE(xf::retained_scene().valid);
    paint(0xFF0000);
    // The request spans -10 to 19 on both axes and is clipped to 0 to 19, so pixel 19 is repaired
    // and pixel 20 stays red.
    EXPECT_TRUE(xf::restore_scene(dpy(), win(), -10, -10, 30, 30));
    EXPECT_EQ(pixel_at(0, 0), kWhite);
    EXPECT_EQ(pixel_at(19, 19), kWhite);
    EXPECT_EQ(pixel_at(20, 20), 0xFF0000u);
    EXPECT_EQ(pixel_at(19, 20), 0xFF0000u);
    EXPECT_TRUE(xf::restore_scene(dpy(), win(), 5000, 5000, 10, 10)) << "outside: still answered";
    EXPECT_EQ(pixel_at(300, 300), 0xFF0000u);
    EXPECT_TRUE(xf::restore_scene(dpy(), win(), 0, 0, 0, 0)) << "an empty size copies it all";
    EXPECT_EQ(pixel_at(300, 300), kWhite);
}

TEST_F(Scene, SizeChangeInvalidatesTheCopy) {
    xf::render_mode_state() = xf::kRenderRetained;
    xf::restore_scene(dpy(), win(), 0, 0, 0, 0);
    xf::capture_scene(dpy(), win());
    ASSERT_TRUE(xf::retained_scene().valid);
    const Pixmap first = xf::retained_scene().pixmap;
    XResizeWindow(dpy(), win(), toolkit_test::kWinW + 40, toolkit_test::kWinH);
    // Xlib only queues the resize. XSync waits until the server has handled it, so the attributes
    // read next show the new width of 1040.
    XSync(dpy(), False);
    XWindowAttributes wa{};
    ASSERT_TRUE(XGetWindowAttributes(dpy(), win(), &wa));
    ASSERT_EQ(wa.width, toolkit_test::kWinW + 40);
    EXPECT_FALSE(xf::restore_scene(dpy(), win(), 0, 0, 10, 10)) << "redraw in full";
    EXPECT_FALSE(xf::retained_scene().valid);
    xf::capture_scene(dpy(), win());
    EXPECT_TRUE(xf::retained_scene().valid);
    EXPECT_EQ(xf::retained_scene().width, toolkit_test::kWinW + 40);
    EXPECT_NE(xf::retained_scene().pixmap, first);
    // The tests share one window and the fixture assumes 1000 by 720, so the size is put back for
    // those that follow.
    XResizeWindow(dpy(), win(), toolkit_test::kWinW, toolkit_test::kWinH);
    XSync(dpy(), False);
}

}  // namespace
