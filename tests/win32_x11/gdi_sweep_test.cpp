// A seeded sweep over drawing operations x bitmap sizes x clip regions, in
// the manner of pixman's blitters test, to reach rarely taken paths (shapes
// off the bitmap, empty clips, clip edges inside dashes and caps). The
// oracles are properties, not our own earlier output:
//  - clipping: drawing through a clip region equals drawing without one,
//    inside the region, and leaves every pixel outside it untouched;
//  - translation: drawing into a bitmap equals the same drawing, moved,
//    into a larger bitmap, so the bitmap's edges cut shapes like a clip;
//  - block copies: BitBlt equals a plain per-pixel copy from a snapshot.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gdi_test_dib.h"
#include "sweep.h"

namespace {

using Dib = TestDib;

// random_drawing casts a number from 0 to count - 1 to this type, and kOpNames is indexed by it,
// so count stays last. A new operation needs a name at the same position and a case in
// Drawing::run.
enum class Op {
    line,
    polyline,
    wide_polyline,
    rectangle,
    ellipse,
    arc,
    pie,
    chord,
    polygon,
    fill_rect,
    pixel,
    count
};
const char* const kOpNames[] = {"line", "polyline", "wide_polyline", "rectangle", "ellipse", "arc",
                                "pie",  "chord",    "polygon",       "fill_rect", "pixel"};

// One random drawing, replayable at an offset.
struct Drawing {
    // The random sweep fills this in through random_drawing; the strip and copy-pen tests set the
    // fields by hand from a zeroed value.
    Op op;
    int rop;
    // Box shapes read pts[0] and pts[1] as opposite corners; arc, pie and chord take pts[2] and
    // pts[3] as the ends of their rays. Paths use the first n_pts entries, and six is the longest
    // path the tests build.
    POINT pts[6];
    // At least 2, because run builds its box from the first two points before it looks at op, and
    // at least 4 for arc, pie and chord. More than 6 would overrun both pts and run's local copy.
    int n_pts;
    UINT pen_style;
    int pen_width;
    COLORREF pen_color, brush_color;
    bool null_brush, opaque;

    // Creates and frees its own pen and brush and changes no field, so one Drawing can be run on
    // several DCs. The offset is added to the ray ends as well as the corners, which makes the
    // result a pure translation.
    void run(HDC dc, int dx, int dy) const {
        POINT p[6];
        for (int i = 0; i < n_pts; ++i) p[i] = {pts[i].x + dx, pts[i].y + dy};
        HPEN pen;
        // Caps and joins belong to geometric pens, so wide_polyline takes one even at width 1,
        // while other operations switch to it from width 2.
        if (op == Op::wide_polyline || pen_width > 1) {
            LOGBRUSH lb = {BS_SOLID, pen_color, 0};
            pen = ExtCreatePen(PS_GEOMETRIC | pen_style, DWORD(pen_width), &lb, 0, nullptr);
        } else {
            // CreatePen takes a line style alone. random_drawing may have added cap and join bits
            // and then picked width 1, so the mask drops them here.
            pen = CreatePen(int(pen_style & PS_STYLE_MASK), 1, pen_color);
        }
        HBRUSH brush = CreateSolidBrush(brush_color);
        HGDIOBJ op_ = SelectObject(dc, pen);
        // The solid brush is created even when the null brush is selected, because FillRect is
        // handed it directly.
        HGDIOBJ ob = SelectObject(dc, null_brush ? GetStockObject(NULL_BRUSH) : brush);
        SetROP2(dc, rop);
        SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
        // Under OPAQUE this colour fills the gaps of dashed one-pixel lines. It is fixed, so runs
        // of the same drawing agree on it.
        SetBkColor(dc, RGB(0x12, 0x34, 0x56));
        // Random corners come in no particular order: left may exceed right, or equal it, and the
        // shapes are called with them as they are.
        RECT r = {p[0].x, p[0].y, p[1].x, p[1].y};
        switch (op) {
            case Op::line:
                MoveToEx(dc, p[0].x, p[0].y, nullptr);
                LineTo(dc, p[1].x, p[1].y);
                break;
            case Op::polyline:
            case Op::wide_polyline:
                Polyline(dc, p, n_pts);
                break;
            case Op::rectangle:
                Rectangle(dc, r.left, r.top, r.right, r.bottom);
                break;
            case Op::ellipse:
                Ellipse(dc, r.left, r.top, r.right, r.bottom);
                break;
            case Op::arc:
                Arc(dc, r.left, r.top, r.right, r.bottom, p[2].x, p[2].y, p[3].x, p[3].y);
                break;
            case Op::pie:
                Pie(dc, r.left, r.top, r.right, r.bottom, p[2].x, p[2].y, p[3].x, p[3].y);
                break;
            case Op::chord:
                Chord(dc, r.left, r.top, r.right, r.bottom, p[2].x, p[2].y, p[3].x, p[3].y);
                break;
            case Op::polygon:
                Polygon(dc, p, n_pts);
                break;
            case Op::fill_rect:
                FillRect(dc, &r, brush);
                break;
            case Op::pixel:
                SetPixelV(dc, p[0].x, p[0].y, pen_color);
                break;
            case Op::count:
                break;
        }
        // The previous pen and brush go back in before the deletes, since GDI objects should not
        // be deleted while a DC still has them selected.
        SelectObject(dc, op_);
        SelectObject(dc, ob);
        SetROP2(dc, R2_COPYPEN);
        DeleteObject(pen);
        DeleteObject(brush);
    }
};

// random_drawing indexes these three tables with literal bounds (0 .. 4 here, 0 .. 2 for caps and
// joins), so a new entry is not picked until its bound is raised.
constexpr UINT kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
constexpr UINT kCaps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
constexpr UINT kJoins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};

