// The graph's model without a display: demonstration content, number
// format, value scale and ticks, zooming, keys, pointer press and drag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "design_guard.h"
#include "toolkit/graph.h"

namespace {

using toolkit_test::DesignGuard;

// A graph of width w at (20, 100), not attached to any display.
XGraph make_graph(int w = 920, int h = 380) {
    // The null display and managers keep these tests to the model: they set fields, call methods
    // and read the state back, with no draw call.
    return XGraph(nullptr, 0, 0, nullptr, nullptr, 20, 100, w, h);
}

// Only name and values are set; kind and bars keep their defaults, so the position count comes
// from the number of values.
XGraph::Series line_series(std::vector<double> values) {
    XGraph::Series s;
    s.name = "rate";
    s.values = std::move(values);
    return s;
}

// Replaces the whole series list, the constructor's demonstration data included, so the graph has
// exactly count positions. The view is not touched: a test that has zoomed before must reset
// view_start and view_span itself.
void set_values(XGraph& g, int count, double value = 1.0) {
    g.series = {line_series(std::vector<double>(static_cast<std::size_t>(count), value))};
}

// Records the (start, span) pairs a graph reports through on_view_change. The function from sink()
// holds a pointer to this object, so the log must stay in place for as long as the graph may call
// it.
struct ViewLog {
    std::vector<std::pair<double, double>> calls;
    std::function<void(double, double)> sink() {
        return [this](double a, double b) { calls.emplace_back(a, b); };
    }
};

TEST(GraphDemo, NewGraphShowsCandlesAndAverage) {
    DesignGuard guard;
    // Without an active theme the graph takes the built-in colours whose red values are checked at
    // the end.
    qz_theme_active_ref() = nullptr;
    const XGraph g = make_graph();
    EXPECT_EQ(g.type_name, "XGraph");
    EXPECT_EQ(g.text, "Graph");
    ASSERT_EQ(g.series.size(), 2u);
    const XGraph::Series& demo = g.series[0];
    const XGraph::Series& ma = g.series[1];
    EXPECT_EQ(demo.name, "DEMO");
    EXPECT_EQ(demo.kind, 2);
    ASSERT_EQ(demo.bars.size(), 48u);
    EXPECT_TRUE(demo.values.empty());
    EXPECT_EQ(demo.bars[0].open, 100.0);
    // The close is the result of a calculation, so it is compared within a few units in the last
    // place, while the opening 100 must match exactly.
    EXPECT_DOUBLE_EQ(demo.bars[0].close, 100.78068544572282);
    for (std::size_t i = 0; i < demo.bars.size(); ++i) {
        const XGraphBar& b = demo.bars[i];
        if (i > 0) {
            // Compared exactly: a bar opens at the very double the previous bar closed with, which
            // leaves no gap between candles.
            EXPECT_EQ(b.open, demo.bars[i - 1].close) << i;
        }
        EXPECT_GE(b.high, std::max(b.open, b.close)) << i;
        EXPECT_LE(b.low, std::min(b.open, b.close)) << i;
    }
    EXPECT_EQ(ma.name, "MA(5)");
    EXPECT_EQ(ma.kind, 0);
    EXPECT_EQ(ma.color.r, 230);
    ASSERT_EQ(ma.values.size(), 48u);
    // The average starts with the bars there are: position 0 is the first close alone and position
    // 1 the mean of two. From position 4 on the window holds five closes, so position 9 averages
    // bars 5 to 9.
    EXPECT_DOUBLE_EQ(ma.values[0], demo.bars[0].close);
    EXPECT_DOUBLE_EQ(ma.values[1], (demo.bars[0].close + demo.bars[1].close) / 2);
    double sum = 0;
    for (int i = 5; i <= 9; ++i) sum += demo.bars[static_cast<std::size_t>(i)].close;
    EXPECT_DOUBLE_EQ(ma.values[9], sum / 5);
    ASSERT_EQ(g.x_labels.size(), 48u);
    EXPECT_EQ(g.x_labels[0], "9:30");
    EXPECT_EQ(g.x_labels[1], "10:00");
    EXPECT_EQ(g.x_labels[2], "10:30");
    // Labels advance by half an hour and the hour does not wrap at 24: 47 steps are 23:30, and
    // 9:30 plus 23:30 gives 33:00.
    EXPECT_EQ(g.x_labels[47], "33:00");
    EXPECT_EQ(g.view_start, 0);
    EXPECT_EQ(g.view_span, 0);
    EXPECT_EQ(g.bg_rgb.r, 255);
    EXPECT_EQ(g.grid_rgb.r, 225);
    EXPECT_EQ(g.axis_rgb.r, 150);
}

TEST(GraphDemo, ColoursFollowTheActiveTheme) {
    DesignGuard guard;
    // The theme has to be set before the graph is built, because the colours are taken in the
    // constructor and the graph is const afterwards.
    DesignGuard::theme("nord");
    const XGraph g = make_graph();
    EXPECT_EQ(g.bg_rgb.r, 0x2e);
    EXPECT_EQ(g.bg_rgb.b, 0x40);
    EXPECT_EQ(g.grid_rgb.g, 0x56);
    EXPECT_EQ(g.axis_rgb.r, 0xd8);
}

TEST(GraphFmt, FixedTwoDecimalsTrimmed) {
    // Rounding to two decimals comes first, then trailing zeros and a bare point are dropped:
    // 2.999 becomes 3.00 and then 3. Trimming must stop at the point, or 100 would lose its own
    // zeros. The sign survives rounding to zero, so -0.001 gives -0.
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {100, "100"},
        {0.004, "0"},
        {-0.5, "-0.5"},
        {2.999, "3"},
        {0, "0"},
        {1e9, "1000000000"},
        {-0.001, "-0"},
        {10, "10"},
        {0.1, "0.1"},
        {1234567.891, "1234567.89"},
    };
    for (const auto& c : cases) EXPECT_EQ(XGraph::fmt(c.v), c.text) << c.v;
    // Huge and non-finite values still give a text.
    EXPECT_EQ(XGraph::fmt(1e300).size(), 301u);
    // Just a non-empty text is asked for, which leaves the spelling of infinity and NaN open.
    EXPECT_FALSE(XGraph::fmt(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(XGraph::fmt(std::nan("")).empty());
}

TEST(GraphScale, TickSteps) {
    // The step derives from e = range / 6, with d the power of ten at or below e and r = e / d
    // choosing between d, 2d, 5d and 10d. For 0..100, d is 10 and r is 1.67, so the step is 2d =
    // 20 with ticks at 0, 20, 40, 60, 80 and 100. The first tick is the lowest multiple of the
    // step not below the bottom: 5..50 with step 10 starts at 10.
    const struct {
        double bottom, top, step, first;
        int ticks;
    } cases[] = {
        {0, 100, 20, 0, 6},                            // e = 16.67, r = 1.67
        {0, 1, 0.2, 0, 6},                             // the default range
        {0, 9, 2, 0, 5},                               // r = 1.5 is not below 1.5
        {-3, 3, 1, -3, 7},        {5, 50, 10, 10, 5},  // e = 7.5, r = 7.5: 10d
        {0.5, 2.5, 0.2, 0.6, 10},  // e = 0.333, d = 0.1, r = 3.33: 2d, from 3 x 0.2
        {0, 30, 5, 0, 7},          // r = 5: 5d
    };
    for (const auto& c : cases) {
        const XGraphScale s = xgraph_ticks(c.bottom, c.top);
        EXPECT_TRUE(s.usable) << c.bottom << ".." << c.top;
        EXPECT_DOUBLE_EQ(s.step, c.step) << c.bottom << ".." << c.top;
        // In doubles 3 x 0.2 is 0.6000000000000001, so an exact comparison with 0.6 would fail.
        EXPECT_DOUBLE_EQ(s.first, c.first) << c.bottom << ".." << c.top;
        EXPECT_EQ(s.ticks, c.ticks) << c.bottom << ".." << c.top;
    }
}

TEST(GraphScale, RangesWithoutAScale) {
    const double inf = std::numeric_limits<double>::infinity();
    // The ranges are empty, inverted, or have an infinite or NaN end. The pair -1e308 and 1e308 is
    // finite at both ends, but the difference 2e308 exceeds the largest double, about 1.8e308, and
    // becomes infinite.
    const struct {
        double bottom, top;
    } cases[] = {{0, 0},          {1, 0},     {0, inf}, {-inf, 0}, {std::nan(""), 1},
                 {-1e308, 1e308}, {0, 1e-323}};  // the tenth power of range / 6 underflows to 0
    for (const auto& c : cases) {
        const XGraphScale s = xgraph_ticks(c.bottom, c.top);
        EXPECT_FALSE(s.usable) << c.bottom << ".." << c.top;
        // Zero ticks matter besides the flag: a loop that runs up to ticks then does nothing.
        EXPECT_EQ(s.ticks, 0) << c.bottom << ".." << c.top;
    }
}

TEST(GraphScale, LargeConstantSeriesEnds) {
    XGraph g = make_graph();
    // Doubles near 1e7 lie about 1.9e-9 apart. The padding of 1e-9 is just over half that gap, so
    // it moves bottom and top by one representable value each, and the range is about 3.7e-9.
    set_values(g, 60, 1e7);
    const XGraphScale s = xgraph_scale(g);
    ASSERT_TRUE(s.usable);
    // Adding the step to a tick near 1e7 does not change it: a walk that
    // adds would never pass the top.
    EXPECT_EQ(s.first + s.step, s.first);
    EXPECT_GT(s.ticks, 0);
    EXPECT_LT(s.ticks, kXGraphMaxTicks) << "ended by passing the top, not by the cap";
    // Ticks are placed by multiplying, first + k * step, which still grows with k where a single
    // step is lost to rounding. Together with the check below, this pins the count: the last tick
    // is within the range and the next one is past it.
    for (int k = 0; k < s.ticks; ++k) EXPECT_LE(s.first + k * s.step, s.top) << k;
    EXPECT_GT(s.first + s.ticks * s.step, s.top);
}

TEST(GraphScale, AutoRangeFollowsTheVisibleData) {
    XGraph g = make_graph();
    // The 0 and 100 lie before the view and the NaN behind it. If the scan took in position 1, the
    // top would rise past 100.
    g.series = {line_series({0, 100, 5, 6, std::nan("")})};
    XGraph::Series bars;
    bars.kind = 1;
    // The first two bars are outside the view as well. The third sets both ends, since its low 4
    // and high 7 reach beyond the line's 5 and 6.
    bars.bars = {{1, 2, 0.5, 1.5}, {1, 2, 0.5, 1.5}, {5, 7, 4, 6}};
    g.series.push_back(bars);
    g.view_start = 2;
    g.view_span = 2;
    XGraphScale s = xgraph_scale(g);
    // Positions 2 and 3: values 5, 6 and the bar 4..7.
    EXPECT_DOUBLE_EQ(s.bottom, 4 - (3 * 0.06 + 1e-9));
    // The padding is 6 percent of the extent 3, so the scale runs from about 3.82 to 7.18. The
    // added 1e-9 is what keeps a flat series from having a zero range.
    EXPECT_DOUBLE_EQ(s.top, 7 + (3 * 0.06 + 1e-9));
    // Constant 5: pad 1e-9 only.
    set_values(g, 10, 5);
    g.view_start = 0;
    g.view_span = 0;
    s = xgraph_scale(g);
    EXPECT_TRUE(s.usable);
    // Near 5 neighbouring doubles are about 9e-16 apart, so both padded ends are rounded and their
    // difference can miss 2e-9 by nearly that much.
    EXPECT_NEAR(s.range, 2e-9, 1e-15);
    // Nothing to scan: 0..1. A fixed range is taken as it is, even a bad one.
    g.series.clear();
    s = xgraph_scale(g);
    EXPECT_EQ(s.bottom, 0);
    EXPECT_EQ(s.top, 1);
    g.auto_range = false;
    g.y_min = 10;
    g.y_max = 10;
    EXPECT_FALSE(xgraph_scale(g).usable);
}

TEST(GraphZoom, SpansAndStarts) {
    XGraph g = make_graph();
    ViewLog log;
    g.on_view_change = log.sink();
    set_values(g, 60);
    // The position under the anchor stays in place: the middle of 60 is 30, the new span is 60 x
    // 0.8 = 48, and the start becomes 30 - 24 = 6. The factor 1.25 undoes this exactly.
    g.zoom_at(0.8, 0.5);
    EXPECT_DOUBLE_EQ(g.view_span, 48);
    EXPECT_DOUBLE_EQ(g.view_start, 6);
    g.zoom_at(1.25, 0.5);
    EXPECT_DOUBLE_EQ(g.view_span, 60);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_DOUBLE_EQ(log.calls[0].first, 6);
    EXPECT_DOUBLE_EQ(log.calls[0].second, 48);
    // Anchored at the right end, the right end stays put.
    g.zoom_at(0.5, 1.0);
    EXPECT_DOUBLE_EQ(g.view_span, 30);
    EXPECT_DOUBLE_EQ(g.view_start, 30);
    // Fewer than five positions: at least five are shown.
    set_values(g, 3);
    // New data leaves the view at 30 and 30, so it is put back to showing everything. The zoom
    // then computes 3 x 0.8 = 2.4 and raises it to 5. The field keeps that 5, while the owner is
    // told 3, the positions that exist.
    g.view_start = 0;
    g.view_span = 0;
    g.zoom_at(0.8, 0.5);
    EXPECT_DOUBLE_EQ(g.view_span, 5);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    EXPECT_DOUBLE_EQ(log.calls.back().second, 3) << "reported span is capped at n";
    // No data, or a factor that is not a number: nothing changes.
    const std::size_t before = log.calls.size();
    g.zoom_at(std::nan(""), 0.5);
    g.series.clear();
    g.zoom_at(0.8, 0.5);
    EXPECT_EQ(log.calls.size(), before);
    EXPECT_DOUBLE_EQ(g.view_span, 5);
}

TEST(GraphZoom, ExtremeAnchorsAndViewsStayNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    // A graph zoomed with an extreme anchor must end in the same view as a reference graph zoomed
    // with the limited one. With start 10, span 40 and factor 0.5, anchor 2.0 acts as 1.0:
    // position 50 is held and the span of 20 starts at 30.
    struct Case {
        double start, span, anchor;
        double same_anchor;  // the anchor within 0..1 it acts as
    } cases[] = {
        {10, 40, huge, 1.0}, {10, 40, -huge, 0.0}, {10, 40, 1e300, 1.0},
        {10, 40, 2.0, 1.0},  {10, 40, -3.0, 0.0},  {nan, 40, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " anchor " << c.anchor);
        XGraph g = make_graph();
        set_values(g, 60);
        g.view_start = c.start;
        g.view_span = c.span;
        g.zoom_at(0.5, c.anchor);
        XGraph ref = make_graph();
        set_values(ref, 60);
        ref.view_start = std::isnan(c.start) ? 0 : c.start;
        ref.view_span = c.span;
        ref.zoom_at(0.5, c.same_anchor);
        // A NaN compares unequal to everything, itself included, so these checks also prove that
        // the results are numbers.
        EXPECT_DOUBLE_EQ(g.view_start, ref.view_start);
        EXPECT_DOUBLE_EQ(g.view_span, ref.view_span);
    }
    // A span that is not a number shows everything, as 0 does.
    XGraph g = make_graph();
    set_values(g, 60);
    g.view_span = nan;
    EXPECT_DOUBLE_EQ(g.visible_count(), 60);
}

TEST(GraphKeys, OnlyWithFocusAndEnabled) {
    XGraph g = make_graph();
    set_values(g, 60);
    ViewLog log;
    g.on_view_change = log.sink();
    EXPECT_FALSE(g.on_key(XK_plus)) << "no focus";
    g.focused = true;
    g.enabled = false;
    EXPECT_FALSE(g.on_key(XK_plus)) << "disabled";
    g.enabled = true;
    EXPECT_TRUE(g.on_key(XK_plus));
    EXPECT_DOUBLE_EQ(g.view_span, 48);
    // The equal key zooms in as well, so plus needs no Shift on layouts where the two share a key.
    EXPECT_TRUE(g.on_key(XK_equal));
    EXPECT_NEAR(g.view_span, 38.4, 1e-12);
    EXPECT_TRUE(g.on_key(XK_minus));
    EXPECT_DOUBLE_EQ(g.view_span, 48);
    for (KeySym reset : {XK_r, XK_R, XK_Home}) {
        g.view_start = 7;
        g.view_span = 20;
        EXPECT_TRUE(g.on_key(reset));
        EXPECT_EQ(g.view_start, 0);
        // Reset stores the full count 60 and not 0, though both show everything.
        EXPECT_EQ(g.view_span, 60);
        EXPECT_DOUBLE_EQ(log.calls.back().second, 60);
    }
    g.view_span = 20;
    g.view_start = 0;
    EXPECT_TRUE(g.on_key(XK_Left));
    EXPECT_EQ(g.view_start, 0) << "Left at the start stays";
    // An arrow moves by a tenth of the visible span, here 20 / 10 = 2. From 39 that would give 41,
    // which is limited to 60 - 20 = 40. A key that is recognised returns true even when the limit
    // stops it.
    EXPECT_TRUE(g.on_key(XK_Right));
    EXPECT_DOUBLE_EQ(g.view_start, 2);
    g.view_start = 39;
    EXPECT_TRUE(g.on_key(XK_Right));
    EXPECT_DOUBLE_EQ(g.view_start, 40) << "Right at the end stays at n - vis";
    EXPECT_TRUE(g.on_key(XK_Right));
    EXPECT_DOUBLE_EQ(g.view_start, 40);
    EXPECT_FALSE(g.on_key(XK_a));
    EXPECT_FALSE(g.on_key(XK_KP_Add));
}

// A key or wheel step that leaves the view as it was is still told to the
// owner, but marks nothing to draw; one that moves it does.
TEST(GraphKeys, OnlyAMovedViewIsDrawnAgain) {
    struct Case {
        const char* name;
        double start, span;
        std::function<void(XGraph&)> act;
        bool moved;
    };
    // What counts is the visible range and not the stored fields: r turns a span of 0 into 60 and
    // still shows the same positions, so nothing is marked. At a span of 5, zooming in gives 4,
    // which is raised to 5 again, and the start stays 10.
    const Case cases[] = {
        {"r with all shown", 0, 0, [](XGraph& g) { g.on_key(XK_r); }, false},
        {"Home with all shown", 0, 60, [](XGraph& g) { g.on_key(XK_Home); }, false},
        {"Left at the start", 0, 20, [](XGraph& g) { g.on_key(XK_Left); }, false},
        {"Right at the end", 40, 20, [](XGraph& g) { g.on_key(XK_Right); }, false},
        {"minus with all shown", 0, 0, [](XGraph& g) { g.on_key(XK_minus); }, false},
        {"wheel out with all shown", 0, 0, [](XGraph& g) { g.zoom_at(1.25, 0.3); }, false},
        {"wheel in at five", 10, 5, [](XGraph& g) { g.zoom_at(0.8, 0.5); }, false},
        {"r from a zoom", 7, 20, [](XGraph& g) { g.on_key(XK_r); }, true},
        {"Left inside", 10, 20, [](XGraph& g) { g.on_key(XK_Left); }, true},
        {"plus with all shown", 0, 0, [](XGraph& g) { g.on_key(XK_plus); }, true},
        {"wheel in", 0, 0, [](XGraph& g) { g.zoom_at(0.8, 0.5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XGraph g = make_graph();
        set_values(g, 60);
        g.focused = true;
        g.view_start = c.start;
        g.view_span = c.span;
        ViewLog log;
        g.on_view_change = log.sink();
        // Cleared as the last step before the action, so that a mark found afterwards comes from
        // the action and not from the setup.
        g.look_changed = false;
        c.act(g);
        EXPECT_EQ(log.calls.size(), 1u) << "the owner is told either way";
        EXPECT_EQ(g.look_changed, c.moved);
    }
}

TEST(GraphPointer, PressWheelAndButtons) {
    DesignGuard guard;
    DesignGuard::rounded(false);
    XGraph g = make_graph();  // 920 x 380 at (20, 100): plot from x 76, 856 wide
    set_values(g, 60);
    EXPECT_FALSE(g.on_button_press(10, 150, 1)) << "outside";
    EXPECT_FALSE(g.focused);
    EXPECT_FALSE(g.on_button_press(300, 200, 3)) << "button 3 is not handled";
    EXPECT_TRUE(g.focused) << "but it takes the focus";
    // Wheel up at the plot's left edge zooms in anchored there.
    EXPECT_TRUE(g.on_button_press(76, 200, 4));
    // With anchor 0 the start is held at 0 while the span shrinks to 48; the step back out
    // multiplies 48 by 1.25 and gives 60.
    EXPECT_DOUBLE_EQ(g.view_span, 48);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    // Wheel down left of the plot: the anchor is limited to 0.
    EXPECT_TRUE(g.on_button_press(30, 200, 5));
    EXPECT_DOUBLE_EQ(g.view_span, 60);
    // Wheel up at the right end (anchor 1).
    EXPECT_TRUE(g.on_button_press(76 + 856, 200, 4));
    // Anchor 1 holds the right end at 60, so a span of 48 has to start at 12.
    EXPECT_DOUBLE_EQ(g.view_start, 12);
    g.enabled = false;
    EXPECT_FALSE(g.on_button_press(300, 200, 1));
    g.enabled = true;
    g.visible = false;
    EXPECT_FALSE(g.on_button_press(300, 200, 1));
    g.visible = true;
    DesignGuard::rounded(true);
    // The point (20, 100) is the corner pixel of the graph's rectangle, so only the rounded shape
    // can turn it away.
    EXPECT_FALSE(g.on_button_press(20, 100, 1)) << "the rounded corner refuses";
    EXPECT_FALSE(g.dragging);
}

TEST(GraphPointer, DragScrollsByPositions) {
    DesignGuard guard;
    DesignGuard::rounded(false);
    XGraph g = make_graph(364);  // plot width 300: 30 visible positions of 10 pixels
    set_values(g, 60);
    // The 300 pixels are 364 less 56 on the left and 8 on the right; divided by 30 visible
    // positions they give 10 pixels each.
    g.view_span = 30;
    ViewLog log;
    g.on_view_change = log.sink();
    ASSERT_DOUBLE_EQ(g.item_w(), 10);
    ASSERT_TRUE(g.on_button_press(300, 200, 1));
    EXPECT_TRUE(g.dragging);
    EXPECT_TRUE(g.on_motion(200, 200));
    EXPECT_DOUBLE_EQ(g.view_start, 10) << "100 pixels to the left: 10 positions later";
    // Moving 1300 pixels from the press would scroll 130 positions; the view stops at 60 - 30 =
    // 30.
    EXPECT_TRUE(g.on_motion(-1000, 200));
    EXPECT_DOUBLE_EQ(g.view_start, 30) << "limited to n - vis";
    EXPECT_TRUE(g.on_motion(5000, 200));
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    EXPECT_EQ(log.calls.size(), 3u);
    // Releasing another button does not end the drag. Button 1 ends it once, and its second
    // release finds no drag and returns false.
    EXPECT_FALSE(g.on_button_release(3));
    EXPECT_TRUE(g.on_button_release(1));
    EXPECT_FALSE(g.on_button_release(1));
    EXPECT_TRUE(g.on_motion(250, 150)) << "every motion counts, for the readout";
    EXPECT_TRUE(g.hover);
    EXPECT_EQ(g.hover_x, 250);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    EXPECT_EQ(log.calls.size(), 3u);
    // All data visible: nothing to scroll.
    g.view_span = 0;
    // A span of 0 makes all 60 positions visible, so the furthest start is 60 - 60 = 0.
    ASSERT_TRUE(g.on_button_press(300, 200, 1));
    g.on_motion(100, 200);
    EXPECT_EQ(g.view_start, 0);
}

TEST(GraphPointer, NoPlotWidthNoDivision) {
    DesignGuard guard;
    DesignGuard::rounded(false);
    XGraph g = make_graph(64);  // left 56 + 8: plot width 0
    set_values(g, 60);
    g.view_span = 10;
    g.view_start = 3;
    EXPECT_EQ(g.item_w(), 0);
    ASSERT_TRUE(g.on_button_press(50, 200, 1));
    EXPECT_TRUE(g.on_motion(0, 200));
    EXPECT_DOUBLE_EQ(g.view_start, 3) << "no width per position: the view stays";
    EXPECT_TRUE(g.on_button_press(50, 200, 4)) << "the wheel still zooms, anchored at 0";
    // The press lies left of the plot, whose width is 0, so the anchor cannot be found by dividing
    // by the width. Anchor 0 keeps the start at 3 while the span goes from 10 to 8.
    EXPECT_DOUBLE_EQ(g.view_start, 3);
    EXPECT_DOUBLE_EQ(g.view_span, 8);
    XGraph narrow = make_graph(20);  // negative plot width
    set_values(narrow, 60);
    // The plot width is 20 - 64 = -44, which gives a negative width per position; a drag must not
    // turn that into a scroll.
    EXPECT_LT(narrow.item_w(), 0);
    ASSERT_TRUE(narrow.on_button_press(25, 200, 1));
    EXPECT_TRUE(narrow.on_motion(0, 200));
    EXPECT_EQ(narrow.view_start, 0);
}

}  // namespace
