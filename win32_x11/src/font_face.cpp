// Opening the face font_match.cpp chose, sizing it like GDI, and rendering
// and caching its glyphs with FreeType.
//
// Sizes follow LOGFONT: a negative
// height is the em size in pixels, a positive one the cell height
// (ascent + descent), measured with the OS/2 table's Windows ascent and
// descent as GDI does. Bold and italic the face lacks are synthesised by
// emboldening and shearing the outline. Glyphs are hinted lightly and drawn
// with grayscale coverage (NONANTIALIASED_QUALITY: black and white).
// A character the face lacks is drawn from another face that has it, as
// Windows' font linking does; one that no face has draws as the face's
// missing-glyph box. Limits: no kerning, no escapement.
#include "font_face.h"
#include "font_stand_in.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <string>

namespace w32x {

struct FontFace {
    FT_Face ft = nullptr;
    double em = 0;        // pixels
    double x_em = 0;      // pixels, horizontally (differs with lfWidth)
    double x_scale = 0;   // pixels per font unit, horizontally
    double stand_in = 1;  // x_em's factor for a face standing in for a design face
    double y_scale = 0;
    bool synth_bold = false;
    bool synth_italic = false;
    FT_Pos bold_strength = 0;  // 26.6
    FT_Int32 load_flags = 0;
    FT_Render_Mode render_mode = FT_RENDER_MODE_NORMAL;
};

namespace {

std::mutex g_mu;
FT_Library g_ft = nullptr;  // guarded by g_mu, as every face made from it

// The cell height of the font a DC starts with, like Windows' System font.
constexpr int kDefaultCellHeight = 16;
// Height 0 asks for "a reasonable default".
constexpr int kHeightZeroEm = 12;
// Larger requests are cut to this em size, which bounds a glyph's bitmap.
constexpr double kMaxEm = 1024;
// Fallback faces one font may gather for characters its face lacks.
constexpr size_t kMaxFallbacks = 8;
// Synthetic italic shears by about 12 degrees, like a typical oblique.
constexpr double kItalicShear = 0.21;

bool init_freetype() {
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) g_ft = nullptr;
    return g_ft != nullptr;
}

// The Windows ascent and descent in font units: OS/2 usWin*, else hhea.
void win_extent(FT_Face ft, const TT_OS2* os2, double& ascent, double& descent) {
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = ft->ascender;
        descent = -ft->descender;
    }
    if (ascent + descent <= 0) ascent = ft->units_per_EM, descent = 0;
}

// Sizes the face and fills the metrics GetTextMetricsW reports. A stand-in
// for a design face takes that face's ascent, descent and advances; its
// own letter advance (`own_letters`, font units) gives the width factor.
void size_face(FontImpl& f, const DesignFace* design, double own_letters) {
    FontFace& face = *f.face;
    FT_Face ft = face.ft;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    double upem = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    double win_asc = 0, win_desc = 0, cell_upem = upem;
    win_extent(ft, os2, win_asc, win_desc);
    if (design) {
        win_asc = design->ascent;
        win_desc = design->descent;
        cell_upem = design->units_per_em;
    }
    FontMetrics& m = f.metrics;
    LONG h = f.request.lfHeight;
    if (h > 0) {
        double cell = std::min<double>(h, kMaxEm);
        face.em = cell * cell_upem / (win_asc + win_desc);
        m.ascent = static_cast<int>(std::lround(cell * win_asc / (win_asc + win_desc)));
        m.descent = static_cast<int>(cell) - m.ascent;
    } else {
        face.em = h < 0 ? -static_cast<double>(h) : kHeightZeroEm;
        face.em = std::min(face.em, kMaxEm);
        m.ascent = static_cast<int>(std::lround(win_asc * face.em / cell_upem));
        m.descent = static_cast<int>(std::lround(win_desc * face.em / cell_upem));
    }
    face.y_scale = face.em / upem;
    // One pixel of emboldening per 24 pixels of em, at least one.
    face.bold_strength = std::max<FT_Pos>(64, static_cast<FT_Pos>(face.em / 24.0) * 64);
    double natural_ave =
        os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth * face.y_scale : face.em / 2;
    double x_em = face.em;
    if (design && own_letters > 0) {
        face.stand_in = (design->letter_advance / cell_upem) / (own_letters / upem);
        x_em = face.em * face.stand_in;
        // Narrowed stems fall between pixels unless hinted across too.
        if (!(face.load_flags & FT_LOAD_TARGET_MONO))
            face.load_flags = FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL;
    }
    if (f.request.lfWidth > 0) x_em = face.em * f.request.lfWidth / natural_ave;
    x_em = std::min(x_em, kMaxEm);
    face.x_em = x_em;
    face.x_scale = x_em / upem;
    FT_Set_Char_Size(ft, static_cast<FT_F26Dot6>(std::lround(x_em * 64)),
                     static_cast<FT_F26Dot6>(std::lround(face.em * 64)), 72, 72);

    int em_px = static_cast<int>(std::lround(face.em));
    m.internal_leading = std::max(0, m.ascent + m.descent - em_px);
    double line_gap = ft->height - (ft->ascender - ft->descender);
    // Both design faces have no line gap.
    m.external_leading =
        design
            ? 0
            : std::max(0, static_cast<int>(std::lround(
                              (line_gap - ((win_asc + win_desc) - (ft->ascender - ft->descender))) *
                              face.y_scale)));
    int extra = face.synth_bold ? static_cast<int>(face.bold_strength >> 6) : 0;
    m.ave_width = static_cast<int>(std::lround(natural_ave * face.x_scale / face.y_scale)) + extra;
    m.max_width = static_cast<int>(std::lround(ft->max_advance_width * face.x_scale)) + extra;
    m.underline_size =
        std::max(1, static_cast<int>(std::lround(ft->underline_thickness * face.y_scale)));
    m.underline_pos =
        std::max(1, static_cast<int>(std::lround(-ft->underline_position * face.y_scale)));
    double strike = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : upem * 0.26;
    m.strikeout_pos = static_cast<int>(std::lround(strike * face.y_scale));
    m.strikeout_size = m.underline_size;
}

