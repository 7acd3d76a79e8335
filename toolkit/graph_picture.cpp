// The graph's kept pictures, and the readout stamped over them.
//
// The panel and the ground under the data are kept as runs of one pixel
// value per row (read back once from the window). They go back as fills
// where a row's widest run covers a box's columns (the panel and the grid
// lines across the plot, most of what a sample puts back), and in bands
// through an image elsewhere. What the crosshair and readout cover is kept
// as a few small boxes of pixels read from the window just before they are
// drawn over it (graph.h says when each is valid). Puts go through a GC of their own: the
// shared one carries the frame's clip.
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

// The readout box's rectangles of one colour, kept across draws.
std::vector<XRectangle> g_box_fills;

// Rows of pixels read from or painted onto the window, kept across draws.
std::vector<std::uint32_t> g_band;

// Runs are read and painted in bands of about this many pixels.
constexpr int kBandPixels = 32 * 1024;

void release(XGraphPictures& p) {
    if (!p.dpy) return;
    if (p.gc) XFreeGC(p.dpy, p.gc);
    p.gc = nullptr;
    p.under_valid = p.panel.valid = p.ground.valid = false;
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

// An image record over w x h words of the caller's, row by row; null
// when none can be made. drop_image leaves the words to the caller.
XImage* image_over(XGraph& g, const std::uint32_t* pixels, int w, int h) {
    const int screen = QZXDefaultScreen(g.dpy);
    XImage* img = XCreateImage(g.dpy, QZXDefaultVisual(g.dpy, screen),
                               static_cast<unsigned>(QZXDefaultDepth(g.dpy, screen)), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                               static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
    if (img) img->byte_order = LSBFirst;
    return img;
}

void drop_image(XImage* img) {
    img->data = nullptr;
    XDestroyImage(img);
}

// w x h pixels, row by row, onto the window at (x, y), unclipped.
bool put_pixels(XGraph& g, const std::uint32_t* pixels, int x, int y, int w, int h) {
    XImage* img = image_over(g, pixels, w, h);
    if (!img) return false;
    XPutImage(g.dpy, g.win, g.pictures.gc, img, 0, 0, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    drop_image(img);
    return true;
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

namespace {

// Whether the other line than the vertical one (or than the horizontal
// one) sets its pixel where the two cross.
bool other_sets_crossing(const XGraphReadoutInk& ink, bool vertical) {
    const int i = vertical ? ink.vx - ink.hx : ink.hy - ink.vy;
    const std::vector<std::uint8_t>& on = g_dashes[vertical ? 1 : 0].on;
    return i >= 0 && i < static_cast<int>(on.size()) && on[static_cast<std::size_t>(i)];
}

// One line's rectangle r (its only row or column, along from its start at
// `first`) over what it covers (under) into g_band: the dashes set, the
// other line's pixel where it crosses, the box left for its fills.
void compose_line(const XGraphReadoutInk& ink, const XRectangle& r, bool vertical, int first,
                  const std::uint32_t* under) {
    const std::vector<std::uint8_t>& on = g_dashes[vertical ? 0 : 1].on;
    const int n = vertical ? r.height : r.width;
    const int start = (vertical ? r.y : r.x) - first;
    for (int i = 0; i < n; ++i)
        g_band[static_cast<std::size_t>(i)] =
            on[static_cast<std::size_t>(start + i)] ? ink.axis : under[i];
    // The crossing, where the other line may set the pixel.
    const int cross = vertical ? ink.hy - r.y : ink.vx - r.x;
    if (cross >= 0 && cross < n && other_sets_crossing(ink, vertical))
        g_band[static_cast<std::size_t>(cross)] = ink.axis;
}

// [x0, x1) x [y0, y1) cut to r, kept for a fill when something is left.
void add_fill(int x0, int y0, int x1, int y1, const XRectangle& r) {
    x0 = std::max(x0, int{r.x});
    y0 = std::max(y0, int{r.y});
    x1 = std::min(x1, r.x + r.width);
    y1 = std::min(y1, r.y + r.height);
    if (x0 >= x1 || y0 >= y1) return;
    g_box_fills.push_back({static_cast<short>(x0), static_cast<short>(y0),
                           static_cast<unsigned short>(x1 - x0),
                           static_cast<unsigned short>(y1 - y0)});
}

void fill_kept(XGraph& g, std::uint32_t pixel) {
    XSetForeground(g.dpy, g.pictures.gc, pixel);
    XFillRectangles(g.dpy, g.win, g.pictures.gc, g_box_fills.data(),
                    static_cast<int>(g_box_fills.size()));
    g_box_fills.clear();
}

}  // namespace

bool xgraph_stamp_readout(XGraph& g, const XGraphReadoutInk& ink, const XRectangle rects[],
                          int count, const std::vector<std::uint32_t> under[]) {
    if (count != 3 || !gc_ready(g)) return false;
    const struct {
        int length;
        bool vertical;
    } lines[2] = {{ink.vlength, kXGraphVertical}, {ink.hlength, !kXGraphVertical}};
    for (const auto& l : lines) {
        DashMask& m = g_dashes[l.vertical ? 0 : 1];
        if (l.length < 0 || l.length > 32767) return false;
        if (m.length != l.length && !learn_dashes(g, m, l.length, l.vertical)) return false;
    }
    for (int k = 0; k < count; ++k) {
        if (under[k].size() != static_cast<std::size_t>(rects[k].width) * rects[k].height)
            return false;
    }
    // The two lines' rectangles, one pixel thick along their lines.
    const struct {
        bool vertical;
        int first;
    } along[2] = {{kXGraphVertical, ink.vy}, {!kXGraphVertical, ink.hx}};
    for (int k = 0; k < 2; ++k) {
        const XRectangle& r = rects[k];
        const int start = (along[k].vertical ? r.y : r.x) - along[k].first;
        if (!under[k].empty() &&
            ((along[k].vertical ? r.width : r.height) != 1 || start < 0 ||
             start + static_cast<int>(under[k].size()) >
                 static_cast<int>(g_dashes[along[k].vertical ? 0 : 1].on.size())))
            return false;
    }
    // Each line in one write.
    for (int k = 0; k < 2; ++k) {
        const XRectangle& r = rects[k];
        if (under[k].empty()) continue;
        // Grown only: a vector zero-fills what it grows by.
        if (g_band.size() < under[k].size()) g_band.resize(under[k].size());
        compose_line(ink, r, along[k].vertical, along[k].first, under[k].data());
        put_pixels(g, g_band.data(), r.x, r.y, r.width, r.height);
    }
    // The box over them, its outline and inside filled straight: the rest
    // of its rectangle shows what lies under it already.
    const XGraphBox& f = ink.fill;
    add_fill(f.x0, f.y0, f.x1 + 1, f.y0 + 1, rects[2]);
    add_fill(f.x0, f.y1, f.x1 + 1, f.y1 + 1, rects[2]);
    add_fill(f.x0, f.y0 + 1, f.x0 + 1, f.y1, rects[2]);
    add_fill(f.x1, f.y0 + 1, f.x1 + 1, f.y1, rects[2]);
    fill_kept(g, ink.axis);
    add_fill(f.x0 + 1, f.y0 + 1, f.x1, f.y1, rects[2]);
    fill_kept(g, ink.bg);
    return true;
}

XGraphPictures::XGraphPictures(XGraphPictures&& o) noexcept {
    *this = std::move(o);
}

XGraphPictures& XGraphPictures::operator=(XGraphPictures&& o) noexcept {
    if (this == &o) return *this;
    release(*this);
    dpy = o.dpy;
    gc = std::exchange(o.gc, nullptr);
    base_key = o.base_key;
    base_card = o.base_card;
    panel = std::move(o.panel);
    ground = std::move(o.ground);
    ground_key = o.ground_key;
    o.panel.valid = o.ground.valid = false;
    for (int k = 0; k < 3; ++k) under[k] = std::move(o.under[k]);
    under_valid = std::exchange(o.under_valid, false);
    return *this;
}

XGraphPictures::~XGraphPictures() {
    release(*this);
}

bool xgraph_box_take(XGraph& g, XGraphBox b, std::vector<std::uint32_t>& out) {
    if (!g.dpy || !g.win) {
        out.clear();
        return false;
    }
    if (!cut(g, b)) {
        out.clear();
        return true;  // nothing of it lies on the widget
    }
    const int w = b.x1 - b.x0, h = b.y1 - b.y0;
    // Every word is read into it: what the vector held is not cleared
    // first (the box is taken again at every motion).
    out.resize(static_cast<std::size_t>(w) * h);
    // The words as the window holds them, so that a put gives back exactly
    // what was read.
    XImage* into = image_over(g, out.data(), w, h);
    const bool read = into && into->bits_per_pixel == 32 &&
                      XGetSubImage(g.dpy, g.win, b.x0, b.y0, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), AllPlanes, ZPixmap, into, 0, 0);
    if (into) drop_image(into);
    if (!read) out.clear();
    return read;
}

void xgraph_box_put(XGraph& g, XGraphBox b, const std::vector<std::uint32_t>& pixels) {
    if (!cut(g, b) || !gc_ready(g)) return;
    const int w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (pixels.size() != static_cast<std::size_t>(w) * h) return;
    put_pixels(g, pixels.data(), b.x0, b.y0, w, h);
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
    runs.group_first.clear();
    runs.group_x0.clear();
    runs.group_x1.clear();
    runs.group_value.clear();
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
            std::uint32_t wide_x0 = 0, wide_x1 = 0, wide_value = 0;
            for (int x = 0; x < w;) {
                const std::uint32_t v = row[x];
                int e = x + 1;
                while (e < w && row[e] == v) ++e;
                runs.end.push_back(static_cast<std::uint32_t>(e));
                runs.value.push_back(v);
                if (static_cast<std::uint32_t>(e - x) > wide_x1 - wide_x0) {
                    wide_x0 = static_cast<std::uint32_t>(x);
                    wide_x1 = static_cast<std::uint32_t>(e);
                    wide_value = v;
                }
                x = e;
            }
            const std::size_t groups = runs.group_x0.size();
            if (groups == 0 || runs.group_x0[groups - 1] != wide_x0 ||
                runs.group_x1[groups - 1] != wide_x1 ||
                runs.group_value[groups - 1] != wide_value) {
                runs.group_first.push_back(static_cast<std::uint32_t>(top + y));
                runs.group_x0.push_back(wide_x0);
                runs.group_x1.push_back(wide_x1);
                runs.group_value.push_back(wide_value);
            }
        }
        XDestroyImage(img);
    }
    runs.row_first.push_back(static_cast<std::uint32_t>(runs.end.size()));
    runs.group_first.push_back(static_cast<std::uint32_t>(h));
    runs.valid = true;
    return true;
}

namespace {

// The box (cut to the widget) painted from the runs through the band.
void paint_runs(XGraph& g, const XGraphRuns& runs, XGraphBox b) {
    const int w = b.x1 - b.x0;
    const int rows = std::max(1, kBandPixels / w);
    const std::uint32_t left = static_cast<std::uint32_t>(b.x0 - g.x0);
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
        if (!put_pixels(g, g_band.data(), b.x0, top, w, n)) return;
    }
}

// A box's rectangles waiting to be filled, by pixel value (a shaded panel
// has a few dozen, one for each band of rows).
struct Fill {
    std::uint32_t value = 0;
    std::vector<XRectangle> rects;
};
constexpr int kFillValues = 64;
Fill g_fills[kFillValues];
int g_fill_count = 0;

void flush_fills(XGraph& g) {
    for (int k = 0; k < g_fill_count; ++k) {
        Fill& f = g_fills[k];
        if (f.rects.empty()) continue;
        // The put writes a word's colour alone; so does the fill.
        XSetForeground(g.dpy, g.pictures.gc, f.value & 0xFFFFFF);
        XFillRectangles(g.dpy, g.win, g.pictures.gc, f.rects.data(),
                        static_cast<int>(f.rects.size()));
        f.rects.clear();
    }
    g_fill_count = 0;
}

void add_fill(XGraph& g, std::uint32_t value, int x0, int y0, int x1, int y1) {
    int k = 0;
    while (k < g_fill_count && g_fills[k].value != value) ++k;
    if (k == g_fill_count) {
        if (g_fill_count == kFillValues) {
            flush_fills(g);
            k = 0;
        }
        g_fills[k].value = value;
        g_fill_count = k + 1;
    }
    g_fills[k].rects.push_back({static_cast<short>(x0), static_cast<short>(y0),
                                static_cast<unsigned short>(x1 - x0),
                                static_cast<unsigned short>(y1 - y0)});
}

// Narrower than this, a row's part is painted with the rest of the row.
constexpr int kFillWorth = 32;

// Boxes to paint, the same columns row group after row group joined into
// one (in widget coordinates).
struct PaintLater {
    XGraphBox box{0, 0, 0, 0};
    bool have = false;
    void add(XGraph& g, const XGraphRuns& runs, int x0, int x1, int y0, int y1) {
        if (x0 >= x1) return;
        if (have && box.x0 == x0 && box.x1 == x1 && box.y1 == y0) {
            box.y1 = y1;
            return;
        }
        flush(g, runs);
        box = {x0, y0, x1, y1};
        have = true;
    }
    void flush(XGraph& g, const XGraphRuns& runs) {
        if (have) paint_runs(g, runs, {box.x0 + g.x0, box.y0 + g.y0, box.x1 + g.x0, box.y1 + g.y0});
        have = false;
    }
};

// A box cut to the widget: where a row group's widest run covers enough
// of its columns, filled; the rest painted.
void put_box(XGraph& g, const XGraphRuns& runs, const XGraphBox& b) {
    const int bx0 = b.x0 - g.x0, bx1 = b.x1 - g.x0;
    int y = b.y0 - g.y0;
    const int end = b.y1 - g.y0;
    std::size_t k =
        static_cast<std::size_t>(std::upper_bound(runs.group_first.begin(), runs.group_first.end(),
                                                  static_cast<std::uint32_t>(y)) -
                                 runs.group_first.begin() - 1);
    PaintLater left, right, whole;
    for (; y < end; ++k) {
        const int to = std::min(static_cast<int>(runs.group_first[k + 1]), end);
        const int m0 = std::max(bx0, static_cast<int>(runs.group_x0[k]));
        const int m1 = std::min(bx1, static_cast<int>(runs.group_x1[k]));
        if (m1 - m0 >= kFillWorth) {
            add_fill(g, runs.group_value[k], m0 + g.x0, y + g.y0, m1 + g.x0, to + g.y0);
            left.add(g, runs, bx0, m0, y, to);
            right.add(g, runs, m1, bx1, y, to);
        } else {
            whole.add(g, runs, bx0, bx1, y, to);
        }
        y = to;
    }
    left.flush(g, runs);
    right.flush(g, runs);
    whole.flush(g, runs);
}

}  // namespace

void xgraph_runs_put_all(XGraph& g, const XGraphRuns& runs, const XGraphBox boxes[], int n) {
    if (!runs.valid || runs.w != g.x1 - g.x0 || runs.h != g.y1 - g.y0) return;
    if (!gc_ready(g)) return;
    for (int i = 0; i < n; ++i) {
        XGraphBox b = boxes[i];
        if (!cut(g, b)) continue;
        put_box(g, runs, b);
    }
    // All boxes' fills of a colour in one request: a shaded panel has a few
    // dozen colours, and a request per colour and box cost more than the
    // pixels (its rectangles side by side in the strips are noted as one
    // changed area, which uploads about as much as one per box did).
    flush_fills(g);
}
