// TextOutW into a DIB section: where the text lands for each alignment, the
// baseline and the left edge, the clip region, TRANSPARENT against OPAQUE
// backgrounds, the text colour, the current position, underline and
// strike-out, faces with synthetic italic, and characters from a fallback
// face.
#include "font_fixture.h"

namespace {

using fonttest::Canvas;
using fonttest::make_font;

const bool g_fonts_ready = fonttest::use_dejavu_only();

constexpr uint32_t kWhite = 0xFFFFFF;

// A DC set up for text: a font of its own, black on white, given mode.
struct TextDc {
    TextDc(Canvas& c, HFONT font, int bk_mode = TRANSPARENT)
        : canvas(c), font(font), old(SelectObject(c.dc(), font)) {
        SetBkMode(c.dc(), bk_mode);
        SetTextColor(c.dc(), RGB(0, 0, 0));
        SetBkColor(c.dc(), RGB(255, 255, 255));
        GetTextMetricsW(c.dc(), &tm);
    }
    ~TextDc() {
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
    bool draw(int x, int y, const std::wstring& s, UINT align = TA_LEFT | TA_TOP) {
        SetTextAlign(canvas.dc(), align);
        return TextOutW(canvas.dc(), x, y, s.c_str(), static_cast<int>(s.size())) != FALSE;
    }
    int width(const std::wstring& s) {
        SIZE size{};
        GetTextExtentPoint32W(canvas.dc(), s.c_str(), static_cast<int>(s.size()), &size);
        return size.cx;
    }
    Canvas& canvas;
    HFONT font;
    HGDIOBJ old;
    TEXTMETRICW tm{};
};

bool empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

bool between(uint32_t px, uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        uint32_t v = (px >> shift) & 0xFF, lo = (a >> shift) & 0xFF, hi = (b >> shift) & 0xFF;
        if (lo > hi) std::swap(lo, hi);
        if (v < lo || v > hi) return false;
    }
    return true;
}

TEST(TextOut, BaselineAndLeftEdgeAreWhereTheyWereAsked) {
    for (bool fixed : {true, false}) {
        for (int h : {-11, -13, -24}) {
            SCOPED_TRACE(testing::Message() << fixed << " " << h);
            Canvas c(80, 60);
            TextDc t(c, make_font(h, fixed));
            const int x = 10, y = 40;
            ASSERT_TRUE(t.draw(x, y, L"x", TA_LEFT | TA_BASELINE));
            RECT ink = c.ink();
            ASSERT_LT(ink.left, ink.right) << "nothing drawn";
            EXPECT_EQ(ink.bottom, y) << "x sits on the baseline: ink above row y, none on it";
            EXPECT_GE(ink.left, x);
            EXPECT_LE(ink.right, x + t.width(L"x"));
            EXPECT_GE(ink.top, y - t.tm.tmAscent);

            c.clear(kWhite);
            t.draw(x, y, L"p", TA_LEFT | TA_BASELINE);
            ink = c.ink();
            EXPECT_GT(ink.bottom, y) << "a descender goes below the baseline";
            EXPECT_LE(ink.bottom, y + t.tm.tmDescent);

            c.clear(kWhite);
            t.draw(x, y, L"H", TA_LEFT | TA_BASELINE);
            ink = c.ink();
            // H's stem starts within a pixel or two of the pen.
            EXPECT_GE(ink.left, x);
            EXPECT_LE(ink.left, x + 2);
        }
    }
}

// Every alignment draws the same pixels as TA_LEFT | TA_TOP at the point the
// alignment implies.
TEST(TextOut, AlignmentsMoveTheReferencePoint) {
    Canvas ref(160, 60), c(160, 60);
    TextDc r(ref, make_font(-15, false));
    TextDc t(c, make_font(-15, false));
    const std::wstring text = L"Align gy";
    const int x = 80, y = 30, w = r.width(text), asc = r.tm.tmAscent, desc = r.tm.tmDescent;
    struct Case {
        UINT align;
        int left, top;
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, x, y},
        {TA_LEFT | TA_BASELINE, x, y - asc},
        {TA_LEFT | TA_BOTTOM, x, y - asc - desc},
        {TA_RIGHT | TA_TOP, x - w, y},
        {TA_CENTER | TA_BASELINE, x - w / 2, y - asc},
        {TA_RIGHT | TA_BOTTOM, x - w, y - asc - desc},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.align);
        ref.clear(kWhite);
        c.clear(kWhite);
        r.draw(k.left, k.top, text);
        t.draw(x, y, text, k.align);
        EXPECT_EQ(c.pixels(), ref.pixels());
    }
}

