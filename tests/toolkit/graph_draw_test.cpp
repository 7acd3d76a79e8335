// XGraph::draw on a real window: the left margin, the plot frame, index
// ticks, candles, the legend, the hover readout and its box, the outer
// frame, drawing that finishes where there is no scale, and what a new look
// changes over the kept panel.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/graph.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::pixel_at;
using toolkit_test::read_pixels;
using toolkit_test::rgb_pixel;

constexpr uint32_t kAxis = 0x969696;  // 150, 150, 150
constexpr uint32_t kGrid = 0xE1E1E1;  // 225, 225, 225
constexpr uint32_t kFrame = 0x102030;

class Graphs : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        DesignGuard::rounded(false);
        qz_theme_active_ref() = nullptr;
        fonted_ = toolkit_test::make_manager();
        fonted_.add_style_ex("default", {255, 255, 255}, {255, 255, 255}, {0x10, 0x20, 0x30},
                             {0, 0, 0}, 0, 1, kFixed13);
        plain_ = toolkit_test::make_manager();
        ASSERT_EQ(fonted_.styles.size(), 1u);
    }
    // The application's graph: 920 x 380 at (20, 100), fixed range 0..100.
    XGraph app_graph(int values, bool font = false, int w = 920) {
        XGraph g(dpy(), 0, win(), gc(), font ? &fonted_ : &plain_, 20, 100, w, 380);
        XGraph::Series s;
        s.name = "rate";
        s.values.assign(static_cast<std::size_t>(values), 50.0);
        g.series = {s};
        g.x_labels.clear();
        for (int i = 0; i < values; ++i) g.x_labels.push_back(std::to_string(i));
        g.auto_range = false;
        g.y_min = 0;
        g.y_max = 100;
        return g;
    }
    SStyle_Manager fonted_;
    SStyle_Manager plain_;
    DesignGuard guard_;
};

TEST_F(Graphs, AppGraphLayoutWithoutAFont) {
    XGraph g = app_graph(60);
    g.draw();
    EXPECT_EQ(g.left, 56) << "widest label 100: 24 + 14 is below min_left";
    // Plot frame (76, 106) 856 x 348; index axis at 454.
    EXPECT_EQ(pixel_at(76, 106), kAxis);
    EXPECT_EQ(pixel_at(76 + 856, 106 + 348), kAxis);
    EXPECT_EQ(pixel_at(500, 454), kAxis);
    // Grid lines at the ticks 0, 20, ..., 100: y = 106 + 348 x (100 - t) / 100.
    EXPECT_EQ(pixel_at(300, 106 + 69), kGrid) << "tick 80: 106 + trunc(69.6)";
    EXPECT_EQ(pixel_at(300, 106 + 139), kGrid) << "tick 60";
    // Index ticks every ceil(60 / 9) = 7 positions: 0, 7, ..., 56.
    const toolkit_test::Pixels row = read_pixels(77, 455, 855, 1);
    EXPECT_EQ(row.count(kAxis), 9);
    const double iw = 856.0 / 60;
    EXPECT_EQ(pixel_at(76 + static_cast<int>(7.5 * iw), 456), kAxis);
    // Outer frame in the style's border: the empty style's pixel 0.
    EXPECT_EQ(pixel_at(20, 300), 0u);
    EXPECT_EQ(pixel_at(940, 480), 0u);
}

