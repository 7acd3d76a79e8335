// Frames drawn one over the other on the real display layer (DISPLAY, the
// test command's Xvfb): the window built as main builds it, filled with the
// example data, and read back after each draw_all. Anti-aliased rims,
// shadows and text blend over what lies below them, so any pixel a frame
// does not clear first drifts from one frame to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "common/themes.h"
#include "toolkit/xf_inspect.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT
#include "app_window.h"

namespace {

struct Frame {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
};

Frame read_window() {
    Frame f;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(g_display, g_window, &a)) return f;
    XImage* img = XGetImage(g_display, g_window, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return f;
    f.w = a.width;
    f.h = a.height;
    f.px.reserve(static_cast<std::size_t>(f.w) * f.h);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) f.px.push_back(XGetPixel(img, x, y) & 0xFFFFFFu);
    XDestroyImage(img);
    return f;
}

// Pixels that differ, and the first of them, for the failure message.
std::string diff(const Frame& a, const Frame& b) {
    if (a.w != b.w || a.h != b.h) return "size differs";
    long count = 0;
    std::string first;
    for (std::size_t i = 0; i < a.px.size(); ++i) {
        if (a.px[i] == b.px[i]) continue;
        if (count++ == 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " first at (%d, %d): %06x then %06x",
                          static_cast<int>(i % a.w), static_cast<int>(i / a.w), a.px[i], b.px[i]);
            first = buf;
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first;
}

class FrameRepeat : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        g_display = apptest::shared_display_ref();
        if (!g_display) GTEST_SKIP() << "no display";
        ASSERT_TRUE(apptest::open_app_window(GetParam(), styles_));
    }
    void TearDown() override {
        if (g_display) apptest::close_app_window(styles_);
    }

    SStyle_Manager* styles_ = nullptr;
};

TEST_P(FrameRepeat, TwentyFramesGiveTheFirstFramesPixels) {
    {
        apptest::StdoutCapture quiet;
        do_example();  // content in every widget: labels, graph line, entry
    }
    // A hovered graph draws its readout too.
    g_graph->on_motion(400, 300);
    draw_all();
    const Frame first = read_window();
    ASSERT_EQ(first.w, 960);
    ASSERT_EQ(first.h, 680);
    for (int i = 2; i <= 20; ++i) {
        draw_all();
        const std::string d = diff(first, read_window());
        ASSERT_EQ(d, "") << "frame " << i;
    }
}

// The first frame comes before any exposure and is not kept; nor is it at
// the first Expose, which finds it still shown; the next frame keeps a
// copy, and a later Expose is answered from that copy without drawing, so
// whatever was painted over the window meanwhile is replaced by the kept
// frame.
TEST_P(FrameRepeat, ExposureIsAnsweredFromTheKeptFrame) {
    {
        apptest::StdoutCapture quiet;
        do_example();
    }
    EXPECT_FALSE(xf::retained_scene().valid && xf::retained_scene().window == g_window);
    // The window is viewable once the server has mapped it.
    XWindowAttributes a{};
    while (XGetWindowAttributes(g_display, g_window, &a) && a.map_state != IsViewable) {
        XSync(g_display, False);
        XPending(g_display);
    }
    XExposeEvent e{};
    e.type = Expose;
    e.window = g_window;
    e.width = 960;
    e.height = 680;
    on_expose(e);
    EXPECT_FALSE(xf::retained_scene().valid);
    g_status_label->set_text("the first frame after start-up");
    draw_all();
    ASSERT_TRUE(xf::retained_scene().valid);
    EXPECT_EQ(xf::retained_scene().window, g_window);
    const Frame drawn = read_window();
    // Paint over the window as another client's window would, then expose.
    XSetForeground(g_display, g_gc, 0xff00ff);
    XFillRectangle(g_display, g_window, g_gc, 0, 0, 960, 680);
    g_status_label->set_text("changed, but not drawn by an exposure");
    on_expose(e);
    EXPECT_EQ(diff(drawn, read_window()), "");
}

INSTANTIATE_TEST_SUITE_P(Themes, FrameRepeat, testing::Values("", "github-light", "github-dark"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = *info.param ? info.param : "no_theme";
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
