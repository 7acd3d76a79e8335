// Start-up on the real display layer (DISPLAY, the test command's Xvfb): the
// window built as main builds it, the first frame drawn by do_track, then the
// events that mapping brings (the layer's own paint and the server's
// exposure) handled by the application's loop. The frame drawn at start must
// be the one those exposures show, drawn once; the retained copy comes with
// the next frame, not at start.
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

using Case = apptest::ThemeAndMode;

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

// Mappings of this process of a 960 x 680 window buffer's size (and at most
// a few pages more), resident in full. Larger mappings (allocator arenas,
// merged neighbours) are not counted.
int window_sized_buffers() {
    constexpr unsigned long kBytes = 960ul * 680 * 4, kSlack = 64 * 1024;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    unsigned long size = 0;
    int count = 0;
    while (std::getline(smaps, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            count += size >= kBytes && size <= kBytes + kSlack &&
                     std::stoul(line.substr(4)) * 1024 >= kBytes;
            continue;
        }
        // A mapping's first line: "lo-hi perms ...", the only lines whose
        // first word holds a dash.
        const std::string word = line.substr(0, line.find(' '));
        const std::size_t dash = word.find('-');
        if (dash == std::string::npos || word.find(':') != std::string::npos) continue;
        size = std::stoul(word.substr(dash + 1), nullptr, 16) - std::stoul(word, nullptr, 16);
    }
    return count;
}

class StartUp : public apptest::ThemedWindowTest {
  protected:
    // main's start-up: the window and widgets, the first frame, and the
    // events that mapping brings (the layer's paint, the server's exposure).
    // Returns the number of exposures handled.
    int start_up() {
        EXPECT_TRUE(open_window());
        {
            apptest::StdoutCapture quiet;
            do_track();
        }
        frames_before_exposure_ = g_full_frames;
        int exposures = 0;
        XWindowAttributes a{};
        EXPECT_TRUE(XGetWindowAttributes(g_display, g_window, &a));
        EXPECT_EQ(a.map_state, IsViewable);
        // The server's exposure may still be on its way to the queue when a
        // round trip's reply is back (the layer's reader thread routes
        // events): wait for it, then take what else has come.
        while (exposures == 0 || XPending(g_display) > 0) {
            XEvent ev;
            XNextEvent(g_display, &ev);
            exposures += ev.type == Expose;
            if (dispatch(ev) == After::Draw) draw_all();
        }
        return exposures;
    }

    // A sample and its frame, the first after start-up.
    void sample() {
        record_rate(1500, g_total + 1500, g_snap_index + 1.0);
        show_sample();
    }

    int frames_before_exposure_ = 0;  // full frames counted when do_track was done
};

using StartUpKeeping = StartUp;

// Whatever the mode, the first frame is drawn at start, before the window
// is shown (a screenshot waits for it, exposed or not), and the exposures
// that mapping brings find it still shown.
TEST_P(StartUp, DrawsOneFrame) {
    const int frames_before = g_full_frames;
    const int exposures = start_up();
    EXPECT_EQ(frames_before_exposure_ - frames_before, 1) << "at start";
    EXPECT_EQ(g_full_frames - frames_before, 1) << exposures << " exposures";
}

// The copy for later exposures is not needed before the window changes:
// the first frame after start-up takes it, whole.
TEST_P(StartUpKeeping, TakesTheCopyWithTheFirstFrameAfterStartUp) {
    start_up();
    EXPECT_EQ(xf::retained_scene().pixmap, 0u);
    sample();
    EXPECT_TRUE(xf::retained_scene().valid);
    EXPECT_EQ(kept_copy_differences(), 0);
}

// The window's pixels live once, where the program draws them (the Xlib
// layer's buffer is what the window shows); the modes that keep a copy for
// exposures add that one, from the first frame after start-up on.
TEST_P(StartUp, KeepsOneWindowSizedBufferAndTheCopyTheModeAsksFor) {
    // Against the buffers of earlier windows, which the layer keeps until
    // the display closes.
    const int before = window_sized_buffers();
    start_up();
    EXPECT_EQ(window_sized_buffers() - before, 1) << "at start";
    sample();
    EXPECT_EQ(window_sized_buffers() - before, 1)
        << "after a sample: the copy waits until it is looked at";
    const xf::RetainedScene& kept = xf::retained_scene();
    const bool keeps = std::get<1>(GetParam()) != xf::kRenderImmediate;
    EXPECT_EQ(window_sized_buffers() - before, keeps ? 2 : 1) << "once the copy is looked at";
    EXPECT_EQ(kept.valid, keeps);
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string theme = *std::get<0>(info.param) ? std::get<0>(info.param) : "plain";
    for (char& c : theme)
        if (c == '-') c = '_';
    const char* modes[] = {"_immediate", "_dirty", "_retained"};
    return theme + modes[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ThemesAndModes, StartUpKeeping,
                         testing::Combine(testing::Values("", "github-dark"),
                                          testing::Values(xf::kRenderDirty, xf::kRenderRetained)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(ThemesAndModes, StartUp,
                         testing::Combine(testing::Values("", "github-dark"),
                                          testing::Values(xf::kRenderImmediate, xf::kRenderDirty,
                                                          xf::kRenderRetained)),
                         case_name);

}  // namespace