// Index ticks and their labels may go as one request each only where no
// label reaches a later tick: a label drawn before that tick lies under it,
// as when each tick and then its label are drawn in turn.
TEST_F(Graphs, ALabelReachingALaterTickLiesUnderIt) {
    fonted_.add_style_ex("large", {255, 255, 255}, {255, 255, 255}, {0x10, 0x20, 0x30}, {0, 0, 0},
                         0, 1, "-*-helvetica-bold-r-normal--24-*");
    XGraph g = app_graph(8, true);
    g.style_name = "large";
    for (std::string& l : g.x_labels) l.clear();
    g.draw();
    // The index axis: the row in its colour below which only the ticks are.
    int ay = -1;
    for (int y = 106; y < 470 && ay < 0; ++y) {
        if (read_pixels(21, y, 918, 1).count(kAxis) > 400 &&
            read_pixels(21, y + 1, 918, 1).count(kAxis) == 8)
            ay = y;
    }
    ASSERT_GE(ay, 0);
    std::vector<int> ticks;
    const toolkit_test::Pixels row = read_pixels(21, ay + 2, 918, 1);
    for (int x = 21; x < 939; ++x)
        if (row.at(x, ay + 2) == kAxis) ticks.push_back(x);
    ASSERT_EQ(ticks.size(), 8u);
    // The first label runs over the next two ticks, drawn after it.
    toolkit_test::clear_window();
    g.x_labels[0] = "MMMMMMMMMMMMMMMMMMMMMMMM";
    g.mark_changed();
    g.draw();
    for (int k = 1; k < 3; ++k) {
        for (int y = ay + 1; y < ay + 5; ++y)
            EXPECT_EQ(pixel_at(ticks[k], y), kAxis) << "tick " << k << ", row " << y - ay;
    }
}

TEST_F(Graphs, LeftMarginFollowsTheWidestLabel) {
    XGraph g = app_graph(10, true);
    g.y_max = 1e6;
    g.draw();
    const int expected = xf::text_width_cached(fonted_.styles[0].font, "1000000") + 14;
    ASSERT_GT(expected, 56);
    EXPECT_EQ(g.left, expected);
    // A third of a narrow widget caps it, but never below min_left.
    XGraph narrow = app_graph(10, true, 150);
    narrow.y_max = 1e6;
    toolkit_test::clear_window();
    narrow.draw();
    EXPECT_EQ(narrow.left, 56);
}

TEST_F(Graphs, CandleWithEqualOpenAndClose) {
    XGraph g = app_graph(0);
    XGraph::Series candles;
    candles.kind = 2;
    candles.bars = {{50, 60, 40, 50}};
    g.series = {candles};
    g.draw();
    // Wick y(60) = 245 .. y(40) = 314 (70 pixels), body one pixel high at
    // y(50) = 280 and trunc(856 x 0.6) = 513 wide; they share one pixel.
    EXPECT_EQ(read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).count(0x009600), 582);
    EXPECT_EQ(pixel_at(76 + 428, 280), 0x009600u);
}

TEST_F(Graphs, ShortLineDrawsOnlyItsLegend) {
    const uint32_t colour = 0x0064C8;  // the default series colour
    XGraph one = app_graph(1);
    one.draw();
    const int with_one = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).count(colour);
    XGraph none = app_graph(0);
    toolkit_test::clear_window();
    none.draw();
    const int with_none = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).count(colour);
    EXPECT_GT(with_none, 0) << "the legend swatch";
    EXPECT_EQ(with_one, with_none) << "one point draws no line";
    XGraph two = app_graph(2);
    toolkit_test::clear_window();
    two.draw();
    EXPECT_GT(read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).count(colour), with_none);
}

TEST_F(Graphs, HoverReadoutAndItsBoxAtTheRightEdge) {
    XGraph g = app_graph(60, true);
    g.draw();  // settles left
    const int px = 20 + g.left;
    const int pw = g.plot_width();
    g.on_motion(px + pw - 5, 300);
    toolkit_test::clear_window();
    g.draw();
    // The box ends 2 pixels before the plot's right edge.
    EXPECT_EQ(pixel_at(px + pw - 2, 100 + 20), kAxis);
    EXPECT_NE(pixel_at(px + pw - 1, 100 + 20), kAxis);
    // The dashed crosshair runs through the pointer.
    const toolkit_test::Pixels column = read_pixels(px + pw - 5, 140, 1, 300);
    EXPECT_GT(column.count(kAxis), 50);
    EXPECT_LT(column.count(kAxis), 300) << "dashed";
    // Just outside the plot: no crosshair.
    g.on_motion(px - 1, 300);
    toolkit_test::clear_window();
    g.draw();
    EXPECT_EQ(read_pixels(px - 1, 140, 1, 300).count(kAxis), 0);
    EXPECT_EQ(read_pixels(px + 1, 300, pw - 2, 1).count(kAxis), 0);
}

