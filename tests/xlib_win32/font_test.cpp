// X font names onto the two faces, the metrics record, measuring and the
// baseline of drawn text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// <windows.h> before xlib.h, whose ControlMask macro would break it.
#ifdef _WIN32
#include <windows.h>
#endif

#include "support.h"
#include "xlib/xlib.h"

namespace {

// Whether GDI has the face itself rather than a stand-in for it. Wine has
// no Consolas; our Linux Win32 maps it to a face of its metrics.
bool face_installed(const wchar_t* face) {
#ifdef _WIN32
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             FIXED_PITCH | FF_MODERN, face);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t got[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, got);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return wcscmp(got, face) == 0;
#else
    (void)face;
    return true;
#endif
}

constexpr uint32_t kPaper = 0xFFFFFF;

class XlibFontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = XOpenDisplay(nullptr);
        ASSERT_NE(d_, nullptr);
    }
    void TearDown() override { XCloseDisplay(d_); }

    XFontStruct* load(const char* name) {
        XFontStruct* f = XLoadQueryFont(d_, name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    int line_height(const char* name) {
        XFontStruct* f = load(name);
        return f ? f->ascent + f->descent : -1;
    }

    // Draws text black on a white w x h pixmap and returns the pixmap.
    Pixmap ink(XFontStruct* f, const char* text, int x, int y, int w = 120, int h = 40) {
        Pixmap p = XCreatePixmap(d_, 1, w, h, 24);
        GC gc = XCreateGC(d_, p, 0, nullptr);
        XSetForeground(d_, gc, kPaper);
        XFillRectangle(d_, p, gc, 0, 0, w, h);
        XSetForeground(d_, gc, 0);
        if (f) XSetFont(d_, gc, f->fid);
        EXPECT_EQ(XDrawString(d_, p, gc, x, y, text, static_cast<int>(strlen(text))), 1);
        XFreeGC(d_, gc);
        return p;
    }
    std::string pixels(Pixmap p, int w = 120, int h = 40) {
        std::string out;
        XImage* img = XGetImage(d_, p, 0, 0, w, h, AllPlanes, ZPixmap);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) out += XGetPixel(img, x, y) == kPaper ? '.' : '#';
        }
        XDestroyImage(img);
        return out;
    }
    int ink_count(Pixmap p) {
        std::string s = pixels(p);
        return static_cast<int>(std::count(s.begin(), s.end(), '#'));
    }
    Display* d_ = nullptr;
};

// The fixed-pitch face reports the width of "M" as both bounds; the
// proportional face its average and its widest character.
// The program's labels are laid out for the design's 13-pixel Consolas
// cells of 7 pixels: "Interval(s):" has 85 pixels of room.
TEST_F(XlibFontTest, TextTakesTheRoomOfTheDesignFace) {
    // scripts/check-on-windows.cmd shows the faces on a real Windows.
    if (!face_installed(L"Consolas")) GTEST_SKIP() << "no Consolas here (Wine)";
    struct Case {
        const char* font;
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"-misc-fixed-medium-r-normal--13-*", "Interval(s):", 84},
        {"-misc-fixed-medium-r-normal--13-*", "0123456789", 70},
        {"-misc-fixed-medium-r-normal--20-*", "Interval(s):", 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.text);
        XFontStruct* f = load(c.font);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(XTextWidth(f, c.text, static_cast<int>(strlen(c.text))), c.width);
        XFreeFont(d_, f);
    }
}

