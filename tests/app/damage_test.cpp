// Frames that redraw only what changed, checked against full redraws on the
// real display layer (DISPLAY, the test command's Xvfb): the window built as
// main builds it, driven through the application's own event handlers with
// hover, leaving, wheel, drag, keys, samples, resizes, exposures and every
// button, under no theme, github-light and github-dark and in each render
// mode. After every step the window (and the kept copy, where the mode
// keeps one) must hold exactly the pixels a full redraw of the same state
// gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "common/themes.h"
#include "toolkit/design/design.h"
#include "toolkit/xf_inspect.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT
#include "app_window.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

Pixels read_drawable(Drawable d, int w, int h) {
    Pixels px;
    XImage* img = XGetImage(g_display, d, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return px;
    px.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const char* row = img->data + static_cast<std::size_t>(y) * img->bytes_per_line;
        for (int x = 0; x < w; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            px[static_cast<std::size_t>(y) * w + x] = v & 0xFFFFFFu;
        }
    }
    XDestroyImage(img);
    return px;
}

// Pixels that differ, and the first of them, for the failure message.
std::string diff(const Pixels& a, const Pixels& b, int w) {
    if (a.size() != b.size() || a.empty()) return "sizes differ or nothing read";
    long count = 0;
    std::string first;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (count++ == 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " first at (%d, %d): %06x, full redraw %06x",
                          static_cast<int>(i % w), static_cast<int>(i / w), a[i], b[i]);
            first = buf;
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first;
}

XEvent pointer_event(int type, int x, int y, unsigned button) {
    XEvent e{};
    e.type = type;
    e.xbutton.window = g_window;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    return e;
}

using Case = apptest::ThemeAndMode;

class DamageFrames : public apptest::ThemedWindowTest {
  protected:
    void SetUp() override {
        ThemedWindowTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(open_window());
        XWindowAttributes a{};
        while (XGetWindowAttributes(g_display, g_window, &a) && a.map_state != IsViewable) {
            XSync(g_display, False);
            XPending(g_display);
        }
        {
            apptest::StdoutCapture quiet;
            do_track();
        }
        // The first exposure: a full frame, kept where the mode keeps one.
        expose(0, 0, 960, 680);
    }
    void expose(int x, int y, int w, int h) {
        XExposeEvent e{};
        e.type = Expose;
        e.window = g_window;
        e.x = x;
        e.y = y;
        e.width = w;
        e.height = h;
        on_expose(e);
    }

    // One event through the application's dispatch, drawn as the loop
    // draws it.
    void event(const XEvent& ev) {
        XEvent copy = ev;
        if (dispatch(copy) == After::Draw) draw_all();
    }
    void click(int x, int y) {
        event(pointer_event(ButtonPress, x, y, Button1));
        event(pointer_event(ButtonRelease, x, y, Button1));
    }
    void key(KeySym sym, const char* text) {
        if (handle_key(sym, text) == After::Draw) draw_all();
    }
    void sample(double rate) {
        counter_ += static_cast<std::uint64_t>(rate);
        record_rate(rate, counter_, g_snap_index + 1.0);
        show_sample();
    }

    void status(const char* text) {
        set_status(text);
        draw_all();
    }

