// The faces the program's design was drawn with, and how a face standing in
// for one of them is sized to take its room.
#pragma once

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace w32x {

// Figures of a design face in its own font units.
struct DesignFace {
    const WCHAR* name;
    double units_per_em;
    double ascent;          // usWinAscent: what GDI reports as tmAscent
    double descent;         // usWinDescent
    double letter_advance;  // lowercase advance weighted by English letter frequency
};

// The design face the request names, when fontconfig matched another
// family for it; null for the face itself or a name without figures.
const DesignFace* stand_in_for(const LOGFONTW& request, const std::string& matched_family);
// The face's lowercase advance weighted as DesignFace::letter_advance is, in
// font units; 0 when the face lacks the letters.
double letter_advance(FT_Face);

}  // namespace w32x
