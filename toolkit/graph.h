// XGraph: line, OHLC and candlestick series over an index axis, with a
// value axis that follows the visible data or stays fixed, zooming,
// panning, a legend and a hover readout.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/design/srgb.h"
#include "toolkit/widget.h"

struct XGraphBar {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
};

struct XGraph : WidgetCommon {
    struct Series {
        std::string name;
        Srgb color = {0, 100, 200};
        // The values of kind by name; the field stays an int.
        enum Kind : std::int32_t { kLine = 0, kOhlcBars = 1, kCandlesticks = 2 };
        std::int32_t kind = kLine;
        std::vector<double> values;
        std::vector<XGraphBar> bars;
        Srgb up_color = {0, 150, 0};
        Srgb down_color = {200, 30, 30};
    };

    std::vector<Series> series;
    std::vector<std::string> x_labels;
    double view_start = 0;
    double view_span = 0;  // 0 or less: all
    bool auto_range = true;
    double y_min = 0.0;
    double y_max = 1.0;
    std::int32_t min_left = 56;
    std::int32_t left = 56;  // chosen by the last draw
    std::int32_t bottom = 20;
    bool dragging = false;
    std::int32_t drag_x = 0;
    double drag_start = 0;
    bool hover = false;
    std::int32_t hover_x = 0;
    std::int32_t hover_y = 0;
    // The pointer moved since the last draw and nothing else changed: only
    // the crosshair and readout need drawing again, where they were
    // (readout_drawn, recorded by the draw) and where they go now
    // (xgraph_readout_rects).
    bool hover_moved = false;
    std::int32_t readout_count = 0;
    XRectangle readout_drawn[3] = {};
    Srgb bg_rgb;
    Srgb grid_rgb;
    Srgb axis_rgb;
    std::function<void(double, double)> on_view_change;  // (first visible, visible count)
    // More readout lines for position i, "\n" between them; the list may be
    // shorter than the data, and an empty entry adds nothing.
    std::vector<std::string> x_notes;

    XGraph(Display*, int screen, Window, GC, SStyle_Manager*, int x, int y, int w, int h);

    // --- Model ---
    int item_count() const;
    double visible_count() const;  // vis
    int plot_width() const;        // pw
    double item_w() const;
    static std::string fmt(double);
    // The same text appended to out (no allocation once out has grown).
    static void fmt_append(double, std::string& out);

    // --- View ---
    void zoom_at(double factor, double anchor);
    void fire_view_change();

    // --- Input (window coordinates; true when handled) ---
    bool on_key(KeySym);
    bool on_button_press(int x, int y, unsigned int button);
    bool on_button_release(unsigned int button);
    bool on_motion(int x, int y);
    // The pointer left the window: no readout until it comes back.
    bool on_leave();

    // --- Drawing (graph_draw.cpp) ---
    void draw();
};

// --- Value scale, shared by drawing and its tests ---

// At most this many ticks are walked, however small the step.
inline constexpr int kXGraphMaxTicks = 256;

struct XGraphScale {
    double bottom = 0;
    double top = 1;
    double range = 1;
    bool usable = false;  // a finite, positive range with a usable tick step
    double step = 0;
    double first = 0;
    int ticks = 0;  // tick k is first + k * step
};

XGraphScale xgraph_scale(const XGraph&);
// The positions [from, to) of a list of length len that the view shows.
void xgraph_visible(const XGraph&, std::size_t len, std::size_t& from, std::size_t& to);
// Bounds of everything the next draw can touch beyond the card's margin:
// the widget's rectangle, series that run past the plot, a readout box
// pushed left of the widget.
void xgraph_ink(XGraph&, int& x0, int& y0, int& x1, int& y1);
// The rectangles the crosshair and readout would cover if drawn now; 0
// when there is no readout.
int xgraph_readout_rects(XGraph&, XRectangle out[3]);
// The step and ticks of bottom..top; unusable for an empty or non-finite range.
XGraphScale xgraph_ticks(double bottom, double top);
