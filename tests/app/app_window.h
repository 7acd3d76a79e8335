// The application's window built as main builds it, for the test programs
// that compile the unit with HOPMETER_NO_MAIN: include it after
// HOPMETER_APP_UNIT. One display serves the whole program and is closed
// when it ends: the font cache is keyed by the display, so a display opened
// later could meet fonts of an earlier one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/xf_inspect.h"

namespace apptest {

inline Display*& shared_display_ref() {
    static Display* dpy = XOpenDisplay(nullptr);
    return dpy;
}

class CloseDisplayAtEnd : public testing::Environment {
  public:
    void TearDown() override {
        if (shared_display_ref()) XCloseDisplay(shared_display_ref());
        shared_display_ref() = nullptr;
    }
};

inline const testing::Environment* const kCloseDisplay =
    testing::AddGlobalTestEnvironment(new CloseDisplayAtEnd);

// The theme chosen as the option parser chooses it ("" for none), then the
// window, its styles and the twelve widgets as main makes them.
inline testing::AssertionResult open_app_window(const char* theme, SStyle_Manager*& styles) {
    std::vector<const char*> argv = {"hopmeter"};
    if (*theme) {
        argv.push_back("--theme");
        argv.push_back(theme);
    }
    qz_theme_active_ref() = nullptr;
    g_opts = QzOptions{};
    if (qz_options_parse(static_cast<int>(argv.size()), argv.data(), "hopmeter", "1.0.0", nullptr,
                         {}, g_qz_log_columns, g_opts) != kQzOptionsGoOn) {
        return testing::AssertionFailure() << "options refused";
    }
    g_theme = g_opts.theme;
    const int screen = QZXDefaultScreen(g_display);
    create_window(screen);
    name_and_map_window();
    g_gc = QZXDefaultGC(g_display, screen);
    styles = new SStyle_Manager;
    styles->dpy = g_display;
    styles->win = g_window;
    styles->screen = screen;
    styles->gc = g_gc;
    g_styles = styles;
    add_styles(*styles);
    create_widgets(screen);
    return testing::AssertionSuccess();
}

inline void close_app_window(SStyle_Manager*& styles) {
    for (GtkLabel** l : {&g_title_label, &g_status_label, &g_info_label, &g_spark_label,
                         &g_interval_label, &g_summary_label}) {
        delete *l;
        *l = nullptr;
    }
    for (GtkButton** b : {&g_refresh_button, &g_stop_button, &g_mock_button, &g_selftest_button}) {
        delete *b;
        *b = nullptr;
    }
    delete g_graph;
    g_graph = nullptr;
    delete g_interval_entry;
    g_interval_entry = nullptr;
    // The kept frame belongs to this window; a later window may get the
    // same id.
    xf::RetainedScene& kept = xf::retained_scene();
    if (kept.pixmap) XFreePixmap(g_display, kept.pixmap);
    kept = xf::RetainedScene{};
    XDestroyWindow(g_display, g_window);
    g_window = 0;
    delete styles;
    styles = nullptr;
    g_styles = nullptr;
}

// Tests of the application's window under one theme and render mode: the
// mode is set for the test and put back after it, and a window the test
// opened with open_window() is closed.
using ThemeAndMode = std::tuple<const char*, std::int32_t>;

// A case's name: the theme ("no_theme" for none) and the mode.
inline std::string theme_and_mode_name(const testing::TestParamInfo<ThemeAndMode>& info) {
    std::string name = *std::get<0>(info.param) ? std::get<0>(info.param) : "no_theme";
    for (char& c : name)
        if (c == '-') c = '_';
    static const char* const kModes[] = {"_immediate", "_dirty", "_retained"};
    return name + kModes[std::get<1>(info.param)];
}

class ThemedWindowTest : public testing::TestWithParam<ThemeAndMode> {
  protected:
    void SetUp() override {
        saved_mode_ = xf::render_mode_state();
        g_display = shared_display_ref();
        if (!g_display) GTEST_SKIP() << "no display";
        xf::render_mode_state() = std::get<1>(GetParam());
    }
    void TearDown() override {
        if (g_display && g_window) close_app_window(styles_);
        xf::render_mode_state() = saved_mode_;
    }
    testing::AssertionResult open_window() {
        return open_app_window(std::get<0>(GetParam()), styles_);
    }

  private:
    SStyle_Manager* styles_ = nullptr;
    std::int32_t saved_mode_ = 0;
};

}  // namespace apptest
