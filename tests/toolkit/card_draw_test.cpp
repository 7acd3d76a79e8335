// Drawing cards onto a window: the blend over what lies beneath, one
// rendering for every position, the cache limit, refusals and clipping.
#include <gtest/gtest.h>

#include <limits>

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

constexpr Srgb kTop = {200, 100, 0};
constexpr Srgb kBottom = {100, 200, 50};
constexpr Srgb kBorder = {0, 0, 0};
constexpr uint32_t kUnder = 0x204060;

class Cards : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        DesignGuard::theme("github-dark");  // shadow_alpha 0.45
        xf::card_cache().clear();
    }
    bool draw(int x, int y, int w = 100, int h = 34, double shadow = 1.0) {
        return xf::draw_card(dpy(), win(), gc(), x, y, x + w, y + h, 8, kTop, kBottom, kBorder,
                             shadow, nullptr);
    }
    DesignGuard guard_;
};

TEST_F(Cards, ButtonCardBlendsOverTheWindow) {
    toolkit_test::clear_window(kUnder);
    ASSERT_TRUE(draw(100, 100));
    EXPECT_EQ(pixel_at(100 - 24, 100 - 24), kUnder) << "transparent image corner";
    EXPECT_EQ(pixel_at(100, 100), kUnder) << "outside the rounded corner, above the shadow";
    EXPECT_EQ(pixel_at(150, 117), 0x94981Au) << "opaque centre: row 17's colour";
    // Below the card: black shadow of alpha 63 over 0x204060, per channel
    // (c x a + u x (255 - a)) / 255 with c = 0.
    const uint32_t a = 63;
    const uint32_t expected = ((0x20 * (255 - a) / 255) << 16) | ((0x40 * (255 - a) / 255) << 8) |
                              (0x60 * (255 - a) / 255);
    EXPECT_EQ(pixel_at(150, 139), expected);
    ASSERT_EQ(xf::card_cache().size(), 1u);
    const xf::CachedCard& c = xf::card_cache().begin()->second;
    EXPECT_EQ(c.w, 148);
    EXPECT_EQ(c.h, 82);
    EXPECT_EQ(c.margin, 24);
}

TEST_F(Cards, OneRenderingServesEveryPosition) {
    ASSERT_TRUE(draw(50, 50));
    ASSERT_EQ(xf::card_cache().size(), 1u);
    const std::uint32_t* first = xf::card_cache().begin()->second.sides.data();
    ASSERT_TRUE(draw(300, 200));
    EXPECT_EQ(xf::card_cache().size(), 1u);
    EXPECT_EQ(xf::card_cache().begin()->second.sides.data(), first) << "not rendered again";
    EXPECT_EQ(pixel_at(100, 67), pixel_at(350, 217)) << "the same pixels at both places";
}

TEST_F(Cards, CacheEmptiesPastItsLimit) {
    for (int i = 0; i < 1025; ++i) ASSERT_TRUE(draw(10, 10, 10 + i % 400, 4 + i / 400));
    EXPECT_EQ(xf::card_cache().size(), 1025u);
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
    EXPECT_TRUE(xf::card_cache().empty());
    const toolkit_test::Pixels before = read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH);
    EXPECT_TRUE(draw(5000, 5000)) << "entirely outside: done, nothing to draw";
    EXPECT_TRUE(draw(-500, -500));
    EXPECT_EQ(read_pixels(0, 0, toolkit_test::kWinW, toolkit_test::kWinH).px, before.px);
    // Partly outside: the visible part is drawn, nothing else breaks.
    EXPECT_TRUE(draw(-50, -10));
    EXPECT_EQ(pixel_at(0, 7), 0x94981Au) << "row 17 of a card cut at the window's left edge";
    EXPECT_TRUE(draw(toolkit_test::kWinW - 30, toolkit_test::kWinH - 20));
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    EXPECT_FALSE(xf::draw_card(dpy(), win(), gc(), kMin, 0, kMax, 34, 8, kTop, kBottom, kBorder,
                               1.0, nullptr))
        << "edges at the ends of the int range";
    EXPECT_TRUE(xf::draw_card(dpy(), win(), gc(), kMin, kMin, kMin + 100, kMin + 34, 8, kTop,
                              kBottom, kBorder, 1.0, nullptr))
        << "far outside the window";
    EXPECT_TRUE(xf::draw_card(dpy(), win(), gc(), kMax - 100, 0, kMax, 34, kMax, kTop, kBottom,
                              kBorder, 1e300, nullptr));
    EXPECT_FALSE(
        xf::draw_card(nullptr, win(), gc(), 0, 0, 100, 34, 8, kTop, kBottom, kBorder, 1.0, nullptr))
        << "no display";
}

}  // namespace
