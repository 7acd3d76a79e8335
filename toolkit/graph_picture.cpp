// The graph's kept pictures: two pixmaps of the widget's size, one holding
// the panel with its grid and value labels, one the whole plot without the
// readout (graph.h says when each is valid). Copies go through a GC of
// their own: the shared one carries the frame's clip in window
// coordinates, which would cut a copy into a pixmap at the wrong place.
#include <algorithm>
#include <utility>

#include "toolkit/graph_picture.h"

namespace {

void release(XGraphPictures& p) {
    if (!p.dpy) return;
    if (p.base) XFreePixmap(p.dpy, p.base);
    if (p.plot) XFreePixmap(p.dpy, p.plot);
    if (p.gc) XFreeGC(p.dpy, p.gc);
    p.base = p.plot = 0;
    p.gc = nullptr;
    p.w = p.h = 0;
    p.base_valid = p.plot_valid = false;
}

// The box cut to the widget's rectangle; false when nothing is left.
bool cut(const XGraph& g, XGraphBox& b) {
    b = {std::max(b.x0, g.x0), std::max(b.y0, g.y0), std::min(b.x1, g.x1), std::min(b.y1, g.y1)};
    return b.x0 < b.x1 && b.y0 < b.y1;
}

}  // namespace

XGraphPictures::XGraphPictures(XGraphPictures&& o) noexcept {
    *this = std::move(o);
}

XGraphPictures& XGraphPictures::operator=(XGraphPictures&& o) noexcept {
    if (this == &o) return *this;
    release(*this);
    dpy = o.dpy;
    base = std::exchange(o.base, 0);
    plot = std::exchange(o.plot, 0);
    gc = std::exchange(o.gc, nullptr);
    w = std::exchange(o.w, 0);
    h = std::exchange(o.h, 0);
    base_valid = std::exchange(o.base_valid, false);
    base_key = o.base_key;
    base_card = o.base_card;
    plot_valid = std::exchange(o.plot_valid, false);
    return *this;
}

XGraphPictures::~XGraphPictures() {
    release(*this);
}

bool xgraph_picture_ready(XGraph& g) {
    XGraphPictures& p = g.pictures;
    const int w = g.x1 - g.x0, h = g.y1 - g.y0;
    if (!g.dpy || !g.win || w <= 0 || h <= 0) return false;
    if (p.base && p.plot && p.gc && p.dpy == g.dpy && p.w == w && p.h == h) return true;
    release(p);
    p.dpy = g.dpy;
    const auto depth = static_cast<unsigned>(QZXDefaultDepth(g.dpy, g.screen));
    p.base = XCreatePixmap(g.dpy, g.win, static_cast<unsigned>(w), static_cast<unsigned>(h), depth);
    p.plot = XCreatePixmap(g.dpy, g.win, static_cast<unsigned>(w), static_cast<unsigned>(h), depth);
    if (p.base) p.gc = XCreateGC(g.dpy, p.base, 0, nullptr);
    p.w = w;
    p.h = h;
    if (p.base && p.plot && p.gc) return true;
    release(p);
    return false;
}

void xgraph_picture_take(XGraph& g, Pixmap to, XGraphBox b) {
    XGraphPictures& p = g.pictures;
    if (!to || !p.gc || !cut(g, b)) return;
    XCopyArea(g.dpy, g.win, to, p.gc, b.x0, b.y0, static_cast<unsigned>(b.x1 - b.x0),
              static_cast<unsigned>(b.y1 - b.y0), b.x0 - g.x0, b.y0 - g.y0);
}

void xgraph_picture_put(XGraph& g, Pixmap from, XGraphBox b) {
    XGraphPictures& p = g.pictures;
    if (!from || !p.gc || !cut(g, b)) return;
    XCopyArea(g.dpy, from, g.win, p.gc, b.x0 - g.x0, b.y0 - g.y0,
              static_cast<unsigned>(b.x1 - b.x0), static_cast<unsigned>(b.y1 - b.y0), b.x0, b.y0);
}
