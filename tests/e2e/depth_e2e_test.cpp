// The window on X servers whose screens are not 24-bit: what the server
// shows (read back with xwd) must be the frame the program drew (its
// --screenshot PNG, taken from its own buffer), in the precision of the
// server's pixels.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_session.h"
#include "png_picture.h"

namespace {

using e2e::Session;

std::uint32_t be32(const std::string& d, std::size_t at) {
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

Dump read_xwd(const std::string& d) {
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

using e2e::read_png;
using e2e::Rgb;

// Pixels of a rectangle whose channels differ once both are cut to the
// server's bits per channel (at most 8 compared: wider channels hold the 8
// bits on top).
long differing(const Rgb& drawn, const Dump& shown, int x0, int y0, int x1, int y1) {
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * drawn.w + x;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t mask = shown.masks[c];
                const int bits = std::popcount(mask);
                const std::uint32_t got = (shown.px[i] & mask) >> std::countr_zero(mask);
                const std::uint32_t kept = bits >= 8 ? got >> (bits - 8) : got;
                const std::uint32_t want = drawn.px[i * 3 + c] >> (bits >= 8 ? 0 : 8 - bits);
                if (kept != want) {
                    ++n;
                    break;
                }
            }
        }
    }
    return n;
}

TEST(HopmeterDepth, ServerShowsTheDrawnFrameAtEveryTrueColourDepth) {
    for (const char* depth : {"16", "30", "8"}) {
        SCOPED_TRACE(std::string("depth ") + depth);
        const std::string dir = e2e::make_temp_dir();
        const std::string shot = dir + "/drawn.png", seen = dir + "/seen.xwd";
        Session s(e2e::WindowManager::None, std::string("1280x1024x") + depth);
        ASSERT_TRUE(s.start({"--screenshot", shot}));
        const std::string win = s.wait_window();
        ASSERT_FALSE(win.empty()) << s.err_text();
        // The screenshot waits for the first sample; the frame is up by then.
        s.wait_line("ctx switches: ");
        int status = -1;
        s.run("xwd -silent -id " + win + " -out " + seen, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s.wait_exit(), 0);
        const Rgb drawn = read_png(shot);
        const Dump shown = read_xwd(e2e::read_file(seen));
        std::filesystem::remove_all(dir);
        ASSERT_EQ(drawn.w, 960);
        ASSERT_EQ(drawn.h, 680);
        ASSERT_EQ(shown.w, drawn.w);
        ASSERT_EQ(shown.h, drawn.h);
        // The title, the four buttons and the background under the summary:
        // parts that stay as they are between the picture and the dump.
        EXPECT_EQ(differing(drawn, shown, 20, 12, 940, 38), 0);
        EXPECT_EQ(differing(drawn, shown, 185, 545, 740, 579), 0);
        EXPECT_EQ(differing(drawn, shown, 0, 630, 960, 680), 0);
    }
}

}  // namespace
