// Drawing cards onto a window: the blend over what lies beneath, one
// rendering for every position, the cache limit, refusals and clipping.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "design_guard.h"
#include "display_fixture.h"
#include "toolkit/card.h"
#include "toolkit/xf_inspect.h"

namespace {

using toolkit_test::DesignGuard;
using toolkit_test::DisplayTest;
using toolkit_test::kWhite;
using toolkit_test::pixel_at;
using toolkit_test::read_pixels;

// Row 17 of a 34-row card lies 17/33 of the way from top to bottom colour: red 200 - 51.5 = 148,
// green 100 + 51.5 = 152, blue 25.8 = 26, which is the 0x94981A expected below.
constexpr Srgb kTop = {200, 100, 0};
constexpr Srgb kBottom = {100, 200, 50};
constexpr Srgb kBorder = {0, 0, 0};
constexpr uint32_t kUnder = 0x204060;

class Cards : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        DesignGuard::theme("github-dark");  // shadow_alpha 0.45
        // The cache is reached without the fixture and can still hold cards from an earlier test,
        // while the tests here count entries from zero.
        xf::card_cache().clear();
    }
    // Takes a size but passes edges on, so a negative width puts the right edge left of the left
    // one. The result is draw_card's own: true when the card was dealt with, false when it was
    // refused.
    bool draw(int x, int y, int w = 100, int h = 34, double shadow = 1.0) {
        return xf::draw_card(dpy(), win(), gc(), x, y, x + w, y + h, 8, kTop, kBottom, kBorder,
                             shadow, nullptr);
    }
    DesignGuard guard_;
};

TEST_F(Cards, ButtonCardBlendsOverTheWindow) {
    // The card blends with what is already in the window, so the ground has to be painted before
    // the draw.
    toolkit_test::clear_window(kUnder);
    ASSERT_TRUE(draw(100, 100));
    EXPECT_EQ(pixel_at(100 - 24, 100 - 24), kUnder) << "transparent image corner";
    EXPECT_EQ(pixel_at(100, 100), kUnder) << "outside the rounded corner, above the shadow";
    EXPECT_EQ(pixel_at(150, 117), 0x94981Au) << "opaque centre: row 17's colour";
    // Below the card: black shadow of alpha 63 over 0x204060, per channel
    // (c x a + u x (255 - a)) / 255 with c = 0.
    const uint32_t a = 63;
    // With a = 63 the factor is 192/255: 0x20 gives 24, 0x40 gives 48 and 0x60 gives 72, so
    // 0x183048. Each division truncates, and the comparison is exact.
    const uint32_t expected = ((0x20 * (255 - a) / 255) << 16) | ((0x40 * (255 - a) / 255) << 8) |
                              (0x60 * (255 - a) / 255);
    EXPECT_EQ(pixel_at(150, 139), expected);
    ASSERT_EQ(xf::card_cache().size(), 1u);
    const xf::CachedCard& c = xf::card_cache().begin()->second;
    // The kept size includes the margin on both sides: 100 + 2 x 24 = 148 and 34 + 2 x 24 = 82.
    EXPECT_EQ(c.w, 148);
    EXPECT_EQ(c.h, 82);
    EXPECT_EQ(c.margin, 24);
}

