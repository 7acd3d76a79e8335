// TextOutW of a 40-character line once its glyphs are cached, in
// nanoseconds per glyph, for the two faces the Xlib layer uses and both
// background modes, and of that line three times over clipped to three
// narrow pieces, as a status line is drawn where only a few of its numbers
// changed. "x_memcpy" is the time of one TextOutW over the time of memcpy
// of the pixels of the line's cell, measured in the same run.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/win32_x11/dib_info.h"
#include "memcpy_baseline.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 960, kHeight = 40;
const wchar_t kLine[] = L"ctxt 1234567 switches/s, avg 98765 max!!";
constexpr int kGlyphs = static_cast<int>(sizeof kLine / sizeof kLine[0]) - 1;
static_assert(kGlyphs == 40);

using bench_baseline::memcpy_seconds;

enum class Face { proportional, fixed };

// The clip of a line whose text changed in three places: three boxes of
// about four characters each, none at the line's start.
HRGN pieces_clip() {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (int left : {130, 380, 700}) {
        HRGN piece = CreateRectRgn(left, 0, left + 28, kHeight);
        CombineRgn(rgn, rgn, piece, RGN_OR);
        DeleteObject(piece);
    }
    return rgn;
}

void text_out(benchmark::State& state, Face face, int bk_mode, bool pieces = false) {
    const bool fixed = face == Face::fixed;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = wtest::top_down_rgb32(kWidth, kHeight);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                             fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS),
                             fixed ? L"Consolas" : L"Tahoma");
    if (!dc || !bmp || !font) {
        state.SkipWithError("no DC, bitmap or font");
        return;
    }
    HGDIOBJ old_bmp = SelectObject(dc, bmp);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, bk_mode);
    SetTextColor(dc, RGB(20, 30, 40));
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    SIZE cell{};
    GetTextExtentPoint32W(dc, kLine, kGlyphs, &cell);
    // Pieces: the line three times over, cut to a few narrow boxes.
    std::wstring text;
    for (int i = 0; i < (pieces ? 3 : 1); ++i) text += kLine;
    const int glyphs = static_cast<int>(text.size());
    HRGN clip = pieces ? pieces_clip() : nullptr;
    if (clip) SelectClipRgn(dc, clip);
    TextOutW(dc, 4, 30, text.c_str(), glyphs);  // renders and caches the glyphs
    double baseline = memcpy_seconds(size_t(cell.cx) * size_t(cell.cy) * 4, 9, 2000);
    auto t0 = Clock::now();
    for (auto _ : state) {
        TextOutW(dc, 4, 30, text.c_str(), glyphs);
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    double per_call =
        std::chrono::duration<double>(Clock::now() - t0).count() /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ns_per_glyph"] = per_call * 1e9 / glyphs;
    state.counters["memcpy_ns"] = baseline * 1e9;
    state.counters["x_memcpy"] = per_call / baseline;
    if (clip) {
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SelectObject(dc, old_font);
    SelectObject(dc, old_bmp);
    DeleteObject(font);
    DeleteObject(bmp);
    DeleteDC(dc);
}

void BM_TextOutProportionalTransparent(benchmark::State& s) {
    text_out(s, Face::proportional, TRANSPARENT);
}
void BM_TextOutProportionalOpaque(benchmark::State& s) {
    text_out(s, Face::proportional, OPAQUE);
}
void BM_TextOutFixedTransparent(benchmark::State& s) {
    text_out(s, Face::fixed, TRANSPARENT);
}
void BM_TextOutClippedToPieces(benchmark::State& s) {
    text_out(s, Face::proportional, TRANSPARENT, true);
}
BENCHMARK(BM_TextOutProportionalTransparent);
BENCHMARK(BM_TextOutProportionalOpaque);
BENCHMARK(BM_TextOutFixedTransparent);
BENCHMARK(BM_TextOutClippedToPieces);

}  // namespace
