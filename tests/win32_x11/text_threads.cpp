// Text from several threads at once: each thread draws and measures with
// its own DC (own font, or the shared default font) while fonts are made
// and deleted, and every thread's pixels match a single-threaded redraw.
// Run under ThreadSanitizer as a threaded program.
#include <thread>

#include "font_fixture.h"

namespace {

using fonttest::Canvas;

const bool g_fonts_ready = fonttest::use_dejavu_only();

// Draws lines of changing text (so glyphs are rendered while others draw).
void draw_lines(Canvas& c, HFONT font, int seed) {
    HGDIOBJ old = font ? SelectObject(c.dc(), font) : nullptr;
    SetBkMode(c.dc(), seed % 2 ? OPAQUE : TRANSPARENT);
    for (int i = 0; i < 60; ++i) {
        std::wstring line;
        for (int k = 0; k < 12; ++k)
            line += static_cast<wchar_t>(0x21 + (seed * 31 + i * 7 + k) % 400);
        SIZE size{};
        GetTextExtentPoint32W(c.dc(), line.c_str(), static_cast<int>(line.size()), &size);
        TextOutW(c.dc(), (i * 13) % 50, (i * 5) % 60, line.c_str(), static_cast<int>(line.size()));
    }
    if (font) SelectObject(c.dc(), old);
}

HFONT font_for(int seed) {
    if (seed == 0) return nullptr;  // the default font, shared by all DCs
    return fonttest::make_font(-10 - seed, seed % 2 == 0, seed % 3 ? FW_NORMAL : FW_BOLD);
}

TEST(TextThreads, ConcurrentDrawingMatchesSerialDrawing) {
    constexpr int kThreads = 4;
    std::vector<std::vector<uint32_t>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &results] {
            Canvas c(200, 80);
            HFONT font = font_for(t);
            draw_lines(c, font, t);
            results[t] = c.pixels();
            if (font) DeleteObject(font);
        });
    }
    // Meanwhile make and delete fonts on this thread.
    for (int i = 0; i < 20; ++i) DeleteObject(fonttest::make_font(-8 - i, i % 2 == 0));
    for (std::thread& th : threads) th.join();

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        Canvas c(200, 80);
        HFONT font = font_for(t);
        draw_lines(c, font, t);
        EXPECT_EQ(c.pixels(), results[t]);
        RECT ink = c.ink();
        EXPECT_LT(ink.left, ink.right) << "something was drawn";
        if (font) DeleteObject(font);
    }
}

}  // namespace
