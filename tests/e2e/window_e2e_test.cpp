// The hopmeter binary in its window on a private Xvfb with openbox: the
// window itself, the four buttons clicked with real pointer input, the
// interval typed into the entry, and the close request through the window
// manager (wmctrl -c). Alt+F4 is the program's own key only without a
// window manager, which would take it for itself: there it must not close
// the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "xwd_dump.h"

namespace {

using e2e::Session;
using e2e::WindowManager;
using testsupport::kWindowsProgram;

// Window coordinates of the controls.
constexpr int kStopX = 335, kMockX = 475, kSelftestX = 657, kButtonY = 562;

const std::string kHistPrefix = "history (switches/s, oldest -> newest): ";

bool is_sample_line(const std::string& s) {
    return s.rfind("ctx switches: ", 0) == 0;
}

// Code points in a UTF-8 text.
std::size_t glyphs(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Closes the window through the window manager; the program's status.
int close_through_wm(Session& s) {
    int status = -1;
    s.run("wmctrl -c 'hopmeter - pack_tessel'", &status);
    EXPECT_EQ(status, 0) << "wmctrl found no window to close";
    return s.wait_exit();
}

TEST(HopmeterWindow, OpensTitledAtItsDefaultSizeAndClosesThroughTheWindowManager) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    EXPECT_EQ(s.run("xdotool getwindowname " + win), "hopmeter - pack_tessel\n");
    const std::string geometry = s.run("xdotool getwindowgeometry " + win);
    EXPECT_NE(geometry.find("Geometry: 960x680"), std::string::npos) << geometry;
    // Watching starts at once: samples arrive without any input.
    s.wait_line("ctx switches: ");
    EXPECT_EQ(close_through_wm(s), 0);
    EXPECT_EQ(s.err_program_text(), "");
}

struct SizeCase {
    std::vector<std::string> args;
    const char* geometry;  // as xwininfo reports the window: size and place
};

// Without a window manager the window stays where the program put it. On
// Windows the place is the outer frame's, so only the size is compared.
TEST(HopmeterWindow, SizeAndPlaceFollowGeometryAndFullscreen) {
    const SizeCase cases[] = {
        {{}, "960x680+20+20"},
        {{"--geometry", "640x480"}, "640x480+20+20"},
        {{"--fullscreen"}, "1280x1024+0+0"},  // the whole 1280 x 1024 screen
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.geometry);
        Session s;
        ASSERT_TRUE(s.start(c.args));
        const std::string win = s.wait_window();
        ASSERT_FALSE(win.empty()) << s.err_text();
        const std::string info = s.run("xwininfo -id " + win + " | grep -- -geometry");
        std::string expected = std::string("-geometry ") + c.geometry;
        if (kWindowsProgram) expected = expected.substr(0, expected.find('+'));
        EXPECT_NE(info.find(expected), std::string::npos) << info;
        s.xvfb().kill_now();
        EXPECT_EQ(s.wait_exit(), testsupport::kStatusAfterServerLoss);
    }
}

// Under a window manager --fullscreen asks for full screen (EWMH
// _NET_WM_STATE_FULLSCREEN): the window covers the whole screen, with no
// frame and nothing off-screen.
TEST(HopmeterWindow, FullscreenCoversTheScreenUnderAWindowManager) {
    // FIXME: under Wine with openbox the window found first is gone by the
    // time it is looked at, and the state never shows full screen.
    if (kWindowsProgram) GTEST_SKIP() << "not yet under Wine with a window manager";
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({"--fullscreen"}));
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    s.wait_line("ctx switches: ");
    const std::string state = s.run("xprop -id " + win + " _NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
    const std::string info = s.run("xwininfo -id " + win + " | grep -- -geometry");
    EXPECT_NE(info.find("-geometry 1280x1024+0+0"), std::string::npos) << info;
    EXPECT_EQ(close_through_wm(s), 0);
}