// A position's note adds its lines below the readout, in a box as wide as
// the widest line; a position without one keeps the one-line box.
TEST_F(Graphs, ReadoutNotesAddLinesToTheBox) {
    XGraph g = app_graph(60, true);
    g.x_notes.assign(30, "");
    g.x_notes[20] = "first(1) 10/s v 9 i 1\na much longer second line(22) 5/s v 5 i 0";
    g.draw();  // settles left
    const int px = 20 + g.left;
    struct Case {
        int index;
        int lines;
    } cases[] = {{20, 3}, {21, 1}, {45, 1}};  // 45: past the end of the notes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const int hx = px + static_cast<int>((c.index + 0.5) * g.item_w());
        g.on_motion(hx, 400);
        toolkit_test::clear_window();
        g.draw();
        const int bx = hx + 12;
        const int bottom = 100 + 12 + 16 * c.lines;
        // The box's left edge runs from its top to its bottom, no further.
        EXPECT_EQ(read_pixels(bx, 112, 1, bottom - 112 + 1).count(kAxis), bottom - 112 + 1);
        EXPECT_NE(pixel_at(bx, bottom + 1), kAxis);
        // Text on every line, inside the box (white without a theme).
        for (int k = 0; k < c.lines; ++k)
            EXPECT_GT(read_pixels(bx + 3, 114 + 16 * k, 100, 13).count_not(0xFFFFFF), 20) << k;
    }
    // The longer second line widens the box beyond the one-line readout's.
    g.on_motion(px + static_cast<int>(20.5 * g.item_w()), 400);
    toolkit_test::clear_window();
    g.draw();
    const toolkit_test::Pixels with_note = read_pixels(px, 112, 856, 1);
    g.x_notes.clear();
    toolkit_test::clear_window();
    g.draw();
    const toolkit_test::Pixels without = read_pixels(px, 112, 856, 1);
    EXPECT_GT(with_note.count(kAxis), without.count(kAxis) + 50);
}

// The readout shows the figures under the pointer as they are at each
// draw: a new value at the hovered position, then the pointer at another
// height over the same position, change its text and so its box's width.
TEST_F(Graphs, ReadoutFollowsTheFiguresUnderThePointer) {
    XGraph g = app_graph(60, true);
    g.draw();  // settles left
    const int px = 20 + g.left;
    const int hx = px + static_cast<int>(20.5 * g.item_w());
    const struct Step {
        const char* what;
        double value;
        int y;
        int wider;  // than the step before: 1, narrower: -1
    } steps[] = {{"the first figures", 50, 400, 0},
                 {"a longer value at the position", 123456789, 400, 1},
                 {"the top of the plot, v=100", 123456789, 106, -1}};
    int before = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g.series[0].values[20] = s.value;
        g.on_motion(hx, s.y);
        toolkit_test::clear_window();
        g.draw();
        // The box's top edge, in the axis colour, as wide as its text.
        const int width = read_pixels(px, 112, 856, 1).count(kAxis);
        if (s.wider > 0) {
            EXPECT_GT(width, before);
        } else if (s.wider < 0) {
            EXPECT_LT(width, before);
        }
        before = width;
    }
}

