// Style registration and lookup, and the colour, font and text-width caches
// with their limits, on a real display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "display_fixture.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

using toolkit_test::DisplayTest;
using toolkit_test::kFixed13;
using toolkit_test::make_manager;

// Registers styles, allocates colours, loads fonts and measures text on the display, then compares
// the results and the cache sizes with fixed rules. The caches are reached through free functions
// and not through a manager, so the tests take a size first and check its growth, or fill up from
// whatever is there. The case without any font needs a process of its own: StylesWithoutFonts
// starts this program again with only StylesProbe selected, and judges it by exit status and
// printed lines.
class Styles : public DisplayTest {};

TEST_F(Styles, EmptyRegistryGivesTheBuiltInStyle) {
    SStyle_Manager m = make_manager();
    // With nothing registered there is no current style to fall back on, so an empty, a usual and
    // an unknown name all end at the same default values.
    for (const char* name : {"", "default", "missing"}) {
        const SStyle s = m.resolve(name);
        EXPECT_EQ(s.bg, 0u) << name;
        EXPECT_EQ(s.fg, 0u) << name;
        EXPECT_EQ(s.border, 0u) << name;
        EXPECT_EQ(s.font, nullptr) << name;
        EXPECT_EQ(s.radius, 0) << name;
        EXPECT_EQ(s.border_width, 1) << name;
        EXPECT_FALSE(s.has_rgb) << name;
        EXPECT_TRUE(s.name.empty()) << name;
    }
}

TEST_F(Styles, RegistrationAllocatesAndLoads) {
    SStyle_Manager m = make_manager();
    m.add_style_ex("default", {255, 255, 255}, {200, 210, 220}, {10, 20, 30}, {1, 2, 3}, 6, 1,
                   kFixed13);
    // Out-of-range channels are stored as given; only the low 8 bits reach
    // the display.
    m.add_style_ex("odd", {256 + 16, -1, 512}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 2, "");
    ASSERT_EQ(m.styles.size(), 2u);
    const SStyle d = m.resolve("default");
    EXPECT_EQ(d.name, "default");
    EXPECT_EQ(d.bg, 0xFFFFFFu);
    // The second colour is the pressed background: 200, 210, 220 is 0xC8, 0xD2, 0xDC.
    EXPECT_EQ(d.bg_pressed, 0xC8D2DCu);
    EXPECT_EQ(d.border, 0x0A141Eu);
    EXPECT_EQ(d.fg, 0x010203u);
    EXPECT_TRUE(d.has_rgb);
    EXPECT_EQ(d.radius, 6);
    ASSERT_NE(d.font, nullptr);
    EXPECT_GT(d.font->ascent + d.font->descent, 0);
    const SStyle odd = m.resolve("odd");
    EXPECT_EQ(odd.bg_rgb.r, 272);
    EXPECT_EQ(odd.bg_rgb.g, -1);
    // 272 is 0x110 and keeps 0x10, -1 keeps 0xFF, and 512 is 0x200 and keeps 0x00, which gives
    // 0x10FF00.
    EXPECT_EQ(odd.bg, 0x10FF00u);
    EXPECT_EQ(odd.border_width, 2);
    EXPECT_NE(odd.font, nullptr) << "an empty font name falls back to fixed";
    // The same pointer, not just an equal font: registration took it from the shared font cache.
    EXPECT_EQ(odd.font, xf::load_font_cached(dpy(), "fixed"));
}

TEST_F(Styles, LookupRules) {
    SStyle_Manager m = make_manager();
    // The red channel serves as a tag that tells which registration a lookup found.
    m.add_style_ex("a", {1, 0, 0}, {}, {}, {}, 0, 1, "fixed");
    m.add_style_ex("b", {2, 0, 0}, {}, {}, {}, 0, 1, "fixed");
    m.add_style_ex("a", {3, 0, 0}, {}, {}, {}, 0, 1, "fixed");
    EXPECT_EQ(m.resolve("a").bg_rgb.r, 1) << "the first registered of a name wins";
    EXPECT_EQ(m.resolve("A").bg_rgb.r, 1) << "unknown (case matters): current, index 0";
    m.current = 1;
    // An empty name goes straight to the current style, now index 1, which is "b".
    EXPECT_EQ(m.resolve("").bg_rgb.r, 2);
    EXPECT_EQ(m.resolve("nope").bg_rgb.r, 2);
    // Past the end of the list. The lookup falls back to index 0 and also writes that index back
    // to current; the negative value below takes the same path.
    m.current = 5;
    EXPECT_EQ(m.resolve("").bg_rgb.r, 1);
    EXPECT_EQ(m.current, 0) << "an out-of-range current is reset";
    m.current = -3;
    EXPECT_EQ(m.resolve("zzz").bg_rgb.r, 1);
    EXPECT_EQ(m.current, 0);
    // Lookups are independent copies.
    SStyle copy = m.resolve("b");
    copy.name = "changed";
    EXPECT_EQ(m.resolve("b").name, "b");
}

