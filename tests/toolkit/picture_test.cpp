// One of each widget laid out under a dark theme and under no theme,
// written as PNG screenshots for a person to look at, with the checks a
// glance would make.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/button.h"
#include "toolkit/entry.h"
#include "toolkit/graph.h"
#include "toolkit/label.h"
#include "toolkit/xf.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::read_pixels;
using toolkit_test::rgb_pixel;

// Draws a fixed arrangement of labels, buttons, entries and a graph in the test window, samples a
// few pixels and saves the window as a PNG. Each test first chooses the theme, then registers
// styles, then calls lay_out, which clears and draws, and last write_png, which stores whatever
// the window holds at that moment. The active theme is shared state that has to be in place before
// the drawing. This size is both the area read back and the size given to the PNG writer, so the
// two must stay equal.
constexpr int kPicW = 700;
constexpr int kPicH = 420;

Srgb widen(QzRgb8 c) {
    return {c.r, c.g, c.b};
}

class Picture : public DisplayTest {
  protected:
    // The widgets are locals and are gone on return; only their pixels remain for the checks.
    // Clearing first keeps earlier drawing out of the picture.
    void lay_out(SStyle_Manager& m, Srgb window_bg) {
        toolkit_test::clear_window(rgb_pixel(window_bg));
        GtkLabel title(dpy(), 0, win(), gc(), &m, 20, 10, 400, 26);
        title.set_text("hopmeter - pack_tessel widgets");
        GtkLabel wrapped(dpy(), 0, win(), gc(), &m, 440, 10, 240, 60);
        wrapped.wrap = true;
        wrapped.set_text("A wrapped label of several words, with a &mnemonic");
        GtkButton button(dpy(), 0, win(), gc(), &m, 20, 50, 100, 34);
        button.text = "Refresh";
        // 17 characters in 100 pixels leave less than 6 pixels each, so this button also shows how
        // a tight label looks.
        GtkButton focused(dpy(), 0, win(), gc(), &m, 130, 50, 100, 34);
        focused.text = "Show example data";
        focused.focused = true;
        GtkButton disabled(dpy(), 0, win(), gc(), &m, 240, 50, 100, 34);
        disabled.text = "Stop";
        disabled.enabled = false;
        GtkEntry entry(dpy(), 0, win(), gc(), &m, 350, 50, 60, 34);
        entry.set_text("1.0");
        entry.focused = true;
        GtkEntry empty(dpy(), 0, win(), gc(), &m, 420, 76, 120, 30);
        empty.set_text("");
        XGraph graph(dpy(), 0, win(), gc(), &m, 20, 100, 660, 300);
        // Set before draw, so that the picture includes the graph's response to a pointer inside
        // it.
        graph.on_motion(400, 250);
        for (auto* l : {&title, &wrapped}) l->draw();
        for (auto* b : {&button, &focused, &disabled}) b->draw();
        entry.draw();
        empty.draw();
        graph.draw();
    }
    std::string write_png(const std::string& name) {
        const toolkit_test::Pixels p = read_pixels(0, 0, kPicW, kPicH);
        std::vector<std::uint8_t> rgb;
        rgb.reserve(p.px.size() * 3);
        // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop
        // the higher bits. 0x0A141E becomes 10, 20, 30.
        for (uint32_t v : p.px) {
            rgb.push_back(static_cast<std::uint8_t>(v >> 16));
            rgb.push_back(static_cast<std::uint8_t>(v >> 8));
            rgb.push_back(static_cast<std::uint8_t>(v));
        }
        const std::string path = std::string(HOPMETER_BINARY_DIR) + "/toolkit-pictures/" + name;
        std::string err;
        // EXPECT and not ASSERT, here and below: a fatal assertion needs a function returning
        // void. That is also why f is tested again before use.
        EXPECT_TRUE(qz_write_png_rgb(path, kPicW, kPicH, rgb, err)) << err;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            unsigned char sig[8] = {};
            EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
            EXPECT_EQ(sig[1], 'P');
            std::fclose(f);
        }
        std::printf("picture: %s\n", path.c_str());
        return path;
    }
    // A member, so it exists before the test body changes the theme or the rounding and is
    // destroyed after the body ends.
    DesignGuard guard_;
};

TEST_F(Picture, DarkTheme) {
    DesignGuard::theme("github-dark");
    const QzTheme* t = qz_theme_active_ref();
    ASSERT_NE(t, nullptr);
    SStyle_Manager m = toolkit_test::make_manager();
    m.add_style_ex("default", widen(t->panel), widen(t->highlight), widen(t->border), widen(t->fg),
                   6, 1, kFixed13);
    m.add_style_ex("dark", widen(t->bg), widen(t->panel), widen(t->border), widen(t->fg), 6, 1,
                   kFixed13);
    lay_out(m, widen(t->bg));
    // Left of and above every widget, so only the cleared background can show here.
    EXPECT_EQ(toolkit_test::pixel_at(5, 5), rgb_pixel(widen(t->bg)));
    EXPECT_GT(read_pixels(20, 10, 400, 26).count(rgb_pixel(widen(t->fg))), 0) << "title text";
    EXPECT_NE(toolkit_test::pixel_at(350, 250), 0xFFFFFFu) << "the graph follows the theme";
    write_png("widgets_dark.png");
}

TEST_F(Picture, NoTheme) {
    DesignGuard::rounded(false);
    qz_theme_active_ref() = nullptr;
    SStyle_Manager m = toolkit_test::make_manager();
    m.add_style_ex("default", {225, 225, 225}, {190, 190, 190}, {120, 120, 120}, {0, 0, 0}, 6, 1,
                   kFixed13);
    lay_out(m, {240, 240, 240});
    EXPECT_EQ(toolkit_test::pixel_at(5, 5), 0xF0F0F0u);
    // x = 20 is the graph's left edge, and 0x78 is 120, the border colour registered above.
    EXPECT_EQ(toolkit_test::pixel_at(20, 250), 0x787878u) << "outer frame of the plain graph";
    EXPECT_GT(read_pixels(20, 10, 400, 26).count(0), 0) << "title text";
    write_png("widgets_plain.png");
}

}  // namespace
