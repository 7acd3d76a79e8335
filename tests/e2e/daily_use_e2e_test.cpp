// hopmeter as it is used for an afternoon, through real input (xdotool's
// XTEST clicks, keys and pointer motion) on a private Xvfb, seen through the
// window's pixels (xwd) and the console lines: one keyboard focus, a plot
// that keeps to itself, a zoom that survives live samples, time labels that
// belong to their samples, sampling that input cannot hold off, and a scale
// that forgets a spike once it has left the kept samples.
//
// A picture is taken only once a visible effect of the last input shows (a
// new status line, new text in a label), so that it never races the
// program's upload of its frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "window_picture.h"

namespace {

using e2e::Area;
using e2e::Picture;
using e2e::Session;

// The layout's controls, in window coordinates.
constexpr int kEntryX = 135, kRefreshX = 235, kStopX = 335, kMockX = 475, kSelftestX = 657,
              kButtonY = 562;
constexpr Area kStatus{20, 40, 940, 66};
constexpr Area kSpark{20, 490, 940, 516};
constexpr Area kSummary{20, 600, 940, 628};
constexpr Area kRefresh{185, 545, 285, 579};
constexpr Area kStopCaption{315, 552, 355, 572};
constexpr Area kEntry{105, 545, 165, 579};

// The graph's plot: in the 920 x 380 graph at (20, 100), a left margin of 56
// pixels while the value labels have at most five digits (the example's
// range), wider for live rates of a busy machine; its frame included.
constexpr int kPlotX = 76, kPlotY = 106, kPlotW = 856, kPlotH = 348;
constexpr int kAxisY = kPlotY + kPlotH;
constexpr int kLegendBottom = 130;
constexpr std::uint32_t kSeriesColour = 0x1E78C8;  // 30, 120, 200
constexpr std::uint32_t kAxisColour = 0x969696;    // the axis of the built-in colours

bool in_plot(int x, int y) {
    return x >= kPlotX && x <= kPlotX + kPlotW && y >= kPlotY && y <= kAxisY;
}

// Pixels in the series' colour anywhere in the window outside the plot.
long series_outside_plot(const Picture& p) {
    long n = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) n += !in_plot(x, y) && p.at(x, y) == kSeriesColour;
    return n;
}

// The plot's left edge as drawn: the frame's solid column of axis colour.
int plot_left(const Picture& p) {
    for (int x = kPlotX; x < 20 + 920 / 3; ++x)
        if (e2e::count_colour(p, {x, kPlotY, x + 1, kAxisY}, kAxisColour) == kAxisY - kPlotY)
            return x;
    return kPlotX;
}

// Series pixels just inside the plot's left edge: a zoomed line with
// samples left of the view runs into it; the whole history starts half a
// position in.
long series_at_left_edge(const Picture& p) {
    const int left = plot_left(p);
    return e2e::count_colour(p, {left + 1, kPlotY, left + 6, kAxisY}, kSeriesColour);
}

// Index ticks: runs of the axis colour just below the axis.
std::vector<int> tick_columns(const Picture& p) {
    std::vector<int> ticks;
    for (int x = 20; x < 940; ++x)
        if (p.at(x, kAxisY + 2) == kAxisColour && p.at(x - 1, kAxisY + 2) != kAxisColour)
            ticks.push_back(x);
    return ticks;
}

// Text pixels (dark) of the index label under a tick.
bool labelled(const Picture& p, int tick_x) {
    return e2e::darkest_channel(p, {tick_x - 14, kAxisY + 6, tick_x + 15, kAxisY + 19}) < 120;
}

long series_in(const Picture& p, Area a) {
    return e2e::count_colour(p, a, kSeriesColour);
}

std::size_t count_lines(Session& s, const std::string& text) {
    std::size_t n = 0;
    for (const e2e::Line& l : s.lines()) n += l.text.find(text) != std::string::npos;
    return n;
}

