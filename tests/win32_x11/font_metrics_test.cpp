// CreateFontW, GetTextMetricsW and GetTextExtentPoint32W with only
// fonts-dejavu-core installed: the requested heights, fixed against
// proportional pitch, extents of prefixes, bold against regular, the room
// the stand-ins for the design faces take, and
// creation failing when no font exists.
#include <sys/wait.h>

#include <cmath>

#include "font_fixture.h"

namespace {

using fonttest::Canvas;
using fonttest::make_font;

const bool g_fonts_ready = fonttest::use_dejavu_only();

struct Selected {
    Selected(HDC dc, HFONT font) : dc(dc), font(font), old(SelectObject(dc, font)) {}
    ~Selected() {
        SelectObject(dc, old);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

int extent(HDC dc, const std::wstring& s) {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size));
    return size.cx;
}

TEST(FontSetup, OnlyDejaVuIsVisible) {
    ASSERT_TRUE(g_fonts_ready);
    std::vector<std::string> files = fonttest::visible_font_files();
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) EXPECT_EQ(f.rfind(fonttest::kDejaVuDir, 0), 0u) << f;
}

TEST(FontMetrics, HeightsFollowTheRequest) {
    Canvas c(8, 8);
    ASSERT_TRUE(c.ok());
    for (bool fixed : {true, false}) {
        for (int h : {-9, -13, -18, -32, -60, 10, 16, 25, 48}) {
            SCOPED_TRACE(testing::Message() << (fixed ? "Consolas " : "Tahoma ") << h);
            HFONT font = make_font(h, fixed);
            ASSERT_NE(font, nullptr);
            Selected sel(c.dc(), font);
            TEXTMETRICW tm{};
            ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            // Negative: the character (em) height; positive: the cell height.
            int measured = h < 0 ? tm.tmHeight - tm.tmInternalLeading : tm.tmHeight;
            EXPECT_NEAR(measured, h < 0 ? -h : h, 1);
            EXPECT_GT(tm.tmAscent, tm.tmDescent);
            EXPECT_GT(tm.tmDescent, 0);
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_LE(tm.tmAveCharWidth, tm.tmMaxCharWidth);
            EXPECT_LE(tm.tmFirstChar, L' ');
            EXPECT_GE(tm.tmLastChar, L'~');
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), L"Ag", 2, &size));
            EXPECT_EQ(size.cy, tm.tmHeight);
        }
    }
}

// DejaVu stands in for the design's faces and takes their room: their
// ascent and descent, Consolas' advance of 1126 units per 2048 and
// Tahoma's letter-weighted advance of 972 (usWinAscent / usWinDescent
// 1884 / 514 and 2049 / 423).
TEST(FontMetrics, StandInsTakeTheDesignFacesRoom) {
    struct Face {
        bool fixed;
        double ascent, descent, advance;
    };
    const Face faces[] = {{true, 1884, 514, 1126}, {false, 2049, 423, 972}};
    // English letter frequencies of 'a' to 'z', the weights of that advance.
    const int weights[26] = {8167, 1492, 2782, 4253, 12702, 2228, 2015, 6094, 6966,
                             153,  772,  4025, 2406, 6749,  7507, 1929, 95,   5987,
                             6327, 9056, 2758, 978,  2360,  150,  1974, 74};
    Canvas c(8, 8);
    for (const Face& f : faces) {
        for (int em : {11, 13, 16, 20}) {
            SCOPED_TRACE(testing::Message() << (f.fixed ? "Consolas " : "Tahoma ") << em);
            Selected sel(c.dc(), make_font(-em, f.fixed));
            TEXTMETRICW tm{};
            ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
            EXPECT_EQ(tm.tmAscent, std::lround(em * f.ascent / 2048));
            EXPECT_EQ(tm.tmDescent, std::lround(em * f.descent / 2048));
            double total = 0, weight = 0;
            for (int i = 0; i < 26; ++i) {
                total += extent(c.dc(), std::wstring(1, static_cast<wchar_t>(L'a' + i))) *
                         static_cast<double>(weights[i]);
                weight += weights[i];
            }
            const double want = em * f.advance / 2048;
            if (f.fixed)
                EXPECT_EQ(extent(c.dc(), L"M"), std::lround(want));
            else
                EXPECT_NEAR(total / weight, want, 0.5);
        }
    }
}

TEST(FontMetrics, FixedPitchFaceHasEqualAdvancesProportionalDoesNot) {
    Canvas c(8, 8);
    for (int h : {-11, -13, -20}) {
        SCOPED_TRACE(h);
        {
            Selected sel(c.dc(), make_font(h, true));
            EXPECT_EQ(extent(c.dc(), L"iiii"), extent(c.dc(), L"MMMM"));
            EXPECT_EQ(extent(c.dc(), L"M"), extent(c.dc(), L"."));
            TEXTMETRICW tm{};
            GetTextMetricsW(c.dc(), &tm);
            EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "set means variable pitch";
            EXPECT_EQ(tm.tmAveCharWidth, extent(c.dc(), L"M"));
        }
        {
            Selected sel(c.dc(), make_font(h, false));
            EXPECT_LT(extent(c.dc(), L"iiii"), extent(c.dc(), L"MMMM"));
            TEXTMETRICW tm{};
            GetTextMetricsW(c.dc(), &tm);
            EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
        }
    }
}