// Every pixel the card covers, over stripes that differ column by column
// and row by row, is the rendering blended over what lay there; tall and
// wide cards are blended in bands whose opaque middles are not read.
TEST_F(Cards, EveryPixelIsTheRenderingOverWhatLayBeneath) {
    struct Case {
        int x, y, w, h;
    } cases[] = {
        {100, 100, 100, 34}, {60, 40, 400, 300},
        {30, 200, 900, 120}, {700, 500, 250, 200},  // cut by the window's bottom
        {-10, 300, 200, 80},                        // and by its left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.x << "," << c.y);
        // The step of 7 shares no factor with 13, 11 or 5, so neighbouring stripes differ in
        // colour. No channel overflows into the next: the largest sum is below 0xE0. At i = 7 the
        // upper stripe is 0x70 + 2 x (3, 5, 7), that is 0x767A7E.
        for (int i = 0; i < toolkit_test::kWinW; i += 7) {
            XSetForeground(dpy(), gc(), 0x101010u * (i % 13) + 0x030507u * (i % 5));
            XFillRectangle(dpy(), win(), gc(), i, 0, 7, toolkit_test::kWinH / 2);
            XSetForeground(dpy(), gc(), 0x0A0B0Cu * (i % 11));
            XFillRectangle(dpy(), win(), gc(), i, toolkit_test::kWinH / 2, 7,
                           toolkit_test::kWinH / 2);
        }
        const auto before = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH);
        // An empty cache makes begin() below the card of this case and no other.
        xf::card_cache().clear();
        ASSERT_TRUE(draw(c.x, c.y, c.w, c.h));
        const auto after = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH);
        ASSERT_EQ(xf::card_cache().size(), 1u);
        // The key holds the values draw_card settled on, shadow included, so the reference
        // rendering follows the theme without repeating its numbers here.
        const xf::CardKey& k = xf::card_cache().begin()->first;
        xf::CardSpec spec;
        spec.w = k.w;
        spec.h = k.h;
        spec.radius = k.radius;
        spec.border_width = k.border_width;
        spec.shadow_dy = k.shadow_dy;
        spec.shadow_blur = k.shadow_blur;
        spec.shadow = k.shadow;
        spec.top = k.top;
        spec.bottom = k.bottom;
        spec.border_rgb = k.border_rgb;
        spec.backdrop = k.backdrop;
        int iw = 0, ih = 0;
        const std::vector<std::uint32_t> card = xf::render_card_rgba(spec, iw, ih);
        const int m = xf::card_margin(spec);
        long differ = 0;
        for (int y = 0; y < toolkit_test::kWinH; ++y) {
            for (int x = 0; x < toolkit_test::kWinW; ++x) {
                const uint32_t under = before.at(x, y);
                // The image starts one margin before the card: with a margin of 24 and a card at
                // 100, window column 100 is image column 24. Pixels outside the image must be
                // unchanged.
                const int cx = x - (c.x - m), cy = y - (c.y - m);
                uint32_t want = under;
                if (cx >= 0 && cy >= 0 && cx < iw && cy < ih) {
                    const uint32_t p = card[static_cast<std::size_t>(cy) * iw + cx];
                    const uint32_t a = p >> 24;
                    want = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const uint32_t cc = (p >> shift) & 0xFF, u = (under >> shift) & 0xFF;
                        // The card's colours are not premultiplied. Alpha 255 gives the card's
                        // channel exactly and alpha 0 leaves the one beneath.
                        want |= ((cc * a + u * (255 - a)) / 255) << shift;
                    }
                }
                // Differences are counted, so a broken blend gives one failure per case instead of
                // one per pixel.
                differ += after.at(x, y) != want;
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(Cards, OneRenderingServesEveryPosition) {
    ASSERT_TRUE(draw(50, 50));
    ASSERT_EQ(xf::card_cache().size(), 1u);
    // The address of the kept pixels serves as identity: a second rendering would be stored
    // elsewhere, even with equal contents.
    const std::uint32_t* first = xf::card_cache().begin()->second.sides.data();
    ASSERT_TRUE(draw(300, 200));
    EXPECT_EQ(xf::card_cache().size(), 1u);
    EXPECT_EQ(xf::card_cache().begin()->second.sides.data(), first) << "not rendered again";
    // Both points are column 50, row 17 of their card, where it is opaque, so the ground beneath
    // plays no part.
    EXPECT_EQ(pixel_at(100, 67), pixel_at(350, 217)) << "the same pixels at both places";
}

TEST_F(Cards, CacheEmptiesPastItsLimit) {
    // Width runs from 10 to 409 and height from 4 to 6. Each pair of remainder and quotient occurs
    // once, so no draw is served from the cache and each adds an entry.
    for (int i = 0; i < 1025; ++i) ASSERT_TRUE(draw(10, 10, 10 + i % 400, 4 + i / 400));
    EXPECT_EQ(xf::card_cache().size(), 1025u);
    // Height 103 is not among those above, so this card is new. A repeated size would be found in
    // the cache and leave its size alone.
    ASSERT_TRUE(draw(10, 10, 10, 3 + 100));
    EXPECT_EQ(xf::card_cache().size(), 1u) << "the 1026th card empties it first";
}

TEST_F(Cards, CacheHoldsABoundedNumberOfBytes) {
    // 30 distinct tall cards, about 5 MB each as kept: far more than the
    // cache keeps.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(draw(10, 10, 300 + i, 16000));
    std::size_t bytes = 0;
    for (const auto& entry : xf::card_cache()) bytes += xf::card_bytes(entry.second);
    EXPECT_LE(bytes, xf::kCardCacheBytes);
    EXPECT_GT(xf::card_cache().size(), 1u) << "it still keeps what fits";
}

TEST_F(Cards, RefusalsAndClipping) {
    EXPECT_FALSE(draw(10, 10, 2, 50)) << "too narrow";
    EXPECT_FALSE(draw(10, 10, 50, 2)) << "too flat";
    EXPECT_FALSE(draw(10, 10, -40, 40));
    EXPECT_FALSE(draw(10, 10, 100000, 40)) << "larger than any screen: drawn plainly";
    // A refused card must leave no entry behind.
    EXPECT_TRUE(xf::card_cache().empty());
    const toolkit_test::Pixels before = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH);
    // True although nothing is visible: the caller has no plain card to draw in its place. The
    // comparison below shows that no pixel changed.
    EXPECT_TRUE(draw(5000, 5000)) << "entirely outside: done, nothing to draw";
    EXPECT_TRUE(draw(-500, -500));
    EXPECT_EQ(read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).px, before.px);
    // Partly outside: the visible part is drawn, nothing else breaks.
    EXPECT_TRUE(draw(-50, -10));
    // Window column 0 and row 7 are column 50 and row 17 of a card placed at (-50, -10).
    EXPECT_EQ(pixel_at(0, 7), 0x94981Au) << "row 17 of a card cut at the window's left edge";
    EXPECT_TRUE(draw(toolkit_test::kWinW - 30, toolkit_test::kWinH - 20));
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // The width between these edges is 2^32 - 1, which does not fit an int, so it has to be judged
    // in a wider type.
    EXPECT_FALSE(xf::draw_card(dpy(), win(), gc(), kMin, 0, kMax, 34, 8, kTop, kBottom, kBorder,
                               1.0, nullptr))
        << "edges at the ends of the int range";
    // The size is ordinary, but the margin reaches past the smallest int, so positions need the
    // same care as sizes.
    EXPECT_TRUE(xf::draw_card(dpy(), win(), gc(), kMin, kMin, kMin + 100, kMin + 34, 8, kTop,
                              kBottom, kBorder, 1.0, nullptr))
        << "far outside the window";
    // The right edge, radius and shadow strength are all extreme while the card is 100 x 34. It is
    // accepted, since radius and strength are bounded rather than refused.
    EXPECT_TRUE(xf::draw_card(dpy(), win(), gc(), kMax - 100, 0, kMax, 34, kMax, kTop, kBottom,
                              kBorder, 1e300, nullptr));
    EXPECT_FALSE(
        xf::draw_card(nullptr, win(), gc(), 0, 0, 100, 34, 8, kTop, kBottom, kBorder, 1.0, nullptr))
        << "no display";
}

}  // namespace
