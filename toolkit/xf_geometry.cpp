// Number conversion, colour mixing and the geometry of rounded controls.
//
// Pure computations on the design record (toolkit/design): nothing here
// talks to the display, so the hit tests and radii work without one. Every
// conversion of a computed double to int goes through round_half_away or
// trunc_to_int, which absorb NaN and out-of-range values instead of
// invoking undefined behaviour.
#include <algorithm>
#include <climits>
#include <cmath>

#include "toolkit/design/design.h"
#include "toolkit/xf.h"

namespace xf {

namespace {

constexpr int kRadiusCap = 40;
constexpr double kDarkenMix = 0.22;

int saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

Srgb mix_each(Srgb c, double (*f)(double)) {
    return {round_half_away(f(c.r)), round_half_away(f(c.g)), round_half_away(f(c.b))};
}

}  // namespace

int round_half_away(double v) {
    // Within int's range the integer part converts exactly and the fraction
    // v - t is exact too; this spares a library call per card pixel channel.
    if (v > static_cast<double>(INT_MIN) && v < static_cast<double>(INT_MAX)) {
        const int t = static_cast<int>(v);
        const double fraction = v - t;
        return fraction >= 0.5 ? t + 1 : fraction <= -0.5 ? t - 1 : t;
    }
    return saturate(std::round(v));
}
int trunc_to_int(double v) {
    return saturate(std::trunc(v));
}

Srgb highlight(Srgb c) {
    return mix_each(c, [](double v) { return v + (255.0 - v) * design_ref().highlight_mix; });
}
Srgb shade(Srgb c) {
    return mix_each(c, [](double v) { return v - v * design_ref().shade_mix; });
}
Srgb darkened(Srgb c) {
    return mix_each(c, [](double v) { return v - v * kDarkenMix; });
}
Srgb mix(Srgb a, Srgb b, double t) {
    const auto step = [t](int from, int to) { return round_half_away(from + (to - from) * t); };
    return {step(a.r, b.r), step(a.g, b.g), step(a.b, b.b)};
}

int radius_for(int w, int h, int floor) {
    const Design& d = design_ref();
    int base = std::max(d.radius_base, floor);
    base = std::min(base, kRadiusCap);
    const bool large = h >= 90 || w >= 300;
    int r = round_half_away(base * (large ? d.radius_scale_large : d.radius_scale_small));
    r = std::min(r, std::min(w, h) / 2);
    return std::max(r, 0);
}

bool rounded_contains(int px, int py, int x0, int y0, int x1, int y1, int radius) {
    if (px < x0 || px > x1 || py < y0 || py > y1) return false;
    if (!rounded_enabled()) return true;
    const int l = std::min(std::min(x1 - x0, y1 - y0) >> 1, radius);
    // Lower bound first: with a negative radius the bounds cross.
    const int cx = std::min(std::max(px, x0 + l), x1 - l);
    const int cy = std::min(std::max(py, y0 + l), y1 - l);
    if (radius <= 0) return true;
    const long long dx = px - cx;
    const long long dy = py - cy;
    return dx * dx + dy * dy <= static_cast<long long>(l) * l;
}

int text_pad(int fh) {
    if (!rounded_enabled()) return 2;
    const Design& d = design_ref();
    const int pad =
        round_half_away(std::min(std::max(d.radius_base, fh), kRadiusCap) * d.text_pad_scale);
    return std::max(pad, 2);
}

int font_height(const XFontStruct* font) {
    return font ? font->ascent + font->descent : 0;
}

}  // namespace xf