// Waits for the window and its first frame.
Picture open_window(Session& s, const std::vector<std::string>& args = {}) {
    EXPECT_TRUE(s.start(args));
    EXPECT_FALSE(s.wait_window().empty()) << s.err_text();
    return s.picture_when([](const Picture& p) { return e2e::darkest_channel(p, kStatus) < 120; });
}

// "Show example data": twelve fixed samples, watching off.
Picture show_example(Session& s, const Picture& before) {
    const std::size_t mark = s.lines().size();
    s.click(kMockX, kButtonY);
    s.wait_line("example: ok", mark);
    return s.picture_when([&](const Picture& p) { return e2e::differing(p, before, kSpark) > 0; });
}

// Events are handled in order: once a click on "Show example data" has
// answered (it always does), every earlier input was handled.
void answered_in_order(Session& s) {
    const std::size_t mark = s.lines().size();
    s.click(kMockX, kButtonY);
    ASSERT_NE(s.wait_line("example: ok", mark), std::string::npos);
}

// --- One keyboard focus ---

TEST(HopmeterDailyUse, ReturnInTheEntryRunsNoButtonClickedBefore) {
    Session s;
    open_window(s);
    s.set_interval("60");
    s.click(kSelftestX, kButtonY);
    s.wait_line("selftest: ok");
    s.click(kEntryX, kButtonY);
    s.key("Return space");
    answered_in_order(s);
    EXPECT_EQ(count_lines(s, "selftest: ok"), 1u) << "a key typed into the entry ran the selftest";
}

TEST(HopmeterDailyUse, AClickMovesTheFocusAndItsRing) {
    Session s;
    const Picture first = open_window(s);
    // Refresh as it looks without focus and without the pointer over it.
    const Picture unfocused =
        s.picture_when([](const Picture& p) { return e2e::darkest_channel(p, kRefresh) < 120; });
    s.click(kRefreshX, kButtonY);
    const Picture mock = show_example(s, first);
    EXPECT_EQ(e2e::differing(mock, unfocused, kRefresh), 0) << "Refresh kept a focus ring";

    // After the entry, the graph takes the keys: "+" zooms instead of
    // landing in the interval. Zoomed, the line runs into the plot's left
    // edge; the whole history starts half a position in.
    s.click(kEntryX, kButtonY);
    s.click(480, 300);
    s.key("plus plus plus");
    const std::size_t mark = s.lines().size();
    s.click(kSelftestX, kButtonY);
    s.wait_line("selftest: ok", mark);
    const Picture after =
        s.picture_when([&](const Picture& p) { return e2e::differing(p, mock, kStatus) > 0; });
    EXPECT_EQ(e2e::differing(after, mock, kEntry), 0) << "the keys reached the entry";
    EXPECT_GT(series_at_left_edge(after), 0) << "the graph did not zoom";
}

// From the entry, Tab walks to Refresh, Stop, Show example data and Run
// selftest; Shift+Tab walks back through the graph to Run selftest.
TEST(HopmeterDailyUse, TabAndShiftTabWalkTheControls) {
    for (const char* keys : {"Tab Tab Tab Tab Return", "shift+Tab shift+Tab Return"}) {
        SCOPED_TRACE(keys);
        Session s;
        open_window(s);
        s.set_interval("60");
        s.key(keys);
        answered_in_order(s);
        EXPECT_EQ(count_lines(s, "selftest: ok"), 1u);
        EXPECT_EQ(count_lines(s, "example: ok"), 1u);
    }
}

TEST(HopmeterDailyUse, StopLooksDisabledAndDoesNothingWhileNotWatching) {
    Session s;
    const Picture first = open_window(s);
    EXPECT_LT(e2e::darkest_channel(first, kStopCaption), 120) << "Stop enabled while watching";
    s.click(kStopX, kButtonY);
    s.wait_line("hopmeter: stopped after ");
    const Picture stopped =
        s.picture_when([&](const Picture& p) { return e2e::differing(p, first, kSummary) > 0; });
    // The pointer is still over it: the caption is grey, not dark.
    EXPECT_GT(e2e::darkest_channel(stopped, kStopCaption), 100);
    s.click(kStopX, kButtonY);
    const Picture mock = show_example(s, stopped);
    EXPECT_GT(e2e::darkest_channel(mock, kStopCaption), 100);
    EXPECT_EQ(count_lines(s, "hopmeter: stopped after "), 1u);
}

