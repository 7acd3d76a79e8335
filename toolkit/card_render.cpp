// Software rendering of cards into 32-bit pixel buffers.
//
// Each output pixel stands for a card-local point; the rim is the signed
// distance to the rounded rectangle, the shadow a smoothstep of the distance
// to the same shape moved down, the border a band inside the edge. Pure
// computation: the display side (cache, read-back, blending onto the window)
// is card_draw.cpp. Start reading at render_pixels().
//
// Every spec is first brought within limits that keep the integer
// arithmetic in range (sides, radius and border up to kCardMaxSide, shadow
// offset and blur up to kMaxShadowReach either way, opacity 0..1; NaN
// counts as none), so no spec can overflow.
#include <algorithm>
#include <cmath>
#include <functional>

#include "toolkit/card.h"
#include "toolkit/xf.h"

namespace xf {

namespace {

// Farther than a shadow on any screen reaches.
constexpr int kMaxShadowReach = 4096;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

struct Rgb {
    int r, g, b;
};

Rgb low8(Srgb c) {
    return {c.r & 0xFF, c.g & 0xFF, c.b & 0xFF};
}

std::uint32_t pack(Rgb c, int alpha) {
    return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | srgb_pixel({c.r, c.g, c.b});
}

int lerp_channel(int from, int to, double t) {
    return round_half_away(from + (to - from) * t);
}

Rgb lerp(Rgb from, Rgb to, double t) {
    return {lerp_channel(from.r, to.r, t), lerp_channel(from.g, to.g, t),
            lerp_channel(from.b, to.b, t)};
}

// How far the point at v lies beyond the straight part of a side of the
// given size, along one axis.
double side_offset(double v, double size, double r) {
    return std::fabs(v + 0.5 - size / 2) - (size / 2 - r);
}

// Negative inside the rounded rectangle of size w x h and radius r.
double rounded_distance(double x, double y, double w, double h, double r) {
    const double qx = side_offset(x, w, r);
    const double qy = side_offset(y, h, r);
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double clamp01(double v) {
    return std::min(std::max(v, 0.0), 1.0);
}

CardSpec bounded(const CardSpec& s) {
    CardSpec b = s;
    b.w = std::clamp(s.w, 0, kCardMaxSide);
    b.h = std::clamp(s.h, 0, kCardMaxSide);
    b.radius = std::clamp(s.radius, 0, kCardMaxSide);
    b.border_width = std::clamp(s.border_width, 0, kCardMaxSide);
    b.shadow_dy = std::clamp(s.shadow_dy, -kMaxShadowReach, kMaxShadowReach);
    b.shadow_blur = std::clamp(s.shadow_blur, -kMaxShadowReach, kMaxShadowReach);
    b.shadow = s.shadow > 0 ? std::min(s.shadow, 1.0) : 0.0;
    return b;
}

enum class Output { kRgba, kOpaque };

struct Shape {
    const CardSpec& s;
    Rgb top, bottom, border, backdrop;
};

Rgb row_colour(const Shape& sh, int y) {
    const double t = sh.s.h < 2 ? 0.0 : clamp01(static_cast<double>(y) / (sh.s.h - 1));
    return lerp(sh.top, sh.bottom, t);
}

bool interior(const CardSpec& s, int x, int y) {
    return s.radius < x && x < s.w - s.radius - 1 && s.border_width < y &&
           y < s.h - s.border_width - 1 && s.border_width < x && x < s.w - s.border_width - 1;
}

double shadow_alpha_at(const CardSpec& s, int x, int y) {
    if (s.shadow <= 0) return 0.0;
    const double sd = rounded_distance(x, y - s.shadow_dy, s.w, s.h, s.radius);
    const double t = clamp01(0.5 - sd / std::max(s.shadow_blur, 1));
    return s.shadow * t * t * (3 - 2 * t);
}

std::uint32_t edge_pixel(const Shape& sh, Rgb row, int x, int y, Output out) {
    const CardSpec& s = sh.s;
    const double sd = rounded_distance(x, y, s.w, s.h, s.radius);
    const double c = clamp01(0.5 - sd);
    const auto card_colour = [&] {
        if (s.border_width > 0 && sd > -s.border_width) {
            return lerp(row, sh.border, clamp01((sd + s.border_width) / s.border_width));
        }
        return row;
    };
    if (out == Output::kOpaque) {
        const double sa = shadow_alpha_at(s, x, y);
        const Rgb behind = {round_half_away(sh.backdrop.r * (1 - sa)),
                            round_half_away(sh.backdrop.g * (1 - sa)),
                            round_half_away(sh.backdrop.b * (1 - sa))};
        return pack(c <= 0 ? behind : lerp(behind, card_colour(), c), 0);
    }
    // Where the card covers the point wholly its shadow does not show, and
    // where the card does not reach only the shadow, which is black, does:
    // the blend below gives exactly these, at less cost.
    if (c >= 1) return pack(card_colour(), 255);
    const double sa = shadow_alpha_at(s, x, y);
    if (c <= 0) return sa > 0 ? pack({0, 0, 0}, round_half_away(255 * sa)) : 0;
    const double a = sa * (1 - c) + c;
    if (a <= 0) return 0;
    const Rgb card = card_colour();
    const Rgb rgb = {round_half_away(card.r * c / a), round_half_away(card.g * c / a),
                     round_half_away(card.b * c / a)};
    return pack(rgb, round_half_away(255 * a));
}

std::uint32_t pixel_of(const Shape& sh, Rgb row, int x, int y, Output out) {
    return interior(sh.s, x, y) ? pack(row, out == Output::kRgba ? 255 : 0)
                                : edge_pixel(sh, row, x, y, out);
}

Shape shape_of(const CardSpec& spec) {
    return Shape{spec, low8(spec.top), low8(spec.bottom), low8(spec.border_rgb),
                 low8(spec.backdrop)};
}

std::vector<std::uint32_t> render_pixels(const CardSpec& asked, int& width_out, int& height_out,
                                         Output out) {
    if (asked.w > kCardMaxSide || asked.h > kCardMaxSide) {
        width_out = height_out = 0;
        return {};
    }
    const CardSpec spec = bounded(asked);
    const int m = card_margin(spec);
    width_out = std::max(spec.w, 0) + 2 * m;
    height_out = std::max(spec.h, 0) + 2 * m;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(width_out) * height_out);
    const Shape sh = shape_of(spec);
    for (int k = 0; k < height_out; ++k) {
        const int y = k - m;
        const Rgb row = row_colour(sh, y);
        std::uint32_t* dst = px.data() + static_cast<std::size_t>(k) * width_out;
        for (int j = 0; j < width_out; ++j) dst[j] = pixel_of(sh, row, j - m, y, out);
    }
    return px;
}

// Columns this far inside the card's sides see the rounded shape, its
// border and the moved shadow shape only through the row: their distance
// to a side exceeds the corner, the border and the shadow's offset.
int side_reach(const CardSpec& s) {
    return s.radius + std::abs(s.shadow_dy) + s.border_width + 2;
}

bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Which rows of a rendering by rows see the top and bottom edges only
// through their colour. For the columns the rendering works out (the sides
// and the middle), a row whose offset beyond the top and bottom, for the card
// and for its shadow, is no more than every column's offset beyond the sides
// (and not positive) has distances that do not depend on the row, and lies
// inside the border band's rows; two such rows of one colour are equal.
class RowFreedom {
  public:
    RowFreedom(const CardSpec& s, int m, int e, bool has_middle) : s_(s) {
        // A side's mirror has the same offsets.
        for (int j = 0; j < e; ++j) limit_ = std::min(limit_, side_offset(j - m, s.w, s.radius));
        if (has_middle) limit_ = std::min(limit_, side_offset(e - m, s.w, s.radius));
    }
    bool at(int y) const {
        if (!(s_.border_width < y && y < s_.h - s_.border_width - 1)) return false;
        if (side_offset(y, s_.h, s_.radius) > limit_) return false;
        return s_.shadow <= 0 || side_offset(y - s_.shadow_dy, s_.h, s_.radius) <= limit_;
    }

