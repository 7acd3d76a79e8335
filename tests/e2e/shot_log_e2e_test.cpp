// The background worker seen from outside: --screenshot writes a PNG that
// libpng decodes to the window's pixels, and --logging keeps a CSV log on
// the worker's schedule that every way of ending leaves with exactly one
// "shutdown" record; a log file of another layout is refused untouched.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/themes.h"
#include "e2e_session.h"
#include "png_picture.h"

namespace {

using e2e::Session;
using e2e::WindowManager;
using testsupport::kWindowsProgram;
using testsupport::program_text;

using e2e::read_png;
using e2e::Rgb;

struct TempDir {
    std::string path = e2e::make_temp_dir();
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Pixels of a rectangle that differ between two pictures.
long differing(const Rgb& a, const Rgb& b, int x0, int y0, int x1, int y1) {
    return e2e::differing(a, b, e2e::Area{x0, y0, x1, y1});
}

// --- Screenshot ---

TEST(HopmeterScreenshot, PictureShowsTheWindowAndEndsWithStatusZero) {
    TempDir dir;
    const std::string shot = dir.path + "/light.png";
    Session s;
    ASSERT_TRUE(s.start({"--screenshot", shot}));
    // The window as the X server shows it, read while the worker waits.
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    s.wait_line("ctx switches: ");
    const std::string seen = dir.path + "/seen.xwd";
    int status = -1;
    s.run("xwd -silent -id " + win + " -out " + seen, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.err_program_text(), program_text("screenshot written to " + shot + "\n"));

    const Rgb picture = read_png(shot);
    const Rgb window = e2e::read_picture(e2e::read_file(seen));
    ASSERT_EQ(picture.w, 960);
    ASSERT_EQ(picture.h, 680);
    ASSERT_EQ(window.w, 960);
    ASSERT_EQ(window.h, 680);
    // Title, the four buttons and the background under the summary line.
    EXPECT_EQ(differing(picture, window, 20, 12, 940, 38), 0);
    EXPECT_EQ(differing(picture, window, 185, 545, 740, 579), 0);
    EXPECT_EQ(differing(picture, window, 0, 630, 960, 680), 0);
    EXPECT_EQ(picture.at(5, 675), 0xFFFFFFu) << "the window's white background";
}

TEST(HopmeterScreenshot, DarkThemeShowsThemedRoundedControls) {
    TempDir dir;
    const std::string shot = dir.path + "/dark.png";
    Session s;
    ASSERT_TRUE(s.start({"--theme", "github-dark", "--screenshot", shot}));
    EXPECT_EQ(s.wait_exit(), 0);
    const Rgb picture = read_png(shot);
    ASSERT_EQ(picture.w, 960);
    ASSERT_EQ(picture.h, 680);
    const QzTheme* theme = qz_theme_find("github-dark");
    ASSERT_NE(theme, nullptr);
    const std::uint32_t bg = (std::uint32_t(theme->bg.r) << 16) | (theme->bg.g << 8) | theme->bg.b;
    EXPECT_EQ(picture.at(5, 675), bg);
    // The "Refresh" button (185, 545, 100 x 34): its corner pixel is cut
    // away to the background, the middle of its top edge is drawn.
    EXPECT_EQ(picture.at(185, 545), bg);
    EXPECT_NE(picture.at(235, 545), bg);
    EXPECT_NE(picture.at(235, 562), bg);
}

TEST(HopmeterScreenshot, QuietSaysNothing) {
    TempDir dir;
    const std::string shot = dir.path + "/quiet.png";
    Session s;
    ASSERT_TRUE(s.start({"--quiet", "--screenshot", shot}));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.err_program_text(), "");
    EXPECT_EQ(read_png(shot).w, 960);
}

// A main thread so slow that the first frame takes seconds (every shape it
// paints first sleeps): the capture, due two seconds after start, must wait
// for the whole frame instead of taking the window half drawn. The buttons
// row, drawn near the end of the frame, is compared with a picture of the
// same window at full speed.
TEST(HopmeterScreenshot, SlowFirstFrameIsCapturedWhole) {
    TempDir dir;
    const std::string fast = dir.path + "/fast.png";
    const std::string slow = dir.path + "/slow.png";
    {
        Session s;
        ASSERT_TRUE(s.start({"--quiet", "--screenshot", fast}));
        ASSERT_EQ(s.wait_exit(), 0) << s.err_text();
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    Session s;
    ASSERT_TRUE(s.start({"--quiet", "--screenshot", slow},
                        {"LD_PRELOAD=" HOPMETER_SLOW_MAIN_THREAD, "HOPMETER_SLOW_MS=60",
                         // The preloaded library comes before the sanitizer's runtime.
                         std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                             ":verify_asan_link_order=0"}));
    ASSERT_EQ(s.wait_exit(), 0) << s.err_text();
    const Rgb want = read_png(fast);
    const Rgb got = read_png(slow);
    ASSERT_EQ(got.w, 960);
    ASSERT_EQ(got.h, 680);
    ASSERT_EQ(want.w, 960);
    ASSERT_EQ(want.h, 680);
    EXPECT_EQ(differing(got, want, 20, 12, 940, 38), 0) << "title";
    EXPECT_EQ(differing(got, want, 185, 545, 740, 579), 0) << "the four buttons";
    // The summary line, the frame's last widget, holds text.
    long ink = 0;
    for (int y = 600; y < 628; ++y)
        for (int x = 20; x < 940; ++x) ink += got.at(x, y) != got.at(5, 675);
    EXPECT_GT(ink, 0) << "no summary line";
}

// --- Logging ---

const char* const kHeader =
    "timestamp,app,event,cpu_user_jiffies,cpu_system_jiffies,cpu_idle_jiffies,"
    "cpu_iowait_jiffies";

// The log's lines without their line ends, which are CR LF on Windows.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = text.substr(start, nl - start);
        if (kWindowsProgram) {
            const bool crlf = !line.empty() && line.back() == '\r';
            EXPECT_TRUE(crlf) << "not a CR LF line: " << line;
            if (crlf) line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::size_t count_event(const std::vector<std::string>& lines, const std::string& event) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](auto& l) {
        return l.find(",hopmeter," + event) != std::string::npos;
    }));
}

