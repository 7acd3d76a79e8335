// The catalogue of twelve colour themes, the active-theme pointer and the
// design a chosen theme applies to the drawing helpers.
//
// The catalogue is constant data in listing and lookup order; keys match
// exactly (no aliases, case-sensitive). qz_apply_design is the design
// record's only writer and runs once, during option parsing, before any
// window or worker thread exists. Relies on toolkit/design for the record.
#include "common/themes.h"

#include <cstdlib>

#include "toolkit/design/design.h"

namespace {

constexpr QzRgb8 c(std::uint32_t rrggbb) {
    return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
            static_cast<std::uint8_t>(rrggbb)};
}

constexpr bool kDark = true;
constexpr bool kLight = false;

// Card shadows read stronger on a light backdrop, so light themes get less.
constexpr double kShadowAlphaDark = 0.45;
constexpr double kShadowAlphaLight = 0.18;

Srgb widen(QzRgb8 c8) {
    return {c8.r, c8.g, c8.b};
}

}  // namespace

// clang-format off
// Columns: key, title, description, dark; bg, fg, panel, accent, highlight,
// border, muted, green, yellow, red; palette blue-ish, green, yellow, red,
// purple, cyan, orange, extra.
const std::array<QzTheme, kQzThemeCount> kQzThemes = {{
    {"github-dark", "GitHub Dark",
     "GitHub Primer dark; most-installed VS Code color theme family.",
     kDark,
     c(0x0d1117), c(0xe6edf3), c(0x161b22), c(0x2f81f7), c(0x1f6feb),
     c(0x30363d), c(0x8b949e), c(0x3fb950), c(0xd29922), c(0xf85149),
     {c(0x2f81f7), c(0x3fb950), c(0xd29922), c(0xf85149),
      c(0xbc8cff), c(0x39c5cf), c(0xdb6d28), c(0xf778ba)}},
    {"one-dark", "One Dark",
     "Atom One Dark blue-grey dark theme.",
     kDark,
     c(0x282c34), c(0xabb2bf), c(0x21252b), c(0x61afef), c(0x3e4451),
     c(0x4b5263), c(0x828997), c(0x98c379), c(0xe5c07b), c(0xe06c75),
     {c(0x61afef), c(0x98c379), c(0xe5c07b), c(0xe06c75),
      c(0xc678dd), c(0x56b6c2), c(0xd19a66), c(0xabb2bf)}},
    {"dracula", "Dracula",
     "Dark purple-grey with candy-bright pink, purple, green and cyan.",
     kDark,
     c(0x282a36), c(0xf8f8f2), c(0x343746), c(0xbd93f9), c(0x44475a),
     c(0x44475a), c(0x6272a4), c(0x50fa7b), c(0xf1fa8c), c(0xff5555),
     {c(0xbd93f9), c(0x50fa7b), c(0xf1fa8c), c(0xff5555),
      c(0xff79c6), c(0x8be9fd), c(0xffb86c), c(0xf8f8f2)}},
    {"monokai", "Monokai",
     "Sublime-era olive-black with hot pink, lime and orange.",
     kDark,
     c(0x272822), c(0xf8f8f2), c(0x3e3d31), c(0x66d9ef), c(0x49483e),
     c(0x75715e), c(0xa59f85), c(0xa6e22e), c(0xe6db74), c(0xf92672),
     {c(0x66d9ef), c(0xa6e22e), c(0xe6db74), c(0xf92672),
      c(0xae81ff), c(0xa1efe4), c(0xfd971f), c(0xf8f8f2)}},
    {"tokyo-night", "Tokyo Night",
     "Deep blue-black city-night palette with neon blue and violet.",
     kDark,
     c(0x1a1b26), c(0xc0caf5), c(0x24283b), c(0x7aa2f7), c(0x292e42),
     c(0x3b4261), c(0x9aa5ce), c(0x9ece6a), c(0xe0af68), c(0xf7768e),
     {c(0x7aa2f7), c(0x9ece6a), c(0xe0af68), c(0xf7768e),
      c(0xbb9af7), c(0x7dcfff), c(0xff9e64), c(0x73daca)}},
    {"catppuccin-mocha", "Catppuccin Mocha",
     "Soothing pastel dark flavour of Catppuccin.",
     kDark,
     c(0x1e1e2e), c(0xcdd6f4), c(0x313244), c(0xcba6f7), c(0x45475a),
     c(0x585b70), c(0xa6adc8), c(0xa6e3a1), c(0xf9e2af), c(0xf38ba8),
     {c(0x89b4fa), c(0xa6e3a1), c(0xf9e2af), c(0xf38ba8),
      c(0xcba6f7), c(0x94e2d5), c(0xfab387), c(0xf5c2e7)}},
    {"nord", "Nord",
     "Arctic north-bluish polar-night and frost palette.",
     kDark,
     c(0x2e3440), c(0xeceff4), c(0x3b4252), c(0x88c0d0), c(0x434c5e),
     c(0x4c566a), c(0xd8dee9), c(0xa3be8c), c(0xebcb8b), c(0xbf616a),
     {c(0x88c0d0), c(0xa3be8c), c(0xebcb8b), c(0xbf616a),
      c(0xb48ead), c(0x8fbcbb), c(0xd08770), c(0x81a1c1)}},
    {"solarized-dark", "Solarized Dark",
     "CIELAB-designed low-contrast teal-on-navy classic.",
     kDark,
     c(0x002b36), c(0x93a1a1), c(0x073642), c(0x268bd2), c(0x073642),
     c(0x586e75), c(0x839496), c(0x859900), c(0xb58900), c(0xdc322f),
     {c(0x268bd2), c(0x859900), c(0xb58900), c(0xdc322f),
      c(0x6c71c4), c(0x2aa198), c(0xcb4b16), c(0xd33682)}},
    {"gruvbox-dark", "Gruvbox Dark",
     "Warm retro-groove browns, cream, mustard and orange.",
     kDark,
     c(0x282828), c(0xebdbb2), c(0x3c3836), c(0x83a598), c(0x504945),
     c(0x665c54), c(0xbdae93), c(0xb8bb26), c(0xfabd2f), c(0xfb4934),
     {c(0x83a598), c(0xb8bb26), c(0xfabd2f), c(0xfb4934),
      c(0xd3869b), c(0x8ec07c), c(0xfe8019), c(0xebdbb2)}},
    {"github-light", "GitHub Light",
     "GitHub Primer light; familiar white and blue-grey.",
     kLight,
     c(0xffffff), c(0x1f2328), c(0xf6f8fa), c(0x0969da), c(0xddf4ff),
     c(0xd0d7de), c(0x59636e), c(0x1a7f37), c(0x9a6700), c(0xcf222e),
     {c(0x0969da), c(0x1a7f37), c(0x9a6700), c(0xcf222e),
      c(0x8250df), c(0x1b7c83), c(0xbc4c00), c(0xbf3989)}},
    {"catppuccin-latte", "Catppuccin Latte",
     "Pastel light flavour of Catppuccin.",
     kLight,
     c(0xeff1f5), c(0x4c4f69), c(0xe6e9ef), c(0x8839ef), c(0xccd0da),
     c(0xbcc0cc), c(0x5c5f77), c(0x2f8a20), c(0xdf8e1d), c(0xd20f39),
     {c(0x1e66f5), c(0x2f8a20), c(0xdf8e1d), c(0xd20f39),
      c(0x8839ef), c(0x179299), c(0xfe640b), c(0xea76cb)}},
    {"solarized-light", "Solarized Light",
     "Ink-on-cream Solarized counterpart sharing the accent set.",
     kLight,
     c(0xfdf6e3), c(0x586e75), c(0xeee8d5), c(0x268bd2), c(0xeee8d5),
     c(0x93a1a1), c(0x657b83), c(0x6b7f00), c(0xb58900), c(0xdc322f),
     {c(0x268bd2), c(0x6b7f00), c(0xb58900), c(0xdc322f),
      c(0x6c71c4), c(0x2aa198), c(0xcb4b16), c(0xd33682)}},
}};
// clang-format on