TEST(HopmeterWindow, AltF4WithoutWindowManagerIsAKeyNotAClose) {
    if (kWindowsProgram) GTEST_SKIP() << "on Windows Alt+F4 is the system's close key";
    Session s;
    ASSERT_TRUE(s.start({}));
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    s.wait_line("ctx switches: ");
    s.run("xdotool mousemove --window " + win + " 480 300");
    s.key("alt+F4");
    // Events are handled in order: once the later click has stopped
    // watching, the key was handled and the program still runs.
    s.click(kStopX, kButtonY);
    ASSERT_NE(s.wait_line("hopmeter: stopped after "), std::string::npos);
    EXPECT_TRUE(s.running());
    // The server going away is an orderly close too.
    s.xvfb().kill_now();
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(HopmeterWindow, ExampleBlockIsPrintedWholeBeforeAnyLiveSample) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    s.set_interval("60");
    const std::size_t mark = s.lines().size();
    s.click(kMockX, kButtonY);
    const std::size_t ok = s.wait_line("example: ok", mark);
    ASSERT_NE(ok, std::string::npos);
    // Pressing it again gives the same block: it starts from nothing. Well
    // apart, so that the two presses are not a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    s.click(kMockX, kButtonY);
    s.wait_line("example: ok", ok + 1);
    ASSERT_EQ(close_through_wm(s), 0);
    const std::vector<e2e::Line> lines = s.lines();
    std::string after;
    for (std::size_t i = mark; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].crlf, kWindowsProgram) << "line end of " << lines[i].text;
        after += lines[i].text + "\n";
    }
    const std::string block = e2e::read_file(HOPMETER_E2E_DATA "/example_block.txt");
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(after, block + block);
}

TEST(HopmeterWindow, StopPrintsTheSummaryOnceAndNothingOnASecondPress) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    s.wait_line("ctx switches: ");
    s.click(kStopX, kButtonY);
    const std::size_t stop = s.wait_line("hopmeter: stopped after ");
    ASSERT_NE(stop, std::string::npos);
    // Well apart, so that the two presses are not a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    s.click(kStopX, kButtonY);
    ASSERT_EQ(close_through_wm(s), 0);
    const std::vector<e2e::Line> lines = s.lines();
    ASSERT_EQ(lines.size(), stop + 1) << "output after the first stop: " << lines.back().text;
    long samples = 0;
    double avg = 0, max = 0;
    unsigned long long total = 0;
    ASSERT_EQ(std::sscanf(lines[stop].text.c_str(),
                          "hopmeter: stopped after %ld samples; avg %lf/s, max %lf/s, total %llu",
                          &samples, &avg, &max, &total),
              4)
        << lines[stop].text;
    // One sample per two console lines before the stop.
    EXPECT_EQ(static_cast<std::size_t>(samples) * 2, stop);
    EXPECT_GT(total, 0u);
}

// Clicks closer together than the double-click time are clicks all the
// same: each one runs the button's action.
TEST(HopmeterWindow, EveryClickOfAQuickSeriesRunsTheAction) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    s.set_interval("60");
    const std::size_t mark = s.lines().size();
    const char* gaps[] = {"0.1", "0.45", "0.2", "0.15", "0.3", "0.1", "0.4", "0.25", "0.35"};
    std::string clicks = "xdotool mousemove --window " + win + " " + std::to_string(kMockX) + " " +
                         std::to_string(kButtonY) + " click 1";
    for (const char* gap : gaps) clicks += std::string(" sleep ") + gap + " click 1";
    s.run(clicks);
    ASSERT_EQ(close_through_wm(s), 0);
    const std::vector<e2e::Line> lines = s.lines();
    const auto runs =
        std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                      [](const e2e::Line& l) { return l.text.rfind("example: ok", 0) == 0; });
    EXPECT_EQ(runs, 10);
}

