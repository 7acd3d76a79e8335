// Pixmaps, the graphics-context registry, and apply_gc: the translation of
// an X GC into GDI state (pen, brush, text colours, font, clip region,
// raster operation) for one drawing call.
//
// Pens, brushes and the regions of a GC's clip rectangles are kept from
// call to call (see kept_pen, rects_region), and a drawable's context keeps
// what the last call selected: a frame draws hundreds of times in a few
// colours under a few clips, and each GDI call costs a handle look-up. A
// clip mask is rebuilt into a region on every call, one rectangle per run
// of set pixels per row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "internal.h"

namespace xlib_win32 {

namespace {

struct FunctionRop {
    int function;
    int rop;
};

// X raster functions GDI can express for pens; the rest copy.
const FunctionRop kRops[] = {
    {GXxor, R2_XORPEN}, {GXinvert, R2_NOT}, {GXclear, R2_BLACK},
    {GXset, R2_WHITE},  {GXnoop, R2_NOP},
};

int rop_for(int function) {
    for (const FunctionRop& r : kRops) {
        if (r.function == function) return r.rop;
    }
    return R2_COPYPEN;
}

HPEN make_pen(const _XGC& gc, COLORREF color) {
    bool dashed = gc.line_style == LineOnOffDash || gc.line_style == LineDoubleDash;
    DWORD cap = gc.cap_style == CapRound        ? PS_ENDCAP_ROUND
                : gc.cap_style == CapProjecting ? PS_ENDCAP_SQUARE
                                                : PS_ENDCAP_FLAT;
    DWORD join = gc.join_style == JoinRound   ? PS_JOIN_ROUND
                 : gc.join_style == JoinBevel ? PS_JOIN_BEVEL
                                              : PS_JOIN_MITER;
    int width = std::max(gc.line_width, 1);
    if (width == 1 && !dashed && cap == PS_ENDCAP_FLAT && join == PS_JOIN_MITER) {
        return CreatePen(PS_SOLID, 1, color);
    }
    LOGBRUSH brush = {BS_SOLID, color, 0};
    DWORD style = PS_GEOMETRIC | (dashed ? PS_DASH : PS_SOLID) | cap | join;
    HPEN pen = ExtCreatePen(style, static_cast<DWORD>(width), &brush, 0, nullptr);
    return pen ? pen : CreatePen(PS_SOLID, width, color);
}

// Pens and brushes kept from one drawing call to the next, the least
// recently used one giving way: a frame draws in a handful of colours and
// line styles, and making GDI objects for every call allocates. No kept
// object stays selected in a context after the call that used it.
struct KeptPen {
    HPEN pen = nullptr;
    uint32_t used = 0;
    COLORREF color = 0;
    int32_t width = 0;
    int style = 0, cap = 0, join = 0;
};
struct KeptBrush {
    HBRUSH brush = nullptr;
    uint32_t used = 0;
    COLORREF color = 0;
};
constexpr int kKeptObjects = 16;
KeptPen g_pens[kKeptObjects];
KeptBrush g_brushes[kKeptObjects];
uint32_t g_use_clock = 0;
// Stamps of the regions made for clip rectangles and masks; never reused.
uint64_t g_clip_stamp = DcState::kNoClip;

// The entry holding what matches, else the one to make it in (its old
// object deleted); `fresh` says which.
template <typename Entry, typename Match>
Entry& kept_entry(Entry (&table)[kKeptObjects], Match match, bool& fresh) {
    Entry* oldest = &table[0];
    for (Entry& e : table) {
        if (e.used && match(e)) {
            e.used = ++g_use_clock;
            fresh = false;
            return e;
        }
        if (e.used < oldest->used) oldest = &e;
    }
    fresh = true;
    oldest->used = ++g_use_clock;
    return *oldest;
}

HPEN kept_pen(const _XGC& gc, COLORREF color) {
    bool fresh = false;
    KeptPen& e = kept_entry(
        g_pens,
        [&](const KeptPen& k) {
            return k.color == color && k.width == gc.line_width && k.style == gc.line_style &&
                   k.cap == gc.cap_style && k.join == gc.join_style;
        },
        fresh);
    if (!fresh && e.pen) return e.pen;
    if (e.pen) {
        forget_selected(e.pen);
        DeleteObject(e.pen);
    }
    e.pen = make_pen(gc, color);
    e.color = color;
    e.width = gc.line_width;
    e.style = gc.line_style;
    e.cap = gc.cap_style;
    e.join = gc.join_style;
    return e.pen;
}

HBRUSH kept_brush(COLORREF color) {
    bool fresh = false;
    KeptBrush& e = kept_entry(
        g_brushes, [&](const KeptBrush& k) { return k.color == color; }, fresh);
    if (!fresh && e.brush) return e.brush;
    if (e.brush) {
        forget_selected(e.brush);
        DeleteObject(e.brush);
    }
    e.brush = CreateSolidBrush(color);
    e.color = color;
    return e.brush;
}

void add_rect(HRGN region, int x0, int y0, int x1, int y1) {
    HRGN part = CreateRectRgn(x0, y0, x1, y1);
    if (!part) return;
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

// The region of the mask's non-zero pixels placed at the clip origin.
HRGN mask_region(const DrawableImpl& mask, int ox, int oy) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region) return nullptr;
    for (int r = 0; r < mask.height; ++r) {
        const uint32_t* row = mask.pixels + static_cast<size_t>(r) * mask.width;
        int c = 0;
        while (c < mask.width) {
            while (c < mask.width && row[c] == 0) ++c;
            int c0 = c;
            while (c < mask.width && row[c] != 0) ++c;
            if (c > c0) {
                add_rect(region, clamp_coord(int64_t(c0) + ox), clamp_coord(int64_t(r) + oy),
                         clamp_coord(int64_t(c) + ox), clamp_coord(int64_t(r) + oy + 1));
            }
        }
    }
    return region;
}

bool same_rects(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const XRectangle& p, const XRectangle& q) {
               return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
           });
}

