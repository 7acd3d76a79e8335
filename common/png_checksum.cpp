// The two checksums a PNG file needs: CRC-32 over every chunk (PNG 1.2
// section 3.4, the same CRC as ISO 3309 and zlib) and Adler-32 over the
// uncompressed data at the end of the zlib stream (RFC 1950 section 8).
//
// A screenshot puts every image byte through both, so both run at memory
// speed rather than bit by bit. Everywhere: the CRC by slicing (sixteen
// tables built at compile time, sixteen input bytes per step: the
// slicing-by-8 technique Intel published in 2006, twice as wide), Adler-32
// four bytes per step with its sums taken over runs as long as 32-bit
// arithmetic allows before the modulo. On x86-64 processors that have them
// (asked once at run time), carry-less multiplication folds the CRC and
// SSSE3 sums sixteen bytes per step for Adler-32; the portable loops finish
// what is left. Limits: the slicing reads little-endian words; on a
// big-endian host the byte-at-a-time loop does all the work.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/png_writer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7
constexpr std::uint32_t kAdlerModulus = 65521u;        // largest prime below 2^16
// The most bytes after which s2 still fits in 32 bits before the modulo
// (RFC 1950's reference code calls it NMAX).
constexpr std::size_t kAdlerRun = 5552;

constexpr std::size_t kSlices = 16;
using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Table 0 is the classic byte table; table k advances a byte that still has
// k more zero bytes to pass through.
constexpr CrcTables make_crc_tables() {
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (kCrcPolynomial & (0u - (c & 1u)));
        t[0][n] = c;
    }
    for (std::size_t k = 1; k < kSlices; ++k) {
        for (std::size_t n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
    return t;
}

constexpr CrcTables kCrc = make_crc_tables();

std::uint32_t load_le32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Takes and returns the register (complemented), not the CRC.
std::uint32_t crc_tables(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; size >= 16; size -= 16, data += 16) {
            const std::uint32_t a = load_le32(data) ^ crc;
            const std::uint32_t b = load_le32(data + 4);
            const std::uint32_t c = load_le32(data + 8);
            const std::uint32_t d = load_le32(data + 12);
            crc = kCrc[15][a & 0xFF] ^ kCrc[14][(a >> 8) & 0xFF] ^ kCrc[13][(a >> 16) & 0xFF] ^
                  kCrc[12][a >> 24] ^ kCrc[11][b & 0xFF] ^ kCrc[10][(b >> 8) & 0xFF] ^
                  kCrc[9][(b >> 16) & 0xFF] ^ kCrc[8][b >> 24] ^ kCrc[7][c & 0xFF] ^
                  kCrc[6][(c >> 8) & 0xFF] ^ kCrc[5][(c >> 16) & 0xFF] ^ kCrc[4][c >> 24] ^
                  kCrc[3][d & 0xFF] ^ kCrc[2][(d >> 8) & 0xFF] ^ kCrc[1][(d >> 16) & 0xFF] ^
                  kCrc[0][d >> 24];
        }
    }
    for (; size > 0; --size) crc = (crc >> 8) ^ kCrc[0][(crc ^ *data++) & 0xFF];
    return crc;
}

