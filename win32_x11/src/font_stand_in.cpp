// Stand-in faces for the design's "Consolas" and "Tahoma": where the system
// has another face (DejaVu Sans Mono, DejaVu Sans), font_face.cpp sizes it
// so that text takes the room it takes in the design face: the ascent and
// descent of the design face and, horizontally, its advances (the one
// advance of the monospaced face, the letter-weighted average of the
// proportional one). The glyphs keep the requested em height.
//
// The figures (2048 units per em each), as published for both faces:
//   Consolas: advance 1126, usWinAscent 1884, usWinDescent 514;
//   Tahoma:   letter-weighted advance 972, usWinAscent 2049, usWinDescent 423.
// DejaVu Sans Mono's advance is 1233 units, so at 13 pixels it gives 8-pixel
// cells where Consolas gives 7: "Interval(s):" needed 96 pixels, not 84.
#include "font_stand_in.h"

#include FT_ADVANCES_H

#include <cwctype>

namespace w32x {
namespace {

constexpr DesignFace kDesignFaces[] = {
    {L"Consolas", 2048, 1884, 514, 1126},
    {L"Tahoma", 2048, 2049, 423, 972},
};

// English letter frequencies, 'a' to 'z', in thousandths of a percent.
constexpr int kLetterWeights[26] = {8167, 1492, 2782, 4253, 12702, 2228, 2015, 6094, 6966,
                                    153,  772,  4025, 2406, 6749,  7507, 1929, 95,   5987,
                                    6327, 9056, 2758, 978,  2360,  150,  1974, 74};

bool same_name(const WCHAR* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) !=
            std::towlower(static_cast<wint_t>(static_cast<unsigned char>(b[i]))))
            return false;
    }
    return !a[i] && i == b.size();
}

std::string narrow(const WCHAR* w) {
    std::string out;
    for (size_t i = 0; i < LF_FACESIZE && w[i]; ++i)
        out += static_cast<uint32_t>(w[i]) < 0x80 ? static_cast<char>(w[i]) : '?';
    return out;
}

}  // namespace

const DesignFace* stand_in_for(const LOGFONTW& request, const std::string& matched_family) {
    const std::string asked = narrow(request.lfFaceName);
    for (const DesignFace& d : kDesignFaces) {
        if (same_name(d.name, asked) && !same_name(d.name, matched_family)) return &d;
    }
    return nullptr;
}

double letter_advance(FT_Face ft) {
    double total = 0, weight = 0;
    for (int i = 0; i < 26; ++i) {
        FT_UInt glyph = FT_Get_Char_Index(ft, static_cast<FT_ULong>('a' + i));
        FT_Fixed advance = 0;
        if (!glyph || FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0) continue;
        total += static_cast<double>(advance) * kLetterWeights[i];
        weight += kLetterWeights[i];
    }
    return weight > 0 ? total / weight : 0;
}

}  // namespace w32x
