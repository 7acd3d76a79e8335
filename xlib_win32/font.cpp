// X font names onto two Windows faces, and text measuring and drawing.
//
// Any name containing "fixed", "courier" or "mono" becomes Consolas, every
// other name Tahoma; bold and italic come from words in the name and the
// pixel size from field 7 of a full X logical font description (else 13).
// Each XLoadQueryFont loads a new font with a new id; the toolkit caches.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace xlib_win32 {

namespace {

struct FontRequest {
    int height;  // negative: character height in pixels
    bool fixed;
    bool bold;
    bool italic;
};

// Field 7 of the name split at every '-', read as leading decimal digits.
int size_field(const std::string& name) {
    size_t pos = 0;
    for (int field = 0; field < 7; ++field) {
        pos = name.find('-', pos);
        if (pos == std::string::npos) return 0;
        ++pos;
    }
    int value = 0;
    for (size_t i = pos; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > 10000) return 0;  // no real font; keep the arithmetic in range
    }
    return value;
}

FontRequest parse_name(const char* name) {
    std::string raw = name ? name : "fixed";
    std::string lower = raw;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    auto has = [&lower](const char* word) { return lower.find(word) != std::string::npos; };
    int size = size_field(raw);
    return FontRequest{size > 0 ? -size : -13, has("fixed") || has("courier") || has("mono"),
                       has("bold"), has("-i-") || has("italic") || has("oblique")};
}

void measure(HFONT font, XFontStruct& info, bool fixed) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    SIZE m = {};
    GetTextExtentPoint32W(dc, L"M", 1, &m);
    SelectObject(dc, old);
    DeleteDC(dc);
    info.ascent = tm.tmAscent;
    info.descent = tm.tmDescent;
    info.min_bounds.ascent = info.max_bounds.ascent = tm.tmAscent;
    info.min_bounds.descent = info.max_bounds.descent = tm.tmDescent;
    info.min_bounds.width = fixed ? m.cx : tm.tmAveCharWidth;
    info.max_bounds.width = fixed ? m.cx : tm.tmMaxCharWidth;
}

}  // namespace

std::wstring widen(const char* text) {
    if (!text) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n) <= 0) return {};
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

HFONT native_font(Font id) {
    if (id == 0) return nullptr;
    auto it = g_fonts.find(id);
    return it == g_fonts.end() ? nullptr : it->second.font;
}

void close_fonts() {
    for (auto& [id, f] : g_fonts) {
        forget_selected(f.font);
        DeleteObject(f.font);
        delete f.info;
    }
    g_fonts.clear();
}

}  // namespace xlib_win32

using namespace xlib_win32;

namespace {

// UTF-16 of the last text measured or drawn; grows to the longest text and
// is reused, so that warm text calls allocate nothing. Touched only under
// g_mu.
std::vector<wchar_t> g_wide;

struct Wide {
    const wchar_t* text;
    int length;
};

// The first `count` bytes as a text of their own (stopping at a zero byte),
// converted as widen() converts, into g_wide. ASCII (most of what a frame
// draws) is copied as it is; the first other byte hands the whole text to
// the general conversion.
Wide widen_prefix(const char* s, int count) {
    const int n = static_cast<int>(strnlen(s, static_cast<size_t>(count)));
    if (n == 0) return {L"", 0};
    if (g_wide.size() < static_cast<size_t>(n)) g_wide.resize(static_cast<size_t>(n));
    int ascii = 0;
    while (ascii < n && static_cast<unsigned char>(s[ascii]) < 0x80) {
        g_wide[static_cast<size_t>(ascii)] = static_cast<wchar_t>(s[ascii]);
        ++ascii;
    }
    if (ascii == n) return {g_wide.data(), n};
    const int wn = MultiByteToWideChar(CP_UTF8, 0, s, n, nullptr, 0);
    if (wn <= 0) return {L"", 0};
    if (g_wide.size() < static_cast<size_t>(wn)) g_wide.resize(static_cast<size_t>(wn));
    if (MultiByteToWideChar(CP_UTF8, 0, s, n, g_wide.data(), wn) <= 0) return {L"", 0};
    return {g_wide.data(), wn};
}

}  // namespace