// Everything comes from g, so the same generator state gives the same drawing. Adding or moving a
// pick changes what existing iterations draw, and also the background and clip that the caller
// takes from g afterwards.
Drawing random_drawing(std::mt19937& g, int w, int h) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    Drawing d{};
    d.op = Op(pick(0, int(Op::count) - 1));
    // The raster operations are numbered 1 to 16 without gaps, so this range covers all of them.
    d.rop = pick(R2_BLACK, R2_WHITE);
    d.n_pts =
        d.op == Op::polyline || d.op == Op::wide_polyline || d.op == Op::polygon ? pick(2, 6) : 4;
    // Points reach up to 12 pixels past the bitmap: for a width of 10, x runs from -12 to 22.
    // Shapes may therefore lie partly or wholly outside. All six are filled whatever n_pts is.
    for (POINT& p : d.pts) p = {pick(-12, w + 12), pick(-12, h + 12)};
    d.pen_style = kStyles[pick(0, 4)];
    d.pen_width = 1;
    // About a quarter of the other operations also get a geometric pen style and a width from 1 to
    // 9; the rest keep a one-pixel pen, dashed or solid.
    if (d.op == Op::wide_polyline || pick(0, 3) == 0) {
        d.pen_width = pick(1, 9);
        d.pen_style |= kCaps[pick(0, 2)] | kJoins[pick(0, 2)];
    }
    d.pen_color = RGB(pick(0, 255), pick(0, 255), pick(0, 255));
    d.brush_color = RGB(pick(0, 255), pick(0, 255), pick(0, 255));
    d.null_brush = pick(0, 4) == 0;
    d.opaque = pick(0, 1) == 1;
    return d;
}

// Noise makes a stray write visible almost anywhere and gives raster operations that read the
// destination varied input. The mask keeps the unused top byte zero.
void random_fill(Dib& d, std::mt19937& g) {
    for (int i = 0; i < d.w * d.h; ++i) d.px[i] = g() & 0xffffff;
}

// None, or a union of up to three rectangles, some reaching past the bitmap.
HRGN random_clip(std::mt19937& g, int w, int h) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    // -1 returns null, which SelectClipRgn takes as no clipping at all, while 0 returns an empty
    // region, which lets nothing be drawn. The two must stay distinct.
    int n = pick(-1, 3);
    if (n < 0) return nullptr;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        HRGN r = CreateRectRgn(pick(-4, w + 4), pick(-4, h + 4), pick(-4, w + 4), pick(-4, h + 4));
        CombineRgn(clip, clip, r, RGN_OR);
        DeleteObject(r);
    }
    // The caller owns the region. SelectClipRgn works on a copy, so the tests delete theirs right
    // after selecting it.
    return clip;
}

// Asks the DC itself: GetPixel returns CLR_INVALID for a point outside the clip region or the
// bitmap. That value has its top byte set, which no RGB colour has, so a drawn pixel cannot be
// mistaken for it.
bool in_clip(HDC probe, int x, int y) {
    return GetPixel(probe, x, y) != CLR_INVALID;
}