// The plot's pixels as the server shows them once the focused "Show example
// data" button has run twice more from the keyboard: the second run's line
// comes after the first run's frame was drawn and shown.
std::vector<std::uint32_t> plot_after_two_runs(Session& s, const std::string& win,
                                               std::size_t& mark) {
    s.key("Return Return");
    mark = s.wait_line("example: ok", mark + 1);
    mark = s.wait_line("example: ok", mark + 1);
    const std::string dir = e2e::make_temp_dir(), dump = dir + "/plot.xwd";
    s.run("xwd -silent -id " + win + " -out " + dump);
    const std::vector<std::uint32_t> plot =
        e2e::dump_area(e2e::read_xwd(e2e::read_file(dump)), 20, 100, 940, 480);
    std::filesystem::remove_all(dir);
    return plot;
}

// The hover readout and crosshair follow the pointer into the plot and go
// when it leaves the window. The keys reach the window through the window
// manager's focus while the pointer is outside.
TEST(HopmeterWindow, LeavingTheWindowClearsTheHoverReadout) {
    // FIXME: under Wine the leave (WM_MOUSELEAVE after TrackMouseEvent)
    // came after the keys that followed it, and in one run of four on two
    // processors it never came at all. It fails as well with no other
    // program under the Wine server, so it is not the shared foreground
    // that drops typed keys; cause not found.
    if (kWindowsProgram) GTEST_SKIP() << "Wine does not always report the pointer leaving";
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    const std::string win = s.wait_window();
    ASSERT_FALSE(win.empty()) << s.err_text();
    s.click(kMockX, kButtonY);  // stops watching: the frame holds still
    std::size_t mark = s.wait_line("example: ok");
    const std::vector<std::uint32_t> plain = plot_after_two_runs(s, win, mark);
    ASSERT_FALSE(plain.empty());
    s.run("xdotool mousemove --window " + win + " 480 300");
    const std::vector<std::uint32_t> hovered = plot_after_two_runs(s, win, mark);
    EXPECT_TRUE(hovered != plain) << "no readout under the pointer";
    s.run("xdotool mousemove 1270 1014");  // the screen's corner, off the window
    const std::vector<std::uint32_t> left = plot_after_two_runs(s, win, mark);
    EXPECT_TRUE(left == plain) << "the readout stayed after the pointer left";
    EXPECT_EQ(close_through_wm(s), 0);
}

TEST(HopmeterWindow, SelftestPrintsThreeGrowingReports) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    s.set_interval("60");  // no live sample in between
    s.click(kSelftestX, kButtonY);
    const std::size_t ok = s.wait_line("selftest: ");
    ASSERT_EQ(close_through_wm(s), 0);
    const std::vector<e2e::Line> lines = s.lines();
    ASSERT_NE(ok, std::string::npos);
    EXPECT_EQ(lines[ok].text, "selftest: ok (3 samples, graph drawn)");
    ASSERT_GE(ok, 6u);
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string& figures = lines[ok - 6 + 2 * k].text;
        const std::string& bars = lines[ok - 5 + 2 * k].text;
        SCOPED_TRACE(figures);
        EXPECT_TRUE(is_sample_line(figures));
        ASSERT_EQ(bars.rfind(kHistPrefix, 0), 0u);
        EXPECT_EQ(glyphs(bars.substr(kHistPrefix.size())), k + 1);
    }
}

TEST(HopmeterWindow, HalfSecondIntervalSamplesTwiceASecond) {
    Session s(WindowManager::Openbox);
    ASSERT_TRUE(s.start({}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    s.set_interval("0.5");
    const std::size_t mark = s.lines().size();
    // Eight samples (sixteen lines) after the last key.
    s.wait_lines(mark + 16);
    ASSERT_EQ(close_through_wm(s), 0);
    const std::vector<e2e::Line> lines = s.lines();
    std::vector<double> times;
    for (std::size_t i = mark; i < lines.size(); ++i)
        if (is_sample_line(lines[i].text)) times.push_back(lines[i].t);
    ASSERT_GE(times.size(), 8u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2];
    EXPECT_GE(median, 0.45);
    EXPECT_LE(median, 0.75);
}

}  // namespace