extern "C" {

XFontStruct* XLoadQueryFont(Display*, const char* name) {
    Lock lock(g_mu);
    FontRequest req = parse_name(name);
    HFONT font = CreateFontW(req.height, 0, 0, 0, req.bold ? FW_BOLD : FW_NORMAL,
                             req.italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             req.fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS),
                             req.fixed ? L"Consolas" : L"Tahoma");
    if (!font) return nullptr;
    auto* info = new XFontStruct{};
    info->fid = g_next_font++;
    info->min_char_or_byte2 = 32;
    info->max_char_or_byte2 = 255;
    measure(font, *info, req.fixed);
    g_fonts[info->fid] = FontImpl{font, info};
    return info;
}

int XFreeFont(Display*, XFontStruct* font) {
    if (!font) return 0;
    Lock lock(g_mu);
    auto it = g_fonts.find(font->fid);
    if (it != g_fonts.end()) {
        forget_selected(it->second.font);
        DeleteObject(it->second.font);
        delete it->second.info;
        g_fonts.erase(it);
    }
    return 1;
}

int XTextWidth(XFontStruct* font, const char* s, int count) {
    if (!font || !s || count <= 0) return 0;
    Lock lock(g_mu);
    HFONT native = native_font(font->fid);
    if (!native) return clamp_coord(int64_t(count) * font->max_bounds.width);
    // One context for every measurement (under the lock): widths are asked
    // for many times a frame. No font stays selected in it between calls.
    static HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, native);
    Wide w = widen_prefix(s, count);
    SIZE size = {};
    GetTextExtentPoint32W(dc, w.text, w.length, &size);
    SelectObject(dc, old);
    return size.cx;
}

int XDrawString(Display*, Drawable d, GC gc, int x, int y, const char* s, int length) {
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    _XGC* g = gc_or_default(gc);
    if (!target || !g || !s) return 0;
    Applied applied = apply_gc(*target, *g, Fill::kBrush);
    applied.align_baseline();
    Wide w = length > 0 ? widen_prefix(s, length) : Wide{L"", 0};
    TextOutW(target->memory_dc, x, y, w.text, w.length);
    note_drawn(*target, *g);
    return 1;
}

int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* s, int length) {
    return XDrawString(display, d, gc, x, y, s, length);
}

// Several strings on one baseline under one application of the GC: the
// graph's index labels are a dozen short strings a frame.
int XDrawText(Display*, Drawable d, GC gc, int x, int y, XTextItem* items, int nitems) {
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    _XGC* g = gc_or_default(gc);
    if (!target || !g || nitems < 0 || (!items && nitems > 0)) return 0;
    Applied applied = apply_gc(*target, *g, Fill::kBrush);
    HDC dc = target->memory_dc;
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    HGDIOBJ before_items = nullptr;  // the font the first change replaced
    int64_t pen = x;
    for (int i = 0; i < nitems; ++i) {
        const XTextItem& item = items[i];
        if (item.font != 0) {
            if (HFONT font = native_font(item.font)) {
                HGDIOBJ old = SelectObject(dc, font);
                if (!before_items) before_items = old;
            }
            g->font = item.font;
        }
        pen += item.delta;
        if (!item.chars || item.nchars <= 0) continue;
        const int at = clamp_coord(pen);
        Wide w = widen_prefix(item.chars, item.nchars);
        TextOutW(dc, at, y, w.text, w.length);
        SIZE size = {};
        GetTextExtentPoint32W(dc, w.text, w.length, &size);
        pen = int64_t(at) + size.cx;
    }
    if (before_items) SelectObject(dc, before_items);
    note_drawn(*target, *g);
    return 1;
}

}  // extern "C"