// --- The graph ---

// Zoomed and dragged far to the left, the series and the index ticks stay
// inside the plot.
TEST(HopmeterDailyUse, ZoomedAndDraggedTheGraphDrawsInsideItsPlot) {
    Session s;
    const Picture first = open_window(s);
    const Picture mock = show_example(s, first);
    s.click(480, 300);
    s.key("plus plus plus");
    // Far to the left: later samples come into view.
    s.drag(820, 400, 120, 400);
    const std::size_t mark = s.lines().size();
    s.click(kSelftestX, kButtonY);
    s.wait_line("selftest: ok", mark);
    const Picture p =
        s.picture_when([&](const Picture& q) { return e2e::differing(q, mock, kStatus) > 0; });
    EXPECT_GT(series_at_left_edge(p), 0) << "not zoomed";
    EXPECT_EQ(series_outside_plot(p), 0);
    for (const int x : tick_columns(p)) {
        EXPECT_GE(x, kPlotX);
        EXPECT_LE(x, kPlotX + kPlotW);
    }
}

TEST(HopmeterDailyUse, ZoomAndPanSurviveLiveSamples) {
    Session s;
    open_window(s);
    s.set_interval("0.2");
    std::size_t mark = s.lines().size();
    s.wait_lines(mark + 2 * 20);
    s.click(480, 300);
    s.key("plus plus plus");
    mark = s.lines().size();
    s.wait_lines(mark + 2 * 10);
    Picture p = s.picture();
    EXPECT_GT(series_at_left_edge(p), 0) << "the zoom was reset by the samples";
    // Panned to the newest sample, new samples scroll in: the line ends
    // half a (wide) position before the plot's right edge.
    std::string rights;
    for (int i = 0; i < 40; ++i) rights += " Right";
    s.key(rights);
    mark = s.lines().size();
    s.wait_lines(mark + 2 * 10);
    p = s.picture();
    const Area right_strip{kPlotX + kPlotW - 30, kPlotY, kPlotX + kPlotW, kAxisY};
    EXPECT_GT(series_at_left_edge(p), 0) << "not zoomed";
    EXPECT_EQ(series_in(p, right_strip), 0) << "the view left the newest sample";
}

// Every drawn tick carries its sample's time, and a sample keeps its time
// when the interval typed changes.
TEST(HopmeterDailyUse, EveryTickIsLabelledWithItsSamplesOwnTime) {
    Session s;
    const Picture first = open_window(s);
    const Picture mock = show_example(s, first);
    const std::vector<int> ticks = tick_columns(mock);
    ASSERT_GE(ticks.size(), 5u);
    for (const int x : ticks) EXPECT_TRUE(labelled(mock, x)) << "tick at x " << x;

    s.click(kRefreshX, kButtonY);
    s.set_interval("0.2");
    const std::size_t mark = s.lines().size();
    s.wait_lines(mark + 2 * 20);
    s.click(kStopX, kButtonY);
    s.wait_line("hopmeter: stopped after ", mark);
    const Picture stopped =
        s.picture_when([&](const Picture& p) { return e2e::differing(p, mock, kSummary) > 0; });
    s.click(kEntryX, kButtonY);
    s.key("End BackSpace BackSpace BackSpace");
    const Picture erased =
        s.picture_when([&](const Picture& p) { return e2e::differing(p, stopped, kEntry) > 0; });
    s.type("3");
    const Picture retyped =
        s.picture_when([&](const Picture& p) { return e2e::differing(p, erased, kEntry) > 0; });
    const Area labels{kPlotX - 30, kAxisY + 5, kPlotX + kPlotW + 30, kAxisY + 20};
    for (const int x : tick_columns(stopped)) EXPECT_TRUE(labelled(stopped, x)) << "x " << x;
    EXPECT_EQ(e2e::differing(retyped, stopped, labels), 0) << "the past was relabelled";
}

