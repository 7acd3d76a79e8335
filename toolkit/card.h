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

// Pixels row by row: alpha in bits 24..31, then red, green, blue; not
// premultiplied.
struct CachedCard {
    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t margin = 0;
    // Per row, the first run of fully opaque pixels as [begin, end) columns
    // (begin == end: none); drawn without reading what lies under them.
    std::vector<std::int32_t> opaque_begin;
    std::vector<std::int32_t> opaque_end;
};

// Larger than any screen: wider or taller cards are not rendered (an empty
// rendering), and draw_card declines them.
inline constexpr int kCardMaxSide = 16384;
// The renderings held by the cache together, in bytes of pixels.
inline constexpr std::size_t kCardCacheBytes = std::size_t{64} << 20;

// Room around the card for the rim and the shadow.
int card_margin(const CardSpec&);
std::vector<std::uint32_t> render_card_rgba(const CardSpec&, int& width_out, int& height_out);
// Opaque: blended over the backdrop, no alpha bits.
std::vector<std::uint32_t> render_card(const CardSpec&, int& width_out, int& height_out);

// --- Cache and drawing ---

// False when the caller must draw plainly; true when drawn or entirely
// outside the drawable. A null backdrop means the design record's.
bool draw_card(Display*, Drawable, GC, int x0, int y0, int x1, int y1, int radius, Srgb top,
               Srgb bottom, Srgb border_rgb, double shadow, const Srgb* backdrop);

}  // namespace xf
