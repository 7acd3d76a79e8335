// The window's pixels as the X server holds them, read through xwd, and the
// few measures the end-to-end tests take of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Picture {
    std::vector<std::uint8_t> px;  // red, green, blue per pixel, row by row
    int w = 0;
    int h = 0;

    bool empty() const { return w == 0 || h == 0; }
    // 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
        return (std::uint32_t{px[i]} << 16) | (std::uint32_t{px[i + 1]} << 8) | px[i + 2];
    }
};

// A rectangle by its edges: x0 <= x < x1, y0 <= y < y1.
struct Area {
    int x0, y0, x1, y1;
};

// An xwd window dump (see xwd_dump.h) in 8-bit channels; empty when it is
// not one.
Picture read_picture(const std::string& data);
// Pixels of the area that differ between two pictures of the same size.
long differing(const Picture&, const Picture&, Area);
// Pixels of the area that have exactly this colour.
long count_colour(const Picture&, Area, std::uint32_t rgb);
// The smallest of all channels over the area (255 for an empty area).
int darkest_channel(const Picture&, Area);

}  // namespace e2e