// Pointer motion over the window for seconds on end: samples still come
// at the interval.
TEST(HopmeterDailyUse, SamplesKeepComingWhileThePointerMoves) {
    Session s;
    open_window(s);
    s.set_interval("0.5");
    s.wait_lines(s.lines().size() + 2);
    std::string moves = "xdotool";
    for (int i = 0; i < 300; ++i)
        moves += " mousemove --window " + s.window() + " " + std::to_string(300 + i % 200) +
                 " 300 sleep 0.01";
    const double from = e2e::now_seconds();
    s.run(moves);
    const double to = e2e::now_seconds();
    int during = 0;
    for (const e2e::Line& l : s.lines())
        during += l.t > from && l.t < to && l.text.rfind("ctx switches: ", 0) == 0;
    RecordProperty("motion_seconds", std::to_string(to - from));
    // A sample every half second of the motion, give or take two.
    EXPECT_GE(during, static_cast<int>((to - from) / 0.5) - 2) << "over " << (to - from) << " s";
}

// A counter file the test writes through a FIFO mounted over /proc/stat in
// a private mount namespace: each reading gets the next value.
class FakeCounter {
  public:
    FakeCounter() {
        dir_ = e2e::make_temp_dir();
        path_ = dir_ + "/stat";
        ok_ = mkfifo(path_.c_str(), 0600) == 0;
        if (ok_) writer_ = std::thread([this] { feed(); });
    }
    ~FakeCounter() {
        stop_ = true;
        if (writer_.joinable()) writer_.join();
        std::filesystem::remove_all(dir_);
    }
    // Every reading adds step; the reading after this call adds jump once.
    void spike(std::uint64_t jump) { jump_ = jump; }
    const std::string& path() const { return path_; }
    bool ok() const { return ok_; }

  private:
    void feed() {
        std::uint64_t counter = 1000000;
        while (!stop_) {
            // Non-blocking, so that the writer notices the end of the test.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            counter += 100 + jump_.exchange(0);
            const std::string line = "ctxt " + std::to_string(counter) + "\n";
            (void)!write(fd, line.data(), line.size());
            close(fd);
            // The reader reads its one line and closes before the next open.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string dir_, path_;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> jump_{0};
    std::thread writer_;
};

bool private_mounts_work() {
    return std::system("unshare -rm true >/dev/null 2>&1") == 0;
}

TEST(HopmeterDailyUse, ScaleForgetsASpikeThatLeftTheKeptSamples) {
    if (!private_mounts_work()) GTEST_SKIP() << "no private mount namespace (unshare -rm)";
    FakeCounter counter;
    ASSERT_TRUE(counter.ok());
    Session s;
    ASSERT_TRUE(s.start_wrapped({"unshare", "-rm", "sh", "-c",
                                 "mount --bind \"$0\" /proc/stat && exec \"$@\"", counter.path()},
                                {}));
    ASSERT_FALSE(s.wait_window().empty()) << s.err_text();
    s.set_interval("0.1");
    s.wait_lines(s.lines().size() + 2 * 3);
    counter.spike(1000000000);
    const std::size_t spike = s.wait_line("max: ", s.lines().size());
    s.wait_lines(spike + 2 * 65);
    const std::vector<e2e::Line> lines = s.lines();
    // The maximum in the report stays the one since the reset.
    double last_max = 0;
    std::sscanf(lines[spike + 2 * 64].text.c_str(), "ctx switches: %*f/s avg: %*f/s max: %lf/s",
                &last_max);
    EXPECT_GT(last_max, 1e9);
    const Picture p = s.picture();
    // The sparkline is not all blanks where its sixty characters follow the
    // prefix, and the line is drawn well above the axis (and below the
    // legend's swatch, which has the line's colour).
    EXPECT_LT(e2e::darkest_channel(p, {500, kSpark.y0, 600, kSpark.y1}), 120);
    EXPECT_GT(series_in(p, {kPlotX, kLegendBottom, kPlotX + kPlotW, kAxisY - 60}), 0);
}

}  // namespace
