// The window capture against the real Xlib layer on the test command's X
// server: the picture a PNG reader decodes, the retries while the window is
// still black, the failures, and a window drawn by another thread while the
// capture waits for it; then the background worker taking the screenshot of
// a real window, and that window closed around the time of the capture.
#include <png.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/screenshot.h"
#include "worker_support.h"
#include "xlib/xlib.h"

namespace {

using namespace worker_support;

struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// Read back with libpng, an independent reader.
Decoded decode_png(const std::string& path) {
    Decoded out;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return out;
}

// What the go_on hook sees and does; the hook is a plain function, so its
// state is the test's.
struct HookState {
    int calls = 0;
    int refuse_at = 0;              // answer false on this call; 0: never
    int draw_at = 0;                // before answering this call, draw the patch
    std::function<void()> on_call;  // run on every call, after the count
};
HookState g_hook;
Display* g_display = nullptr;
Window g_window = 0;

void draw_patch(Display* d, Window w, std::uint32_t pixel) {
    XSetForeground(d, QZXDefaultGC(d, 0), pixel);
    XFillRectangle(d, w, QZXDefaultGC(d, 0), 10, 5, 20, 10);
    XFlush(d);
}

bool hook() {
    ++g_hook.calls;
    if (g_hook.on_call) g_hook.on_call();
    if (g_hook.draw_at == g_hook.calls) draw_patch(g_display, g_window, 0x00FF00);
    return g_hook.refuse_at != g_hook.calls;
}

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hook = HookState();
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr) << "needs the test command's X server";
        g_display = d_;
    }
    void TearDown() override {
        if (d_ != nullptr) XCloseDisplay(d_);
    }
    Window window(int width, int height, std::uint32_t background) {
        Window w =
            XCreateSimpleWindow(d_, QZXRootWindow(d_, 0), 0, 0, width, height, 0, 0, background);
        g_window = w;
        return w;
    }
    Display* d_ = nullptr;
    TempDir dir_;
};

TEST_F(ScreenshotTest, WritesTheWindowAtItsOwnSizeIntoNewDirectories) {
    Window w = window(64, 48, 0x336699);
    XMapWindow(d_, w);
    draw_patch(d_, w, 0xFF0000);
    const std::string path = dir_.file("shots/today/win.png");
    std::string err;
    // The fallback size is used only when the attributes cannot be read.
    ASSERT_TRUE(qz_screenshot_window(d_, w, 1, 1, path, err, hook)) << err;
    EXPECT_EQ(g_hook.calls, 2) << "one attempt for a window that is not black";
    const Decoded png = decode_png(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 64);
    ASSERT_EQ(png.height, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool in_patch = x >= 10 && x < 30 && y >= 5 && y < 15;
            ASSERT_EQ(png.at(x, y), in_patch ? 0xFF0000u : 0x336699u) << x << "," << y;
        }
    }
}

TEST_F(ScreenshotTest, RetriesWhileTheWindowIsStillBlack) {
    Window w = window(40, 20, 0x000000);
    g_hook.draw_at = 3;  // drawn just before the second attempt
    const std::string path = dir_.file("win.png");
    std::string err;
    ASSERT_TRUE(qz_screenshot_window(d_, w, 0, 0, path, err, hook)) << err;
    EXPECT_EQ(g_hook.calls, 4) << "written after the second attempt";
    const Decoded png = decode_png(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.at(10, 5), 0x00FF00u);
    EXPECT_EQ(png.at(0, 0), 0x000000u);
}