// Clip rectangle i where it falls on the drawable.
RECT clip_rect_at(const _XGC& gc, size_t i) {
    const XRectangle& r = gc.clip_rects[i];
    const int x = clamp_coord(int64_t(r.x) + gc.clip_x_origin);
    const int y = clamp_coord(int64_t(r.y) + gc.clip_y_origin);
    return RECT{x, y, x + r.width, y + r.height};
}

// The older entry becomes the newest, holding region for the GC's clip.
void keep_entry(ClipRegionCache& c, HRGN region, const _XGC& gc) {
    c.newest = 1 - c.newest;
    ClipRegionCache::Entry& e = c.entries[c.newest];
    e.region = region;
    e.stamp = ++g_clip_stamp;
    e.x_origin = gc.clip_x_origin;
    e.y_origin = gc.clip_y_origin;
    e.rects = gc.clip_rects;
}

// The region of the clip rectangles, made when neither kept one was made
// of the same rectangles at the same origin; it replaces the older one.
// Null when it cannot be made.
const ClipRegionCache::Entry* rects_region(_XGC& gc) {
    ClipRegionCache& c = gc.clip_cache;
    for (int k = 0; k < 2; ++k) {
        ClipRegionCache::Entry& e = c.entries[(c.newest + k) % 2];
        if (e.region && e.x_origin == gc.clip_x_origin && e.y_origin == gc.clip_y_origin &&
            same_rects(e.rects, gc.clip_rects)) {
            c.newest = (c.newest + k) % 2;
            return &e;
        }
    }
    ClipRegionCache::Entry& older = c.entries[1 - c.newest];
    const size_t n = gc.clip_rects.size();
    if (n == 1 && older.region) {
        // A clip of one rectangle (the usual one, and it often moves from
        // call to call) is set into the older region without a new one.
        const RECT rc = clip_rect_at(gc, 0);
        if (SetRectRgn(older.region, rc.left, rc.top, rc.right, rc.bottom)) {
            keep_entry(c, older.region, gc);
            return &older;
        }
    }
    // One call makes the region of all the rectangles (none: an empty
    // region, which lets nothing through).
    static std::vector<unsigned char> data;
    data.resize(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
    RGNDATAHEADER header = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(n),
                            static_cast<DWORD>(n * sizeof(RECT)), RECT{0, 0, 0, 0}};
    for (size_t i = 0; i < n; ++i) {
        const RECT rc = clip_rect_at(gc, i);
        if (i == 0) header.rcBound = rc;
        header.rcBound = RECT{
            std::min(header.rcBound.left, rc.left), std::min(header.rcBound.top, rc.top),
            std::max(header.rcBound.right, rc.right), std::max(header.rcBound.bottom, rc.bottom)};
        std::memcpy(data.data() + sizeof header + i * sizeof rc, &rc, sizeof rc);
    }
    std::memcpy(data.data(), &header, sizeof header);
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                  reinterpret_cast<const RGNDATA*>(data.data()));
    if (!region) return nullptr;
    if (older.region) DeleteObject(older.region);
    keep_entry(c, region, gc);
    return &older;
}

}  // namespace

COLORREF colorref(uint32_t pixel) {
    return static_cast<COLORREF>(((pixel >> 16) & 0xFF) | (pixel & 0xFF00) |
                                 ((pixel & 0xFF) << 16));
}