// Waits until the log holds n sample records; the time each was first seen.
std::vector<double> watch_samples(const std::string& path, std::size_t n) {
    std::vector<double> seen;
    while (seen.size() < n) {
        const std::size_t have = count_event(split_lines(e2e::read_file(path)), "sample");
        while (seen.size() < have) seen.push_back(e2e::now_seconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
}

enum class Ending { Sigint, Sigterm, WindowClose, ServerKilled };

struct EndingCase {
    Ending ending;
    const char* name;
};

TEST(HopmeterLogging, EveryEndingLeavesOneShutdownRecordAndStatusZero) {
    const EndingCase cases[] = {{Ending::Sigint, "SIGINT"},
                                {Ending::Sigterm, "SIGTERM"},
                                {Ending::WindowClose, "window closed"},
                                {Ending::ServerKilled, "X server killed"}};
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Windows sends no SIGTERM, and Wine ends a program whose X server
        // went away itself, without exit handlers.
        if (kWindowsProgram && (c.ending == Ending::Sigterm || c.ending == Ending::ServerKilled))
            continue;
        TempDir dir;
        const std::string log = dir.path + "/logs/run.csv";  // directory made on the way
        Session s(c.ending == Ending::WindowClose ? WindowManager::Openbox : WindowManager::None);
        ASSERT_TRUE(s.start({"--logging", log, "--interval", "0.5"}));
        ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
        // Samples at 0, 0.5, 1.0 ... s: seven of them span three seconds.
        const std::vector<double> seen = watch_samples(log, 7);
        const double mean_gap = (seen.back() - seen.front()) / 6;
        EXPECT_GE(mean_gap, 0.4);
        EXPECT_LE(mean_gap, 0.7);
        switch (c.ending) {
            case Ending::Sigint:
                s.send_signal(SIGINT);
                break;
            case Ending::Sigterm:
                s.send_signal(SIGTERM);
                break;
            case Ending::WindowClose:
                s.run("wmctrl -c 'hopmeter - pack_tessel'");
                break;
            case Ending::ServerKilled:
                s.xvfb().kill_now();
                break;
        }
        EXPECT_EQ(s.wait_exit(), 0);
        const std::vector<std::string> lines = split_lines(e2e::read_file(log));
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines.front(), kHeader);
        EXPECT_EQ(count_event(lines, "shutdown"), 1u);
        EXPECT_TRUE(lines.back().ends_with(",hopmeter,shutdown,,,,")) << lines.back();
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            unsigned long long v[4];
            char ts[32];
            EXPECT_EQ(
                std::sscanf(lines[i].c_str(), "%20[0-9T:Z-],hopmeter,sample,%llu,%llu,%llu,%llu",
                            ts, &v[0], &v[1], &v[2], &v[3]),
                5);
        }
    }
}

TEST(HopmeterLogging, FileOfAnotherLayoutIsRefusedUnchanged) {
    TempDir dir;
    const std::string log = dir.path + "/other.csv";
    const std::string content = "timestamp,app,event,rx_bytes\r\n2024-03-05T17:04:09Z,x,sample,1\n";
    std::ofstream(log, std::ios::binary) << content;
    Session s;
    ASSERT_TRUE(s.start({"--logging", log}));
    EXPECT_EQ(s.wait_exit(), 2);
    EXPECT_EQ(s.err_program_text(),
              program_text("error: logging file " + log +
                           " exists with different header 'timestamp,app,event,rx_bytes', "
                           "expected '" +
                           kHeader + "'; refusing to append/truncate\n"));
    EXPECT_EQ(e2e::read_file(log), content);
}

}  // namespace