TEST(TextOut, UpdateCpDrawsAtTheCurrentPositionAndAdvancesIt) {
    Canvas whole(120, 40), parts(120, 40);
    TextDc a(whole, make_font(-14, false));
    TextDc b(parts, make_font(-14, false));
    a.draw(7, 9, L"abcd");
    MoveToEx(parts.dc(), 7, 9, nullptr);
    b.draw(999, 999, L"ab", TA_UPDATECP);
    b.draw(-5, -5, L"cd", TA_UPDATECP);
    EXPECT_EQ(parts.pixels(), whole.pixels());
    POINT pos{};
    MoveToEx(parts.dc(), 0, 0, &pos);
    EXPECT_EQ(pos.x, 7 + a.width(L"abcd"));
    EXPECT_EQ(pos.y, 9);
}

TEST(TextOut, TransparentLeavesTheBackgroundOpaqueFillsTheCell) {
    const uint32_t bg = 0x204060;
    const COLORREF text = RGB(250, 200, 10), back = RGB(10, 90, 170);
    const uint32_t text_px = 0xFAC80A, back_px = 0x0A5AAA;
    const std::wstring s = L"i  W";
    for (int mode : {TRANSPARENT, OPAQUE}) {
        SCOPED_TRACE(mode);
        Canvas c(100, 50, bg);
        TextDc t(c, make_font(-20, false), mode);
        SetTextColor(c.dc(), text);
        SetBkColor(c.dc(), back);
        const int x = 12, y = 8, w = t.width(s), h = t.tm.tmHeight;
        const int gap_x0 = x + t.width(L"i") + 1, gap_x1 = x + t.width(L"i  ") - 1;
        t.draw(x, y, s);
        int full = 0;
        for (int py = 0; py < c.height(); ++py) {
            for (int px = 0; px < c.width(); ++px) {
                uint32_t v = c.at(px, py);
                bool in_cell = px >= x && px < x + w && py >= y && py < y + h;
                bool in_gap = in_cell && px >= gap_x0 && px < gap_x1;
                if (v == text_px) ++full;
                if (!in_cell) {
                    EXPECT_EQ(v, bg) << px << "," << py << " outside the cell";
                } else if (mode == OPAQUE) {
                    ASSERT_TRUE(between(v, back_px, text_px)) << std::hex << v;
                    if (in_gap) {
                        EXPECT_EQ(v, back_px) << px << "," << py;
                    }
                } else {
                    ASSERT_TRUE(between(v, bg, text_px)) << std::hex << v;
                    if (in_gap) {
                        EXPECT_EQ(v, bg) << px << "," << py;
                    }
                }
            }
        }
        EXPECT_GT(full, 10) << "fully covered pixels take the text colour exactly";
    }
}

TEST(TextOut, NonAntialiasedQualityDrawsOnlyTheTextColour) {
    Canvas c(100, 40);
    HFONT font = CreateFontW(-18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                             VARIABLE_PITCH | FF_SWISS, L"Tahoma");
    TextDc t(c, font);
    t.draw(4, 4, L"Sharp wave");
    int ink = 0;
    for (uint32_t px : c.pixels()) {
        EXPECT_TRUE(px == kWhite || px == 0) << std::hex << px;
        ink += px == 0;
    }
    EXPECT_GT(ink, 20);
}

