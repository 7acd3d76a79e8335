// The graph's kept pictures, shared by its drawing (graph_draw.cpp).
#pragma once

#include "toolkit/graph.h"

// [x0, x1) x [y0, y1) in window coordinates.
struct XGraphBox {
    int x0, y0, x1, y1;
};

// The pixmaps exist at the widget's size (made or remade when it changed,
// which empties both); false when they cannot be made.
bool xgraph_picture_ready(XGraph&);
// The box, cut to the widget's rectangle, from the window into a picture.
void xgraph_picture_take(XGraph&, Pixmap, XGraphBox);
// The box, cut to the widget's rectangle, from a picture onto the window.
void xgraph_picture_put(XGraph&, Pixmap, XGraphBox);
