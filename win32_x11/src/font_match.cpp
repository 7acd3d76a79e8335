// Choosing a face for a LOGFONT through fontconfig.
//
// The face name and the pitch and family hints go to fontconfig as one
// pattern, so a name the system lacks ("Consolas", "Tahoma") turns into
// whatever the system substitutes for it; weight and slant are hints too,
// and the match says whether the face really is bold or slanted, so that
// font_face.cpp can synthesise what it is not. With a character given, the
// match is a face that has it (fontconfig ranks the character set above the
// family), for drawing characters the chosen face lacks. The face for a
// request comes from font_match_cache.cpp while what it rests on is
// unchanged, so that a start-up need not initialise fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "font_face.h"
#include "font_match_cache.h"
#include "utf8_encode.h"

namespace w32x {
namespace {

bool g_fc_ready = false;  // guarded by the text lock

// A face name for fontconfig; what UTF-8 cannot carry becomes U+FFFD.
std::string utf8_of(const WCHAR* w, size_t max) {
    std::string out;
    for (size_t i = 0; i < max && w[i]; ++i) {
        const uint32_t c = static_cast<uint32_t>(w[i]);
        append_utf8(out, is_unicode_scalar(c) ? c : 0xFFFD);
    }
    return out;
}

// LOGFONT's family bits to fontconfig's generic families; FF_SWISS,
// FF_DONTCARE and anything else are sans-serif.
struct FamilyToGeneric {
    BYTE family;
    const char* generic;
};
constexpr FamilyToGeneric kGenericFamilies[] = {
    {FF_MODERN, "monospace"},
    {FF_ROMAN, "serif"},
    {FF_SCRIPT, "cursive"},
    {FF_DECORATIVE, "fantasy"},
};

// fontconfig's generic family for LOGFONT's pitch and family bits.
const char* generic_family(BYTE pitch_and_family) {
    if ((pitch_and_family & 0x03) == FIXED_PITCH) return "monospace";
    for (const FamilyToGeneric& f : kGenericFamilies) {
        if ((pitch_and_family & 0xF0) == f.family) return f.generic;
    }
    return "sans-serif";
}

FcPattern* pattern_for(const LOGFONTW& lf, uint32_t cp) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return nullptr;
    if (cp != 0) {
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar(cs, cp);
        FcPatternAddCharSet(pat, FC_CHARSET, cs);
        FcCharSetDestroy(cs);
    }
    std::string name = utf8_of(lf.lfFaceName, LF_FACESIZE);
    if (!name.empty())
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pat, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(generic_family(lf.lfPitchAndFamily)));
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
    int weight = std::clamp(font_weight(lf), 1, 1000);
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    return pat;
}

}  // namespace

int font_weight(const LOGFONTW& lf) {
    return lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
}

bool match_face(const LOGFONTW& lf, FaceMatch& out, uint32_t cp) {
    // A face for the request itself may come from an earlier run's match;
    // a face for a character always asks fontconfig.
    const std::string key = cp == 0 ? match_key(lf) : std::string();
    if (cp == 0 && !g_fc_ready && cached_match(match_cache_path(), key, out)) return true;
    if (!g_fc_ready) g_fc_ready = FcInit() == FcTrue;
    if (!g_fc_ready) return false;
    FcPattern* pat = pattern_for(lf, cp);
    if (!pat) return false;
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!m) return false;
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file;
    FcCharSet* has = nullptr;
    if (ok && cp != 0) {
        ok = FcPatternGetCharSet(m, FC_CHARSET, 0, &has) == FcResultMatch &&
             FcCharSetHasChar(has, cp);
    }
    if (ok) {
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        out.file = reinterpret_cast<const char*>(file);
        FcChar8* family = nullptr;
        if (FcPatternGetString(m, FC_FAMILY, 0, &family) == FcResultMatch && family)
            out.family = reinterpret_cast<const char*>(family);
        FcPatternGetInteger(m, FC_INDEX, 0, &out.index);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(m, FC_SLANT, 0, &slant);
        out.bold = weight >= FC_WEIGHT_DEMIBOLD;
        out.slanted = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(m);
    if (ok && cp == 0) record_match(match_cache_path(), key, out);
    return ok;
}

}  // namespace w32x
