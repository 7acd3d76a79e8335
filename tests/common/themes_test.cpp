// The theme catalogue (names, order, colours by value), key lookup, the
// listing, and what qz_apply_design does to the design record.
#include "common/themes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "scoped_env.h"
#include "toolkit/design/design.h"

namespace {

using testsupport::ScopedEnv;

// Gives a colour as six lower-case hex digits with no leading "#", the form the tables below use,
// so {0x2e, 0x34, 0x40} becomes "2e3440". EXPECT_EQ can then compare text and print a readable
// difference on failure.
std::string hex(QzRgb8 c) {
    // Six digits and the terminating null take seven bytes; snprintf is bounded by the buffer's
    // size.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

TEST(ThemeCatalogue, TwelveKeysInListingOrder) {
    const char* const keys[] = {"github-dark",  "one-dark",         "dracula",
                                "monokai",      "tokyo-night",      "catppuccin-mocha",
                                "nord",         "solarized-dark",   "gruvbox-dark",
                                "github-light", "catppuccin-latte", "solarized-light"};
    // An ASSERT rather than an EXPECT: the loop and the fixed indices below reach up to 11, so a
    // shorter catalogue has to end the test here.
    ASSERT_EQ(kQzThemes.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(kQzThemes[i].key, keys[i]) << i;
        // The last three are the light ones.
        EXPECT_EQ(kQzThemes[i].dark, i < 9) << keys[i];
    }
    // Index 5 is "catppuccin-mocha" and index 11 "solarized-light" in the order checked above, so
    // moving a theme means changing these indices too.
    EXPECT_STREQ(kQzThemes[5].title, "Catppuccin Mocha");
    EXPECT_STREQ(kQzThemes[11].description,
                 "Ink-on-cream Solarized counterpart sharing the accent set.");
}

// The expected colours of one theme, written as hex() prints them: lower case, no "#". Upper-case
// digits would fail, since the comparison is on text.
struct ColourRow {
    const char* key;
    // bg fg panel accent highlight border muted green yellow red
    const char* named[10];
    // Compared index by index with the theme's palette, so the order matters here as well.
    const char* palette[8];
};

// Rows copied from the published scheme table, spread over dark and light
// themes and over every field.
const ColourRow kColourRows[] = {
    {"github-dark",
     {"0d1117", "e6edf3", "161b22", "2f81f7", "1f6feb", "30363d", "8b949e", "3fb950", "d29922",
      "f85149"},
     {"2f81f7", "3fb950", "d29922", "f85149", "bc8cff", "39c5cf", "db6d28", "f778ba"}},
    {"monokai",
     {"272822", "f8f8f2", "3e3d31", "66d9ef", "49483e", "75715e", "a59f85", "a6e22e", "e6db74",
      "f92672"},
     {"66d9ef", "a6e22e", "e6db74", "f92672", "ae81ff", "a1efe4", "fd971f", "f8f8f2"}},
    {"catppuccin-mocha",
     {"1e1e2e", "cdd6f4", "313244", "cba6f7", "45475a", "585b70", "a6adc8", "a6e3a1", "f9e2af",
      "f38ba8"},
     {"89b4fa", "a6e3a1", "f9e2af", "f38ba8", "cba6f7", "94e2d5", "fab387", "f5c2e7"}},
    {"gruvbox-dark",
     {"282828", "ebdbb2", "3c3836", "83a598", "504945", "665c54", "bdae93", "b8bb26", "fabd2f",
      "fb4934"},
     {"83a598", "b8bb26", "fabd2f", "fb4934", "d3869b", "8ec07c", "fe8019", "ebdbb2"}},
    {"catppuccin-latte",
     {"eff1f5", "4c4f69", "e6e9ef", "8839ef", "ccd0da", "bcc0cc", "5c5f77", "2f8a20", "df8e1d",
      "d20f39"},
     {"1e66f5", "2f8a20", "df8e1d", "d20f39", "8839ef", "179299", "fe640b", "ea76cb"}},
    {"solarized-light",
     {"fdf6e3", "586e75", "eee8d5", "268bd2", "eee8d5", "93a1a1", "657b83", "6b7f00", "b58900",
      "dc322f"},
     {"268bd2", "6b7f00", "b58900", "dc322f", "6c71c4", "2aa198", "cb4b16", "d33682"}},
};

TEST(ThemeCatalogue, ColoursMatchTheSchemeTable) {
    for (const ColourRow& row : kColourRows) {
        SCOPED_TRACE(row.key);
        const QzTheme* t = qz_theme_find(row.key);
        // Ends the test on an unknown key, because the lines below dereference the pointer.
        ASSERT_NE(t, nullptr);
        // Lines the theme's fields up with ColourRow::named. The comparison goes by position only,
        // so this order and the one noted in the struct must change together.
        const QzRgb8 named[10] = {t->bg,     t->fg,    t->panel, t->accent, t->highlight,
                                  t->border, t->muted, t->green, t->yellow, t->red};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(hex(named[i]), row.named[i]) << "field " << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(hex(t->palette[i]), row.palette[i]) << "palette " << i;
    }
    // Channel order is red, green, blue.
    const QzTheme* nord = qz_theme_find("nord");
    ASSERT_NE(nord, nullptr);
    // Nord's three background channels all differ, so swapping any two of them fails at least one
    // of these checks.
    EXPECT_EQ(nord->bg.r, 0x2e);
    EXPECT_EQ(nord->bg.g, 0x34);
    EXPECT_EQ(nord->bg.b, 0x40);
}

TEST(ThemeCatalogue, KeysAreUniqueLowerCaseWords) {
    std::set<std::string> seen;
    for (const QzTheme& t : kQzThemes) {
        std::string key = t.key;
        // insert() reports false in .second when the key is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(seen.insert(key).second) << key;
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << key;
    }
}

TEST(ThemeLookup, ExactCaseSensitiveKeysOnly) {
    // Compares addresses, not contents: the lookup must return a pointer to the catalogue's own
    // entry, and a copy with equal fields would fail.
    for (const QzTheme& t : kQzThemes) EXPECT_EQ(qz_theme_find(t.key), &t) << t.key;
    // Near misses of real keys: other case, a leading or trailing space, only the first or last
    // part of a key, and the empty string. Each must give null, so there is no trimming, case
    // folding or partial matching.
    const char* const misses[] = {"GitHub-Dark", "NORD",  "dark", "light",  "",
                                  "nord ",       " nord", "Nord", "github", "solarized"};
    for (const char* m : misses) EXPECT_EQ(qz_theme_find(m), nullptr) << "[" << m << "]";
}

TEST(ThemeLookup, ListingShowsKeyDescriptionAndDarkness) {
    std::string listing = qz_theme_listing();
    const std::string head = "Available themes (--theme <name> or QUARTZEL_THEME=<name>):\n";
    // Checks the heading alone first, so that a wrong heading stops the test and prints the
    // listing before any theme line is compared.
    ASSERT_EQ(listing.compare(0, head.size(), head), 0) << listing;
    std::string expected = head;
    for (const QzTheme& t : kQzThemes) {
        char line[256];
        // The key is padded to 20 columns and followed by one space, so "nord" has 17 spaces
        // before its description.
        std::snprintf(line, sizeof line, "  %-20s %s (%s)\n", t.key, t.description,
                      t.dark ? "dark" : "light");
        expected += line;
    }
    // Equality over the whole text also fixes the catalogue order and rules out anything after the
    // last theme.
    EXPECT_EQ(listing, expected);
    // Spot-check two lines as they appear to the user; the title is not shown.
    EXPECT_NE(listing.find("  nord                 Arctic north-bluish polar-night and frost "
                           "palette. (dark)\n"),
              std::string::npos);
    EXPECT_NE(listing.find("  catppuccin-latte     Pastel light flavour of Catppuccin. (light)\n"),
              std::string::npos);
    EXPECT_EQ(listing.find("Catppuccin Latte"), std::string::npos);
}

// --- qz_apply_design ---

class ApplyDesignTest : public ::testing::Test {
  protected:
    // The record behind design_ref() outlives a single test, so each test starts by putting it
    // back to its defaults; otherwise the result would depend on which test ran before.
    ApplyDesignTest() : rounded_("QUARTZEL_ROUNDED", nullptr) { xf::design_ref() = xf::Design{}; }
    ScopedEnv rounded_;
};

// The values of a default-constructed xf::Design. The backdrop 13, 17, 23 is 0x0d1117, the same
// colour as the github-dark background.
void expect_initial_design(const xf::Design& d) {
    EXPECT_FALSE(d.enabled);
    EXPECT_DOUBLE_EQ(d.shadow_alpha, 0.45);
    EXPECT_EQ(d.backdrop.r, 13);
    EXPECT_EQ(d.backdrop.g, 17);
    EXPECT_EQ(d.backdrop.b, 23);
}

TEST_F(ApplyDesignTest, NullThemeChangesNothing) {
    qz_apply_design(nullptr);
    expect_initial_design(xf::design_ref());
    EXPECT_FALSE(xf::rounded_enabled());
}

// The shadow is 0.18 for light themes and 0.45 for dark ones, and the backdrop is the theme's
// background: nord's 2e3440 becomes 46, 52, 64. The other fields are the same for every theme.
TEST_F(ApplyDesignTest, WritesWholeRecordWithShadowByDarkness) {
    const struct {
        const char* key;
        double shadow_alpha;
        int r, g, b;
    } cases[] = {
        {"solarized-light", 0.18, 253, 246, 227},
        {"nord", 0.45, 46, 52, 64},
        {"github-light", 0.18, 255, 255, 255},
        {"github-dark", 0.45, 13, 17, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Start from a scrambled record so that every field must be written.
        xf::Design scrambled;
        // No field set to -1 here has -1 as its expected value, so one that qz_apply_design skips
        // fails its check below.
        scrambled.radius_scale_large = scrambled.radius_scale_small = -1;
        scrambled.text_pad_scale = scrambled.highlight_mix = scrambled.shade_mix = -1;
        scrambled.radius_base = scrambled.card_border = scrambled.shadow_dy = -1;
        scrambled.shadow_blur = -1;
        xf::design_ref() = scrambled;
        qz_apply_design(qz_theme_find(c.key));
        const xf::Design& d = xf::design_ref();
        EXPECT_TRUE(d.enabled);
        EXPECT_DOUBLE_EQ(d.radius_scale_large, 1.1);
        EXPECT_DOUBLE_EQ(d.radius_scale_small, 0.5);
        EXPECT_DOUBLE_EQ(d.text_pad_scale, 0.9);
        EXPECT_EQ(d.radius_base, 16);
        EXPECT_EQ(d.card_border, 1);
        EXPECT_EQ(d.shadow_dy, 6);
        EXPECT_EQ(d.shadow_blur, 16);
        EXPECT_DOUBLE_EQ(d.shadow_alpha, c.shadow_alpha);
        EXPECT_DOUBLE_EQ(d.highlight_mix, 0.07);
        EXPECT_DOUBLE_EQ(d.shade_mix, 0.05);
        EXPECT_EQ(d.backdrop.r, c.r);
        EXPECT_EQ(d.backdrop.g, c.g);
        EXPECT_EQ(d.backdrop.b, c.b);
    }
}

TEST_F(ApplyDesignTest, RoundedVetoIsExactlyZeroOrLowerCaseOff) {
    const struct {
        const char* value;
        bool applied;
    } cases[] = {
        {"0", false}, {"off", false}, {"OFF", true}, {"Off", true},  {"no", true},
        {"1", true},  {"", true},     {"00", true},  {"off ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("QUARTZEL_ROUNDED=[") + c.value + "]");
        // Reset for each row, since a row that applied the theme leaves enabled set and a vetoed
        // row after it would then seem to have applied it.
        xf::design_ref() = xf::Design{};
        // Must be in place before qz_apply_design runs; declared inside the loop, it lasts until
        // the end of this row's checks.
        ScopedEnv env("QUARTZEL_ROUNDED", c.value);
        qz_apply_design(qz_theme_find("nord"));
        EXPECT_EQ(xf::design_ref().enabled, c.applied);
        // A veto leaves the record untouched rather than only clearing enabled: red stays at the
        // default 13 instead of nord's 0x2e, which is 46.
        EXPECT_EQ(xf::design_ref().backdrop.r, c.applied ? 46 : 13);
        EXPECT_EQ(xf::rounded_enabled(), c.applied);
    }
}

}  // namespace
