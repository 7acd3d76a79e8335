// Resolved visual styles and the registry widgets take them from at every
// draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/design/srgb.h"
#include "xlib/xlib.h"

// --- Resolved style ---

// A plain value copied whole into each draw. The font belongs to the font
// cache; no style frees it.
struct SStyle {
    uint32_t bg = 0;
    uint32_t bg_pressed = 0;
    uint32_t border = 0;
    uint32_t fg = 0;
    Srgb bg_rgb;
    Srgb bg_pressed_rgb;
    Srgb border_rgb;
    Srgb fg_rgb;
    bool has_rgb = false;
    std::int32_t radius = 0;
    std::int32_t border_width = 1;
    XFontStruct* font = nullptr;
    std::string name;
};

// --- Registry ---

// Filled by its owner: dpy, win, screen and gc set by hand, then styles
// registered, then current chosen.
struct SStyle_Manager {
    std::vector<SStyle> styles;
    Display* dpy = nullptr;
    Window win = 0;
    std::int32_t screen = 0;
    GC gc = nullptr;
    std::int32_t current = 0;

    // Registers nothing (and says so on standard output) when no font loads.
    void add_style_ex(std::string name, Srgb c1, Srgb c2, Srgb c3, Srgb c4, int radius,
                      int border_width, const std::string& font);
    // First style of that name; else the current one (an out-of-range
    // current is reset to 0); else the built-in empty style.
    SStyle resolve(const std::string& name);
};
