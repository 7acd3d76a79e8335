// Drawing cards onto a drawable: the card cache, the read-back of what lies
// under the card and the alpha blend onto it.
//
// A rendering depends only on its spec, so one rendering serves every
// position. The covered part of the drawable is read with XGetImage, blended
// in place and put back with XPutImage; when the read fails, the opaque
// rendering over the backdrop is put instead. Requires a TrueColor visual of
// depth 24 or more; anything else declines so that callers draw plainly.
// The blend buffer, a band of rows, is kept across calls, and the layer
// reuses its image records, so that a warm draw allocates nothing. Each
// row's run of opaque card pixels, found once per rendering, is copied
// without blending, and what lies under columns opaque in every row of a
// band is not read. While a frame redraws only its damage, a card blends
// only inside it.
#include <algorithm>
#include <cstring>

#include "toolkit/card.h"
#include "toolkit/design/design.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace xf {

namespace {

// Emptied wholesale when a new rendering would make it hold more than this
// + 1 renderings, or more than kCardCacheBytes of pixels. A rendering larger
// than that alone is drawn once and not kept.
constexpr std::size_t kCardLimit = 1024;

struct ClipRect {
    int left, top, right, bottom;
};

std::vector<std::uint32_t> g_blend;  // pixels of the last blended area

bool true_colour(Display* dpy) {
    if (!dpy) return false;
    const int screen = QZXDefaultScreen(dpy);
    const Visual* v = QZXDefaultVisual(dpy, screen);
    return v && v->c_class == TrueColor && QZXDefaultDepth(dpy, screen) >= 24;
}

CardSpec make_spec(int w, int h, int radius, Srgb top, Srgb bottom, Srgb border, double shadow,
                   const Srgb* backdrop) {
    const Design& d = design_ref();
    CardSpec s;
    s.w = w;
    s.h = h;
    s.radius = std::max(std::min(radius, std::min(w, h) >> 1), 0);
    s.border_width = d.card_border;
    s.shadow_dy = d.shadow_dy;
    s.shadow_blur = d.shadow_blur;
    // As the renderer takes it, so that a NaN or an excess gives one key.
    const double opacity = shadow * d.shadow_alpha;
    s.shadow = opacity > 0 ? std::min(opacity, 1.0) : 0.0;
    s.top = top;
    s.bottom = bottom;
    s.border_rgb = border;
    s.backdrop = backdrop ? *backdrop : d.backdrop;
    return s;
}

// Columns [edge, w - edge) share one pixel: a scan that reaches them can
// go on from the right side.
int next_column(const CachedCard& card, int x) {
    return x >= card.edge && x < card.w - card.edge ? card.w - card.edge : x + 1;
}

void find_opaque_runs(CachedCard& card) {
    card.opaque_begin.assign(static_cast<std::size_t>(card.h), 0);
    card.opaque_end.assign(static_cast<std::size_t>(card.h), 0);
    card.ink_x0 = card.w;
    card.ink_y0 = card.h;
    card.ink_x1 = card.ink_y1 = 0;
    const std::size_t side = static_cast<std::size_t>(2 * card.edge);
    for (int y = 0; y < card.h; ++y) {
        const auto row = static_cast<std::size_t>(y);
        // Most rows of a tall card repeat the one above: so do their runs.
        if (y > 0 && card.middle[row] == card.middle[row - 1] &&
            std::equal(card.sides.begin() + row * side, card.sides.begin() + (row + 1) * side,
                       card.sides.begin() + (row - 1) * side)) {
            card.opaque_begin[row] = card.opaque_begin[row - 1];
            card.opaque_end[row] = card.opaque_end[row - 1];
            if (card.ink_y1 == y) card.ink_y1 = y + 1;
            continue;
        }
        for (int x = 0; x < card.w; x = next_column(card, x)) {
            if ((card_pixel(card, x, y) >> 24) == 0) continue;
            // A column between the sides stands for all of them.
            const int last = next_column(card, x) - 1;
            card.ink_x0 = std::min(card.ink_x0, x);
            card.ink_x1 = std::max(card.ink_x1, last + 1);
            card.ink_y0 = std::min(card.ink_y0, y);
            card.ink_y1 = y + 1;
        }
        auto opaque = [&](int x) { return (card_pixel(card, x, y) >> 24) == 255; };
        int b = 0;
        while (b < card.w && !opaque(b)) b = next_column(card, b);
        int e = b;
        while (e < card.w && opaque(e)) e = next_column(card, e);
        card.opaque_begin[static_cast<std::size_t>(y)] = b;
        card.opaque_end[static_cast<std::size_t>(y)] = e;
    }
}

std::size_t cached_bytes(const CardCache& cache) {
    std::size_t sum = 0;
    for (const auto& entry : cache) sum += card_bytes(entry.second);
    return sum;
}

// The cached rendering of spec, or spare holding it when it is too large to
// keep.
const CachedCard& cached_rendering(const CardSpec& spec, CachedCard& spare) {
    CardCache& cache = card_cache();
    const CardKey key = card_key(spec);
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    CachedCard card = render_card_rows(spec);
    find_opaque_runs(card);
    const std::size_t bytes = card_bytes(card);
    if (bytes > kCardCacheBytes) {
        spare = std::move(card);
        return spare;
    }
    if (cache.size() > kCardLimit || cached_bytes(cache) + bytes > kCardCacheBytes) cache.clear();
    return cache.emplace(key, std::move(card)).first->second;
}

uint32_t window_pixel(XImage* img, int x, int y) {
    if (img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->data) {
        std::uint32_t v;
        std::memcpy(&v, img->data + static_cast<std::ptrdiff_t>(y) * img->bytes_per_line + 4 * x,
                    4);
        return v;
    }
    return XGetPixel(img, x, y);
}

uint32_t blend(uint32_t card, uint32_t under) {
    const uint32_t a = card >> 24;
    if (a == 255) return card & 0xFFFFFF;
    if (a == 0) return under & 0xFFFFFF;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (card >> shift) & 0xFF;
        const uint32_t u = (under >> shift) & 0xFF;
        out |= ((c * a + u * (255 - a)) / 255) << shift;
    }
    return out;
}