  private:
    const CardSpec& s_;
    double limit_ = 0.0;
};

}  // namespace

bool CardKey::operator==(const CardKey& o) const {
    auto same = [](Srgb a, Srgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    return w == o.w && h == o.h && radius == o.radius && border_width == o.border_width &&
           shadow_dy == o.shadow_dy && shadow_blur == o.shadow_blur && shadow == o.shadow &&
           same(top, o.top) && same(bottom, o.bottom) && same(border_rgb, o.border_rgb) &&
           same(backdrop, o.backdrop);
}

std::size_t CardKeyHash::operator()(const CardKey& k) const {
    std::uint64_t h = kFnvOffset;
    auto fold = [&h](std::uint64_t v) {
        h ^= v;
        h *= kFnvPrime;
    };
    for (std::int32_t v : {k.w, k.h, k.radius, k.border_width, k.shadow_dy, k.shadow_blur}) {
        fold(static_cast<std::uint32_t>(v));
    }
    fold(std::hash<double>{}(k.shadow));
    for (Srgb c : {k.top, k.bottom, k.border_rgb, k.backdrop}) fold(srgb_pixel(c));
    return static_cast<std::size_t>(h);
}

CardKey card_key(const CardSpec& s) {
    return {s.w,      s.h,   s.radius, s.border_width, s.shadow_dy, s.shadow_blur,
            s.shadow, s.top, s.bottom, s.border_rgb,   s.backdrop};
}

int card_margin(const CardSpec& asked) {
    const CardSpec s = bounded(asked);
    if (s.shadow <= 0) return 2;
    return std::abs(s.shadow_dy) + std::max(s.shadow_blur, 0) + 2;
}

std::vector<std::uint32_t> render_card_rgba(const CardSpec& spec, int& width_out, int& height_out) {
    return render_pixels(spec, width_out, height_out, Output::kRgba);
}

CachedCard render_card_rows(const CardSpec& asked) {
    CachedCard card;
    if (asked.w > kCardMaxSide || asked.h > kCardMaxSide) return card;
    const CardSpec spec = bounded(asked);
    const int m = card_margin(spec);
    card.margin = m;
    card.w = std::max(spec.w, 0) + 2 * m;
    card.h = std::max(spec.h, 0) + 2 * m;
    card.edge = m + side_reach(spec);
    if (2 * card.edge >= card.w) card.edge = (card.w + 1) / 2;
    const int e = card.edge;
    const bool has_middle = e < card.w - e;
    card.sides.resize(static_cast<std::size_t>(card.h) * 2 * e);
    card.middle.assign(static_cast<std::size_t>(card.h), 0);
    const Shape sh = shape_of(spec);
    const RowFreedom free_rows(spec, m, e, has_middle);
    bool last_free = false;
    Rgb last_row{};
    for (int k = 0; k < card.h; ++k) {
        const int y = k - m;
        const Rgb row = row_colour(sh, y);
        std::uint32_t* left = card.sides.data() + static_cast<std::size_t>(k) * 2 * e;
        const bool is_free = free_rows.at(y);
        if (is_free && last_free && same(row, last_row)) {
            std::copy(left - 2 * e, left, left);
            card.middle[static_cast<std::size_t>(k)] = card.middle[static_cast<std::size_t>(k) - 1];
            continue;
        }
        last_free = is_free;
        last_row = row;
        for (int j = 0; j < e; ++j) left[j] = pixel_of(sh, row, j - m, y, Output::kRgba);
        // The shape, its border and its shadow are the same mirrored left to
        // right: column j of the right side is column e - 1 - j of the left.
        for (int j = 0; j < e; ++j) left[e + j] = left[e - 1 - j];
        if (has_middle)
            card.middle[static_cast<std::size_t>(k)] = pixel_of(sh, row, e - m, y, Output::kRgba);
    }
    return card;
}

std::uint32_t card_pixel(const CachedCard& c, int x, int y) {
    const std::uint32_t* sides = c.sides.data() + static_cast<std::size_t>(y) * 2 * c.edge;
    if (x < c.edge) return sides[x];
    if (x >= c.w - c.edge) return sides[c.edge + x - (c.w - c.edge)];
    return c.middle[static_cast<std::size_t>(y)];
}

void card_row(const CachedCard& c, int x, int y, int n, std::uint32_t* out) {
    const std::uint32_t* sides = c.sides.data() + static_cast<std::size_t>(y) * 2 * c.edge;
    const int end = x + n;
    const int left_end = std::min(end, c.edge);
    if (x < left_end) {
        std::copy(sides + x, sides + left_end, out);
        out += left_end - x;
        x = left_end;
    }
    const int right = c.w - c.edge;
    const int middle_end = std::min(end, right);
    if (x < middle_end) {
        std::fill(out, out + (middle_end - x), c.middle[static_cast<std::size_t>(y)]);
        out += middle_end - x;
        x = middle_end;
    }
    if (x < end) std::copy(sides + c.edge + (x - right), sides + c.edge + (end - right), out);
}

std::size_t card_bytes(const CachedCard& c) {
    return (c.sides.size() + c.middle.size()) * sizeof(std::uint32_t) +
           (c.opaque_begin.size() + c.opaque_end.size()) * sizeof(std::int32_t);
}

std::vector<std::uint32_t> render_card(const CardSpec& spec, int& width_out, int& height_out) {
    return render_pixels(spec, width_out, height_out, Output::kOpaque);
}

}  // namespace xf