void fill_char_range(FontImpl& f) {
    FT_Face ft = f.face->ft;
    FT_UInt index = 0;
    FT_ULong first = FT_Get_First_Char(ft, &index), last = first;
    for (FT_ULong c = first; index != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(ft, c, &index))
        last = c;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    FontMetrics& m = f.metrics;
    m.first_char = static_cast<WCHAR>(first);
    m.last_char = static_cast<WCHAR>(last);
    if (os2 && os2->version >= 2 && os2->version != 0xFFFF) {
        m.default_char = static_cast<WCHAR>(os2->usDefaultChar);
        m.break_char = static_cast<WCHAR>(os2->usBreakChar ? os2->usBreakChar : 0x20);
    }
}

void set_rendering(FontFace& face, const LOGFONTW& lf, const FaceMatch& match) {
    // Windows emboldens a face lighter than semibold when bold is asked for.
    face.synth_bold = font_weight(lf) >= FW_SEMIBOLD && !match.bold;
    face.synth_italic = lf.lfItalic && !match.slanted;
    bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    face.load_flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    face.render_mode = mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
}

FT_Face open_ft(const FaceMatch& match) {
    FT_Face ft = nullptr;
    if (FT_New_Face(g_ft, match.file.c_str(), match.index, &ft) != 0) return nullptr;
    if (!FT_IS_SCALABLE(ft)) {
        FT_Done_Face(ft);
        return nullptr;
    }
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    return ft;
}

// The stand-in's letter advance in its own units. A bold face takes the
// regular face's factor, so that it stays as much wider as it was.
double stand_in_letters(const LOGFONTW& lf, const FaceMatch& match, FT_Face ft) {
    if (!match.bold) return letter_advance(ft);
    LOGFONTW regular = lf;
    regular.lfWeight = FW_NORMAL;
    FaceMatch plain;
    FT_Face upright = match_face(regular, plain) ? open_ft(plain) : nullptr;
    if (!upright) return letter_advance(ft);
    double scale = static_cast<double>(ft->units_per_EM) / upright->units_per_EM;
    double letters = letter_advance(upright) * scale;
    FT_Done_Face(upright);
    return letters;
}

// A fallback face that has `cp`, at the font's own em size; null if none.
FontFace* open_fallback(const FontImpl& f, uint32_t cp) {
    FaceMatch match;
    if (!match_face(f.request, match, cp)) return nullptr;
    FT_Face ft = open_ft(match);
    if (!ft) return nullptr;
    if (FT_Get_Char_Index(ft, cp) == 0) {
        FT_Done_Face(ft);
        return nullptr;
    }
    auto* face = new FontFace(*f.face);
    face->ft = ft;
    // A borrowed glyph keeps its own face's width, as font linking draws it.
    face->x_em /= face->stand_in;
    face->stand_in = 1;
    set_rendering(*face, f.request, match);
    FT_Set_Char_Size(ft, static_cast<FT_F26Dot6>(std::lround(face->x_em * 64)),
                     static_cast<FT_F26Dot6>(std::lround(face->em * 64)), 72, 72);
    return face;
}