TEST(FontMetrics, ExtentGrowsWithThePrefixAndAddsUpWithoutKerning) {
    Canvas c(8, 8);
    const std::wstring text = L"AVATAR To, WAVE: fi\u00e9\u20ac j";
    for (bool fixed : {true, false}) {
        Selected sel(c.dc(), make_font(-15, fixed));
        int previous = 0, sum = 0;
        for (size_t n = 1; n <= text.size(); ++n) {
            int w = extent(c.dc(), text.substr(0, n));
            EXPECT_GE(w, previous) << n;
            previous = w;
            sum += extent(c.dc(), text.substr(n - 1, 1));
        }
        // GDI places glyphs by their advances alone ("AV" is not kerned).
        EXPECT_EQ(previous, sum);
        EXPECT_EQ(extent(c.dc(), L""), 0);
    }
}

TEST(FontMetrics, BoldIsNotNarrowerThanRegular) {
    Canvas c(8, 8);
    for (bool fixed : {true, false}) {
        for (int h : {-10, -13, -24}) {
            SCOPED_TRACE(testing::Message() << fixed << " " << h);
            TEXTMETRICW regular_tm{}, bold_tm{};
            int regular = 0, bold = 0;
            {
                Selected sel(c.dc(), make_font(h, fixed, FW_NORMAL));
                GetTextMetricsW(c.dc(), &regular_tm);
                regular = extent(c.dc(), L"Hello, World");
            }
            {
                Selected sel(c.dc(), make_font(h, fixed, FW_BOLD));
                GetTextMetricsW(c.dc(), &bold_tm);
                bold = extent(c.dc(), L"Hello, World");
            }
            EXPECT_GE(bold, regular);
            EXPECT_GE(bold_tm.tmAveCharWidth, regular_tm.tmAveCharWidth);
            EXPECT_EQ(bold_tm.tmWeight, FW_BOLD);
            EXPECT_EQ(regular_tm.tmWeight, FW_NORMAL);
        }
    }
}

TEST(FontMetrics, AWidthStretchesTheAverageCharacterWidth) {
    Canvas c(8, 8);
    for (int width : {4, 9, 16}) {
        SCOPED_TRACE(width);
        HFONT font = CreateFontW(-16, width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                 FIXED_PITCH | FF_MODERN, L"Consolas");
        Selected sel(c.dc(), font);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
        EXPECT_NEAR(tm.tmAveCharWidth, width, 1);
        EXPECT_NEAR(extent(c.dc(), L"MMMMMMMMMM"), 10 * width, 10);
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 16, 1) << "the height stays";
    }
}

TEST(FontMetrics, ADcWithoutAFontMeasuresWithTheDefaultFont) {
    Canvas c(8, 8);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_GT(extent(c.dc(), L"abc"), 0);
}

TEST(FontMetrics, BadArgumentsFail) {
    Canvas c(8, 8);
    SIZE size{};
    TEXTMETRICW tm{};
    EXPECT_FALSE(GetTextMetricsW(nullptr, &tm));
    EXPECT_FALSE(GetTextMetricsW(c.dc(), nullptr));
    EXPECT_FALSE(GetTextExtentPoint32W(c.dc(), L"a", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(c.dc(), nullptr, 2, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(c.dc(), L"a", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32W(reinterpret_cast<HDC>(&size), L"a", 1, &size));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    // Odd requests still give a usable font.
    for (int h : {0, 1, -1, 5000, -100000}) {
        SCOPED_TRACE(h);
        HFONT f = make_font(h, false);
        ASSERT_NE(f, nullptr);
        Selected sel(c.dc(), f);
        ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
        EXPECT_GT(tm.tmHeight, 0);
    }
}

// With no font at all CreateFontW returns null (in a child, whose fontconfig
// is pointed at an empty configuration).
TEST(FontMetrics, NoFontsGiveNull) {
    pid_t pid = fork();
    if (pid == 0) {
        char dir[] = "/tmp/hopmeter-nofonts-XXXXXX";
        if (!mkdtemp(dir)) _exit(2);
        std::string conf = std::string(dir) + "/fonts.conf";
        FILE* f = std::fopen(conf.c_str(), "w");
        if (!f) _exit(2);
        std::fprintf(
            f, "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n", dir);
        std::fclose(f);
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        if (FcInitReinitialize() != FcTrue) _exit(3);
        HFONT font = make_font(-13, false);
        std::filesystem::remove_all(dir);
        _exit(font == nullptr ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
