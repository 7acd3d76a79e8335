// The graph's kept pictures, shared by its drawing (graph_draw.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/graph.h"

// [x0, x1) x [y0, y1) in window coordinates.
struct XGraphBox {
    int x0, y0, x1, y1;
};

// The box, cut to the widget's rectangle, as the window shows it, row by
// row into out; false when it cannot be read (out then holds nothing).
bool xgraph_box_take(XGraph&, XGraphBox, std::vector<std::uint32_t>& out);
// Pixels taken by xgraph_box_take of the same box put back on the window,
// unclipped.
void xgraph_box_put(XGraph&, XGraphBox, const std::vector<std::uint32_t>& pixels);

// The widget's rectangle as the window shows it now, kept as runs; false
// when it cannot be read.
bool xgraph_runs_take(XGraph&, XGraphRuns&);
// The box, cut to the widget's rectangle, from kept runs onto the window.
void xgraph_runs_put(XGraph&, const XGraphRuns&, XGraphBox);

// Draws a dashed one-pixel line of the crosshair from (x, y), length pixels
// long plus its end pixel, down or to the right, in that pixel value, over
// `under`, the line's pixels as the window shows them without it: the
// pixels the dashed pen sets (learned once per length by drawing one) are
// set in a copy of them, which is put in one write, with no read of the
// window. No clip applies: the caller stamps only where its frame redraws.
// False when it cannot, and the caller draws with the pen.
inline constexpr bool kXGraphVertical = true;
bool xgraph_stamp_dashes(XGraph&, int x, int y, int length, bool vertical, unsigned long pixel,
                         const std::vector<std::uint32_t>& under);
