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
// The boxes, each cut to the widget's rectangle, from kept runs onto the
// window: where a row's widest run covers enough of a box, filled (one
// request per colour for all boxes), the rest painted through an image.
void xgraph_runs_put_all(XGraph&, const XGraphRuns&, const XGraphBox boxes[], int n);

inline constexpr bool kXGraphVertical = true;

// What the readout draws over what it covers, its text aside: the
// crosshair's dashed lines, each from its start, length pixels long plus
// its end pixel, then the box filled in bg, and outlined in axis one pixel
// beyond fill's right and bottom edges, as XDrawRectangle does.
struct XGraphReadoutInk {
    int vx, vy, vlength;  // the vertical line
    int hx, hy, hlength;  // the horizontal line
    XGraphBox fill;
    std::uint32_t axis, bg;
};
// The readout's pixels set straight on the window, cut to its rectangles
// and unclipped (the caller stamps only where its frame redraws), over
// what they show, which under holds as xgraph_box_take read it: the rest
// of the rectangles is left as it is. False when it cannot, before
// anything is set, and the caller draws with the pen.
bool xgraph_stamp_readout(XGraph&, const XGraphReadoutInk&, const XRectangle rects[], int count,
                          const std::vector<std::uint32_t> under[]);
