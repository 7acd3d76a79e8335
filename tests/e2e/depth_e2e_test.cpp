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
#include "xwd_dump.h"

namespace {

using e2e::Session;

using e2e::Dump;
using e2e::read_png;
using e2e::read_xwd;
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
        // FIXME: under Wine an 8-bit server gives an empty screenshot.
        if (testsupport::kWindowsProgram && std::string(depth) == "8") continue;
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
