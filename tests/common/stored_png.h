// A PNG reader for files whose image data is stored deflate blocks, with
// its own CRC-32 (table-driven, as the PNG standard's annex D gives it) and Adler-32
// (RFC 1950), so that a build without libpng and zlib (Windows) still
// checks what the writer wrote against code that is not the writer's.
// Anything outside that form (another block type, a filter other than 0,
// a preset dictionary) is a problem, not a guess.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Takes a PNG held in memory apart from the outside in. read_stored_png walks the chunks, checks
// each with png_crc and joins the IDAT data, then unwraps the zlib stream, checks the result with
// png_adler and strips each row's filter byte. The first failed check ends the reading with its
// reason in problems and ok still false. Fields filled before that keep their values, so test ok
// before using the pixels.
struct StoredPng {
    bool ok = false;
    std::string problems;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace = 0;
    std::vector<std::uint8_t> pixels;  // rows of RGB bytes, no filter bytes
};

// The table holds the CRC step for each byte value, built on the first call. The register starts
// as all ones and is inverted at the end, so no input gives 0.
inline std::uint32_t png_crc(const std::uint8_t* p, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Both sums are reduced at every byte, so they stay below 65521 and b fits the upper half. The
// single byte 0x61 gives a = 98 and b = 98, hence 0x00620062; no input gives 1.
inline std::uint32_t png_adler(const std::uint8_t* p, std::size_t n) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

inline StoredPng read_stored_png(const std::vector<std::uint8_t>& f) {
    StoredPng png;
    // Big-endian, with no bounds check: the caller must know that four bytes exist at this offset.
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(f[at]) << 24 | std::uint32_t(f[at + 1]) << 16 |
               std::uint32_t(f[at + 2]) << 8 | f[at + 3];
    };
    auto fail = [&](const std::string& why) {
        png.problems += why + "; ";
        return png;
    };
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (f.size() < 8 || !std::equal(kSignature, kSignature + 8, f.begin()))
        return fail("no PNG signature");
    std::vector<std::uint8_t> z;  // the IDAT chunks' data, joined
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // Length, type and CRC take 12 bytes even in an empty chunk. Passing this test also keeps
        // the subtraction below from wrapping.
        if (at + 12 > f.size()) return fail("file ends inside a chunk");
        const std::uint32_t len = be32(at);
        if (len > f.size() - at - 12) return fail("chunk longer than the file");
        const std::string type(f.begin() + at + 4, f.begin() + at + 8);
        const std::uint8_t* data = &f[at + 8];
        // The CRC covers type and data but not the length field.
        if (png_crc(&f[at + 4], 4 + std::size_t(len)) != be32(at + 8 + len))
            return fail(type + " CRC");
        if (type == "IHDR" && len == 13) {
            png.width = be32(at + 8);
            png.height = be32(at + 12);
            png.bit_depth = data[8];
            png.color_type = data[9];
            png.interlace = data[12];
            if (data[10] != 0 || data[11] != 0) return fail("unknown compression or filter method");
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + len);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + std::size_t(len);
        if (ended && at != f.size()) return fail("bytes after IEND");
    }
    if (png.bit_depth != 8 || png.color_type != 2) return fail("not 8-bit RGB");
    // Two header bytes and four of Adler-32 are the minimum. For example, 0x78 0x01 is 30721 = 31
    // * 991 and passes.
    if (z.size() < 6 || (z[0] * 256 + z[1]) % 31 != 0 || (z[0] & 0x0F) != 8 || (z[1] & 0x20))
        return fail("bad zlib header");
    std::vector<std::uint8_t> raw;
    std::size_t at = 2;
    for (bool final = false; !final;) {
        if (at + 5 > z.size()) return fail("zlib stream ends inside a block");
        final = z[at] & 1;
        if ((z[at] >> 1 & 3) != 0) return fail("a block that is not stored");
        // Both are little-endian, unlike the PNG fields: 05 00 FA FF is a length of 5 and its
        // complement.
        const unsigned len = z[at + 1] | z[at + 2] << 8, nlen = z[at + 3] | z[at + 4] << 8;
        if ((len ^ 0xFFFFu) != nlen) return fail("LEN and NLEN disagree");
        if (at + 5 + len > z.size()) return fail("block longer than the stream");
        raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + len);
        at += 5 + len;
    }
    if (at + 4 != z.size()) return fail("not Adler-32 after the final block");
    const std::uint32_t adler = std::uint32_t(z[at]) << 24 | std::uint32_t(z[at + 1]) << 16 |
                                std::uint32_t(z[at + 2]) << 8 | z[at + 3];
    if (png_adler(raw.data(), raw.size()) != adler) return fail("Adler-32");
    // A filter byte precedes each row's RGB triples: a width of 64 makes 193 bytes.
    const std::size_t row = 1 + 3 * std::size_t(png.width);
    if (raw.size() != row * png.height) return fail("image data of the wrong size");
    for (std::size_t y = 0; y < png.height; ++y) {
        if (raw[y * row] != 0) return fail("a filter other than none");
        png.pixels.insert(png.pixels.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
    }
    png.ok = true;
    return png;
}

}  // namespace testsupport