Applied::Applied(DrawableImpl& d, _XGC& gc, bool hollow) : dc_(d.memory_dc), state_(d.dc_state) {
    const COLORREF fg = colorref(gc.foreground);
    // Kept objects first: making one may take an older one out of the
    // context.
    const HPEN pen = kept_pen(gc, fg);
    brush_ = hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : kept_brush(fg);
    HFONT font = native_font(gc.font);
    if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));  // a new context's
    if (state_.pen != pen) state_.pen = SelectObject(dc_, pen) ? pen : nullptr;
    if (state_.brush != brush_) state_.brush = SelectObject(dc_, brush_) ? brush_ : nullptr;
    if (state_.font != font) state_.font = SelectObject(dc_, font) ? font : nullptr;
    if (state_.text != fg) {
        SetTextColor(dc_, fg);
        state_.text = fg;
    }
    const COLORREF bg = colorref(gc.background);
    if (state_.bk != bg) {
        SetBkColor(dc_, bg);
        state_.bk = bg;
    }
    if (state_.bk_mode != TRANSPARENT)
        state_.bk_mode = SetBkMode(dc_, TRANSPARENT) ? TRANSPARENT : 0;
    // SelectClipRgn takes a copy: the GC's region stays its own.
    HRGN clip = nullptr;
    uint64_t stamp = DcState::kNoClip;
    if (gc.clip_mask) {
        const DrawableImpl* mask = lookup_buffer(gc.clip_mask);
        region_ = mask ? mask_region(*mask, gc.clip_x_origin, gc.clip_y_origin) : nullptr;
        clip = region_;
        // The mask's pixels may change between calls: never taken as the same.
        stamp = region_ ? ++g_clip_stamp : DcState::kNoClip;
    } else if (gc.has_clip_rects) {
        if (const ClipRegionCache::Entry* e = rects_region(gc)) {
            clip = e->region;
            stamp = e->stamp;
        }
    }
    if (state_.clip != stamp) {
        state_.clip = SelectClipRgn(dc_, clip) != ERROR ? stamp : DcState::kUnknown;
    }
    const int rop = rop_for(gc.function);
    if (state_.rop != rop) state_.rop = SetROP2(dc_, rop) ? rop : 0;
}

Applied::~Applied() {
    if (region_) DeleteObject(region_);
}

void Applied::align_baseline() {
    const UINT align = TA_LEFT | TA_BASELINE;
    if (state_.align == align) return;
    state_.align = SetTextAlign(dc_, align) != GDI_ERROR ? align : ~0u;
}

void forget_selected(HGDIOBJ object) {
    for (const std::unique_ptr<DrawableImpl>& d : g_drawables) {
        if (!d->memory_dc) continue;
        DcState& s = d->dc_state;
        if (s.pen == object) {
            SelectObject(d->memory_dc, GetStockObject(BLACK_PEN));
            s.pen = nullptr;
        }
        if (s.brush == object) {
            SelectObject(d->memory_dc, GetStockObject(WHITE_BRUSH));
            s.brush = nullptr;
        }
        if (s.font == object) {
            SelectObject(d->memory_dc, GetStockObject(SYSTEM_FONT));
            s.font = nullptr;
        }
    }
}

_XGC* live_gc(GC gc) {
    if (!gc) return nullptr;
    auto it = std::find_if(g_gcs.begin(), g_gcs.end(), [gc](auto& p) { return p.get() == gc; });
    return it == g_gcs.end() ? nullptr : it->get();
}

_XGC* gc_or_default(GC gc) {
    if (!gc) return g_display ? live_gc(g_display->default_gc) : nullptr;
    return live_gc(gc);
}

void close_gcs() {
    g_gcs.clear();
    for (KeptPen& e : g_pens) {
        if (e.pen) {
            forget_selected(e.pen);
            DeleteObject(e.pen);
        }
        e = KeptPen{};
    }
    for (KeptBrush& e : g_brushes) {
        if (e.brush) {
            forget_selected(e.brush);
            DeleteObject(e.brush);
        }
        e = KeptBrush{};
    }
}

}  // namespace xlib_win32

using namespace xlib_win32;

namespace {

// Runs set(gc) on a live GC under the lock; a null or dead GC is ignored.
template <typename Set>
int with_gc(GC gc, Set set) {
    Lock lock(g_mu);
    if (_XGC* g = live_gc(gc)) set(*g);
    return 1;
}

}  // namespace

