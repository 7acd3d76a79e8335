// The graph's kept pictures, shared by its drawing (graph_draw.cpp).
#pragma once

#include "toolkit/graph.h"

// [x0, x1) x [y0, y1) in window coordinates.
struct XGraphBox {
    int x0, y0, x1, y1;
};

// The plot's pixmap exists at the widget's size (a change of size drops
// every picture); false when it cannot be made.
bool xgraph_picture_ready(XGraph&);
// Gives the plot's picture back.
void xgraph_picture_drop_plot(XGraph&);
// The box, cut to the widget's rectangle, from the window into a picture.
void xgraph_picture_take(XGraph&, Pixmap, XGraphBox);
// The box, cut to the widget's rectangle, from a picture onto the window.
void xgraph_picture_put(XGraph&, Pixmap, XGraphBox);

// The widget's rectangle as the window shows it now, kept as runs; false
// when it cannot be read.
bool xgraph_runs_take(XGraph&, XGraphRuns&);
// The box, cut to the widget's rectangle, from kept runs onto the window.
void xgraph_runs_put(XGraph&, const XGraphRuns&, XGraphBox);

// Draws a dashed one-pixel line of the crosshair from (x, y), length pixels
// long plus its end pixel, down or to the right, in that pixel value: the
// pixels the dashed pen sets (learned once per length by drawing one) are
// set in one read and write of the window. No clip applies: the caller
// stamps only where its frame redraws. False when it cannot, and the
// caller draws with the pen.
inline constexpr bool kXGraphVertical = true;
bool xgraph_stamp_dashes(XGraph&, int x, int y, int length, bool vertical, unsigned long pixel);
