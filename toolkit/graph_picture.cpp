// The graph's kept pictures, and the crosshair's dashes stamped over them.
//
// Two pixmaps of the widget's size, one holding
// the panel with its grid and value labels, one the whole plot without the
// readout (graph.h says when each is valid). The plot's is made when a
// readout is first drawn and given back when the pointer leaves the window. Copies go through a GC
// of their own: the shared one carries the frame's clip in window coordinates, which would cut a
// copy into a pixmap at the wrong place.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/graph_picture.h"

namespace {

// Which pixels along a dashed line the pen sets, for one length.
struct DashMask {
    int length = -1;
    std::vector<std::uint8_t> on;
};

DashMask g_dashes[2];  // vertical, horizontal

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

unsigned extent(int length, bool along) {
    return along ? static_cast<unsigned>(length) + 1 : 1;
}

// Draws the dashed line once into a scratch pixmap and reads back which
// pixels it set.
bool learn_dashes(XGraph& g, DashMask& m, int length, bool vertical) {
    XGraphPictures& p = g.pictures;
    const unsigned w = extent(length, !vertical), h = extent(length, vertical);
    const Pixmap scratch =
        XCreatePixmap(g.dpy, g.win, w, h, static_cast<unsigned>(QZXDefaultDepth(g.dpy, g.screen)));
    if (!scratch) return false;
    XGCValues v{};
    v.foreground = 0xFFFFFF;
    v.line_width = 1;
    v.line_style = LineOnOffDash;
    XChangeGC(g.dpy, p.gc, GCForeground | GCLineWidth | GCLineStyle, &v);
    XDrawLine(g.dpy, scratch, p.gc, 0, 0, vertical ? 0 : length, vertical ? length : 0);
    v.line_style = LineSolid;
    XChangeGC(g.dpy, p.gc, GCLineStyle, &v);
    XImage* img = XGetImage(g.dpy, scratch, 0, 0, w, h, AllPlanes, ZPixmap);
    XFreePixmap(g.dpy, scratch);
    if (!img) return false;
    m.on.assign(static_cast<std::size_t>(length) + 1, 0);
    for (int i = 0; i <= length; ++i)
        m.on[static_cast<std::size_t>(i)] = XGetPixel(img, vertical ? 0 : i, vertical ? i : 0) != 0;
    XDestroyImage(img);
    m.length = length;
    return true;
}

}  // namespace

bool xgraph_stamp_dashes(XGraph& g, int x, int y, int length, bool vertical, unsigned long pixel) {
    XGraphPictures& p = g.pictures;
    if (!p.gc || length < 0 || length > 32767) return false;
    DashMask& m = g_dashes[vertical ? 0 : 1];
    if (m.length != length && !learn_dashes(g, m, length, vertical)) return false;
    const unsigned w = extent(length, !vertical), h = extent(length, vertical);
    XImage* img = XGetImage(g.dpy, g.win, x, y, w, h, AllPlanes, ZPixmap);
    if (!img) return false;
    for (int i = 0; i <= length; ++i) {
        if (m.on[static_cast<std::size_t>(i)])
            XPutPixel(img, vertical ? 0 : i, vertical ? i : 0, pixel);
    }
    XPutImage(g.dpy, g.win, p.gc, img, 0, 0, x, y, w, h);
    XDestroyImage(img);
    return true;
}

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