extern "C" {

Pixmap XCreatePixmap(Display*, Drawable, unsigned int width, unsigned int height,
                     unsigned int depth) {
    Lock lock(g_mu);
    if (!g_display) return 0;
    auto rec = std::make_unique<DrawableImpl>();
    rec->depth = static_cast<int32_t>(depth);
    if (!make_dib(*rec, int(std::min(width, kMaxImageSide)), int(std::min(height, kMaxImageSide))))
        return 0;
    // A new DIB section's memory is zero already: filling it would only
    // make every page of it resident.
    g_drawables.push_back(std::move(rec));
    return static_cast<Pixmap>(g_drawables.size());
}

Pixmap XCreateBitmapFromData(Display* display, Drawable d, const char* data, unsigned int width,
                             unsigned int height) {
    Lock lock(g_mu);
    Pixmap id = XCreatePixmap(display, d, width, height, 1);
    DrawableImpl* p = lookup_buffer(id);
    if (!p || !data) return id;
    int stride = (p->width + 7) / 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (int y = 0; y < p->height; ++y) {
        for (int x = 0; x < p->width; ++x) {
            unsigned bit = (bytes[static_cast<size_t>(y) * stride + x / 8] >> (x % 8)) & 1u;
            p->pixels[static_cast<size_t>(y) * p->width + x] = bit;
        }
    }
    return id;
}

int XFreePixmap(Display*, Pixmap pixmap) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup(pixmap);
    if (!d || d->is_window || d->is_root) return 0;
    free_dib(*d);
    return 1;
}

GC XCreateGC(Display* display, Drawable, uint32_t valuemask, XGCValues* values) {
    Lock lock(g_mu);
    g_gcs.push_back(std::make_unique<_XGC>());
    GC gc = g_gcs.back().get();
    if (values && valuemask) XChangeGC(display, gc, valuemask, values);
    return gc;
}

int XChangeGC(Display*, GC gc, uint32_t mask, XGCValues* v) {
    Lock lock(g_mu);
    _XGC* g = live_gc(gc);
    if (!g || !v) return 0;
    if (mask & GCFunction) g->function = v->function;
    if (mask & GCForeground) g->foreground = v->foreground;
    if (mask & GCBackground) g->background = v->background;
    if (mask & GCLineWidth) g->line_width = v->line_width;
    if (mask & GCLineStyle) g->line_style = v->line_style;
    if (mask & GCCapStyle) g->cap_style = v->cap_style;
    if (mask & GCJoinStyle) g->join_style = v->join_style;
    if (mask & GCFont) g->font = v->font;
    if (mask & GCClipXOrigin) g->clip_x_origin = v->clip_x_origin;
    if (mask & GCClipYOrigin) g->clip_y_origin = v->clip_y_origin;
    if (mask & GCArcMode) g->arc_mode = v->arc_mode;
    if (mask & GCClipMask) {
        g->clip_mask = v->clip_mask;
        g->has_clip_rects = false;
    }
    return 1;
}

int XFreeGC(Display*, GC gc) {
    Lock lock(g_mu);
    auto it = std::find_if(g_gcs.begin(), g_gcs.end(), [gc](auto& p) { return p.get() == gc; });
    if (!gc || it == g_gcs.end()) return 0;
    if (g_display && g_display->default_gc == gc) g_display->default_gc = nullptr;
    g_gcs.erase(it);
    return 1;
}

int XSetForeground(Display*, GC gc, uint32_t pixel) {
    return with_gc(gc, [pixel](_XGC& g) { g.foreground = pixel; });
}

int XSetBackground(Display*, GC gc, uint32_t pixel) {
    return with_gc(gc, [pixel](_XGC& g) { g.background = pixel; });
}

int XSetFunction(Display*, GC gc, int function) {
    return with_gc(gc, [function](_XGC& g) { g.function = function; });
}

int XSetFont(Display*, GC gc, Font font) {
    return with_gc(gc, [font](_XGC& g) { g.font = font; });
}

int XSetLineAttributes(Display*, GC gc, unsigned int line_width, int line_style, int cap_style,
                       int join_style) {
    return with_gc(gc, [=](_XGC& g) {
        g.line_width = static_cast<int32_t>(std::min(line_width, 0x7FFFu));
        g.line_style = line_style;
        g.cap_style = cap_style;
        g.join_style = join_style;
    });
}

int XSetClipMask(Display*, GC gc, Pixmap pixmap) {
    return with_gc(gc, [pixmap](_XGC& g) {
        g.clip_mask = pixmap;
        g.has_clip_rects = false;
    });
}

int XSetClipOrigin(Display*, GC gc, int x, int y) {
    return with_gc(gc, [x, y](_XGC& g) {
        g.clip_x_origin = x;
        g.clip_y_origin = y;
    });
}

int XSetClipRectangles(Display*, GC gc, int x, int y, XRectangle* rects, int n, int) {
    return with_gc(gc, [=](_XGC& g) {
        g.clip_x_origin = x;
        g.clip_y_origin = y;
        g.clip_rects.assign(rects && n > 0 ? rects : nullptr, rects && n > 0 ? rects + n : nullptr);
        g.clip_mask = 0;
        g.has_clip_rects = true;
    });
}

}  // extern "C"
