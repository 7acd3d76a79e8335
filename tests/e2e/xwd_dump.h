// A window dump of xwd read back: raw pixel values and the visual's masks,
// for comparing what the X server shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

inline std::uint32_t be32(const std::string& d, std::size_t at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) |
           (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint8_t(d[at + 3]);
}

// A TrueColor window dump of xwd (XWD version 7: 32-bit big-endian header
// fields, the name, the colour table, then ZPixmap rows) at 8, 16 or 32
// bits per pixel: raw pixel values and the visual's masks.
struct Dump {
    int w = 0, h = 0;
    std::uint32_t masks[3] = {};
    std::vector<std::uint32_t> px;
};

inline Dump read_xwd(const std::string& d) {
    Dump out;
    if (d.size() < 100 || be32(d, 4) != 7 || be32(d, 8) != 2) return out;
    const std::uint32_t header = be32(d, 0), w = be32(d, 16), h = be32(d, 20);
    const bool msb = be32(d, 28) == 1;
    const std::uint32_t bpp = be32(d, 44), line = be32(d, 48), ncolors = be32(d, 76);
    const std::uint32_t visual_class = be32(d, 52);  // 4: TrueColor
    if (visual_class != 4 || (bpp != 8 && bpp != 16 && bpp != 32)) return out;
    const std::size_t bytes = bpp / 8, data = header + std::size_t{ncolors} * 12;
    if (d.size() < data + std::size_t{line} * h || w * bytes > line) return out;
    for (int i = 0; i < 3; ++i) {
        out.masks[i] = be32(d, 56 + 4 * i);
        if (!out.masks[i]) return {};
    }
    out.w = static_cast<int>(w);
    out.h = static_cast<int>(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t at = data + std::size_t{y} * line + x * bytes;
            std::uint32_t v = 0;
            for (std::size_t k = 0; k < bytes; ++k) {
                const std::size_t shift = msb ? 8 * (bytes - 1 - k) : 8 * k;
                v |= std::uint32_t(std::uint8_t(d[at + k])) << shift;
            }
            out.px.push_back(v);
        }
    }
    return out;
}

// Raw pixels of a rectangle, row by row (empty when it is outside the dump).
inline std::vector<std::uint32_t> dump_area(const Dump& d, int x0, int y0, int x1, int y1) {
    std::vector<std::uint32_t> out;
    if (x0 < 0 || y0 < 0 || x1 > d.w || y1 > d.h) return out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(d.px[static_cast<std::size_t>(y) * d.w + x]);
    return out;
}

}  // namespace e2e