TEST_F(ScreenshotTest, FailuresLeaveNoFile) {
    TempDir dir;
    const std::string blocked = dir.file("a_file");
    std::ofstream(blocked) << "x";
    struct Case {
        const char* name;
        bool real_window;
        std::uint32_t background;
        int refuse_at;
        std::string path;
        std::string err;
        int calls;
    };
    const Case cases[] = {
        {"stays_black", true, 0x000000, 0, dir.file("black.png"),
         "screenshot is solid black after retries", 6},
        // An unknown window: no attributes, so the fallback size, and the
        // read fails at once.
        {"no_such_window", false, 0, 0, dir.file("gone.png"), "XGetImage failed", 2},
        {"abandoned_before_the_read", true, 0x808080, 2, dir.file("stop.png"),
         "screenshot abandoned", 2},
        {"directory_cannot_be_made", true, 0x808080, 0, blocked + "/sub/win.png",
         "cannot write screenshot " + blocked + "/sub/win.png: Not a directory", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_hook = HookState();
        g_hook.refuse_at = c.refuse_at;
        const Window w = c.real_window ? window(16, 8, c.background) : Window(4711);
        std::string err;
        EXPECT_FALSE(qz_screenshot_window(d_, w, 10, 10, c.path, err, hook));
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(g_hook.calls, c.calls);
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

// The capture runs on its own thread, as the background worker's does, and
// the window's own thread draws while the capture waits for it to settle.
// Were the display lock held across the wait, that drawing would block
// until the capture gave up on a black window.
TEST_F(ScreenshotTest, TheWindowCanBeDrawnWhileTheCaptureWaits) {
    Window w = window(40, 20, 0x000000);
    std::mutex mu;
    std::condition_variable cv;
    bool second_attempt = false;
    bool drawn = false;
    g_hook.on_call = [&] {
        std::unique_lock<std::mutex> lock(mu);
        if (g_hook.calls == 3) {  // the second attempt begins
            second_attempt = true;
            cv.notify_all();
        }
        if (g_hook.calls == 4) cv.wait(lock, [&] { return drawn; });  // before its read
    };
    const std::string path = dir_.file("win.png");
    std::string err;
    bool ok = false;
    std::thread capture([&] { ok = qz_screenshot_window(d_, w, 0, 0, path, err, hook); });
    {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return second_attempt; });
    }
    draw_patch(d_, w, 0x0000FF);
    {
        std::lock_guard<std::mutex> lock(mu);
        drawn = true;
    }
    cv.notify_all();
    capture.join();
    ASSERT_TRUE(ok) << err;
    const Decoded png = decode_png(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.at(10, 5), 0x0000FFu);
}

// --- Through the background worker ---

int count_shutdowns(const std::string& log) {
    int n = 0;
    for (const std::string& line : lines_of(read_file(log))) {
        if (line.find(",hopmeter,shutdown,,,,") != std::string::npos) ++n;
    }
    return n;
}

TEST(WorkerScreenshotTest, WritesTheRealWindowAndEnds) {
    TempDir dir;
    const std::string shot = dir.file("shot.png");
    const std::string log = dir.file("run.csv");
    Probe probe(WORKER_DISPLAY_PROBE, {"--screenshot", shot, "--logging", log, "--interval", "0.5"},
                {{"PROBE_MAIN", "wait"}});
    ASSERT_TRUE(probe.started());
    const Exit end = probe.wait();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "screenshot written to " + shot + "\n");
    const Decoded png = decode_png(shot);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 120);
    ASSERT_EQ(png.height, 80);
    EXPECT_EQ(png.at(0, 0), 0x204080u);
    EXPECT_EQ(png.at(10, 10), 0xFF0000u);
    EXPECT_EQ(png.at(39, 29), 0xFF0000u);
    EXPECT_EQ(png.at(40, 30), 0x204080u);
    EXPECT_EQ(png.at(119, 79), 0x204080u);
    EXPECT_EQ(count_shutdowns(log), 1);
    EXPECT_NE(lines_of(read_file(log)).back().find(",shutdown,"), std::string::npos);
}

// The window is closed (display closed, main returns 0) just before the
// capture is due, or while it waits for the window to settle: the program
// ends with the close's status, without a capture error and without a
// picture, and the log holds one shutdown record.
TEST(WorkerScreenshotTest, ClosingAroundTheCaptureEndsWithTheClosesStatus) {
    for (const char* when : {"1.9", "2.1"}) {
        SCOPED_TRACE(std::string("closed at ") + when + " s");
        TempDir dir;
        const std::string shot = dir.file("shot.png");
        const std::string log = dir.file("run.csv");
        Probe probe(WORKER_DISPLAY_PROBE,
                    {"--screenshot", shot, "--logging", log, "--interval", "0.5"},
                    {{"PROBE_MAIN", std::string("close-at=") + when}});
        ASSERT_TRUE(probe.started());
        const Exit end = probe.wait();
        expect_quiet_exit_zero(end);
        EXPECT_FALSE(std::filesystem::exists(shot));
        EXPECT_EQ(count_shutdowns(log), 1);
    }
}

}  // namespace
