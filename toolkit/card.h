// Cards: rounded, gradient-filled, anti-aliased panels with a soft drop
// shadow, rendered in software and cached by everything that shapes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/design/srgb.h"
#include "xlib/xlib.h"

namespace xf {

// --- What to render ---

struct CardSpec {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t radius = 0;
    std::int32_t border_width = 0;
    std::int32_t shadow_dy = 0;
    std::int32_t shadow_blur = 0;
    double shadow = 0.0;  // opacity; 0 or less: no shadow
    Srgb top;
    Srgb bottom;
    Srgb border_rgb;
    Srgb backdrop;
};

struct CardKey {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t radius = 0;
    std::int32_t border_width = 0;
    std::int32_t shadow_dy = 0;
    std::int32_t shadow_blur = 0;
    double shadow = 0.0;
    Srgb top;
    Srgb bottom;
    Srgb border_rgb;
    Srgb backdrop;

    bool operator==(const CardKey&) const;
};

struct CardKeyHash {
    std::size_t operator()(const CardKey&) const;
};

CardKey card_key(const CardSpec&);

// --- Renderings ---

// Pixels: alpha in bits 24..31, then red, green, blue; not premultiplied.
// Away from its sides a card (rim, border, gradient and shadow alike)
// changes only from row to row, so a kept rendering holds `edge` pixels at
// each side of a row and one colour for the columns between them.
struct CachedCard {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t margin = 0;
    std::int32_t edge = 0;              // 2 x edge >= w: the sides meet and no column lies between
    std::vector<std::uint32_t> sides;   // row y: edge pixels from the left, then edge to the right
    std::vector<std::uint32_t> middle;  // row y: columns [edge, w - edge)
    // Per row, the first run of fully opaque pixels as [begin, end) columns
    // (begin == end: none); drawn without reading what lies under them.
    std::vector<std::int32_t> opaque_begin;
    std::vector<std::int32_t> opaque_end;
    // The smallest box [x0, x1) x [y0, y1) holding every pixel with any
    // alpha: outside it a card leaves what lies under it alone.
    std::int32_t ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
};

std::uint32_t card_pixel(const CachedCard&, int x, int y);
// Columns [x, x + n) of row y into out.
void card_row(const CachedCard&, int x, int y, int n, std::uint32_t* out);
std::size_t card_bytes(const CachedCard&);

// Larger than any screen: wider or taller cards are not rendered (an empty
// rendering), and draw_card declines them.
inline constexpr int kCardMaxSide = 16384;
// The renderings held by the cache together, in bytes of pixels.
inline constexpr std::size_t kCardCacheBytes = std::size_t{64} << 20;

// Room around the card for the rim and the shadow.
int card_margin(const CardSpec&);
std::vector<std::uint32_t> render_card_rgba(const CardSpec&, int& width_out, int& height_out);
// The same pixels as render_card_rgba, kept as rows of sides and middles.
CachedCard render_card_rows(const CardSpec&);
// Opaque: blended over the backdrop, no alpha bits.
std::vector<std::uint32_t> render_card(const CardSpec&, int& width_out, int& height_out);

// --- Cache and drawing ---

// False when the caller must draw plainly; true when drawn or entirely
// outside the drawable. A null backdrop means the design record's.
bool draw_card(Display*, Drawable, GC, int x0, int y0, int x1, int y1, int radius, Srgb top,
               Srgb bottom, Srgb border_rgb, double shadow, const Srgb* backdrop);

}  // namespace xf
