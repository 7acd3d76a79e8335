// The drawing helpers every widget shares: rounding, fills, outlines and
// panels, text fitting, the colour/font/text-width caches and the retained
// copy of the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/design/srgb.h"
#include "toolkit/style.h"
#include "xlib/xlib.h"

namespace xf {

// --- Numbers ---

// Half away from zero; NaN gives 0 and values beyond int saturate.
int round_half_away(double);
// Toward zero, with the same guards.
int trunc_to_int(double);
// Each channel: c + (255 - c) * highlight_mix, c - c * shade_mix, c - c * 0.22.
Srgb highlight(Srgb);
Srgb shade(Srgb);
Srgb darkened(Srgb);
// a moved the fraction t of the way to b, channel by channel.
Srgb mix(Srgb a, Srgb b, double t);

// --- Geometry ---

int radius_for(int w, int h, int floor);
bool rounded_contains(int px, int py, int x0, int y0, int x1, int y1, int radius);
// Horizontal text inset of labels and buttons for a font of height fh.
int text_pad(int fh);
// Ascent + descent, 0 without a font.
int font_height(const XFontStruct*);

// --- Filling, outlining, panels ---

struct RoundedFill {
    std::int32_t valid = 0;  // 1: the last fill was a card with its own border
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

// Returns what it drew (and keeps it as the last-fill record): the outline
// that follows takes it.
RoundedFill fill_rounded_rect(Display*, Drawable, GC, const SStyle&, int x0, int y0, int x1,
                              int y1);
// A card that `filled` drew over this rectangle has its own thin border, so
// a thin outline is skipped. Every outline clears the last-fill record.
void draw_rounded_outline(Display*, Drawable, GC, const SStyle&, int x0, int y0, int x1, int y1,
                          const RoundedFill& filled);
void draw_polished_control(Display*, Drawable, GC, const SStyle&, int x0, int y0, int x1, int y1);

// draw_shell's switches by name.
inline constexpr bool kRoundedPanel = true;
inline constexpr bool kSquarePanel = false;
inline constexpr bool kAdaptToTheme = true;
inline constexpr bool kKeepFill = false;

// True when the panel was drawn as a card, which brings its own border (the
// shell flag of xf_inspect.h says the same). The plain fill uses the GC's current
// foreground: callers set it to fill.
bool draw_shell(Display*, Drawable, GC, const SStyle&, Srgb fill, bool rounded, double shadow,
                int x0, int y0, int x1, int y1, bool adapt);

// --- Text ---

// Shortened with "..." to fit max_w; bytes are dropped one at a time.
std::string fit_text(const SStyle&, const std::string& text, int max_w);
// The same into out, whose buffer is reused: no allocation once it has grown.
void fit_text_into(const SStyle&, std::string_view text, int max_w, std::string& out);

// --- Caches ---

XFontStruct* load_font_cached(Display*, const std::string& name);
uint32_t alloc_color_cached(Display*, int screen, int r, int g, int b);
// 8 pixels per byte without a font.
int text_width_cached(XFontStruct*, std::string_view text);
// The same width, measured without keeping it: for a text that is new at
// almost every frame (a value under the pointer), which would fill the
// cache with entries used once, each an allocation.
int text_width_uncached(XFontStruct*, std::string_view text);
// ASCII without NUL, where the drawn text would end, and no longer than a
// line any screen shows (its advances add up well inside an int).
bool plain_ascii(std::string_view text);
// The advance of every ASCII character of the font, each measured once per
// font: without kerning a text is as wide as its characters' advances
// together. Null without a font and while caching is off.
const int* ascii_advances(XFontStruct*);
// The width of a text that is new at almost every frame (a sample's
// figures, the index labels): plain ASCII from the font's advances, without
// a cache entry or a display request; anything else is measured uncached.
int text_width_by_advances(XFontStruct*, std::string_view text);

// --- Damage: the parts of the window a frame redraws ---

// Disjoint rectangles in window coordinates. A new rectangle adds its
// pieces outside the listed ones; when they would not fit, it takes in the
// rectangles it meets and, the list still full, joins the one whose bounds
// it grows least.
struct Damage {
    static constexpr int kMaxRects = 16;
    XRectangle rects[kMaxRects];
    int count = 0;
};

// [x0, x1) x [y0, y1), cut to 0..32767.
void damage_add(Damage&, int x0, int y0, int x1, int y1);
bool damage_meets(const Damage&, int x0, int y0, int x1, int y1);
// The rectangles cover all of [x0, x1) x [y0, y1).
bool damage_covers(const Damage&, int x0, int y0, int x1, int y1);
// The parts of the damage outside [x0, x1) x [y0, y1), added to out.
void damage_outside(const Damage&, int x0, int y0, int x1, int y1, Damage& out);
// The damage of the frame being drawn, or null while a frame draws
// everything. Cards blend only inside it (what lies outside is clipped away
// anyway).
const Damage*& frame_damage();
// How far a control's card (rim and shadow) reaches beyond its rectangle.
int shadow_margin();

// --- Retained copy of the window ---

// The whole window, noted to be copied (the pixmap made too) when the copy
// is next looked at.
void capture_scene(Display*, Window);
// The same for a frame that changed only these rectangles: while the copy
// is valid and of the window's size they alone are noted, to be copied when
// the copy is next looked at (retained_scene, restore_scene); else the
// whole window is captured as capture_scene does.
void capture_scene_damage(Display*, Window, const Damage&);
// True when the Expose was answered from the retained copy.
bool restore_scene(Display*, Window, int x, int y, int w, int h);

}  // namespace xf