const QzTheme* qz_theme_find(const std::string& key) {
    for (const QzTheme& t : kQzThemes) {
        if (key == t.key) return &t;
    }
    return nullptr;
}

std::string qz_theme_listing() {
    std::string out = "Available themes (--theme <name> or QUARTZEL_THEME=<name>):\n";
    for (const QzTheme& t : kQzThemes) {
        // "  %-20s %s (%s)\n": the key left-aligned in at least 20 columns.
        std::string key = t.key;
        if (key.size() < 20) key.append(20 - key.size(), ' ');
        out += "  " + key + " " + t.description + " (" + (t.dark ? "dark" : "light") + ")\n";
    }
    return out;
}

const QzTheme*& qz_theme_active_ref() {
    static const QzTheme* active = nullptr;
    return active;
}

void qz_apply_design(const QzTheme* theme) {
    if (theme == nullptr) return;
    if (xf::rounded_vetoed_by_env()) return;
    xf::Design& d = xf::design_ref();
    d.enabled = true;
    d.radius_scale_large = 1.1;
    d.radius_scale_small = 0.5;
    d.text_pad_scale = 0.9;
    d.radius_base = 16;
    d.card_border = 1;
    d.shadow_dy = 6;
    d.shadow_blur = 16;
    d.shadow_alpha = theme->dark ? kShadowAlphaDark : kShadowAlphaLight;
    d.highlight_mix = 0.07;
    d.shade_mix = 0.05;
    d.backdrop = widen(theme->bg);
}
