// Fonts as the text module keeps them: a FreeType face chosen through
// fontconfig, its Windows-style metrics, and the cache of rendered glyphs.
//
// Every function here except text_lock expects the text lock to be held:
// FreeType faces and the caches are not safe to share between threads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace w32x {

// One rendered glyph: 8-bit coverage, `pitch` bytes per row of which the
// first `width` are the glyph's and the rest 0 (so that a row can be read
// four bytes at a time from any of its columns), placed with its top-left
// corner at (pen x + left, baseline - top).
struct Glyph {
    bool ready = false;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    int advance = 0;  // whole pixels, as GDI advances the pen
    std::vector<uint8_t> coverage;
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int ave_width = 0;
    int max_width = 0;
    // Rows of the underline and the strike-out line: the first row lies
    // underline_pos below / strikeout_pos above the baseline row.
    int underline_pos = 1;
    int underline_size = 1;
    int strikeout_pos = 0;
    int strikeout_size = 1;
    WCHAR first_char = 0;
    WCHAR last_char = 0;
    WCHAR default_char = 0;
    WCHAR break_char = 0x20;
};

struct FontFace;  // FreeType state, private to font_face.cpp

struct FontImpl {
    LOGFONTW request{};
    FontFace* face = nullptr;
    FontMetrics metrics;
    bool fixed_pitch = false;
    Glyph latin[256];  // code points below 256, the common case
    // Other characters by glyph key: the face's slot (0: this font's own
    // face, n: fallbacks[n - 1]) times 65536 plus the glyph index, so that
    // all characters no face has share one missing-glyph entry.
    std::unordered_map<uint32_t, Glyph> others;
    // Faces found for characters the font's own face lacks, like Windows'
    // font linking, and the glyph key found for each such character.
    std::vector<FontFace*> fallbacks;
    std::unordered_map<uint32_t, uint32_t> fallback_keys;
};

// ---- Choosing a face (font_match.cpp) ----

struct FaceMatch {
    std::string file;
    std::string family;    // the face's own family name
    int index = 0;         // face index within the file
    bool bold = false;     // the face itself is semibold or heavier
    bool slanted = false;  // the face itself is italic or oblique
};

// lfWeight, with 0 (FW_DONTCARE) read as FW_NORMAL.
int font_weight(const LOGFONTW&);
// The face fontconfig picks for the request; with `cp` != 0 a face that has
// that character. False when there is none.
bool match_face(const LOGFONTW&, FaceMatch&, uint32_t cp = 0);

// ---- Lock ----

std::unique_lock<std::mutex> text_lock();

// ---- Fonts ----

// Null when no face can be had at all (no fonts, unreadable file).
FontImpl* font_open(const LOGFONTW&);
void font_close(FontImpl*);
// The font a DC without a selected font draws with; made on first use.
FontImpl* default_font();
struct DcObj;
// The DC's selected font, else default_font(); null only without any font.
FontImpl* dc_font(const DcObj&);

// ---- Glyphs and measuring ----

// font_glyph for what the Latin table does not hold ready.
const Glyph& font_glyph_looked_up(FontImpl&, uint32_t cp);
// The cached glyph of `cp`, rendered on first use; never null. Inline:
// text looks up every character it measures or draws.
inline const Glyph& font_glyph(FontImpl& f, uint32_t cp) {
    if (cp < 256 && f.latin[cp].ready) return f.latin[cp];
    return font_glyph_looked_up(f, cp);
}
// The code point at s[i], advancing i past it; a surrogate pair, as code
// written for UTF-16 may build one, counts as one character.
inline uint32_t next_char(const WCHAR* s, int n, int& i) {
    uint32_t u = static_cast<uint32_t>(s[i++]);
    if (u >= 0xD800 && u <= 0xDBFF && i < n) {
        uint32_t low = static_cast<uint32_t>(s[i]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return u;
}
// The sum of the advances, as GetTextExtentPoint32W reports it.
int font_text_width(FontImpl&, const WCHAR*, int);

}  // namespace w32x
