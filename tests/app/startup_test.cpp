// Start-up on the real display layer (DISPLAY, the test command's Xvfb): the
// window built as main builds it, the first frame drawn by do_track, then the
// events that mapping brings (the layer's own paint and the server's
// exposure) handled by the application's loop. The frame drawn at start must
// be the one those exposures show: drawn once, and kept as the retained copy
// without a second drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <tuple>

#include "app_test_support.h"
#include "common/themes.h"
#include "toolkit/design/design.h"
#include "toolkit/xf_inspect.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT
#include "app_window.h"

namespace {

using Case = std::tuple<const char*, std::int32_t>;

// Differing pixels between the window and the retained copy.
long kept_copy_differences() {
    const xf::RetainedScene& kept = xf::retained_scene();
    XImage* a = XGetImage(g_display, g_window, 0, 0, 960, 680, AllPlanes, ZPixmap);
    XImage* b = kept.pixmap ? XGetImage(g_display, kept.pixmap, 0, 0, 960, 680, AllPlanes, ZPixmap)
                            : nullptr;
    long differ = -1;
    if (a && b) {
        differ = 0;
        for (int y = 0; y < 680; ++y) {
            const char* ra = a->data + static_cast<std::size_t>(y) * a->bytes_per_line;
            const char* rb = b->data + static_cast<std::size_t>(y) * b->bytes_per_line;
            for (int x = 0; x < 960; ++x) differ += std::memcmp(ra + 4 * x, rb + 4 * x, 3) != 0;
        }
    }
    if (a) XDestroyImage(a);
    if (b) XDestroyImage(b);
    return differ;
}

class StartUp : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        saved_mode_ = xf::render_mode_state();
        g_display = apptest::shared_display_ref();
        if (!g_display) GTEST_SKIP() << "no display";
        xf::render_mode_state() = std::get<1>(GetParam());
        ASSERT_TRUE(apptest::open_app_window(std::get<0>(GetParam()), styles_));
    }
    void TearDown() override {
        if (g_display) apptest::close_app_window(styles_);
        xf::render_mode_state() = saved_mode_;
    }

    SStyle_Manager* styles_ = nullptr;
    std::int32_t saved_mode_ = 0;
};

TEST_P(StartUp, DrawsOneFrameAndKeepsItForTheExposures) {
    const int frames_before = g_full_frames;
    {
        apptest::StdoutCapture quiet;
        do_track();
    }
    int exposures = 0;
    XWindowAttributes a{};
    // A round trip: the server has mapped the window and sent its
    // exposure, which the layer has taken in by the time the reply comes.
    ASSERT_TRUE(XGetWindowAttributes(g_display, g_window, &a));
    ASSERT_EQ(a.map_state, IsViewable);
    while (XPending(g_display) > 0) {
        XEvent ev;
        XNextEvent(g_display, &ev);
        exposures += ev.type == Expose;
        if (dispatch(ev) == After::Draw) draw_all();
    }
    EXPECT_GE(exposures, 1);
    EXPECT_EQ(g_full_frames - frames_before, 1) << exposures << " exposures";
    EXPECT_TRUE(xf::retained_scene().valid);
    EXPECT_EQ(kept_copy_differences(), 0);
}

INSTANTIATE_TEST_SUITE_P(ThemesAndModes, StartUp,
                         testing::Combine(testing::Values("", "github-dark"),
                                          testing::Values(xf::kRenderDirty, xf::kRenderRetained)),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string theme =
                                 *std::get<0>(info.param) ? std::get<0>(info.param) : "plain";
                             for (char& c : theme)
                                 if (c == '-') c = '_';
                             return theme + (std::get<1>(info.param) == xf::kRenderDirty
                                                 ? "_dirty"
                                                 : "_retained");
                         });

}  // namespace