std::string describe(int iter, const Drawing& d, int w, int h) {
    return testsupport::sweep_replay(iter) + ": " + kOpNames[int(d.op)] + " rop " +
           std::to_string(d.rop) + " pen width " + std::to_string(d.pen_width) + " style " +
           std::to_string(d.pen_style) + " on " + std::to_string(w) + "x" + std::to_string(h);
}

TEST(GdiSweep, ClippedAndMovedDrawingsAgree) {
    constexpr int kIterations = 3000;
    // Points can lie 12 pixels outside the small bitmap, more than this margin, so a shape may run
    // off the big bitmap too. The comparison covers the inner w x h window alone.
    constexpr int kMargin = 9;
    int failures = 0;
    auto [first, end] = testsupport::sweep_iterations(kIterations);
    for (int iter = first; iter < end && failures < 5; ++iter) {
        // A fresh generator per iteration number keeps an iteration independent of those before
        // it, so a failing one can be replayed by itself.
        std::mt19937 g = testsupport::sweep_rng(20261222, iter);
        int w = std::uniform_int_distribution<int>(1, 40)(g);
        int h = std::uniform_int_distribution<int>(1, 40)(g);
        Drawing d = random_drawing(g, w, h);
        Dib plain(w, h), clipped(w, h), big(w + 2 * kMargin, h + 2 * kMargin);
        random_fill(plain, g);
        // The three bitmaps must start from the same pixels, because many raster operations
        // combine the pen with what is already there. This copy also supplies the expected value
        // outside the clip. The big bitmap's frame stays white and is not compared.
        std::vector<uint32_t> before(plain.px, plain.px + w * h);
        std::copy(before.begin(), before.end(), clipped.px);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) big.at(x + kMargin, y + kMargin) = plain.at(x, y);
        HRGN clip = random_clip(g, w, h);
        SelectClipRgn(clipped.dc, clip);
        if (clip) DeleteObject(clip);
        d.run(plain.dc, 0, 0);
        d.run(clipped.dc, 0, 0);
        d.run(big.dc, kMargin, kMargin);
        bool ok = true;
        for (int y = 0; y < h && ok; ++y)
            for (int x = 0; x < w && ok; ++x) {
                // With w = 10, pixel (3, 2) is before[23], and its moved counterpart is big's (12,
                // 11). The clipped DC still has its region selected, which in_clip depends on.
                uint32_t want =
                    in_clip(clipped.dc, x, y) ? plain.at(x, y) : before[size_t(y * w + x)];
                if (clipped.at(x, y) != want) {
                    ADD_FAILURE() << describe(iter, d, w, h) << ": clipped pixel " << x << "," << y;
                    ok = false;
                } else if (big.at(x + kMargin, y + kMargin) != plain.at(x, y)) {
                    ADD_FAILURE() << describe(iter, d, w, h) << ": moved pixel " << x << "," << y;
                    ok = false;
                }
            }
        // Counts failing iterations, not pixels: the loops stop at the first bad pixel, and the
        // sweep ends after five such iterations.
        failures += !ok;
    }
}

// The damage of a graph's sample: side-by-side strips of different rows,
// some apart, so the region has many bands of several rectangles each and
// spans cross from band to band and from strip to strip; and a bar below
// them, with rows between that no rectangle holds.
HRGN strip_clip() {
    // Strip k = 1 covers columns 18 .. 31 and rows 16 .. 66; k = 2 covers columns 32 .. 42 and
    // rows 29 .. 83, leaving columns 43 .. 45 open before the next. The lowest strip ends at row
    // 88, so rows 89 .. 91 are empty above the bar. The caller owns the region.
    HRGN clip = CreateRectRgn(10, 92, 60, 95);
    for (int k = 0; k < 8; ++k) {
        const int x0 = 4 + k * 14, x1 = x0 + 14 - (k % 3 == 2 ? 3 : 0);
        HRGN r = CreateRectRgn(x0, 3 + (k * 13) % 30, x1, 50 + (k * 17) % 40);
        CombineRgn(clip, clip, r, RGN_OR);
        DeleteObject(r);
    }
    return clip;
}

