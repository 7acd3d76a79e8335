// One frame of the hopmeter window with 60 values in the history, against
// memcpy of the window's 960 x 680 32-bit buffer measured in the same loop:
// the drawing (draw_widgets: the clear and the twelve widgets) and, apart
// from it, the upload of the window to the X server that follows it
// (XFlush and the next look at the queue). Needs DISPLAY. Each loop alternates the
// baseline with the measured step, so both see the same caches and machine
// state; caches (fonts, colours, text widths) are warm from a first frame.
// Themes are process-wide: the no-theme and dark cases each build their
// own window after applying their theme.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/themes.h"

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT

namespace {

constexpr std::size_t kBufferBytes = 960u * 680u * 4u;

Display* shared_display() {
    static Display* dpy = XOpenDisplay(nullptr);
    return dpy;
}

// The application's window globals, one set per theme.
struct WindowSet {
    Window window;
    SStyle_Manager* styles;
    GtkLabel* labels[6];
    XGraph* graph;
    GtkEntry* entry;
    GtkButton* buttons[4];
};

WindowSet save_set() {
    return {g_window,
            g_styles,
            {g_title_label, g_status_label, g_info_label, g_spark_label, g_interval_label,
             g_summary_label},
            g_graph,
            g_interval_entry,
            {g_refresh_button, g_stop_button, g_mock_button, g_selftest_button}};
}

void restore_set(const WindowSet& w) {
    g_window = w.window;
    g_styles = w.styles;
    g_title_label = w.labels[0];
    g_status_label = w.labels[1];
    g_info_label = w.labels[2];
    g_spark_label = w.labels[3];
    g_interval_label = w.labels[4];
    g_summary_label = w.labels[5];
    g_graph = w.graph;
    g_interval_entry = w.entry;
    g_refresh_button = w.buttons[0];
    g_stop_button = w.buttons[1];
    g_mock_button = w.buttons[2];
    g_selftest_button = w.buttons[3];
}

// The window as main builds it, under the theme (empty: none) and at the
// size (empty: the default), with 60 live-looking values and one frame
// drawn; built once per theme and size, the benchmark library calls each
// case more than once. False without a display.
bool build_window(const char* theme, const char* geometry = "") {
    static std::map<std::string, WindowSet> built;
    g_display = shared_display();
    if (!g_display) return false;
    std::vector<const char*> argv = {"hopmeter"};
    if (*theme) {
        argv.push_back("--theme");
        argv.push_back(theme);
    }
    if (*geometry) {
        argv.push_back("--geometry");
        argv.push_back(geometry);
    }
    qz_theme_active_ref() = nullptr;
    g_opts = QzOptions{};
    if (qz_options_parse(static_cast<int>(argv.size()), argv.data(), "hopmeter", "1.0.0", nullptr,
                         {}, g_qz_log_columns, g_opts) != kQzOptionsGoOn)
        return false;
    g_theme = g_opts.theme;
    const std::string key = std::string(theme) + "@" + geometry;
    if (auto it = built.find(key); it != built.end()) {
        restore_set(it->second);
        return true;
    }
    const int screen = QZXDefaultScreen(g_display);
    create_window(screen);
    name_and_map_window();
    g_gc = QZXDefaultGC(g_display, screen);
    auto* styles = new SStyle_Manager;  // lives as long as the widgets
    styles->dpy = g_display;
    styles->win = g_window;
    styles->screen = screen;
    styles->gc = g_gc;
    g_styles = styles;
    add_styles(*styles);
    create_widgets(screen);
    reset_stats();
    std::uint64_t counter = 1000000;
    for (int i = 0; i < kHistMax; ++i) {
        const double rate = 2000 + 1500 * ((i * 37) % 11) / 10.0;
        counter += static_cast<std::uint64_t>(rate);
        record_rate(rate, counter, i + 1.0);
    }
    g_live = true;
    set_status("watching live...");
    set_info_label();
    set_spark_label();
    refresh_view();
    XSync(g_display, False);
    draw_all();
    built[key] = save_set();
    return true;
}

struct Buffers {
    std::vector<std::uint8_t> src = std::vector<std::uint8_t>(kBufferBytes, 0x5a);
    std::vector<std::uint8_t> dst = std::vector<std::uint8_t>(kBufferBytes, 0);
};

double copy_seconds(Buffers& b) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    std::memcpy(b.dst.data(), b.src.data(), kBufferBytes);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(clock::now() - t0).count();
}

