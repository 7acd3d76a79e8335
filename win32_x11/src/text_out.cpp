// TextOutW: places a line of text by the DC's alignment, fills its cell in
// the background colour when the background mode is OPAQUE, and blends the
// cached glyph coverage in the text colour, all cut by the clip region.
//
// Pixels are 0x00RRGGBB, COLORREF is 0x00BBGGRR. Blending is linear in the
// stored values (no gamma correction), four pixels at a time with SSE2 and
// bit-identical to the one-pixel path. With warm glyph caches nothing is
// allocated. Limits: no escapement, no ExtTextOut-style spacing.
#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "font_face.h"
#include "gdi_objects.h"
#include "kernel_handles.h"
#include "raster_ops.h"

namespace w32x {
namespace {

struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Box intersect(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Where the line goes: its left edge and its baseline row.
struct Placement {
    int x0;
    int baseline;
};

Placement place(const DcObj& dc, const FontMetrics& m, int x, int y, int width) {
    UINT align = dc.text_align;
    if (align & TA_UPDATECP) x = dc.pos.x, y = dc.pos.y;
    Placement p{x, y + m.ascent};
    if ((align & TA_CENTER) == TA_CENTER)
        p.x0 = x - width / 2;
    else if (align & TA_RIGHT)
        p.x0 = x - width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        p.baseline = y;
    else if (align & TA_BOTTOM)
        p.baseline = y - m.descent;
    return p;
}

void fill(const Surface& s, const Box& b, uint32_t px) {
    for (int y = b.y0; y < b.y1; ++y) {
        uint32_t* row = s.pixels + static_cast<ptrdiff_t>(y) * s.stride;
        std::fill(row + b.x0, row + b.x1, px);
    }
}

// dst + (src - dst) * a / 255 per channel, rounded; red and blue share one
// multiply. (x + 127) / 255 is computed as (t + (t >> 8) + 1) >> 8 with
// t = x + 127, which is exact for every x up to 255 * 255.
inline uint32_t blend(uint32_t dst, uint32_t src, uint32_t a) {
    uint32_t inv = 255 - a;
    uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * inv + 0x7F007Fu;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x010001u) >> 8) & 0xFF00FFu;
    uint32_t g = ((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * inv + 0x7Fu;
    g = (g + (g >> 8) + 1) >> 8;
    return rb | (g << 8);
}

// Blends one pixel; coverage 0 and 255 need no arithmetic.
inline void blend_one(uint32_t& dst, uint32_t px, uint32_t a) {
    if (a == 255) {
        dst = px;
    } else if (a != 0) {
        dst = blend(dst, px, a);
    }
}

#ifdef __SSE2__
// Four pixels at once, with the same arithmetic as blend() in 16-bit lanes
// (every intermediate stays below 65536), so results do not depend on
// which pixels a clip rectangle sends down which path.
inline void blend_four(uint32_t* dst, __m128i src16, uint32_t cov4) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cov4)), zero);
    __m128i a_pairs = _mm_unpacklo_epi16(a16, a16);
    __m128i a_lo = _mm_unpacklo_epi32(a_pairs, a_pairs);  // a0 x4, a1 x4
    __m128i a_hi = _mm_unpackhi_epi32(a_pairs, a_pairs);  // a2 x4, a3 x4
    const __m128i k255 = _mm_set1_epi16(255), k127 = _mm_set1_epi16(127), k1 = _mm_set1_epi16(1);
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    auto half = [&](__m128i d16, __m128i a) {
        __m128i x = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(src16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(k255, a))),
            k127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), k1), 8);
    };
    __m128i lo = half(_mm_unpacklo_epi8(d, zero), a_lo);
    __m128i hi = half(_mm_unpackhi_epi8(d, zero), a_hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
}
#endif

// Blends the part of glyph `g` (top-left at gx, gy) that lies inside `clip`.
// Up to `room` (the clip rectangle's right edge, within the surface) a row
// may end in a group of four that runs past the glyph: its coverage rows
// are padded with zeros, and coverage 0 leaves a pixel exactly as it was.
void draw_glyph(const Surface& s, const Glyph& g, int gx, int gy, const Box& clip, int room,
                uint32_t px) {
    Box b = intersect({gx, gy, gx + g.width, gy + g.rows}, clip);
    if (b.empty()) return;
#ifdef __SSE2__
    const __m128i src16 =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(px)), _mm_setzero_si128());
    const int groups_end = std::min(b.x1 + 3, room);
#else
    (void)room;
#endif
    for (int y = b.y0; y < b.y1; ++y) {
        const uint8_t* cov = g.coverage.data() + static_cast<ptrdiff_t>(y - gy) * g.pitch;
        uint32_t* row = s.pixels + static_cast<ptrdiff_t>(y) * s.stride;
        int x = b.x0;
#ifdef __SSE2__
        // Most of a glyph's box is empty or solid; those need no blend.
        for (; x + 4 <= groups_end; x += 4) {
            uint32_t cov4;
            std::memcpy(&cov4, cov + (x - gx), 4);
            if (cov4 == 0) continue;
            if (cov4 == 0xFFFFFFFFu) {
                row[x] = row[x + 1] = row[x + 2] = row[x + 3] = px;
            } else {
                blend_four(row + x, src16, cov4);
            }
        }
#endif
        for (; x < b.x1; ++x) blend_one(row[x], px, cov[x - gx]);
    }
}