TEST_F(Styles, ColourCacheStoresOncePerColour) {
    // The checks below count from here, so colours cached earlier do not matter. This colour must
    // not be among them, or the first request would add nothing.
    const std::size_t before = xf::color_cache_size();
    EXPECT_EQ(xf::alloc_color_cached(dpy(), 0, 12, 34, 56), 0x0C2238u);
    // Asked only after a cache call, since the switch is undecided before one. If caching were
    // off, the size checks here could not hold.
    EXPECT_EQ(xf::no_cache(), 0);
    EXPECT_EQ(xf::color_cache_size(), before + 1);
    EXPECT_EQ(xf::alloc_color_cached(dpy(), 0, 12, 34, 56), 0x0C2238u);
    // 12 + 256 is 268, whose low 8 bits are 12 again, so this finds the entry stored above.
    EXPECT_EQ(xf::alloc_color_cached(dpy(), 0, 12 + 256, 34, 56), 0x0C2238u)
        << "the key uses the low 8 bits";
    EXPECT_EQ(xf::color_cache_size(), before + 1);
    xf::alloc_color_cached(dpy(), 1, 12, 34, 56);
    EXPECT_EQ(xf::color_cache_size(), before + 2) << "the screen is part of the key";
}

TEST_F(Styles, FontCacheStoresSuccessesOnly) {
    EXPECT_EQ(xf::load_font_cached(dpy(), ""), nullptr);
    XFontStruct* a = xf::load_font_cached(dpy(), "helvetica");
    ASSERT_NE(a, nullptr);
    const std::size_t size = xf::font_cache().size();
    EXPECT_EQ(xf::load_font_cached(dpy(), "helvetica"), a) << "loaded once";
    EXPECT_EQ(xf::font_cache().size(), size);
    XFontStruct* b = xf::load_font_cached(dpy(), "-misc-fixed-bold-r-normal--18-*");
    ASSERT_NE(b, nullptr);
    // Different font ids show that two fonts were really loaded, and not one font found under two
    // names.
    EXPECT_NE(b->fid, a->fid);
    EXPECT_EQ(xf::font_cache().size(), size + 1);
}

TEST_F(Styles, TextWidthCacheEmptiesPastItsLimit) {
    XFontStruct* font = xf::load_font_cached(dpy(), kFixed13);
    ASSERT_NE(font, nullptr);
    // Four bytes at 8 pixels each; no font is needed for this estimate.
    EXPECT_EQ(xf::text_width_cached(nullptr, "abcd"), 32) << "8 pixels a byte without a font";
    const int w = xf::text_width_cached(font, "hopmeter");
    EXPECT_EQ(w, XTextWidth(font, "hopmeter", 8));
    EXPECT_GT(w, 0);
    // Distinct texts until the cache holds 8193 entries.
    // "t" followed by the number, built by appending: GCC 12 at -O3 warns
    // falsely (-Wrestrict) on a literal + std::string concatenation.
    auto text_of = [](int n) {
        std::string s = "t";
        s += std::to_string(n);
        return s;
    };
    int i = 0;
    // This ends only if the cache can really hold 8193 entries. Were it emptied at a smaller size,
    // the loop would never finish, so change this number together with the limit.
    while (xf::text_width_cache_size() < 8193) {
        xf::text_width_cached(font, text_of(i++));
    }
    EXPECT_EQ(xf::text_width_cache_size(), 8193u);
    // The last text the loop stored, so it is certain to be a hit.
    xf::text_width_cached(font, text_of(i - 1));
    EXPECT_EQ(xf::text_width_cache_size(), 8193u) << "a hit adds nothing";
    // The cache is emptied only when a new text arrives and finds it over the limit, which is why
    // the 8193 entries survived the hit above.
    xf::text_width_cached(font, "the 8194th");
    EXPECT_EQ(xf::text_width_cache_size(), 1u) << "emptied, then holds only the new text";
    EXPECT_EQ(xf::text_width_cached(font, "the 8194th"), XTextWidth(font, "the 8194th", 10));
}