// Wraps pixels (kept by the caller) in an image and puts it at (x, y).
bool put_pixels(Display* dpy, Drawable d, GC gc, std::uint32_t* pixels, int w, int h, int x,
                int y) {
    const int screen = QZXDefaultScreen(dpy);
    XImage* img = XCreateImage(dpy, QZXDefaultVisual(dpy, screen),
                               static_cast<unsigned>(QZXDefaultDepth(dpy, screen)), ZPixmap, 0,
                               reinterpret_cast<char*>(pixels), static_cast<unsigned>(w),
                               static_cast<unsigned>(h), 32, w * 4);
    if (!img) return false;
    img->byte_order = LSBFirst;
    XPutImage(dpy, d, gc, img, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    img->data = nullptr;  // the pixels are not the image's to free
    XDestroyImage(img);
    return true;
}

// What lies under the card is read and written back in bands of about
// this many pixels, so the buffers stay small whatever the card's size.
constexpr int kBlendBandPixels = 32 * 1024;

// Fewer columns than this opaque in every row of a band are read with the
// rest: one read costs less than two then.
constexpr int kSkippedColumnsMin = 64;

bool blend_band(Display* dpy, Drawable d, GC gc, const CachedCard& card, int ox, int oy,
                const ClipRect& c) {
    const int w = c.right - c.left;
    const int h = c.bottom - c.top;
    // Each row's opaque run in this band's columns [0, w).
    auto run = [&](int y, int& rb, int& re) {
        const auto cy = static_cast<std::size_t>(c.top - oy + y);
        rb = std::clamp(card.opaque_begin[cy] - (c.left - ox), 0, w);
        re = std::clamp(card.opaque_end[cy] - (c.left - ox), rb, w);
    };
    // What lies under columns [skip_begin, skip_end), opaque in every row,
    // is not read: the left part is read as one image, the right as another.
    int skip_begin = 0, skip_end = w;
    for (int y = 0; y < h; ++y) {
        int rb, re;
        run(y, rb, re);
        skip_begin = std::max(skip_begin, rb);
        skip_end = std::min(skip_end, re);
    }
    if (skip_end - skip_begin < kSkippedColumnsMin) skip_begin = skip_end = w;
    g_blend.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* dst = g_blend.data() + static_cast<std::size_t>(y) * w;
        card_row(card, c.left - ox, c.top - oy + y, w, dst);
        int rb, re;
        run(y, rb, re);
        for (int x = rb; x < re; ++x) dst[x] &= 0xFFFFFF;
    }
    // Blends the pixels of columns [x0, x1) outside each row's run over what
    // lies under them; one read at a time, as the layer keeps one spare.
    auto blend_under = [&](int x0, int x1) {
        XImage* under = XGetImage(dpy, d, c.left + x0, c.top, static_cast<unsigned>(x1 - x0),
                                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!under) return false;
        for (int y = 0; y < h; ++y) {
            std::uint32_t* dst = g_blend.data() + static_cast<std::size_t>(y) * w;
            int rb, re;
            run(y, rb, re);
            for (int x = x0; x < std::min(rb, x1); ++x) {
                dst[x] = blend(dst[x], window_pixel(under, x - x0, y));
            }
            for (int x = std::max(re, x0); x < x1; ++x) {
                dst[x] = blend(dst[x], window_pixel(under, x - x0, y));
            }
        }
        XDestroyImage(under);
        return true;
    };
    if (skip_begin > 0 && !blend_under(0, skip_begin)) return false;
    if (skip_end < w && !blend_under(skip_end, w)) return false;
    return put_pixels(dpy, d, gc, g_blend.data(), w, h, c.left, c.top);
}