// The glyph key (see FontImpl::others) of a character the own face lacks.
uint32_t fallback_key(FontImpl& f, uint32_t cp) {
    auto it = f.fallback_keys.find(cp);
    if (it != f.fallback_keys.end()) return it->second;
    uint32_t key = 0;
    for (size_t i = 0; i < f.fallbacks.size() && key == 0; ++i) {
        FT_UInt index = FT_Get_Char_Index(f.fallbacks[i]->ft, cp);
        if (index != 0) key = static_cast<uint32_t>(i + 1) << 16 | index;
    }
    if (key == 0 && f.fallbacks.size() < kMaxFallbacks) {
        if (FontFace* face = open_fallback(f, cp)) {
            f.fallbacks.push_back(face);
            key = static_cast<uint32_t>(f.fallbacks.size()) << 16 | FT_Get_Char_Index(face->ft, cp);
        }
    }
    f.fallback_keys[cp] = key;
    return key;
}

uint32_t glyph_key(FontImpl& f, uint32_t cp) {
    if (cp > 0x10FFFF) return 0;
    FT_UInt index = FT_Get_Char_Index(f.face->ft, cp);
    // Control characters draw as the missing glyph, whatever a face has.
    if (index != 0 || cp < 0x20) return index;
    return fallback_key(f, cp);
}

// Copies FreeType's bitmap into 8-bit coverage rows.
void copy_bitmap(const FT_Bitmap& bm, Glyph& g) {
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.pitch = g.width + 3;
    g.coverage.assign(static_cast<size_t>(g.pitch) * static_cast<size_t>(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* dst = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.pitch);
        for (int x = 0; x < g.width; ++x) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else {
                dst[x] = src[x];
            }
        }
    }
}

void render_glyph(FontFace& face, FT_UInt index, Glyph& g) {
    g.ready = true;
    FT_Face ft = face.ft;
    if (FT_Load_Glyph(ft, index, face.load_flags) != 0) return;
    FT_GlyphSlot slot = ft->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (face.synth_bold) {
            FT_Outline_EmboldenXY(&slot->outline, face.bold_strength, 0);
            advance += face.bold_strength;
        }
        if (face.synth_italic) {
            FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kItalicShear * 0x10000), 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    g.advance = static_cast<int>((advance + 32) >> 6);
    if (FT_Render_Glyph(slot, face.render_mode) != 0) return;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    copy_bitmap(slot->bitmap, g);
}

}  // namespace

std::unique_lock<std::mutex> text_lock() {
    return std::unique_lock<std::mutex>(g_mu);
}

FontImpl* font_open(const LOGFONTW& lf) {
    if (!init_freetype()) return nullptr;
    FaceMatch match;
    if (!match_face(lf, match)) return nullptr;
    FT_Face ft = open_ft(match);
    if (!ft) return nullptr;
    auto* f = new FontImpl;
    f->request = lf;
    f->face = new FontFace;
    f->face->ft = ft;
    f->fixed_pitch = FT_IS_FIXED_WIDTH(ft);
    set_rendering(*f->face, lf, match);
    const DesignFace* design = stand_in_for(lf, match.family);
    size_face(*f, design, design ? stand_in_letters(lf, match, ft) : 0);
    fill_char_range(*f);
    return f;
}

void font_close(FontImpl* f) {
    if (!f) return;
    for (FontFace* face : f->fallbacks) {
        FT_Done_Face(face->ft);
        delete face;
    }
    FT_Done_Face(f->face->ft);
    delete f->face;
    delete f;
}

FontImpl* default_font() {
    static FontImpl* font = [] {
        LOGFONTW lf{};
        lf.lfHeight = kDefaultCellHeight;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        return font_open(lf);
    }();
    return font;
}

const Glyph& font_glyph_looked_up(FontImpl& f, uint32_t cp) {
    if (cp < 256) {
        Glyph& g = f.latin[cp];
        if (!g.ready) render_glyph(*f.face, FT_Get_Char_Index(f.face->ft, cp), g);
        return g;
    }
    uint32_t key = glyph_key(f, cp);
    Glyph& g = f.others[key];
    if (!g.ready) {
        uint32_t slot = key >> 16;
        render_glyph(slot == 0 ? *f.face : *f.fallbacks[slot - 1], key & 0xFFFF, g);
    }
    return g;
}

int font_text_width(FontImpl& f, const WCHAR* s, int n) {
    int width = 0;
    for (int i = 0; i < n;) width += font_glyph(f, next_char(s, n, i)).advance;
    return width;
}

}  // namespace w32x