    // A new size comes with an exposure of the whole window, which the
    // loop answers.
    void resize(int w, int h) {
        XResizeWindow(g_display, g_window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(g_display, False);
        expose(0, 0, w, h);
    }

    // The window after the step, against a full redraw of the same state;
    // in the modes that keep a copy, the copy against the window too.
    void check(const std::string& step) {
        SCOPED_TRACE(step);
        const Pixels drawn = read_drawable(g_window, 960, 680);
        const xf::RetainedScene& kept = xf::retained_scene();
        if (xf::render_mode_state() != xf::kRenderImmediate) {
            ASSERT_TRUE(kept.valid && kept.pixmap) << "no kept copy";
            EXPECT_EQ(diff(read_drawable(kept.pixmap, 960, 680), drawn, 960), "")
                << "kept copy against the window";
        }
        g_frame_full = true;
        draw_all();
        EXPECT_EQ(diff(drawn, read_drawable(g_window, 960, 680), 960), "")
            << "window against a full redraw";
    }

    std::uint64_t counter_ = 1000000;
};

TEST_P(DamageFrames, EveryStepEqualsAFullRedraw) {
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"example button", [&] { click(475, 562); }},
        {"hover", [&] { event(pointer_event(MotionNotify, 400, 300, 0)); }},
        {"hover one pixel on", [&] { event(pointer_event(MotionNotify, 401, 301, 0)); }},
        // Where the lines cross, either dash may set the pixel: with the
        // two steps before, four columns in a row at two rows each meet
        // every pairing of the dashes.
        {"hover a pixel right", [&] { event(pointer_event(MotionNotify, 402, 301, 0)); }},
        {"hover a pixel up", [&] { event(pointer_event(MotionNotify, 402, 300, 0)); }},
        {"hover a pixel right again", [&] { event(pointer_event(MotionNotify, 403, 300, 0)); }},
        {"hover a pixel down", [&] { event(pointer_event(MotionNotify, 403, 301, 0)); }},
        {"hover three pixels left", [&] { event(pointer_event(MotionNotify, 400, 301, 0)); }},
        {"hover a pixel up and right", [&] { event(pointer_event(MotionNotify, 401, 300, 0)); }},
        {"hover at the right edge", [&] { event(pointer_event(MotionNotify, 925, 200, 0)); }},
        // Each motion puts back what the one before it kept; the second
        // crosses where the first one's box was, the third moves the box.
        {"hover moves on without a full frame between",
         [&] {
             for (const auto& [x, y] : {std::pair{500, 320}, std::pair{530, 190},
                                        std::pair{920, 260}, std::pair{300, 330}})
                 event(pointer_event(MotionNotify, x, y, 0));
         }},
        {"hover off the plot", [&] { event(pointer_event(MotionNotify, 30, 300, 0)); }},
        {"hover back", [&] { event(pointer_event(MotionNotify, 600, 250, 0)); }},
        {"pointer leaves", [&] { event(pointer_event(LeaveNotify, 0, 0, 0)); }},
        {"hover again", [&] { event(pointer_event(MotionNotify, 610, 260, 0)); }},
        {"wheel up",
         [&] {
             event(pointer_event(ButtonPress, 500, 300, Button4));
             event(pointer_event(ButtonRelease, 500, 300, Button4));
         }},
        {"wheel down",
         [&] {
             event(pointer_event(ButtonPress, 300, 300, Button5));
             event(pointer_event(ButtonRelease, 300, 300, Button5));
         }},
        {"wheel up twice",
         [&] {
             for (int i = 0; i < 2; ++i) {
                 event(pointer_event(ButtonPress, 700, 300, Button4));
                 event(pointer_event(ButtonRelease, 700, 300, Button4));
             }
         }},
        {"drag start", [&] { event(pointer_event(ButtonPress, 500, 300, Button1)); }},
        {"drag", [&] { event(pointer_event(MotionNotify, 420, 310, 0)); }},
        {"drag on", [&] { event(pointer_event(MotionNotify, 350, 320, 0)); }},
        {"drag end", [&] { event(pointer_event(ButtonRelease, 350, 320, Button1)); }},
        {"zoom in key", [&] { key(XK_plus, "+"); }},
        {"pan left key", [&] { key(XK_Left, ""); }},
        {"pan right key", [&] { key(XK_Right, ""); }},
        {"zoom out key", [&] { key(XK_minus, "-"); }},
        {"reset key", [&] { key(XK_r, "r"); }},
        {"entry click", [&] { click(150, 562); }},
        {"entry backspace", [&] { key(XK_BackSpace, "\b"); }},
        {"entry typing", [&] { key(XK_2, "2"); }},
        {"entry home", [&] { key(XK_Home, ""); }},
        {"entry select",
         [&] {
             event(pointer_event(ButtonPress, 110, 562, Button1));
             event(pointer_event(MotionNotify, 160, 562, 0));
             event(pointer_event(ButtonRelease, 160, 562, Button1));
         }},
        {"entry replaces the selection", [&] { key(XK_1, "1"); }},
        {"entry return", [&] { key(XK_Return, "\r"); }},
        {"refresh button", [&] { click(235, 562); }},
        {"one sample", [&] { sample(1500); }},
        {"samples",
         [&] {
             for (int i = 0; i < 14; ++i) sample(800 + 300 * (i % 5));
         }},
        {"hover over samples", [&] { event(pointer_event(MotionNotify, 640, 350, 0)); }},
        {"a sample while hovered", [&] { sample(1100); }},
        {"hover after the sample", [&] { event(pointer_event(MotionNotify, 300, 200, 0)); }},
        // A new scale over the points the view already showed, then a
        // move of the view at that scale: what the series covered is
        // worked out anew for the scale, not kept from the one before.
        {"zoomed in on the oldest samples",
         [&] {
             click(500, 300);  // the keys go to the graph
             key(XK_plus, "+");
             key(XK_plus, "+");
             for (int i = 0; i < 8; ++i) key(XK_Left, "");
         }},
        {"a higher sample beyond the view", [&] { sample(20000); }},
        {"panned on the new scale", [&] { key(XK_Right, ""); }},
        {"the whole history again", [&] { key(XK_r, "r"); }},
        {"a higher sample", [&] { sample(90000); }},
        {"hover after the new scale", [&] { event(pointer_event(MotionNotify, 500, 420, 0)); }},
        {"a zigzag fills the history",
         [&] {
             for (int i = 0; i < 60; ++i) sample(i % 2 ? 1000 : 900);
         }},
        {"its lowest samples leave it on the same scale",
         [&] {
             for (int i = 0; i < 60; ++i) sample(i % 2 ? 1000 : 960);
         }},
        // Peaks steep enough for long mitred joins, not so steep that they
        // are bevelled: their tips reach well past the line's width.
        {"sharp peaks on the same scale",
         [&] {
             for (int i = 0; i < 60; ++i) sample(i % 3 ? 650 : 1000);
         }},
        {"the peaks move on", [&] { sample(650); }},
        {"resized while hovered", [&] { resize(900, 640); }},
        {"hover in the smaller window", [&] { event(pointer_event(MotionNotify, 520, 300, 0)); }},
        {"resized back", [&] { resize(960, 680); }},
        {"hover in the old size", [&] { event(pointer_event(MotionNotify, 700, 330, 0)); }},
        {"partial exposure", [&] { expose(100, 120, 300, 200); }},
        {"exposure outside", [&] { expose(2000, 2000, 10, 10); }},
        {"whole exposure", [&] { expose(0, 0, 960, 680); }},
        {"stop button", [&] { click(335, 562); }},
        {"stop pressed, not released",
         [&] { event(pointer_event(ButtonPress, 335, 562, Button1)); }},
        {"released off the button",
         [&] { event(pointer_event(ButtonRelease, 900, 650, Button1)); }},
        {"a status running past its label",
         [&] {
             set_status(std::string(180, 'W'));
             draw_all();
         }},
        {"a short status again",
         [&] {
             set_status("short");
             draw_all();
         }},
        // A label whose text alone changes redraws only the changed
        // pieces of its line: runs of digits in place, more runs than it
        // keeps boxes for, and pieces that grow or shrink and move the rest.
        {"a status of figures", [&] { status("rate 1111/s avg 2222/s max 3333/s total 4444"); }},
        {"its figures change in four places",
         [&] { status("rate 1181/s avg 2922/s max 3303/s total 4445"); }},
        {"more changed places than boxes",
         [&] { status("rate 9189/s avg 9929/s max 3909/s total 9449"); }},
        {"a piece grows wider in place",
         [&] { status("rate WW89/s avg 9929/s max 3909/s total 9449"); }},
        {"a piece grows narrower in place",
         [&] { status("rate ii89/s avg 9929/s max 3909/s total 9449"); }},
        {"the text grows", [&] { status("rate ii89/s avg 9929/s max 3909/s total 94490"); }},
        {"the text shrinks", [&] { status("rate ii89/s avg 99/s max 3909/s total 94490"); }},
        {"selftest button", [&] { click(657, 562); }},
        {"example again", [&] { click(475, 562); }},
    };
    for (const Step& s : steps) {
        {
            apptest::StdoutCapture quiet;  // the actions' console lines
            s.run();
        }
        check(s.name);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(ThemesAndModes, DamageFrames,
                         testing::Combine(testing::Values("", "github-light", "github-dark"),
                                          testing::Values(xf::kRenderImmediate, xf::kRenderDirty,
                                                          xf::kRenderRetained)),
                         apptest::theme_and_mode_name);

}  // namespace