TEST_F(Graphs, NoScaleStillFinishes) {
    struct Case {
        const char* what;
        double y_min, y_max;
        bool auto_range;
        double value;
        int width;
    } cases[] = {
        {"empty fixed range", 5, 5, false, 5, 920},
        {"inverted fixed range", 10, 0, false, 5, 920},
        {"constant 1e17 collapses", 0, 1, true, 1e17, 920},
        {"plot width 0", 0, 100, false, 50, 64},
        {"negative plot width", 0, 100, false, 50, 30},
    };
    for (const Case& c : cases) {
        toolkit_test::clear_window();
        XGraph g = app_graph(60, false, c.width);
        g.y_min = c.y_min;
        g.y_max = c.y_max;
        g.auto_range = c.auto_range;
        for (double& v : g.series[0].values) v = c.value;
        g.on_motion(20 + g.left + 1, 200);
        g.draw();
        const toolkit_test::Pixels p = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH);
        if (c.width < 100) {
            // Below the legend's swatch (row y0 + 18).
            const toolkit_test::Pixels plot = read_pixels(0, 130, toolkit_test::kWinW, 400);
            EXPECT_EQ(plot.count(rgb_pixel(g.series[0].color)), 0) << c.what << ": no series";
        } else {
            EXPECT_EQ(p.count(kGrid), 0) << c.what << ": no grid";
        }
        EXPECT_GT(p.count(kAxis), 0) << c.what << ": the axes are still drawn";
    }
    // The large constant series: drawing ends, with a grid.
    XGraph big = app_graph(60, false);
    big.auto_range = true;
    for (double& v : big.series[0].values) v = 1e7;
    toolkit_test::clear_window();
    big.draw();
    EXPECT_GT(read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).count(kGrid), 0);
}

TEST_F(Graphs, NonFiniteBarsAreSkippedAsLineValuesAre) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const XGraphBar bad[] = {
        {nan, 60, 40, 50}, {50, inf, 40, 50}, {50, 60, -inf, 50}, {50, 60, 40, nan}};
    for (int kind : {1, 2}) {
        for (const XGraphBar& b : bad) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ": " << b.open << " " << b.high
                                            << " " << b.low << " " << b.close);
            XGraph g = app_graph(0);
            XGraph::Series bars;
            bars.kind = kind;
            bars.bars = {b};
            g.series = {bars};
            toolkit_test::clear_window();
            g.draw();
            const toolkit_test::Pixels p =
                read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH);
            EXPECT_EQ(p.count(rgb_pixel(bars.up_color)) + p.count(rgb_pixel(bars.down_color)), 0);
        }
    }
}

// Values and views at the ends of the double range: drawing finishes, and
// off-scale points are pinned to the edge of the coordinate range.
TEST_F(Graphs, ExtremeValuesAndViewsDraw) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        double value, view_start, view_span;
    } cases[] = {
        {"values far above the range", huge, 0, 0},
        {"values far below the range", -huge, 0, 0},
        {"span not a number", 50, 0, nan},
        {"start not a number", 50, nan, 10},
        {"a tiny span", 50, 3, 1e-300},
        {"a start far before the data", 50, -1e300, 10},
        {"a start far after the data", 50, 1e300, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int kind : {0, 1, 2}) {
            XGraph g = app_graph(60, true);
            g.series[0].kind = kind;
            if (kind != 0) g.series[0].bars.assign(60, {c.value, c.value, c.value, c.value});
            for (double& v : g.series[0].values) v = c.value;
            g.view_start = c.view_start;
            g.view_span = c.view_span;
            g.on_motion(400, 300);
            toolkit_test::clear_window();
            g.draw();
            EXPECT_GT(read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).count(kAxis), 0)
                << "kind " << kind << ": the axes are drawn";
        }
    }
}

TEST_F(Graphs, PanelAndOuterFrame) {
    XGraph g = app_graph(10, true);
    g.draw();
    EXPECT_EQ(pixel_at(20, 300), kFrame) << "plain panel: the outer rectangle";
    EXPECT_EQ(pixel_at(30, 300), 0xFFFFFFu) << "filled with bg_rgb";
    DesignGuard::theme("github-dark");
    XGraph themed(dpy(), 0, win(), gc(), &fonted_, 20, 100, 920, 380);
    toolkit_test::clear_window();
    themed.draw();
    EXPECT_FALSE(xf::shell_rounded_flag()) << "consumed by the frame step";
    EXPECT_NE(pixel_at(20, 300), kFrame) << "a card brings its own border";
    EXPECT_NE(pixel_at(20, 100), kFrame);
}

