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

// What the panel and what lies under the data depend on, besides the
// scale: while it stays the same, the kept pictures serve the next draw.
struct XGraphBaseKey {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Font font = 0;  // its height sets the card's corner radius
    std::uint32_t style_bg = 0, style_border = 0, style_fg = 0, panel = 0, grid = 0, axis = 0;
    bool has_rgb = false;
    bool rounded = false;
    double radius_large = 0, radius_small = 0, highlight = 0, shade = 0, shadow_alpha = 0;
    std::int32_t radius_base = 0, card_border = 0, shadow_dy = 0, shadow_blur = 0;
    std::uint32_t backdrop = 0;
    bool operator==(const XGraphBaseKey&) const = default;
};

// The scale and margins the ground was drawn at.
struct XGraphGroundKey {
    double bottom = 0, top = 0, step = 0, first = 0;
    std::int32_t ticks = 0, left = 0, room_below = 0;
    bool usable = false;
    bool operator==(const XGraphGroundKey&) const = default;
};

// A picture of the widget's rectangle kept as runs of one pixel value
// along each row: the panel and its grid are mostly long runs, so the
// picture takes a few kilobytes where a pixmap takes megabytes.
struct XGraphRuns {
    bool valid = false;
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> row_first;  // h + 1 entries: the first run of each row
    std::vector<std::uint32_t> end;        // per run: one past its last column
    std::vector<std::uint32_t> value;      // per run: its pixel value
    // Rows alike in their widest run, top to bottom: group k's rows, from
    // group_first[k] to group_first[k + 1], each hold group_value[k] over
    // columns [group_x0[k], group_x1[k]), which are filled, not painted.
    std::vector<std::uint32_t> group_first;  // groups + 1 entries
    std::vector<std::uint32_t> group_x0, group_x1, group_value;
};

// What the graph keeps of itself (graph_picture.cpp): `panel`, the card
// alone, which a new scale puts back instead of drawing the card again;
// `ground`, the panel with the grid, value labels, axis and plot frame
// at one scale, which a new sample puts back where the old data was; and
// `under`, the pixels the crosshair and readout cover, as the window showed
// them before they were drawn over it, which a moving pointer puts back.
// Freed with the graph.
struct XGraphPictures {
    Display* dpy = nullptr;
    GC gc = nullptr;         // puts between them and the window
    XGraphBaseKey base_key;  // what panel and ground were drawn with
    bool base_card = false;  // the panel is a card, with its own border
    XGraphRuns panel;
    XGraphRuns ground;
    XGraphGroundKey ground_key;
    // Row by row, what each of the readout's rectangles (XGraph's
    // readout_drawn) covers, readout left out, as the last draw left it.
    std::vector<std::uint32_t> under[3];
    bool under_valid = false;

    XGraphPictures() = default;
    XGraphPictures(const XGraphPictures&) = delete;
    XGraphPictures& operator=(const XGraphPictures&) = delete;
    XGraphPictures(XGraphPictures&&) noexcept;
    XGraphPictures& operator=(XGraphPictures&&) noexcept;
    ~XGraphPictures();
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
    // The pointer moved since the last draw: the crosshair and readout need
    // drawing again, where they were (readout_drawn, recorded by the draw)
    // and where they go now (xgraph_changes).
    bool hover_moved = false;
    std::int32_t readout_count = 0;
    XRectangle readout_drawn[3] = {};
    XGraphPictures pictures;
    // What the last draw of the data covered inside the panel, at the
    // scale and margin it was drawn with: the series, column by column, and
    // the legend and the index labels. New data damages kStrips equal
    // columns of the plot, each as high and low as the old and the new
    // series reach in it.
    struct DataInk {
        static constexpr int kStrips = 8;
        bool valid = false;
        double bottom = 0, top = 0, step = 0, first = 0;
        std::int32_t ticks = 0, left = 0;
        std::int32_t count = 0;
        XRectangle boxes[2] = {};
        // The rows the series reach in each column inside the plot's frame,
        // from column cols_x0 on, as the draw laid them down (lo > hi:
        // none).
        std::int32_t cols_x0 = 0;
        std::vector<std::int32_t> col_lo, col_hi;
    } data_ink;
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
// What the next draw changes when that is less than everything it covers:
// a new look on an unchanged panel at the same scale (new data, a new
// view) changes the series, legend, index labels and readout where they
// were and where they go; at a new scale, what lies inside the panel's
// border; a moving pointer alone, the readout where it was and where it
// goes. The count of rectangles, or -1
// when the whole widget changes.
inline constexpr int kXGraphMaxChanges = 24;
int xgraph_changes(XGraph&, XRectangle out[kXGraphMaxChanges]);
// The next draw paints every pixel of the frame's damage inside the
// widget's rectangle from a kept picture, so nothing there needs clearing
// first.
bool xgraph_paints_own_rect(XGraph&);
// The step and ticks of bottom..top; unusable for an empty or non-finite range.
XGraphScale xgraph_ticks(double bottom, double top);
