// A window's xwd dump in 8-bit channels, and pixel counts over it. The dump is
// what the server shows, so the tests see the program's frames after their
// upload, not the program's own buffers.
#include "window_picture.h"

#include <algorithm>

#include "xwd_dump.h"

namespace e2e {

namespace {

// A channel's value scaled to 8 bits from its mask's bits.
std::uint8_t channel(std::uint32_t v, std::uint32_t mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    return static_cast<std::uint8_t>(((v & mask) >> shift) * 255 / max);
}

}  // namespace

Picture read_picture(const std::string& data) {
    const Dump dump = read_xwd(data);
    Picture out;
    if (dump.w == 0 || dump.h == 0) return out;
    out.w = dump.w;
    out.h = dump.h;
    out.px.reserve(dump.px.size() * 3);
    for (const std::uint32_t v : dump.px)
        for (const std::uint32_t mask : dump.masks) out.px.push_back(channel(v, mask));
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
