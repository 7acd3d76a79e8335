// The graph's kept pictures, shared by its drawing (graph_draw.cpp).
#pragma once

#include "toolkit/graph.h"

// [x0, x1) x [y0, y1) in window coordinates.
struct XGraphBox {
    int x0, y0, x1, y1;
};

// That pixmap exists at the widget's size (a change of size empties both);
// false when it cannot be made.
bool xgraph_picture_ready(XGraph&, Pixmap XGraphPictures::*);
// Gives the plot's picture back.
void xgraph_picture_drop_plot(XGraph&);
// The box, cut to the widget's rectangle, from the window into a picture.
void xgraph_picture_take(XGraph&, Pixmap, XGraphBox);
// The box, cut to the widget's rectangle, from a picture onto the window.
void xgraph_picture_put(XGraph&, Pixmap, XGraphBox);