TEST_F(XlibFontTest, NamesChooseTheFixedOrTheProportionalFace) {
    struct Case {
        const char* name;
        bool fixed;
    };
    const Case cases[] = {
        {"fixed", true},
        {"FIXED", true},
        {"-misc-fixed-medium-r-normal--13-*", true},
        {"DejaVu Sans Mono", true},
        {"courier10", true},
        {"helvetica", false},
        {"Arial", false},
        {nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        XFontStruct* f = load(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->min_bounds.width == f->max_bounds.width, c.fixed);
        EXPECT_GT(f->ascent, 0);
        EXPECT_EQ(f->min_bounds.ascent, f->ascent);
        EXPECT_EQ(f->max_bounds.descent, f->descent);
        EXPECT_EQ(f->min_char_or_byte2, 32u);
        EXPECT_EQ(f->max_char_or_byte2, 255u);
        EXPECT_EQ(f->per_char, nullptr);
        if (c.fixed) {
            EXPECT_EQ(f->max_bounds.width, XTextWidth(f, "M", 1));
        }
    }
}

TEST_F(XlibFontTest, SizeComesFromFieldSevenElseThirteen) {
    int h13 = line_height("-*-helvetica-medium-r-normal--13-*");
    int h24 = line_height("-*-helvetica-medium-r-normal--24-*");
    EXPECT_EQ(line_height("helvetica"), h13);
    EXPECT_GT(h24, h13 + 6);
    EXPECT_EQ(line_height("-*-helvetica-medium-r-normal--0-*"), h13);
    EXPECT_EQ(line_height("-*-helvetica-medium-r-normal--*-*"), h13);
    EXPECT_EQ(line_height("-*-helvetica-medium-r-normal--24x-*"), h24) << "leading digits";
    int c13 = line_height("-*-courier-medium-r-normal--13-*");
    EXPECT_EQ(line_height("*-courier-*-r-*--24-*"), c13) << "24 stands in field 6 here";
}

TEST_F(XlibFontTest, BoldAndItalicComeFromWordsInTheName) {
    XFontStruct* regular = load("-*-helvetica-medium-r-normal--18-*");
    XFontStruct* bold = load("-*-helvetica-bold-r-normal--18-*");
    XFontStruct* italic = load("-*-helvetica-medium-i-normal--18-*");
    XFontStruct* oblique_word = load("-*-helvetica-medium-r-normal--18-*-oblique");
    XFontStruct* slant_o = load("-*-helvetica-medium-o-normal--18-*");
    ASSERT_TRUE(regular && bold && italic && oblique_word && slant_o);
    const char* text = "Hello";
    std::string plain = pixels(ink(regular, text, 2, 25));
    EXPECT_GT(ink_count(ink(bold, text, 2, 25)), ink_count(ink(regular, text, 2, 25)));
    EXPECT_NE(pixels(ink(italic, text, 2, 25)), plain);
    EXPECT_EQ(pixels(ink(oblique_word, text, 2, 25)), pixels(ink(italic, text, 2, 25)));
    EXPECT_EQ(pixels(ink(slant_o, text, 2, 25)), plain) << "slant o is not recognised";
}

TEST_F(XlibFontTest, EveryLoadGetsTheNextIdAndFreeingKeepsNumbering) {
    XFontStruct* a = load("fixed");
    XFontStruct* b = load("fixed");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->fid, a->fid + 1);
    Font next = b->fid + 1;
    EXPECT_EQ(XFreeFont(d_, b), 1);
    EXPECT_EQ(XFreeFont(d_, nullptr), 0);
    XFontStruct* c = load("fixed");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->fid, next);
    XCloseDisplay(d_);
    d_ = XOpenDisplay(nullptr);
    XFontStruct* e = load("fixed");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fid, next + 1) << "font numbers survive XCloseDisplay";
}

TEST_F(XlibFontTest, TextWidthMeasuresThePrefix) {
    XFontStruct* f = load("helvetica");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(XTextWidth(f, "WWii", 2), XTextWidth(f, "WW", 2));
    EXPECT_GT(XTextWidth(f, "WWii", 4), XTextWidth(f, "WWii", 2));
    EXPECT_EQ(XTextWidth(f, "ab\0cd", 5), XTextWidth(f, "ab", 2)) << "stops at a zero byte";
    EXPECT_EQ(XTextWidth(f, nullptr, 3), 0);
    EXPECT_EQ(XTextWidth(f, "abc", 0), 0);
    EXPECT_EQ(XTextWidth(f, "abc", -1), 0);
    EXPECT_EQ(XTextWidth(nullptr, "abc", 3), 0);
    const char e_acute[] = "\xC3\xA9";
    EXPECT_GT(XTextWidth(f, e_acute, 2), 0);
    EXPECT_GE(XTextWidth(f, e_acute, 1), 0) << "a cut sequence is converted, not rejected";
    EXPECT_GT(XTextWidth(f, "ab\xC3\xA9", 4), XTextWidth(f, "ab", 2)) << "ASCII, then a sequence";

    XFontStruct copy = *f;
    XFreeFont(d_, f);
    EXPECT_EQ(XTextWidth(&copy, "abc", 3), 3 * copy.max_bounds.width) << "unregistered estimate";
}

TEST_F(XlibFontTest, BaselineIsTheYOfTheCall) {
    XFontStruct* f = load("-misc-fixed-medium-r-normal--20-*");
    ASSERT_NE(f, nullptr);
    constexpr int kW = 120, kH = 40;
    std::string s = pixels(ink(f, "MMM", 4, f->ascent), kW, kH);
    int top = kH, bottom = -1, left = kW;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (s[static_cast<size_t>(y) * kW + x] != '#') continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
        }
    }
    EXPECT_GE(top, 0);
    EXPECT_EQ(bottom, f->ascent - 1) << "capitals stand on the baseline row's upper edge";
    EXPECT_GE(left, 4);
    EXPECT_LT(left, 4 + f->max_bounds.width);
}

