// The graph's kept pictures: two pixmaps of the widget's size, one holding
// the panel with its grid and value labels, one the whole plot without the
// readout (graph.h says when each is valid). The plot's is made when a
// readout is first drawn and given back when the pointer leaves the window. Copies go through a GC
// of their own: the shared one carries the frame's clip in window coordinates, which would cut a
// copy into a pixmap at the wrong place.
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

bool xgraph_picture_ready(XGraph& g, Pixmap XGraphPictures::*which) {
    XGraphPictures& p = g.pictures;
    const int w = g.x1 - g.x0, h = g.y1 - g.y0;
    if (!g.dpy || !g.win || w <= 0 || h <= 0) return false;
    if (p.dpy != g.dpy || p.w != w || p.h != h) release(p);
    p.dpy = g.dpy;
    p.w = w;
    p.h = h;
    Pixmap& pixmap = p.*which;
    if (!pixmap) {
        pixmap = XCreatePixmap(g.dpy, g.win, static_cast<unsigned>(w), static_cast<unsigned>(h),
                               static_cast<unsigned>(QZXDefaultDepth(g.dpy, g.screen)));
    }
    if (pixmap && !p.gc) p.gc = XCreateGC(g.dpy, pixmap, 0, nullptr);
    return pixmap && p.gc;
}

void xgraph_picture_drop_plot(XGraph& g) {
    XGraphPictures& p = g.pictures;
    p.plot_valid = false;
    if (!p.plot) return;
    XFreePixmap(p.dpy, p.plot);
    p.plot = 0;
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