TEST(GdiSweep, StripClipsCutLikeTheirRectangles) {
    // Leaves room around the clip, whose strips end at column 115 and whose bar ends at row 94, so
    // drawings can cross its outer edges too.
    constexpr int kW = 124, kH = 96;
    constexpr UINT kSeries = PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER;
    struct Case {
        Op op;
        int rop;
        UINT pen_style;
        int pen_width;
        std::vector<POINT> pts;
    };
    // The vertical line at x = 33 shows the pattern: it is cut above row 29, visible down to row
    // 83, hidden across the gap, and visible again in the bar's rows 92 .. 94. A case may have at
    // most six points, the size of Drawing::pts.
    const Case kCases[] = {
        {Op::wide_polyline,
         R2_COPYPEN,
         kSeries,
         2,
         {{0, 40}, {20, 90}, {35, 2}, {70, 80}, {90, 10}, {123, 60}}},
        {Op::wide_polyline,
         R2_XORPEN,
         kSeries,
         2,
         {{2, 90}, {30, 5}, {60, 92}, {64, 1}, {100, 88}, {120, 3}}},
        {Op::wide_polyline,
         R2_NOTXORPEN,
         PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_ROUND,
         7,
         {{10, 0}, {110, 95}, {12, 94}}},
        {Op::line, R2_COPYPEN, PS_SOLID, 1, {{33, 0}, {33, 96}}},
        {Op::line, R2_XORPEN, PS_SOLID, 1, {{0, 20}, {124, 77}}},
        // Its right side starts inside the rectangle that cut the top edge
        // and runs on below it.
        {Op::rectangle, R2_COPYPEN, PS_SOLID, 1, {{6, 10}, {80, 62}}},
        {Op::rectangle, R2_NOTCOPYPEN, PS_DASH, 1, {{17, 1}, {103, 93}}},
    };
    for (const Case& c : kCases) {
        Drawing d{};
        d.op = c.op, d.rop = c.rop, d.pen_style = c.pen_style, d.pen_width = c.pen_width;
        d.n_pts = int(c.pts.size());
        std::copy(c.pts.begin(), c.pts.end(), d.pts);
        d.pen_color = RGB(0x40, 0x80, 0xc0);
        // The null brush leaves the rectangles as bare outlines, so their sides are what the clip
        // cuts. The opaque mode paints the gaps of the dashed one as well.
        d.null_brush = d.opaque = true;
        Dib plain(kW, kH), clipped(kW, kH);
        std::mt19937 g(7);
        random_fill(plain, g);
        std::vector<uint32_t> before(plain.px, plain.px + kW * kH);
        std::copy(before.begin(), before.end(), clipped.px);
        HRGN clip = strip_clip();
        SelectClipRgn(clipped.dc, clip);
        DeleteObject(clip);
        d.run(plain.dc, 0, 0);
        d.run(clipped.dc, 0, 0);
        // The two counts keep a case from passing without testing anything: a drawing wholly
        // inside or wholly outside the strips would satisfy the pixel comparison but not these.
        int wrong = 0, inside = 0, outside = 0;  // drawn pixels in and out of the clip
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool in = in_clip(clipped.dc, x, y);
                const uint32_t was = before[size_t(y * kW + x)];
                wrong += clipped.at(x, y) != (in ? plain.at(x, y) : was);
                (in ? inside : outside) += plain.at(x, y) != was;
            }
        EXPECT_EQ(wrong, 0) << kOpNames[int(d.op)] << " rop " << d.rop << " width " << d.pen_width;
        // Each drawing crosses the clip's edges.
        EXPECT_GT(inside, 0) << kOpNames[int(d.op)];
        EXPECT_GT(outside, 0) << kOpNames[int(d.op)];
    }
}