bool blend_onto(Display* dpy, Drawable d, GC gc, const CachedCard& card, int ox, int oy,
                const ClipRect& c) {
    const int rows = std::max(1, kBlendBandPixels / std::max(c.right - c.left, 1));
    for (int top = c.top; top < c.bottom; top += rows) {
        const ClipRect band{c.left, top, c.right, std::min(c.bottom, top + rows)};
        if (!blend_band(dpy, d, gc, card, ox, oy, band)) return false;
    }
    return true;
}

}  // namespace

CardCache& card_cache() {
    static CardCache cache;
    return cache;
}

bool draw_card(Display* dpy, Drawable d, GC gc, int x0, int y0, int x1, int y1, int radius,
               Srgb top, Srgb bottom, Srgb border_rgb, double shadow, const Srgb* backdrop) {
    // In 64 bits: the edges may lie anywhere in the int range.
    const long long lw = static_cast<long long>(x1) - x0;
    const long long lh = static_cast<long long>(y1) - y0;
    if (lw <= 2 || lh <= 2) return false;
    if (lw > kCardMaxSide || lh > kCardMaxSide) return false;
    if (!true_colour(dpy)) return false;
    const int w = static_cast<int>(lw), h = static_cast<int>(lh);
    const CardSpec spec = make_spec(w, h, radius, top, bottom, border_rgb, shadow, backdrop);
    CachedCard spare;
    const CachedCard& card = cached_rendering(spec, spare);
    unsigned dw = 0, dh = 0;
    if (!XGetGeometry(dpy, d, nullptr, nullptr, nullptr, &dw, &dh, nullptr, nullptr)) return false;
    const long long lox = static_cast<long long>(x0) - card.margin;
    const long long loy = static_cast<long long>(y0) - card.margin;
    const long long right = std::min<long long>(dw, lox + card.w);
    const long long bottom_edge = std::min<long long>(dh, loy + card.h);
    if (right <= std::max(lox, 0LL) || bottom_edge <= std::max(loy, 0LL)) return true;
    // Some of the card lies on the drawable, so its origin is within a
    // card's size of it: small enough for int.
    const int ox = static_cast<int>(lox), oy = static_cast<int>(loy);
    // Where the card has no alpha, what lies under it stays as it is.
    const ClipRect c{std::max(ox + card.ink_x0, 0), std::max(oy + card.ink_y0, 0),
                     std::min(static_cast<int>(right), ox + card.ink_x1),
                     std::min(static_cast<int>(bottom_edge), oy + card.ink_y1)};
    if (c.right <= c.left || c.bottom <= c.top) return true;
    if (const Damage* damage = frame_damage()) {
        // Only the frame's rectangles are redrawn: blending elsewhere would
        // be clipped away.
        bool ok = true;
        for (int i = 0; i < damage->count && ok; ++i) {
            const XRectangle& r = damage->rects[i];
            const ClipRect part{std::max(c.left, int(r.x)), std::max(c.top, int(r.y)),
                                std::min(c.right, r.x + int(r.width)),
                                std::min(c.bottom, r.y + int(r.height))};
            if (part.right <= part.left || part.bottom <= part.top) continue;
            ok = blend_onto(dpy, d, gc, card, ox, oy, part);
        }
        if (ok) return true;
    } else if (blend_onto(dpy, d, gc, card, ox, oy, c)) {
        return true;
    }
    // The window cannot be read: the opaque rendering shows the backdrop
    // where the window would have shown through.
    int ow = 0, oh = 0;
    std::vector<std::uint32_t> opaque = render_card(spec, ow, oh);
    return put_pixels(dpy, d, gc, opaque.data(), ow, oh, ox, oy);
}

}  // namespace xf