// Inside the clip the pixels are exactly the unclipped ones, whichever
// column a clip edge starts at (the blend works on groups of pixels).
TEST(TextOut, NothingIsDrawnOutsideTheClipRegion) {
    Canvas unclipped(120, 50), c(120, 50);
    TextDc u(unclipped, make_font(-22, true), OPAQUE);
    TextDc t(c, make_font(-22, true), OPAQUE);
    SetBkColor(unclipped.dc(), RGB(200, 0, 0));
    SetBkColor(c.dc(), RGB(200, 0, 0));
    u.draw(3, 5, L"Clipped");
    for (int col_left : {40, 41, 42, 43}) {
        SCOPED_TRACE(col_left);
        c.clear(kWhite);
        // Two separate bands: one across the top of the text, one a column.
        HRGN rgn = CreateRectRgn(0, 8, 120, 14);
        HRGN col = CreateRectRgn(col_left, 0, col_left + 7, 50);
        CombineRgn(rgn, rgn, col, RGN_OR);
        SelectClipRgn(c.dc(), rgn);
        t.draw(3, 5, L"Clipped");
        int inside_changed = 0, wrong_inside = 0, drawn_outside = 0;
        for (int y = 0; y < c.height(); ++y) {
            for (int x = 0; x < c.width(); ++x) {
                bool inside = (y >= 8 && y < 14) || (x >= col_left && x < col_left + 7);
                if (inside) {
                    wrong_inside += c.at(x, y) != unclipped.at(x, y);
                    inside_changed += c.at(x, y) != kWhite;
                } else {
                    drawn_outside += c.at(x, y) != kWhite;
                }
            }
        }
        EXPECT_EQ(wrong_inside, 0);
        EXPECT_EQ(drawn_outside, 0);
        EXPECT_GT(inside_changed, 0);
        SelectClipRgn(c.dc(), nullptr);
        DeleteObject(rgn);
        DeleteObject(col);
    }
    c.clear(kWhite);
    t.draw(3, 5, L"Clipped");
    EXPECT_EQ(c.pixels(), unclipped.pixels()) << "a null region removes the clip";
}

TEST(TextOut, TextPartlyOffTheBitmapIsCut) {
    Canvas c(30, 20);
    TextDc t(c, make_font(-16, false), OPAQUE);
    SetBkColor(c.dc(), RGB(0, 0, 255));
    for (POINT p : {POINT{-25, -9}, POINT{20, 12}, POINT{-1000, 5}, POINT{5, 100000}}) {
        EXPECT_TRUE(t.draw(p.x, p.y, L"Wide text here"));
    }
    EXPECT_FALSE(empty(c.ink()));
}

TEST(TextOut, UnderlineAndStrikeOutSpanTheText) {
    Canvas c(120, 50);
    const std::wstring s = L"a  b";
    for (bool underline : {true, false}) {
        SCOPED_TRACE(underline);
        c.clear(kWhite);
        TextDc t(c, make_font(-20, false, FW_NORMAL, false, underline, !underline));
        const int x = 10, baseline = 30, w = t.width(s);
        t.draw(x, baseline, s, TA_BASELINE);
        // Some row crosses the blank middle of the text from end to end.
        int solid_row = -1;
        for (int y = 0; y < c.height() && solid_row < 0; ++y) {
            bool solid = true;
            for (int px = x; px < x + w; ++px) solid = solid && c.at(px, y) == 0;
            if (solid) solid_row = y;
        }
        ASSERT_GE(solid_row, 0);
        if (underline)
            EXPECT_GE(solid_row, baseline);
        else
            EXPECT_LT(solid_row, baseline);
        EXPECT_EQ(c.at(x - 1, solid_row), kWhite);
        EXPECT_EQ(c.at(x + w, solid_row), kWhite);
    }
}

// DejaVu core has no oblique faces, so italic is the sheared upright face:
// an upright stem leans right as it rises.
TEST(TextOut, ItalicLeansTheStems) {
    for (bool italic : {false, true}) {
        SCOPED_TRACE(italic);
        Canvas c(60, 60);
        TextDc t(c, make_font(-40, false, FW_NORMAL, italic));
        t.draw(20, 50, L"l", TA_BASELINE);
        RECT ink = c.ink();
        ASSERT_LT(ink.left, ink.right);
        auto row_left = [&c](int y) {
            for (int x = 0; x < c.width(); ++x) {
                if (c.at(x, y) == 0) return x;
            }
            return -1;
        };
        int bottom = row_left(ink.bottom - 3), top = row_left(ink.top + 2);
        ASSERT_GE(bottom, 0);
        ASSERT_GE(top, 0);
        if (italic)
            EXPECT_GE(top - bottom, 4);
        else
            EXPECT_EQ(top, bottom);
    }
}

