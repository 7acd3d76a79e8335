// The colour, font and text-width caches, the fonts' ASCII advances and the
// switch that turns them off.
//
// Widgets resolve styles, allocate override colours and measure texts on
// every redraw; these caches turn the repeated requests into map lookups.
// Only successes are stored. The switch is decided from QUARTZEL_NO_CACHE
// on the first call of any cache and never read again. The font cache owns
// its fonts for the life of the process; they are keyed by display, so a
// display that was closed leaves stale entries behind (one display per
// process is the rule of this layer). The lookup key of the text-width cache
// is built in a buffer kept across calls so that a warm lookup allocates
// nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace xf {

namespace {

// Emptied wholesale when a new entry would make it hold more than this + 1.
constexpr std::size_t kTextWidthLimit = 8192;

using ColorKey = std::tuple<Display*, int, uint32_t>;

std::map<ColorKey, uint32_t>& color_cache() {
    static std::map<ColorKey, uint32_t> cache;
    return cache;
}

std::unordered_map<std::string, int>& width_cache() {
    static std::unordered_map<std::string, int> cache;
    return cache;
}

bool caching_off() {
    std::int32_t& v = no_cache();
    if (v < 0) {
        const char* env = std::getenv("QUARTZEL_NO_CACHE");
        v = env && (std::strcmp(env, "1") == 0 || std::strcmp(env, "on") == 0) ? 1 : 0;
    }
    return v == 1;
}

int bytes_of(std::string_view s) {
    return s.size() > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(s.size());
}

}  // namespace

std::int32_t& no_cache() {
    static std::int32_t decided = -1;
    return decided;
}

bool FontKeyLess::operator()(const FontKey& a, const FontKey& b) const {
    return std::tie(a.dpy, a.name) < std::tie(b.dpy, b.name);
}
bool FontKeyLess::operator()(const FontKey& a,
                             const std::pair<Display*, std::string_view>& b) const {
    return a.dpy < b.first || (a.dpy == b.first && std::string_view(a.name) < b.second);
}
bool FontKeyLess::operator()(const std::pair<Display*, std::string_view>& a,
                             const FontKey& b) const {
    return a.first < b.dpy || (a.first == b.dpy && a.second < std::string_view(b.name));
}

FontCache& font_cache() {
    static FontCache cache;
    return cache;
}

XFontStruct* load_font_cached(Display* dpy, const std::string& name) {
    const bool off = caching_off();
    if (name.empty()) return nullptr;
    if (off) return XLoadQueryFont(dpy, name.c_str());
    FontCache& cache = font_cache();
    const auto it = cache.find(std::pair<Display*, std::string_view>(dpy, name));
    if (it != cache.end()) return it->second;
    XFontStruct* font = XLoadQueryFont(dpy, name.c_str());
    if (font) cache.emplace(FontKey{dpy, name}, font);
    return font;
}

uint32_t alloc_color_cached(Display* dpy, int screen, int r, int g, int b) {
    const bool off = caching_off();
    const ColorKey key{dpy, screen, srgb_pixel({r, g, b})};
    if (!off) {
        const auto it = color_cache().find(key);
        if (it != color_cache().end()) return it->second;
    }
    // Each 8-bit channel becomes value x 256 (not x 257): the layer keeps the
    // high byte.
    XColor c{};
    c.red = static_cast<uint16_t>((r << 8) & 0xFFFF);
    c.green = static_cast<uint16_t>((g << 8) & 0xFFFF);
    c.blue = static_cast<uint16_t>((b << 8) & 0xFFFF);
    c.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(dpy, QZXDefaultColormap(dpy, screen), &c)) return QZXBlackPixel(dpy, screen);
    if (!off) color_cache()[key] = c.pixel;
    return c.pixel;
}

int text_width_uncached(XFontStruct* font, std::string_view text) {
    if (!font) return bytes_of(text) > INT32_MAX / 8 ? INT32_MAX : 8 * bytes_of(text);
    return XTextWidth(font, text.data(), bytes_of(text));
}

int text_width_cached(XFontStruct* font, std::string_view text) {
    const bool off = caching_off();  // decided at the first call, font or not
    if (!font || off) return text_width_uncached(font, text);
    // The font's id in its bytes, then the text: a fixed-size prefix keeps
    // the keys of two fonts apart without formatting a number per call.
    static std::string key;
    const Font fid = font->fid;
    key.assign(reinterpret_cast<const char*>(&fid), sizeof fid);
    key.append(text);
    auto& cache = width_cache();
    const auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const int w = XTextWidth(font, text.data(), bytes_of(text));
    if (cache.size() > kTextWidthLimit) cache.clear();
    cache.emplace(key, w);
    return w;
}

bool plain_ascii(std::string_view s) {
    if (s.size() > 4096) return false;
    for (const char c : s)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

const int* ascii_advances(XFontStruct* font) {
    struct Advances {
        XFontStruct* font;
        Font fid;
        int px[128];
    };
    static std::vector<Advances> known;
    if (!font || caching_off()) return nullptr;
    for (const Advances& a : known)
        if (a.font == font && a.fid == font->fid) return a.px;
    Advances a{font, font->fid, {}};
    for (int c = 1; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        a.px[c] = text_width_uncached(font, std::string_view(&ch, 1));
    }
    known.push_back(a);
    return known.back().px;
}

int text_width_by_advances(XFontStruct* font, std::string_view text) {
    const int* advances = plain_ascii(text) ? ascii_advances(font) : nullptr;
    if (!advances) return text_width_uncached(font, text);
    int w = 0;
    for (const char c : text) w += advances[static_cast<unsigned char>(c)];
    return w;
}

std::size_t color_cache_size() {
    return color_cache().size();
}
std::size_t text_width_cache_size() {
    return width_cache().size();
}

}  // namespace xf
