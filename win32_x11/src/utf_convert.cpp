// MultiByteToWideChar and WideCharToMultiByte for CP_UTF8.
//
// WCHAR is UTF-32 here, so a wide string holds one unit per code point.
// Ill-formed UTF-8 becomes U+FFFD, one per maximal ill-formed subpart
// (Unicode's recommended practice, section 3.9, as in the WHATWG decoder);
// with MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS it fails instead with
// ERROR_NO_UNICODE_TRANSLATION, as Windows does. Surrogate pairs in wide
// input, as code written for UTF-16 may build them, are joined; a lone
// surrogate is ill-formed. Other code pages are not supported.
#include <cstring>

#include "kernel_handles.h"
#include "utf8_encode.h"

namespace w32x {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Counts the output and writes it while it fits; `overflow` says it did not.
template <typename Unit>
struct Sink {
    Unit* out;
    int capacity;  // 0: measure only
    int count = 0;
    bool overflow = false;
    bool invalid = false;

    void put(Unit u) {
        if (capacity > 0) {
            if (count < capacity)
                out[count] = u;
            else
                overflow = true;
        }
        ++count;
    }
};

// What decode_utf8 hands on: a decoded code point, or U+FFFD for an
// ill-formed subpart.
enum class Decoded { well_formed, ill_formed };

// Decodes UTF-8, calling emit(code point, Decoded) for each result.
template <typename Emit>
void decode_utf8(const unsigned char* s, size_t n, Emit emit) {
    uint32_t cp = 0;
    int needed = 0, seen = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        if (needed == 0) {
            ++i;
            if (b <= 0x7F) {
                emit(b, Decoded::well_formed);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1, cp = b & 0x1Fu;
            } else if (b >= 0xE0 && b <= 0xEF) {
                // E0 would be overlong below A0; ED A0..BF would encode surrogates.
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2, cp = b & 0x0Fu;
            } else if (b >= 0xF0 && b <= 0xF4) {
                // F0 would be overlong below 90; F4 90 and up is beyond U+10FFFF.
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3, cp = b & 0x07u;
            } else {
                emit(kReplacement, Decoded::ill_formed);
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The byte ends the broken sequence and is read again on its own.
            needed = seen = 0, lower = 0x80, upper = 0xBF;
            emit(kReplacement, Decoded::ill_formed);
            continue;
        }
        lower = 0x80, upper = 0xBF;
        cp = (cp << 6) | (b & 0x3Fu);
        ++i;
        if (++seen == needed) {
            emit(cp, Decoded::well_formed);
            needed = seen = 0;
        }
    }
    if (needed != 0) emit(kReplacement, Decoded::ill_formed);
}

bool is_high(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The argument checks both conversions share; the source length is resolved
// (-1: up to and including the terminator). False: failed, error set.
template <typename Unit>
bool check_args(UINT code_page, const Unit* src, int& src_len, const void* dst, int dst_len) {
    if (code_page != CP_UTF8 || !src || src_len == 0 || src_len < -1 || dst_len < 0 ||
        (dst_len > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (src_len == -1) {
        size_t n = 0;
        while (src[n] != 0) ++n;
        if (n >= 0x7fffffff) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        src_len = static_cast<int>(n) + 1;
    }
    return true;
}

template <typename Unit>
int finish(const Sink<Unit>& sink, bool strict) {
    if (strict && sink.invalid) return fail_with(ERROR_NO_UNICODE_TRANSLATION, 0);
    if (sink.overflow) return fail_with(ERROR_INSUFFICIENT_BUFFER, 0);
    return sink.count;
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_len, LPWSTR dst,
                               int dst_len) {
    if (!check_args(code_page, src, src_len, dst, dst_len)) return 0;
    if (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return fail_with(ERROR_INVALID_FLAGS, 0);
    Sink<WCHAR> sink{dst, dst_len};
    decode_utf8(reinterpret_cast<const unsigned char*>(src), static_cast<size_t>(src_len),
                [&sink](uint32_t cp, Decoded how) {
                    if (how == Decoded::ill_formed) sink.invalid = true;
                    sink.put(static_cast<WCHAR>(cp));
                });
    return finish(sink, flags & MB_ERR_INVALID_CHARS);
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_len, LPSTR dst,
                               int dst_len, LPCSTR default_char, LPBOOL used_default) {
    if (!check_args(code_page, src, src_len, dst, dst_len)) return 0;
    // For UTF-8 Windows takes no default character.
    if (default_char || used_default) return fail_with(ERROR_INVALID_PARAMETER, 0);
    if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return fail_with(ERROR_INVALID_FLAGS, 0);
    Sink<char> sink{dst, dst_len};
    for (int i = 0; i < src_len; ++i) {
        uint32_t u = static_cast<uint32_t>(src[i]);
        if (is_high(u) && i + 1 < src_len && is_low(static_cast<uint32_t>(src[i + 1]))) {
            u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(src[++i]) - 0xDC00);
        } else if (!is_unicode_scalar(u)) {
            sink.invalid = true;
            u = kReplacement;
        }
        encode_utf8(u, [&sink](char b) { sink.put(b); });
    }
    return finish(sink, flags & WC_ERR_INVALID_CHARS);
}

}  // extern "C"