// A copy pen's pixels are those its inverse colour gives under
// R2_NOTCOPYPEN, whichever way the two are painted: wide paths of every
// style, cap and join, sharp turns among them, unclipped and through
// strips (starting above them, over the first one).
TEST(GdiSweep, CopyPenPaintsWhatItsInverseDoesUnderNotCopyPen) {
    constexpr int kW = 124, kH = 96;
    const POINT kPath[] = {{10, 0}, {20, 92}, {26, 4}, {70, 85}, {74, 30}, {121, 40}};
    for (bool clipped : {false, true})
        for (UINT style : kStyles)
            for (UINT cap : kCaps)
                for (UINT join : kJoins)
                    for (int width : {1, 2, 3, 6}) {
                        Drawing d{};
                        d.op = Op::wide_polyline;
                        d.n_pts = int(std::size(kPath));
                        std::copy(std::begin(kPath), std::end(kPath), d.pts);
                        d.pen_style = style | cap | join, d.pen_width = width;
                        // The opaque flag stays false from the zeroed Drawing, so dash gaps are
                        // left alone and must still show the shared background in both bitmaps.
                        d.null_brush = true;
                        Dib copy(kW, kH), inverse(kW, kH);
                        std::mt19937 g(11);
                        random_fill(copy, g);
                        std::copy(copy.px, copy.px + kW * kH, inverse.px);
                        if (clipped) {
                            HRGN clip = strip_clip();
                            SelectClipRgn(copy.dc, clip);
                            SelectClipRgn(inverse.dc, clip);
                            DeleteObject(clip);
                        }
                        // The two colours are complements byte by byte: 0x12 and 0xed, 0x9a and
                        // 0x65, 0xf0 and 0x0f. R2_NOTCOPYPEN writes the inverse of the pen, so
                        // both runs should leave the same value.
                        d.rop = R2_COPYPEN, d.pen_color = RGB(0x12, 0x9a, 0xf0);
                        d.run(copy.dc, 0, 0);
                        d.rop = R2_NOTCOPYPEN, d.pen_color = RGB(0xed, 0x65, 0x0f);
                        d.run(inverse.dc, 0, 0);
                        int wrong = 0;
                        for (int i = 0; i < kW * kH; ++i) wrong += copy.px[i] != inverse.px[i];
                        EXPECT_EQ(wrong, 0)
                            << "style " << style << " cap " << cap << " join " << join << " width "
                            << width << (clipped ? " through strips" : "");
                    }
}

TEST(GdiSweep, BitBltCopiesFromASnapshot) {
    int failures = 0;
    auto [first, end] = testsupport::sweep_iterations(2000);
    for (int iter = first; iter < end && failures < 5; ++iter) {
        std::mt19937 g = testsupport::sweep_rng(4242, iter);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
        int w = pick(1, 40), h = pick(1, 40);
        Dib dst(w, h), other(pick(1, 40), pick(1, 40));
        random_fill(dst, g);
        random_fill(other, g);
        // Half the copies use one bitmap as source and destination, where the two areas may
        // overlap.
        bool self = pick(0, 1) == 1;
        Dib& src = self ? dst : other;
        // Both snapshots are taken before the copy. In an overlapping copy the source pixels may
        // be overwritten, so the expected values cannot be read from the bitmap afterwards.
        std::vector<uint32_t> before_dst(dst.px, dst.px + w * h);
        std::vector<uint32_t> before_src(src.px, src.px + src.w * src.h);
        HRGN clip = random_clip(g, w, h);
        SelectClipRgn(dst.dc, clip);
        if (clip) DeleteObject(clip);
        // Sizes go down to -2. For a zero or negative size the copied test below holds for no
        // pixel, so the bitmap must stay unchanged, and the call must still report success.
        int x = pick(-10, w), y = pick(-10, h), cw = pick(-2, 45), ch = pick(-2, 45);
        int sx = pick(-10, src.w), sy = pick(-10, src.h);
        ASSERT_TRUE(BitBlt(dst.dc, x, y, cw, ch, src.dc, sx, sy, SRCCOPY));
        bool ok = true;
        for (int v = 0; v < h && ok; ++v)
            for (int u = 0; u < w && ok; ++u) {
                // Maps a destination pixel back to its source: with x = 5 and sx = 2, column 7
                // comes from source column 4. Where that falls outside the source, the destination
                // pixel is expected to keep its value.
                int su = u - x + sx, sv = v - y + sy;
                bool copied = u >= x && u < x + cw && v >= y && v < y + ch && su >= 0 && sv >= 0 &&
                              su < src.w && sv < src.h && in_clip(dst.dc, u, v);
                uint32_t want =
                    copied ? before_src[size_t(sv * src.w + su)] : before_dst[size_t(v * w + u)];
                if (dst.at(u, v) != want) {
                    ADD_FAILURE() << testsupport::sweep_replay(iter)
                                  << (self ? " (same bitmap)" : "") << ": pixel " << u << "," << v;
                    ok = false;
                }
            }
        failures += !ok;
    }
}

}  // namespace
