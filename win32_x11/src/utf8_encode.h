// The layer's one UTF-8 encoder: the conversion calls, window titles and
// fontconfig face names all write code points through it.
#pragma once

#include <cstdint>
#include <string>

namespace w32x {

// A code point UTF-8 can carry: below U+110000 and not a surrogate.
constexpr bool is_unicode_scalar(uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Hands the one to four bytes of a scalar value to put(char).
template <typename Put>
void encode_utf8(uint32_t cp, Put&& put) {
    auto byte = [&put](uint32_t b) { put(static_cast<char>(b)); };
    if (cp < 0x80) {
        byte(cp);
    } else if (cp < 0x800) {
        byte(0xC0 | (cp >> 6)), byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        byte(0xE0 | (cp >> 12)), byte(0x80 | ((cp >> 6) & 0x3F)), byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | (cp >> 18)), byte(0x80 | ((cp >> 12) & 0x3F));
        byte(0x80 | ((cp >> 6) & 0x3F)), byte(0x80 | (cp & 0x3F));
    }
}

inline void append_utf8(std::string& out, uint32_t cp) {
    encode_utf8(cp, [&out](char b) { out += b; });
}

}  // namespace w32x