std::uint32_t adler_scalar(const std::uint8_t* data, std::size_t size, std::uint32_t adler) {
    std::uint32_t s1 = adler & 0xFFFFu;
    std::uint32_t s2 = adler >> 16;
    while (size > 0) {
        std::size_t run = size < kAdlerRun ? size : kAdlerRun;
        size -= run;
        // Four bytes per step: s2 gains 4 * s1 plus the bytes weighted by
        // how many of the step's sums they enter.
        for (; run >= 4; run -= 4, data += 4) {
            s2 += 4 * s1 + 4u * data[0] + 3u * data[1] + 2u * data[2] + data[3];
            s1 += std::uint32_t(data[0]) + data[1] + data[2] + data[3];
        }
        for (; run > 0; --run) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= kAdlerModulus;
        s2 %= kAdlerModulus;
    }
    return (s2 << 16) | s1;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QZ_CHECKSUM_SIMD 1

#define QZ_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

QZ_CLMUL_TARGET __m128i load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x carried forward by the distance k stands for, added to next.
QZ_CLMUL_TARGET __m128i fold16(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// CRC-32 by carry-less multiplication (Intel's "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ", 2009, in its bit-reflected form):
// four 128-bit lanes are folded forward 64 bytes at a time, then into one,
// and the last 128 bits are reduced to 32 by a Barrett step. The constants
// are x^k mod P for the fold distances, P itself and the Barrett quotient.
// size: a multiple of 16, at least 64. Register in and out, as crc_tables.
QZ_CLMUL_TARGET std::uint32_t crc_clmul(const std::uint8_t* data, std::size_t size,
                                        std::uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x0 = _mm_xor_si128(load16(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = load16(data + 16), x2 = load16(data + 32), x3 = load16(data + 48);
    data += 64;
    size -= 64;
    for (; size >= 64; size -= 64, data += 64) {
        x0 = fold16(x0, k1k2, load16(data));
        x1 = fold16(x1, k1k2, load16(data + 16));
        x2 = fold16(x2, k1k2, load16(data + 32));
        x3 = fold16(x3, k1k2, load16(data + 48));
    }
    __m128i x = fold16(fold16(fold16(x0, k3k4, x1), k3k4, x2), k3k4, x3);
    for (; size >= 16; size -= 16, data += 16) x = fold16(x, k3k4, load16(data));
    // 128 bits to 64, then to 32.
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, k3k4, 0x10), _mm_srli_si128(x, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00),
                      _mm_srli_si128(x, 4));
    // Barrett reduction modulo P.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

// Adler-32 sixteen bytes per step: the byte sums by _mm_sad_epu8, the
// weighted sums (weights 16 down to 1) by _mm_maddubs_epi16. For one run of
// n bytes s2 grows by n * s1 + 16 * (the byte sums before each step) + the
// weighted sums. size: a multiple of 16, at most kAdlerRun.
__attribute__((target("ssse3"))) void adler_run_ssse3(const std::uint8_t* data, std::size_t size,
                                                      std::uint32_t& s1, std::uint32_t& s2) {
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero, before = zero, weighted = zero;
    for (std::size_t i = 0; i < size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        before = _mm_add_epi32(before, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(v, weights), ones));
    }
    alignas(16) std::uint32_t a[4], b[4], c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(b), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(c), weighted);
    const std::uint64_t add1 = std::uint64_t(a[0]) + a[2];
    const std::uint64_t add2 = std::uint64_t(size) * s1 +
                               16 * (std::uint64_t(b[0]) + b[1] + b[2] + b[3]) +
                               std::uint64_t(c[0]) + c[1] + c[2] + c[3];
    s1 = static_cast<std::uint32_t>((s1 + add1) % kAdlerModulus);
    s2 = static_cast<std::uint32_t>((s2 + add2) % kAdlerModulus);
}

bool has_clmul() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}
bool has_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}
#endif

}  // namespace

std::uint32_t qz_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    crc = ~crc;
#ifdef QZ_CHECKSUM_SIMD
    if (size >= 64 && has_clmul()) {
        const std::size_t wide = size & ~std::size_t(15);
        crc = crc_clmul(data, wide, crc);
        data += wide;
        size -= wide;
    }
#endif
    return ~crc_tables(data, size, crc);
}

std::uint32_t qz_adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler) {
#ifdef QZ_CHECKSUM_SIMD
    if (size >= 16 && has_ssse3()) {
        std::uint32_t s1 = adler & 0xFFFFu;
        std::uint32_t s2 = adler >> 16;
        // kAdlerRun is a multiple of 16 (347 steps).
        while (size >= 16) {
            const std::size_t run = std::min(size & ~std::size_t(15), kAdlerRun);
            adler_run_ssse3(data, run, s1, s2);
            data += run;
            size -= run;
        }
        adler = (s2 << 16) | s1;
    }
#endif
    return adler_scalar(data, size, adler);
}
