// The graph's kept pictures, and the crosshair's dashes stamped over them.
//
// The panel and the ground under the data are kept as runs of one pixel
// value per row (read back once from the window, painted back in bands
// through an image); the plot without the readout, which changes with
// every sample, as a pixmap of the widget's size, made when a readout is
// first drawn and given back when the pointer leaves the window (graph.h
// says when each is valid). Copies and puts go through a GC of their own:
// the shared one carries the frame's clip in window coordinates, which
// would cut a copy into a pixmap at the wrong place.
#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Rows of pixels read from or painted onto the window, kept across draws.
std::vector<std::uint32_t> g_band;

// Runs are read and painted in bands of about this many pixels.
constexpr int kBandPixels = 32 * 1024;

void release(XGraphPictures& p) {
    if (!p.dpy) return;
    if (p.plot) XFreePixmap(p.dpy, p.plot);
    if (p.gc) XFreeGC(p.dpy, p.gc);
    p.plot = 0;
    p.gc = nullptr;
    p.w = p.h = 0;
    p.plot_valid = p.panel.valid = p.ground.valid = false;
}

bool gc_ready(XGraph& g) {
    XGraphPictures& p = g.pictures;
    if (p.dpy != g.dpy) release(p);
    p.dpy = g.dpy;
    if (!p.gc) p.gc = XCreateGC(g.dpy, g.win, 0, nullptr);
    return p.gc != nullptr;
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
    plot = std::exchange(o.plot, 0);
    gc = std::exchange(o.gc, nullptr);
    w = std::exchange(o.w, 0);
    h = std::exchange(o.h, 0);
    base_key = o.base_key;
    base_card = o.base_card;
    panel = std::move(o.panel);
    ground = std::move(o.ground);
    ground_key = o.ground_key;
    o.panel.valid = o.ground.valid = false;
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
    if (p.dpy != g.dpy || (p.plot && (p.w != w || p.h != h))) release(p);
    if (!gc_ready(g)) return false;
    p.w = w;
    p.h = h;
    if (!p.plot) {
        p.plot = XCreatePixmap(g.dpy, g.win, static_cast<unsigned>(w), static_cast<unsigned>(h),
                               static_cast<unsigned>(QZXDefaultDepth(g.dpy, g.screen)));
    }
    return p.plot != 0;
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

bool xgraph_runs_take(XGraph& g, XGraphRuns& runs) {
    runs.valid = false;
    const int w = g.x1 - g.x0, h = g.y1 - g.y0;
    if (!g.dpy || !g.win || w <= 0 || h <= 0) return false;
    runs.w = w;
    runs.h = h;
    runs.row_first.clear();
    runs.end.clear();
    runs.value.clear();
    const int rows = std::max(1, kBandPixels / w);
    for (int top = 0; top < h; top += rows) {
        const int n = std::min(rows, h - top);
        XImage* img = XGetImage(g.dpy, g.win, g.x0, g.y0 + top, static_cast<unsigned>(w),
                                static_cast<unsigned>(n), AllPlanes, ZPixmap);
        if (!img) return false;
        // The words as the window holds them, so that a put gives back
        // exactly what was read.
        const bool raw = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->data;
        g_band.resize(static_cast<std::size_t>(w));
        for (int y = 0; y < n; ++y) {
            runs.row_first.push_back(static_cast<std::uint32_t>(runs.end.size()));
            std::uint32_t* row = g_band.data();
            if (raw) {
                std::memcpy(row, img->data + static_cast<std::ptrdiff_t>(y) * img->bytes_per_line,
                            static_cast<std::size_t>(w) * 4);
            } else {
                for (int x = 0; x < w; ++x)
                    row[x] = static_cast<std::uint32_t>(XGetPixel(img, x, y));
            }
            for (int x = 0; x < w;) {
                const std::uint32_t v = row[x];
                int e = x + 1;
                while (e < w && row[e] == v) ++e;
                runs.end.push_back(static_cast<std::uint32_t>(e));
                runs.value.push_back(v);
                x = e;
            }
        }
        XDestroyImage(img);
    }
    runs.row_first.push_back(static_cast<std::uint32_t>(runs.end.size()));
    runs.valid = true;
    return true;
}

void xgraph_runs_put(XGraph& g, const XGraphRuns& runs, XGraphBox b) {
    if (!runs.valid || runs.w != g.x1 - g.x0 || runs.h != g.y1 - g.y0 || !cut(g, b)) return;
    if (!gc_ready(g)) return;
    const int w = b.x1 - b.x0;
    const int rows = std::max(1, kBandPixels / w);
    const std::uint32_t left = static_cast<std::uint32_t>(b.x0 - g.x0);
    const int screen = QZXDefaultScreen(g.dpy);
    for (int top = b.y0; top < b.y1; top += rows) {
        const int n = std::min(rows, b.y1 - top);
        g_band.resize(static_cast<std::size_t>(w) * n);
        for (int y = 0; y < n; ++y) {
            const std::size_t row = static_cast<std::size_t>(top + y - g.y0);
            const auto first = runs.end.begin() + runs.row_first[row];
            const auto last = runs.end.begin() + runs.row_first[row + 1];
            // The run that holds the box's left column, then on to its right.
            std::size_t r =
                static_cast<std::size_t>(std::upper_bound(first, last, left) - runs.end.begin());
            std::uint32_t* out = g_band.data() + static_cast<std::size_t>(y) * w;
            for (std::uint32_t x = left; x < left + static_cast<std::uint32_t>(w); ++r) {
                const std::uint32_t to =
                    std::min(runs.end[r], left + static_cast<std::uint32_t>(w));
                std::fill(out + (x - left), out + (to - left), runs.value[r]);
                x = to;
            }
        }
        XImage* img = XCreateImage(g.dpy, QZXDefaultVisual(g.dpy, screen),
                                   static_cast<unsigned>(QZXDefaultDepth(g.dpy, screen)), ZPixmap,
                                   0, reinterpret_cast<char*>(g_band.data()),
                                   static_cast<unsigned>(w), static_cast<unsigned>(n), 32, w * 4);
        if (!img) return;
        img->byte_order = LSBFirst;
        XPutImage(g.dpy, g.win, g.pictures.gc, img, 0, 0, b.x0, top, static_cast<unsigned>(w),
                  static_cast<unsigned>(n));
        img->data = nullptr;  // the band is not the image's to free
        XDestroyImage(img);
    }
}