// What a draw records of where its series lie, column by column, holds
// every pixel the line sets: flat, gentle, steep and vertical segments,
// sharp mitred peaks, many points to a column, and a zoomed view whose
// line runs on past the plot's edges.
TEST_F(Graphs, EveryPixelOfTheLineLiesInItsRecordedColumns) {
    struct Case {
        const char* name;
        int values;
        double (*value)(int);
        double view_start, view_span;
    };
    const Case cases[] = {
        {"flat", 30, [](int) { return 50.0; }, 0, 0},
        {"gentle slope", 30, [](int i) { return 20.0 + i; }, 0, 0},
        {"steep zigzag", 30, [](int i) { return i % 2 ? 95.0 : 5.0; }, 0, 0},
        {"sharp peaks", 60, [](int i) { return i % 3 ? 40.0 : 90.0; }, 0, 0},
        {"irregular", 60, [](int i) { return 5.0 + 9 * ((i * 37) % 11); }, 0, 0},
        {"more points than columns", 2000, [](int i) { return 5.0 + (i * 7919) % 90; }, 0, 0},
        {"zoomed past the edges", 60, [](int i) { return i % 2 ? 80.0 : 10.0; }, 10.4, 7.3},
        {"beyond the range", 30, [](int i) { return i % 4 ? 50.0 : 180.0; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit_test::clear_window();
        XGraph g = app_graph(c.values);
        g.series[0].name.clear();
        g.series[0].color = {200, 30, 120};
        for (int i = 0; i < c.values; ++i)
            g.series[0].values[static_cast<std::size_t>(i)] = c.value(i);
        g.view_start = c.view_start;
        g.view_span = c.view_span;
        g.draw();
        const XGraph::DataInk& d = g.data_ink;
        ASSERT_FALSE(d.col_lo.empty());
        const int w = static_cast<int>(d.col_lo.size());
        const toolkit_test::Pixels px = read_pixels(d.cols_x0, 100, w, 380);
        const uint32_t line = rgb_pixel(g.series[0].color);
        int seen = 0, outside = 0;
        for (int x = 0; x < w; ++x) {
            for (int y = 100; y < 480; ++y) {
                if (px.at(d.cols_x0 + x, y) != line) continue;
                // The legend's swatch has the line's colour too.
                const bool legend = d.count > 0 && y < d.boxes[0].y + d.boxes[0].height &&
                                    d.cols_x0 + x < d.boxes[0].x + d.boxes[0].width;
                if (legend) continue;
                ++seen;
                const std::size_t k = static_cast<std::size_t>(x);
                if (y < d.col_lo[k] || y > d.col_hi[k]) {
                    if (outside++ == 0)
                        ADD_FAILURE() << "column " << d.cols_x0 + x << " row " << y << " outside "
                                      << d.col_lo[k] << ".." << d.col_hi[k];
                }
            }
        }
        EXPECT_GT(seen, 0) << "the line is drawn";
        EXPECT_EQ(outside, 0);
    }
}

// A grid line through the legend's row does not strike through it, and the
// top value label stays inside the widget.
TEST_F(Graphs, LegendAndTopLabelKeepClearOfLinesAndEdges) {
    XGraph g = app_graph(10, true);
    g.y_max = 1035;  // the tick 1000 lies 11 pixels below the plot's top
    g.draw();
    const int px = 20 + g.left;
    const int grid_y = 106 + static_cast<int>(348 * 35 / 1035.0);
    ASSERT_EQ(pixel_at(px + 400, grid_y), kGrid) << "the grid line is where it was meant to be";
    const int legend_w = 32 + xf::text_width_cached(fonted_.styles[0].font, "rate 50");
    EXPECT_EQ(read_pixels(px + 8, grid_y, legend_w - 8, 1).count(kGrid), 0)
        << "grid under the legend";
    // With the range 0..100 the label "100" belongs at the plot's top; it
    // keeps two pixels clear of the widget's top border.
    toolkit_test::clear_window();
    app_graph(10, true).draw();
    EXPECT_EQ(read_pixels(20, 90, g.left, 10).count_not(toolkit_test::kWhite), 0);
    EXPECT_EQ(read_pixels(21, 101, g.left - 8, 2).count_not(toolkit_test::kWhite), 0);
    EXPECT_GT(read_pixels(21, 103, g.left - 8, 20).count_not(toolkit_test::kWhite), 0);
}

}  // namespace

namespace {

// After a full draw the graph keeps a picture of its panel: a new look on
// the same panel changes only what lies inside its border (at the same
// scale only where the data is drawn), so that frames copy the panel
// instead of drawing it; whatever the panel itself depends on changes the
// whole widget, and the kept picture is not used.
TEST_F(Graphs, ANewLookOnTheSamePanelChangesOnlyItsInside) {
    fonted_.add_style_ex("other", {40, 40, 40}, {40, 40, 40}, {0x10, 0x20, 0x30}, {0, 0, 0}, 0, 1,
                         kFixed13);
    enum Reach { Data, Inside, Panel };
    struct Case {
        const char* name;
        void (*change)(XGraph&);
        Reach reach;
    };
    const Case cases[] = {
        {"new values", [](XGraph& g) { g.series[0].values.back() = 42.5; }, Data},
        {"new view",
         [](XGraph& g) {
             g.view_start = 3;
             g.view_span = 20;
         },
         Data},
        {"new scale", [](XGraph& g) { g.y_max = 250; }, Inside},
        {"panel colour",
         [](XGraph& g) {
             g.bg_rgb = {10, 20, 30};
         },
         Panel},
        {"another style", [](XGraph& g) { g.style_name = "other"; }, Panel},
        {"wider", [](XGraph& g) { g.x1 += 10; }, Panel},
        {"hidden", [](XGraph& g) { g.visible = false; }, Panel},
        {"rounded", [](XGraph&) { DesignGuard::rounded(true); }, Panel},
        {"softer shadow", [](XGraph&) { xf::design_ref().shadow_blur += 4; }, Panel},
    };
    const XRectangle inside = {21, 101, 918, 378};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignGuard restored;
        XGraph g = app_graph(30, true);
        // Values over a band of the plot, so that the data leaves some of
        // it alone.
        for (std::size_t i = 0; i < g.series[0].values.size(); ++i)
            g.series[0].values[i] = 40 + static_cast<double>(i % 3);
        g.draw();
        widget_look_drawn(g);
        XRectangle out[kXGraphMaxChanges];
        ASSERT_EQ(xgraph_changes(g, out), 0) << "nothing changed yet";
        c.change(g);
        g.mark_changed();
        const int n = xgraph_changes(g, out);
        if (c.reach == Panel) {
            EXPECT_EQ(n, -1);
            EXPECT_FALSE(xgraph_paints_own_rect(g));
            continue;
        }
        EXPECT_TRUE(xgraph_paints_own_rect(g));
        if (c.reach == Inside) {
            ASSERT_EQ(n, 1);
            EXPECT_EQ(std::tie(out[0].x, out[0].y, out[0].width, out[0].height),
                      std::tie(inside.x, inside.y, inside.width, inside.height));
            continue;
        }
        ASSERT_GT(n, 0);
        long long area = 0;
        for (int k = 0; k < n; ++k) {
            const XRectangle& r = out[k];
            EXPECT_TRUE(r.x >= inside.x && r.y >= inside.y &&
                        r.x + r.width <= inside.x + inside.width &&
                        r.y + r.height <= inside.y + inside.height)
                << "rectangle " << k << " leaves the inside";
            area += static_cast<long long>(r.width) * r.height;
        }
        EXPECT_LT(area, static_cast<long long>(inside.width) * inside.height / 2)
            << "the band of data and the labels are less than half the inside";
    }
}

}  // namespace
