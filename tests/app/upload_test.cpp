// What a frame sends to the X server, counted where the Linux Win32 layer
// uploads: the window built as main builds it, on a private Xvfb (the test
// moves the pointer and types), driven by real input (XTEST) whose events
// the application's own event turns handle. A pointer motion over the
// graph may upload at most a tenth of the window's pixels, a sample no more
// than the widgets a sample rewrites cover, and a key that changes nothing
// nothing at all; after each, the server must show what the window's
// buffer holds, so that a frame uploading too little fails as well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "common/themes.h"
#include "portable_env.h"
#include "present_tally.h"
#include "private_xvfb.h"
#include "toolkit/design/design.h"
#include "toolkit/xf_inspect.h"
#include "x11_connection.h"
#include "x_peer.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT
#include "app_window.h"

namespace {

constexpr int kWidth = 960, kHeight = 680;
constexpr std::uint64_t kWindowPixels = std::uint64_t(kWidth) * kHeight;

// One server for the whole process, made before the layer first connects.
const std::string& private_display() {
    static testsupport::PrivateXvfb server("1280x1024x24");  // ended at exit
    static const bool exported = [] {
        if (!server.display().empty()) testsupport::set_env("DISPLAY", server.display().c_str());
        return true;
    }();
    (void)exported;
    return server.display();
}

std::uint64_t area(const WidgetCommon& w) {
    return std::uint64_t(w.x1 - w.x0) * std::uint64_t(w.y1 - w.y0);
}

// The window's buffer as the layer holds it, 0x00RRGGBB.
std::vector<std::uint32_t> buffer_pixels() {
    std::vector<std::uint32_t> px;
    XImage* img = XGetImage(g_display, g_window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!img) return px;
    px.resize(kWindowPixels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t v;
            std::memcpy(&v, img->data + static_cast<std::size_t>(y) * img->bytes_per_line + 4 * x,
                        4);
            px[static_cast<std::size_t>(y) * kWidth + x] = v & 0xFFFFFFu;
        }
    XDestroyImage(img);
    return px;
}

class UploadPerFrame : public apptest::ThemedWindowTest {
  protected:
    void SetUp() override {
        if (private_display().empty()) GTEST_SKIP() << "no private X server";
        ThemedWindowTest::SetUp();
        if (IsSkipped()) return;
        peer_ = std::make_unique<testsupport::Peer>();
        ASSERT_TRUE(open_window());
        {
            apptest::StdoutCapture quiet;
            do_track();
        }
        // The map's exposure shows the first frame.
        for (int i = 0; i < 2000 && !g_exposed; ++i) {
            settle();
            if (!g_exposed) usleep(5000);
        }
        ASSERT_TRUE(g_exposed) << "the window was never exposed";
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(g_display, g_window, &a));
        origin_x_ = a.x;
        origin_y_ = a.y;
        // A history to hover over, as watching records it.
        for (int i = 0; i < 60; ++i) sample(900 + 350 * (i % 7));
        // Without a window manager our top-level window is the root's child
        // under the pointer.
        move(kWidth / 2, 530);
        auto* q = xcb_query_pointer_reply(peer_->c(), xcb_query_pointer(peer_->c(), peer_->root()),
                                          nullptr);
        ASSERT_NE(q, nullptr);
        xid_ = q->child;
        std::free(q);
        ASSERT_NE(xid_, 0u);
        ASSERT_EQ(server_mismatches(), 0) << "the server does not show the window at start";
    }

    // Waits until the server's events so far have reached the layer, then
    // runs the loop's event turns until nothing waits; that last look at the
    // queue uploads the frame. Counts the key presses handled.
    void settle() {
        w32x::x11_route_barrier();
        for (int waiting; (waiting = XPending(g_display)) > 0;) {
            while (waiting > 0) {
                XEvent next;
                XPeekEvent(g_display, &next);
                key_presses_ += next.type == KeyPress;
                if (!event_turn(waiting)) return;
            }
        }
    }

    // What the step sent to the server.
    template <typename Step>
    w32x::UploadTally sent_by(Step step) {
        const w32x::UploadTally before = w32x::upload_tally();
        step();
        const w32x::UploadTally after = w32x::upload_tally();
        return {after.requests - before.requests, after.pixels - before.pixels};
    }

    void move(int x, int y) {
        peer_->move_to(origin_x_ + x, origin_y_ + y);
        settle();
    }

    void sample(double rate) {
        counter_ += static_cast<std::uint64_t>(rate);
        apptest::StdoutCapture quiet;
        record_rate(rate, counter_, g_snap_index + 1.0);
        show_sample();
        settle();
    }

    // Pixels where the server's copy of the window differs from the buffer;
    // -1 when either cannot be read.
    long server_mismatches() {
        // The server keeps each client's requests in order, not ours against
        // the peer's: a read from the peer may come before the upload that
        // was sent first, unless the upload has been carried out.
        w32x::x11_route_barrier();
        const std::vector<std::uint32_t> want = buffer_pixels();
        auto* img = xcb_get_image_reply(
            peer_->c(),
            xcb_get_image(peer_->c(), XCB_IMAGE_FORMAT_Z_PIXMAP, xid_, 0, 0, kWidth, kHeight, ~0u),
            nullptr);
        if (!img || want.empty() ||
            xcb_get_image_data_length(img) < static_cast<int>(kWindowPixels * 4)) {
            std::free(img);
            return -1;
        }
        const std::uint8_t* data = xcb_get_image_data(img);
        long differ = 0;
        for (std::size_t i = 0; i < kWindowPixels; ++i) {
            std::uint32_t v;
            std::memcpy(&v, data + 4 * i, 4);
            differ += (v & 0xFFFFFFu) != want[i];
        }
        std::free(img);
        return differ;
    }