// One glyph of the line, its box's left edge relative to the line's.
struct Placed {
    const Glyph* glyph;
    int left;
};

// The glyphs of the line being drawn; they grow to the longest line and
// are kept, so warm text allocates nothing. Guarded by the text lock.
std::vector<Placed> g_placed;

struct Line {
    int count = 0;  // glyphs in g_placed
    int width = 0;
    Placement at{};
    Box cell{};
    Box ink{};  // every glyph's box, relative to (at.x0, at.baseline)
};

// Looks the characters up once: their glyphs, places, the width and the
// ink's box.
Line lay_out(FontImpl& f, const WCHAR* text, int count) {
    if (g_placed.size() < static_cast<size_t>(count)) g_placed.resize(static_cast<size_t>(count));
    Line line;
    Box ink{0, 0, 0, 0};
    bool inked = false;
    int pen = 0;
    for (int i = 0; i < count;) {
        const Glyph& g = font_glyph(f, next_char(text, count, i));
        const int gx = pen + g.left, gy = -g.top;
        if (g.width > 0 && g.rows > 0) {
            if (!inked)
                ink = {gx, gy, gx + g.width, gy + g.rows}, inked = true;
            else
                ink = {std::min(ink.x0, gx), std::min(ink.y0, gy), std::max(ink.x1, gx + g.width),
                       std::max(ink.y1, gy + g.rows)};
            g_placed[static_cast<size_t>(line.count++)] = {&g, gx};
        }
        pen += g.advance;
    }
    line.width = pen;
    line.ink = ink;
    return line;
}

// Everything the line draws inside one rectangle of the clip.
void draw_in(const Surface& s, const DcObj& dc, FontImpl& f, const Line& line, const Box& clip,
             int room) {
    const FontMetrics& m = f.metrics;
    if (dc.bk_mode == OPAQUE) {
        Box b = intersect(line.cell, clip);
        if (!b.empty()) fill(s, b, pixel_of(dc.bk_color));
    }
    uint32_t px = pixel_of(dc.text_color);
    const int x0 = line.at.x0, top = line.at.baseline;
    for (int i = 0; i < line.count; ++i) {
        const Placed& p = g_placed[static_cast<size_t>(i)];
        const int gx = x0 + p.left;
        if (gx >= clip.x1 || gx + p.glyph->width <= clip.x0) continue;
        draw_glyph(s, *p.glyph, gx, top - p.glyph->top, clip, room, px);
    }
    int x1 = line.at.x0 + line.width;
    if (f.request.lfUnderline) {
        int under = line.at.baseline + m.underline_pos;
        Box b = intersect({line.at.x0, under, x1, under + m.underline_size}, clip);
        if (!b.empty()) fill(s, b, px);
    }
    if (f.request.lfStrikeOut) {
        int strike = line.at.baseline - m.strikeout_pos;
        Box b = intersect({line.at.x0, strike, x1, strike + m.strikeout_size}, clip);
        if (!b.empty()) fill(s, b, px);
    }
}

// The area the line may change: its cell and every glyph's ink.
Box line_bounds(const Line& line) {
    Box b = line.cell;
    if (line.count == 0) return b;
    const int x = line.at.x0, y = line.at.baseline;
    return {std::min(b.x0, x + line.ink.x0), std::min(b.y0, y + line.ink.y0),
            std::max(b.x1, x + line.ink.x1), std::max(b.y1, y + line.ink.y1)};
}

void draw_line(DcObj& dc, FontImpl& f, const Line& line) {
    Surface s = dc_surface(dc);
    if (!s.pixels) return;
    const Box whole{0, 0, s.width, s.height};
    Box bounds = intersect(line_bounds(line), whole);
    if (bounds.empty()) return;
    if (!dc.has_clip) {
        draw_in(s, dc, f, line, bounds, s.width);
    } else {
        int n = 0;
        const pixman_box32_t* rects = pixman_region32_rectangles(&dc.clip, &n);
        for (int i = 0; i < n; ++i) {
            const Box r = intersect({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, whole);
            Box c = intersect(r, bounds);
            if (!c.empty()) draw_in(s, dc, f, line, c, r.x1);
        }
    }
    dc_touch(dc, RECT{bounds.x0, bounds.y0, bounds.x1, bounds.y1});
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    auto* dc = static_cast<DcObj*>(as_object(hdc, ObjKind::dc));
    if (!dc) return fail_with(ERROR_INVALID_HANDLE, FALSE);
    if (count < 0 || (!text && count > 0)) return fail_with(ERROR_INVALID_PARAMETER, FALSE);
    auto lock = text_lock();
    FontImpl* f = dc_font(*dc);
    if (!f) return fail_with(ERROR_FILE_NOT_FOUND, FALSE);
    const FontMetrics& m = f->metrics;
    Line line = lay_out(*f, text, count);
    line.at = place(*dc, m, x, y, line.width);
    line.cell = {line.at.x0, line.at.baseline - m.ascent, line.at.x0 + line.width,
                 line.at.baseline + m.descent};
    draw_line(*dc, *f, line);
    // TA_UPDATECP moves the current position past the text (not for TA_CENTER).
    if (dc->text_align & TA_UPDATECP) {
        UINT h = dc->text_align & TA_CENTER;
        if (h == TA_LEFT)
            dc->pos.x += line.width;
        else if (h == TA_RIGHT)
            dc->pos.x -= line.width;
    }
    return TRUE;
}

}  // extern "C"
