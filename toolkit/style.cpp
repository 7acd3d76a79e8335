// Style registration and lookup.
//
// Colours and fonts go through the caches of xf_cache.cpp, so a colour or
// font named by many styles reaches the display once. A style whose font
// and both fallbacks fail to load is not registered; the failure is said on
// standard output, the one place the toolkit speaks.
#include <cstdio>

#include "toolkit/style.h"
#include "toolkit/xf.h"

namespace {

const char* const kFallbackFonts[] = {"fixed", "helvetica"};

void say_no_font(const std::string& requested) {
    std::fputs("Failed to load any font (tried: ", stdout);
    if (!requested.empty()) {
        std::fputs(requested.c_str(), stdout);
        std::fputs(", ", stdout);
    }
    std::fputs(kFallbackFonts[0], stdout);
    std::fputs(", ", stdout);
    std::fputs(kFallbackFonts[1], stdout);
    std::fputs(")\n", stdout);
    std::fflush(stdout);
}

XFontStruct* load_with_fallbacks(Display* dpy, const std::string& font) {
    XFontStruct* f = font.empty() ? nullptr : xf::load_font_cached(dpy, font);
    for (const char* name : kFallbackFonts) {
        if (f) break;
        f = xf::load_font_cached(dpy, name);
    }
    return f;
}

}  // namespace

void SStyle_Manager::add_style_ex(std::string name, Srgb c1, Srgb c2, Srgb c3, Srgb c4, int radius,
                                  int border_width, const std::string& font) {
    SStyle s;
    s.name = std::move(name);
    s.bg = xf::alloc_color_cached(dpy, screen, c1.r, c1.g, c1.b);
    s.bg_pressed = xf::alloc_color_cached(dpy, screen, c2.r, c2.g, c2.b);
    s.border = xf::alloc_color_cached(dpy, screen, c3.r, c3.g, c3.b);
    s.fg = xf::alloc_color_cached(dpy, screen, c4.r, c4.g, c4.b);
    s.bg_rgb = c1;
    s.bg_pressed_rgb = c2;
    s.border_rgb = c3;
    s.fg_rgb = c4;
    s.has_rgb = true;
    s.radius = radius;
    s.border_width = border_width;
    s.font = load_with_fallbacks(dpy, font);
    if (!s.font) {
        say_no_font(font);
        return;
    }
    styles.push_back(std::move(s));
}

SStyle SStyle_Manager::resolve(const std::string& name) {
    if (!name.empty()) {
        for (const SStyle& s : styles) {
            if (s.name == name) return s;
        }
    }
    if (styles.empty()) return SStyle{};
    if (current < 0 || static_cast<std::size_t>(current) >= styles.size()) current = 0;
    return styles[static_cast<std::size_t>(current)];
}
