// The two checksums a PNG file needs: CRC-32 over every chunk (PNG 1.2
// section 3.4, the same CRC as ISO 3309 and zlib) and Adler-32 over the
// uncompressed data at the end of the zlib stream (RFC 1950 section 8).
// Both are computed bit by bit / byte by byte without lookup tables; a
// full-window screenshot is a few megabytes, written once.
#include <cstddef>
#include <cstdint>

#include "common/png_writer.h"

namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7
constexpr std::uint32_t kAdlerModulus = 65521u;        // largest prime below 2^16
// The most bytes after which s2 still fits in 32 bits before the modulo
// (RFC 1950's reference code calls it NMAX).
constexpr std::size_t kAdlerRun = 5552;

}  // namespace

std::uint32_t qz_crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kCrcPolynomial & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t qz_adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler) {
    std::uint32_t s1 = adler & 0xFFFFu;
    std::uint32_t s2 = adler >> 16;
    while (size > 0) {
        std::size_t run = size < kAdlerRun ? size : kAdlerRun;
        size -= run;
        for (; run > 0; --run) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= kAdlerModulus;
        s2 %= kAdlerModulus;
    }
    return (s2 << 16) | s1;
}