// Without a font a letter takes 8 pixels and the dots 24. In 40 pixels two letters and the dots
// fit exactly, 16 + 24. In 24 the dots stand alone. In 20 even the dots are too wide, so the text
// is cut plainly to two letters, and in 7 not one letter fits. A width of zero or less gives an
// empty text.
TEST_F(Styles, FitText) {
    const SStyle plain;  // no font: 8 pixels a byte
    struct Case {
        const char* text;
        int max_w;
        const char* expected;
    } cases[] = {
        {"abcdefgh", 0, ""},       {"abcdefgh", -5, ""},   {"abcdefgh", 64, "abcdefgh"},
        {"abcdefgh", 40, "ab..."}, {"abcdefgh", 20, "ab"}, {"abcdefgh", 24, "..."},
        {"abcdefgh", 7, ""},       {"", 10, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xf::fit_text(plain, c.text, c.max_w), c.expected) << c.text << " in " << c.max_w;
    }
    SStyle fonted;
    fonted.font = xf::load_font_cached(dpy(), kFixed13);
    ASSERT_NE(fonted.font, nullptr);
    const std::string text = "Show example data";
    const int full = xf::text_width_cached(fonted.font, text);
    EXPECT_EQ(xf::fit_text(fonted, text, full), text);
    // One pixel short of the full width is the smallest lack of room that forces a cut.
    const std::string cut = xf::fit_text(fonted, text, full - 1);
    // Fatal, because size() - 3 below would wrap round on a shorter result.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(xf::text_width_cached(fonted.font, cut), full - 1);
}

// Run in a child of the test below, under a font configuration that has no
// fonts: every registration fails and says so on standard output.
TEST(StylesProbe, NoFontsAtAll) {
    // In an ordinary run of the whole program fonts are present and _Exit would end all the tests,
    // so this runs only when the parent sets the variable.
    if (!std::getenv("TOOLKIT_FONT_PROBE")) GTEST_SKIP() << "only as a child of StylesWithoutFonts";
    SStyle_Manager m = make_manager();
    ASSERT_NE(m.dpy, nullptr);
    m.add_style_ex("default", {1, 2, 3}, {}, {}, {}, 6, 1, kFixed13);
    m.add_style_ex("bare", {1, 2, 3}, {}, {}, {}, 6, 1, "");
    // _Exit does not flush stdio, and the parent has sent standard output to a file, where lines
    // are normally buffered. Without this the failure lines could be lost.
    std::fflush(stdout);
    // Nothing registered: lookups give the built-in empty style.
    const SStyle s = m.resolve("default");
    // Status 0 needs all three conditions. Leaving here also skips the normal end of the test run.
    std::_Exit(m.styles.empty() && !s.has_rgb && s.font == nullptr ? 0 : 1);
}

TEST(StylesWithoutFonts, FailureLineAndNothingRegistered) {
    // readlink writes no terminator; the zeroed array and the one byte held back supply it.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // An array and not a pointer to a literal, as mkdtemp writes the final name over the X's.
    char dir[] = "/tmp/toolkit-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string conf = std::string(dir) + "/empty.conf";
    const std::string out = std::string(dir) + "/out.txt";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the child starts.
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig></fontconfig>\n";
    const std::string cmd = "env FONTCONFIG_FILE='" + conf + "' TOOLKIT_FONT_PROBE=1 '" + self +
                            "' --gtest_filter=StylesProbe.NoFontsAtAll >'" + out + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The output has been read by now. Removing the files before the assertions cleans up even
    // when one of them returns early.
    std::remove(conf.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "nothing registered";
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        // The file also holds the test runner's own output; only the failure lines are compared.
        if (line.rfind("Failed to load", 0) == 0) lines.push_back(line);
    }
    // One line per registration, in order. The first lists the requested name and then the
    // fallbacks; the second was given an empty name, so only the fallbacks were tried.
    const std::vector<std::string> expected = {
        "Failed to load any font (tried: -misc-fixed-medium-r-normal--13-*, fixed, helvetica)",
        "Failed to load any font (tried: fixed, helvetica)",
    };
    EXPECT_EQ(lines, expected) << text.str();
}

}  // namespace