void report(benchmark::State& state, double step, double base) {
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = step / n * 1e6;
    state.counters["memcpy_us"] = base / n * 1e6;
    state.counters["x_memcpy"] = step / base;
}

void DrawFrame(benchmark::State& state, const char* theme) {
    if (!build_window(theme)) {
        state.SkipWithError("no display");
        return;
    }
    using clock = std::chrono::steady_clock;
    Buffers b;
    double step = 0, base = 0;
    for (auto _ : state) {
        base += copy_seconds(b);
        const auto t0 = clock::now();
        draw_widgets();
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        step += s;
        state.SetIterationTime(s);
    }
    report(state, step, base);
    XFlush(g_display);
}

// The flush after a full frame and the look at the queue that makes the one
// copy and upload; the drawing itself is outside the timing.
void UploadFrame(benchmark::State& state, const char* theme) {
    if (!build_window(theme)) {
        state.SkipWithError("no display");
        return;
    }
    using clock = std::chrono::steady_clock;
    Buffers b;
    double step = 0, base = 0;
    for (auto _ : state) {
        draw_widgets();
        base += copy_seconds(b);
        const auto t0 = clock::now();
        XFlush(g_display);
        XPending(g_display);
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        step += s;
        state.SetIterationTime(s);
    }
    report(state, step, base);
    // The server has taken every upload before the next case starts.
    XSync(g_display, False);
}

// Pixels of the frame's damage (its rectangles are disjoint).
double damage_pixels() {
    double px = 0;
    for (int i = 0; i < g_damage.count; ++i)
        px += double(g_damage.rects[i].width) * g_damage.rects[i].height;
    return px;
}

// One step of the loop, from its input to the upload that the look at the
// queue makes, against memcpy in the same loop; "upload_share" is the part
// of a 960 x 680 window's pixels that the step's frame redrew and uploaded.
template <typename Step>
void frame_loop(benchmark::State& state, const char* theme, const char* geometry, Step step) {
    if (!build_window(theme, geometry)) {
        state.SkipWithError("no display");
        return;
    }
    using clock = std::chrono::steady_clock;
    Buffers b;
    double spent = 0, base = 0, pixels = 0;
    for (int i = 0; auto _ : state) {
        base += copy_seconds(b);
        const auto t0 = clock::now();
        step(i++);
        XPending(g_display);
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        spent += s;
        pixels += damage_pixels();
        state.SetIterationTime(s);
    }
    report(state, spent, base);
    state.counters["upload_share"] = pixels / double(state.iterations()) / (960.0 * 680.0);
    XSync(g_display, False);
}

// One pointer motion over the graph as the loop handles it: the hover moves
// and the frame redraws what changed.
void PointerMotion(benchmark::State& state, const char* theme) {
    frame_loop(state, theme, "", [](int i) {
        XEvent ev{};
        ev.type = MotionNotify;
        ev.xmotion.x = 200 + (i * 37) % 700;
        ev.xmotion.y = 180 + (i * 23) % 250;
        if (dispatch(ev) == After::Draw) draw_all();
    });
}

// One sample at the end of the idle wait, from the recorded rate on: three
// labels, the graph and the summary change. The same at a larger window
// size must cost the same: the layout does not grow with it.
void Sample(benchmark::State& state, const char* theme, const char* geometry) {
    std::uint64_t counter = 1000000;
    frame_loop(state, theme, geometry, [&counter](int i) {
        const double rate = 1000 + (i % 7) * 450;
        counter += static_cast<std::uint64_t>(rate);
        record_rate(rate, counter, g_snap_index + 1.0);
        show_sample();
    });
}

BENCHMARK_CAPTURE(PointerMotion, no_theme, "")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointerMotion, github_dark, "github-dark")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sample, no_theme, "", "")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sample, github_dark, "github-dark", "")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sample, no_theme_3840x2160, "", "3840x2160")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sample, github_dark_3840x2160, "github-dark", "3840x2160")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawFrame, no_theme, "")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawFrame, github_dark, "github-dark")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UploadFrame, no_theme, "")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UploadFrame, github_dark, "github-dark")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