    std::unique_ptr<testsupport::Peer> peer_;
    xcb_window_t xid_ = 0;
    int origin_x_ = 0, origin_y_ = 0;
    std::uint64_t counter_ = 1000000;
    int key_presses_ = 0;
};

// The pointer's places: rows across the whole graph in small steps, from
// the panel's left margin (left of the plot) through the plot to past its
// right edge, and below it; then jumps from anywhere on the plot to
// anywhere, which leave the old crosshair and readout far from the new.
std::vector<std::pair<int, int>> pointer_path(const XGraph& g) {
    std::vector<std::pair<int, int>> path;
    for (int y : {130, 240, 330, 455})
        for (int x = g.x0 + 3; x < g.x1 + 12; x += 13) path.emplace_back(x, y);
    for (int i = 0; i < 150; ++i)
        path.emplace_back(g.x0 + 10 + (i * 37) % 880, 120 + (i * 23) % 330);
    return path;
}

TEST_P(UploadPerFrame, PointerMotionOverTheGraphUploadsAtMostATenthOfTheWindow) {
    constexpr std::uint64_t kLimit = kWindowPixels / 10;
    std::uint64_t total = 0, most = 0, motions = 0, plot_motions = 0, plot_total = 0;
    const int plot_left = g_graph->x0 + g_graph->left;
    for (const auto& point : pointer_path(*g_graph)) {
        // Named copies: clang 14 cannot capture structured bindings.
        const int x = point.first, y = point.second;
        SCOPED_TRACE(testing::Message() << "motion to (" << x << ", " << y << ")");
        const w32x::UploadTally sent = sent_by([&] { move(x, y); });
        ASSERT_TRUE(g_graph->hover && g_graph->hover_x == x && g_graph->hover_y == y)
            << "the motion did not reach the graph";
        EXPECT_LE(sent.pixels, kLimit) << sent.requests << " requests";
        ASSERT_EQ(server_mismatches(), 0) << "the server does not show the frame";
        total += sent.pixels;
        most = std::max(most, sent.pixels);
        ++motions;
        if (x > plot_left && x < g_graph->x1 - 8 && y < g_graph->y1 - g_graph->bottom) {
            ++plot_motions;
            plot_total += sent.pixels;
        }
    }
    // The crosshair and readout follow the pointer over the plot: its
    // motions must send something, or the bound above says nothing.
    EXPECT_GT(plot_total, 0u);
    EXPECT_GT(plot_motions, 100u);
    std::printf("%llu motions: %.2f%% of the window uploaded per motion, at most %.2f%%\n",
                static_cast<unsigned long long>(motions), 100.0 * total / motions / kWindowPixels,
                100.0 * most / kWindowPixels);
}

// A sample while the readout shows: the graph, the information line, the
// sparkline and the summary change; the buttons, the entry, the title and
// the window's background do not.
TEST_P(UploadPerFrame, SampleUploadsNoMoreThanTheWidgetsItRewrites) {
    move(600, 300);
    const std::uint64_t bound =
        area(*g_graph) + area(*g_info_label) + area(*g_spark_label) + area(*g_summary_label);
    for (double rate : {1700.0, 1700.0, 52000.0, 800.0}) {
        SCOPED_TRACE(testing::Message() << "sample " << rate);
        const w32x::UploadTally sent = sent_by([&] { sample(rate); });
        EXPECT_GT(sent.pixels, 0u);
        EXPECT_LE(sent.pixels, bound) << sent.requests << " requests";
        ASSERT_EQ(server_mismatches(), 0) << "the server does not show the frame";
    }
}

// Keys that no widget takes, and keys the graph takes that leave its view
// where it was, pressed and released while the graph holds the keyboard:
// every pixel stays, and nothing goes to the server.
TEST_P(UploadPerFrame, KeyThatChangesNothingUploadsNothing) {
    move(600, 300);
    peer_->click(1);  // the graph takes the keyboard
    settle();
    ASSERT_TRUE(g_graph->focused);
    ASSERT_EQ(server_mismatches(), 0);
    struct Key {
        const char* name;
        std::uint8_t keycode;  // the server's evdev keymap
    };
    const Key keys[] = {{"q", 24},
                        {"Shift", 50},
                        {"F5", 71},
                        {"r with everything shown", 27},
                        {"Left at the start", 113}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        const std::vector<std::uint32_t> before = buffer_pixels();
        const int presses = key_presses_;
        const w32x::UploadTally sent = sent_by([&] {
            peer_->key(k.keycode, testsupport::Peer::Press::down);
            peer_->key(k.keycode, testsupport::Peer::Press::up);
            settle();
        });
        ASSERT_EQ(key_presses_, presses + 1) << "the key did not reach the window";
        ASSERT_EQ(buffer_pixels(), before) << "the key changed the window";
        EXPECT_EQ(sent.pixels, 0u) << sent.requests << " requests";
        EXPECT_EQ(sent.requests, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(ThemesAndModes, UploadPerFrame,
                         testing::Combine(testing::Values("", "github-light", "github-dark"),
                                          testing::Values(xf::kRenderImmediate, xf::kRenderDirty,
                                                          xf::kRenderRetained)),
                         apptest::theme_and_mode_name);

}  // namespace