// XDrawText draws each item where the one before ended plus its delta,
// as the same strings through XDrawString at those places; an empty item's
// delta still counts, and an item's font stays in the GC afterwards.
TEST_F(XlibFontTest, DrawTextPlacesEachItemWhereTheLastEnded) {
    XFontStruct* plain = load("-*-helvetica-medium-r-normal--16-*");
    XFontStruct* bold = load("-*-helvetica-bold-r-normal--20-*");
    ASSERT_TRUE(plain && bold);
    constexpr int kW = 240, kH = 40, kY = 28;
    auto clear = [&](Pixmap p, GC gc) {
        XSetForeground(d_, gc, kPaper);
        XFillRectangle(d_, p, gc, 0, 0, kW, kH);
        XSetForeground(d_, gc, 0);
    };
    auto values = [&](Pixmap p) {
        std::vector<uint32_t> out;
        XImage* img = XGetImage(d_, p, 0, 0, kW, kH, AllPlanes, ZPixmap);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(XGetPixel(img, x, y));
        XDestroyImage(img);
        return out;
    };
    auto sheet = [&](GC& gc) {
        Pixmap p = XCreatePixmap(d_, 1, kW, kH, 24);
        gc = XCreateGC(d_, p, 0, nullptr);
        clear(p, gc);
        XSetFont(d_, gc, plain->fid);
        return p;
    };
    char ab[] = "ab", none[] = "", wxyz[] = "Wxyz", n12[] = "12", n34[] = "34";
    XTextItem items[] = {
        {ab, 2, 3, 0}, {none, 0, 5, 0}, {wxyz, 4, -2, 0}, {n12, 2, 4, bold->fid}, {n34, 2, 1, 0}};
    GC text_gc, string_gc;
    Pixmap by_text = sheet(text_gc), by_strings = sheet(string_gc);
    EXPECT_EQ(XDrawText(d_, by_text, text_gc, 4, kY, items, 5), 1);
    int x = 4 + 3;
    XDrawString(d_, by_strings, string_gc, x, kY, "ab", 2);
    x += XTextWidth(plain, "ab", 2) + 5 - 2;
    XDrawString(d_, by_strings, string_gc, x, kY, "Wxyz", 4);
    x += XTextWidth(plain, "Wxyz", 4) + 4;
    XSetFont(d_, string_gc, bold->fid);
    XDrawString(d_, by_strings, string_gc, x, kY, "12", 2);
    x += XTextWidth(bold, "12", 2) + 1;
    XDrawString(d_, by_strings, string_gc, x, kY, "34", 2);
    EXPECT_GT(ink_count(by_text), 0);
    EXPECT_EQ(values(by_text), values(by_strings));
    // The bold font stayed in the GC: the same "M" from both GCs.
    clear(by_text, text_gc);
    clear(by_strings, string_gc);
    XDrawString(d_, by_text, text_gc, 4, kY, "M", 1);
    XDrawString(d_, by_strings, string_gc, 4, kY, "M", 1);
    EXPECT_EQ(values(by_text), values(by_strings));
    // Nothing to draw is no failure; no items or no drawable is one.
    EXPECT_EQ(XDrawText(d_, by_text, text_gc, 4, kY, items, 0), 1);
    EXPECT_EQ(XDrawText(d_, by_text, text_gc, 4, kY, nullptr, 2), 0);
    EXPECT_EQ(XDrawText(d_, 777, text_gc, 4, kY, items, 5), 0);
    XFreeGC(d_, text_gc);
    XFreeGC(d_, string_gc);
    XFreePixmap(d_, by_text);
    XFreePixmap(d_, by_strings);
}

TEST_F(XlibFontTest, FreedFontFallsBackToTheContextsDefault) {
    XFontStruct* f = load("-*-helvetica-bold-r-normal--30-*");
    ASSERT_NE(f, nullptr);
    Font id = f->fid;
    XFreeFont(d_, f);
    Pixmap p = XCreatePixmap(d_, 1, 120, 40, 24);
    GC gc = XCreateGC(d_, p, 0, nullptr);
    XSetFont(d_, gc, id);
    EXPECT_EQ(XDrawString(d_, p, gc, 2, 20, "abc", 3), 1);
    EXPECT_EQ(XDrawString(d_, p, gc, 2, 20, nullptr, 3), 0);
    EXPECT_EQ(XDrawString(d_, 777, gc, 2, 20, "abc", 3), 0);
    XFreeGC(d_, gc);
}

}  // namespace
