// Decoding xwd's dump of a window and counting pixels in it. The dump is
// what the server shows, so the tests see the program's frames after their
// upload, not the program's own buffers.
#include "window_picture.h"

#include <algorithm>

namespace e2e {

namespace {

std::uint32_t be32(const std::string& d, std::size_t at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) |
           (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint8_t(d[at + 3]);
}

}  // namespace

// The header is 32-bit big-endian fields, then the window name, the colour
// table and the ZPixmap rows.
Picture read_xwd(const std::string& d) {
    Picture out;
    if (d.size() < 100 || be32(d, 4) != 7 || be32(d, 8) != 2 || be32(d, 44) != 32) return out;
    const std::uint32_t header = be32(d, 0), w = be32(d, 16), h = be32(d, 20);
    const bool msb = be32(d, 28) == 1;
    const std::uint32_t line = be32(d, 48), ncolors = be32(d, 76);
    const std::size_t data = header + std::size_t{ncolors} * 12;
    if (d.size() < data + std::size_t{line} * h || w * 4 > line) return out;
    out.w = static_cast<int>(w);
    out.h = static_cast<int>(h);
    out.px.reserve(std::size_t{w} * h * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t at = data + std::size_t{y} * line + x * 4;
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v |= std::uint32_t(std::uint8_t(d[at + k])) << (msb ? 24 - 8 * k : 8 * k);
            out.px.push_back(std::uint8_t(v >> 16));
            out.px.push_back(std::uint8_t(v >> 8));
            out.px.push_back(std::uint8_t(v));
        }
    }
    return out;
}

long differing(const Picture& a, const Picture& b, Area r) {
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

long count_colour(const Picture& p, Area r, std::uint32_t rgb) {
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += p.at(x, y) == rgb;
    return n;
}

int darkest_channel(const Picture& p, Area r) {
    int dark = 255;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            const std::uint32_t c = p.at(x, y);
            dark = std::min({dark, int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)});
        }
    }
    return dark;
}

}  // namespace e2e
