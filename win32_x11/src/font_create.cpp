// CreateFontW, CreateFontIndirectW, the font object's deletion, and the
// measuring calls GetTextMetricsW and GetTextExtentPoint32W.
//
// A font handle is a FontObj (gdi_objects.h) holding the FontImpl of
// font_face.cpp; a DC without a font of its own (or with the stock font,
// whose impl is null) measures with default_font().
#include "font_face.h"
#include "gdi_objects.h"
#include "kernel_handles.h"

namespace w32x {
namespace {

// Runs through the object's destroy pointer, set in CreateFontIndirectW. font_close releases
// FreeType faces, which share one library guarded by text_lock, so the lock must be held for it;
// the FontObj wrapper itself needs no lock.
void destroy_font(GdiObject* obj) {
    auto* f = static_cast<FontObj*>(obj);
    {
        auto lock = text_lock();
        font_close(f->impl);
    }
    delete f;
}

}  // namespace

// Call with text_lock held: the first default_font() call opens a face through the shared FreeType
// library and takes no lock itself. The result can be null, and a failed default stays null
// because it is opened only once.
FontImpl* dc_font(const DcObj& dc) {
    if (dc.font && dc.font->impl) return dc.font->impl;
    return default_font();
}

}  // namespace w32x

using namespace w32x;

extern "C" {

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return fail_with<HFONT>(ERROR_INVALID_PARAMETER, nullptr);
    FontImpl* impl = nullptr;
    {
        auto lock = text_lock();
        impl = font_open(*lf);
    }
    // font_open returns null when FreeType does not start, no face matches, or the matched file
    // cannot be opened or is not scalable; callers see one error for all of these.
    if (!impl) return fail_with<HFONT>(ERROR_FILE_NOT_FOUND, nullptr);
    auto* obj = new FontObj;
    obj->kind = ObjKind::font;
    obj->destroy = destroy_font;
    obj->impl = impl;
    return static_cast<HFONT>(register_object(obj));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                         DWORD out_precision, DWORD clip_precision, DWORD quality,
                         DWORD pitch_and_family, LPCWSTR face) {
    // Zeroing the structure also terminates lfFaceName, since the copy below never writes its last
    // element; a null face leaves the name empty.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Tested rather than cast, because a cast keeps only the low byte and would turn 256 into 0.
    lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(strike_out ? 1 : 0);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    // Longer names are cut to LF_FACESIZE - 1 characters, as in LOGFONTW.
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
    auto* dc = static_cast<DcObj*>(as_object(hdc, ObjKind::dc));
    if (!dc || !tm) return fail_with(ERROR_INVALID_PARAMETER, FALSE);
    auto lock = text_lock();
    FontImpl* f = dc_font(*dc);
    if (!f) return fail_with(ERROR_FILE_NOT_FOUND, FALSE);
    const FontMetrics& m = f->metrics;
    const LOGFONTW& lf = f->request;
    *tm = TEXTMETRICW{};
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    // For a positive lfHeight this equals the requested cell: at 16 the descent is 16 minus the
    // rounded ascent.
    tm->tmHeight = m.ascent + m.descent;
    tm->tmInternalLeading = m.internal_leading;
    tm->tmExternalLeading = m.external_leading;
    tm->tmAveCharWidth = m.ave_width;
    tm->tmMaxCharWidth = m.max_width;
    // Weight and style flags echo the request, even where the face had to be emboldened or sheared
    // to meet it.
    tm->tmWeight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = m.first_char;
    tm->tmLastChar = m.last_char;
    tm->tmDefaultChar = m.default_char;
    tm->tmBreakChar = m.break_char;
    tm->tmItalic = lf.lfItalic ? 255 : 0;
    tm->tmUnderlined = lf.lfUnderline ? 255 : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    // The high four bits hold the family, the low ones the requested pitch. With FF_DONTCARE a
    // variable-pitch face gives 0x20 | 0x02 | 0x04 | 0x01 = 0x27.
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    if (family == FF_DONTCARE) family = f->fixed_pitch ? FF_MODERN : FF_SWISS;
    // Windows sets TMPF_FIXED_PITCH for a variable-pitch font.
    tm->tmPitchAndFamily = static_cast<BYTE>(family | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (f->fixed_pitch ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = lf.lfCharSet == SYMBOL_CHARSET ? SYMBOL_CHARSET : ANSI_CHARSET;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int n, LPSIZE size) {
    auto* dc = static_cast<DcObj*>(as_object(hdc, ObjKind::dc));
    if (!dc || !size || n < 0 || (!s && n > 0)) return fail_with(ERROR_INVALID_PARAMETER, FALSE);
    auto lock = text_lock();
    FontImpl* f = dc_font(*dc);
    if (!f) return fail_with(ERROR_FILE_NOT_FOUND, FALSE);
    // Measuring can render and cache glyphs, hence the lock. With n == 0 the width is 0 but cy is
    // still one full line.
    size->cx = font_text_width(*f, s, n);
    size->cy = f->metrics.ascent + f->metrics.descent;
    return TRUE;
}

}  // extern "C"
