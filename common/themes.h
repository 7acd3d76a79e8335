// The theme catalogue, the active theme and the design a theme applies.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// --- Catalogue ---

// One 8-bit-per-channel colour, stored red, green, blue.
struct QzRgb8 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

struct QzTheme {
    const char* key;
    const char* title;
    const char* description;
    bool dark;
    QzRgb8 bg;
    QzRgb8 fg;
    QzRgb8 panel;
    QzRgb8 accent;
    QzRgb8 highlight;
    QzRgb8 border;
    QzRgb8 muted;
    QzRgb8 green;
    QzRgb8 yellow;
    QzRgb8 red;
    // blue-ish, green, yellow, red, purple, cyan, orange, extra
    std::array<QzRgb8, 8> palette;
};

inline constexpr int kQzThemeCount = 12;
extern const std::array<QzTheme, kQzThemeCount> kQzThemes;

// Exact, case-sensitive key match in catalogue order; null when absent.
const QzTheme* qz_theme_find(const std::string& key);
// "Available themes ..." heading plus one line per entry.
std::string qz_theme_listing();

// --- Active theme and design ---

const QzTheme*& qz_theme_active_ref();
// Switches the drawing helpers to the polished look for this theme; null
// or QUARTZEL_ROUNDED=0/off leaves the design record as it is.
void qz_apply_design(const QzTheme* theme);