// U+01C4 is in DejaVu Sans but not in DejaVu Sans Mono: the fixed face
// borrows the glyph from the proportional one (font linking), drawn
// exactly as that face draws it, instead of the missing-glyph box.
TEST(TextOut, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
    Canvas mono(60, 40), sans(60, 40);
    TextDc m(mono, make_font(-20, true));
    TextDc s(sans, CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                               VARIABLE_PITCH | FF_SWISS, L"DejaVu Sans"));
    m.draw(10, 30, L"\u01C4", TA_BASELINE);
    s.draw(10, 30, L"\u01C4", TA_BASELINE);
    EXPECT_FALSE(empty(mono.ink()));
    EXPECT_EQ(mono.pixels(), sans.pixels());
    EXPECT_EQ(m.width(L"\u01C4"), s.width(L"\u01C4"));
    // A character no DejaVu face has still draws (the missing-glyph box).
    mono.clear(kWhite);
    EXPECT_TRUE(m.draw(10, 30, L"\u4E00", TA_BASELINE));
    EXPECT_FALSE(empty(mono.ink()));
}

// WCHAR holds whole code points here, but a surrogate pair built for UTF-16
// still draws and measures as the one character it encodes.
TEST(TextOut, SurrogatePairsAreOneCharacter) {
    Canvas whole(80, 40), pair(80, 40);
    TextDc w(whole, make_font(-20, false));
    TextDc p(pair, make_font(-20, false));
    const std::wstring one = {static_cast<WCHAR>(0x1D400), L'x'};  // MATHEMATICAL BOLD A
    const std::wstring two = {static_cast<WCHAR>(0xD835), static_cast<WCHAR>(0xDC00), L'x'};
    w.draw(5, 30, one, TA_BASELINE);
    p.draw(5, 30, two, TA_BASELINE);
    EXPECT_EQ(pair.pixels(), whole.pixels());
    EXPECT_EQ(p.width(two), w.width(one));
}

TEST(TextOut, ADcWithoutAFontDrawsInTheDefaultFont) {
    Canvas c(60, 30);
    SetBkMode(c.dc(), TRANSPARENT);
    EXPECT_TRUE(TextOutW(c.dc(), 2, 2, L"Hi", 2));
    RECT ink = c.ink();
    EXPECT_LT(ink.left, ink.right);
    EXPECT_GE(ink.top, 2);
    EXPECT_LE(ink.bottom, 2 + 16);
}

TEST(TextOut, BadArgumentsFailAndOddTextIsSafe) {
    Canvas c(40, 20);
    EXPECT_FALSE(TextOutW(nullptr, 0, 0, L"a", 1));
    EXPECT_FALSE(TextOutW(c.dc(), 0, 0, L"a", -1));
    EXPECT_FALSE(TextOutW(c.dc(), 0, 0, nullptr, 3));
    SetBkMode(c.dc(), OPAQUE);
    SetBkColor(c.dc(), RGB(0, 255, 0));
    EXPECT_TRUE(TextOutW(c.dc(), 0, 0, L"", 0));
    EXPECT_TRUE(empty(c.ink())) << "empty text fills no cell";
    // Characters the face lacks, a zero, and values beyond Unicode.
    const WCHAR odd[] = {0x1F600, 0, 0xFFFF, 0x10FFFF, static_cast<WCHAR>(-1), L'a'};
    EXPECT_TRUE(TextOutW(c.dc(), 1, 1, odd, 6));
    // Absurd sizes are cut to a bounded em size and still draw.
    for (int h : {100000, -100000}) {
        c.clear(kWhite);
        TextDc t(c, make_font(h, false), TRANSPARENT);
        EXPECT_LE(t.tm.tmHeight, 1300);
        EXPECT_TRUE(t.draw(-10, 300, L"\u2588", TA_BASELINE));  // a full block
        EXPECT_FALSE(empty(c.ink()));
    }
}

}  // namespace
