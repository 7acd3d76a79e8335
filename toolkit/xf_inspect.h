// What the drawing helpers and caches keep besides their results: the
// last-fill record and the shell flag, the caches' contents and the retained
// copy of the window. The drawing code passes its results on explicitly;
// this is for code that inspects the state afterwards (the tests) and for
// the graph's frame step, which consumes the shell flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "toolkit/card.h"
#include "toolkit/xf.h"

namespace xf {

// --- Records of the last fill and the last panel ---

RoundedFill& rounded_fill_rect();
bool& shell_rounded_flag();
// An outline after whatever the last-fill record holds.
void draw_rounded_outline(Display*, Drawable, GC, const SStyle&, int x0, int y0, int x1, int y1);

// --- Caches ---

// -1 until the first cache call, then 1 when QUARTZEL_NO_CACHE is "1" or
// "on", else 0.
std::int32_t& no_cache();

struct FontKey {
    Display* dpy;
    std::string name;
};
struct FontKeyLess {
    using is_transparent = void;
    bool operator()(const FontKey&, const FontKey&) const;
    bool operator()(const FontKey&, const std::pair<Display*, std::string_view>&) const;
    bool operator()(const std::pair<Display*, std::string_view>&, const FontKey&) const;
};
using FontCache = std::map<FontKey, XFontStruct*, FontKeyLess>;
FontCache& font_cache();

// Entries held, to watch the limits.
std::size_t color_cache_size();
std::size_t text_width_cache_size();

using CardCache = std::unordered_map<CardKey, CachedCard, CardKeyHash>;
CardCache& card_cache();

// --- Retained copy of the window ---

struct RetainedScene {
    Pixmap pixmap = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool valid = false;
    bool exposed = false;
    Window window = 0;
};
// The record, its copy first brought up to date with what frames changed.
RetainedScene& retained_scene();

}  // namespace xf
