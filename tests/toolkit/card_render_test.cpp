// Card rendering on the RGBA buffer: sizes and margins, the interior, the
// border band, the anti-aliased rim, the smoothstep shadow and the opaque
// variant over the backdrop, plus the cache key.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "toolkit/card.h"

namespace {

constexpr Srgb kTop = {200, 100, 0};
constexpr Srgb kBottom = {100, 200, 50};
constexpr Srgb kBorder = {0, 0, 0};
constexpr Srgb kBackdrop = {10, 20, 30};

xf::CardSpec button_spec(double shadow) {
    xf::CardSpec s;
    s.w = 100;
    s.h = 34;
    s.radius = 8;
    s.border_width = 1;
    s.shadow_dy = 6;
    s.shadow_blur = 16;
    s.shadow = shadow;
    s.top = kTop;
    s.bottom = kBottom;
    s.border_rgb = kBorder;
    s.backdrop = kBackdrop;
    return s;
}

// The button's colours and opacity with another shape.
xf::CardSpec shaped(double shadow, int w, int h, int radius, int border, int dy, int blur) {
    xf::CardSpec s = button_spec(shadow);
    s.w = w;
    s.h = h;
    s.radius = radius;
    s.border_width = border;
    s.shadow_dy = dy;
    s.shadow_blur = blur;
    return s;
}

struct Image {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0, m = 0;
    // Card-local coordinates.
    std::uint32_t at(int x, int y) const {
        return px[static_cast<std::size_t>(y + m) * w + static_cast<std::size_t>(x + m)];
    }
};

Image rgba(const xf::CardSpec& s) {
    Image img;
    img.px = xf::render_card_rgba(s, img.w, img.h);
    img.m = xf::card_margin(s);
    return img;
}

Image opaque(const xf::CardSpec& s) {
    Image img;
    img.px = xf::render_card(s, img.w, img.h);
    img.m = xf::card_margin(s);
    return img;
}

std::uint32_t argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

TEST(CardRender, ButtonCardWithDarkShadow) {
    // 1.0 strength x 0.45 shadow_alpha, as a dark theme gives a button.
    const Image img = rgba(button_spec(0.45));
    EXPECT_EQ(img.m, 24);
    EXPECT_EQ(img.w, 148);
    EXPECT_EQ(img.h, 82);
    ASSERT_EQ(img.px.size(), 148u * 82u);
    EXPECT_EQ(img.px.front(), 0u) << "top-left image pixel is fully transparent";
    // Centre (74, 41) is card row 17: t = 17/33, each channel rounded.
    EXPECT_EQ(img.px[41u * 148u + 74u], argb(255, 148, 152, 26));
}

struct PixelCase {
    const char* what;
    double shadow;
    int x, y;
    std::uint32_t expected;
};

TEST(CardRender, ExactPixels) {
    const PixelCase cases[] = {
        // Straight top edge: fully covered, half into the one-pixel border band.
        {"top edge midway", 0.0, 50, 0, argb(255, 100, 50, 0)},
        // Just inside the top edge: out of the band, the row colour of row 1.
        {"row one", 0.0, 50, 1, argb(255, 197, 103, 2)},
        // Corner pixel outside the rounded shape.
        {"corner", 0.0, 0, 0, 0},
        // Partly covered rim pixel: coverage 0.7218, colour blended toward the border.
        {"rim", 0.0, 2, 2, argb(184, 43, 24, 1)},
        // Outside the card, no shadow: transparent.
        {"margin, no shadow", 0.0, 50, -1, 0},
        // Below the card: only black shadow, smoothstep of s = 0.53125.
        {"shadow below", 0.45, 50, 39, argb(63, 0, 0, 0)},
        // Far outside the shadow's reach.
        {"beyond the shadow", 0.45, -24, -24, 0},
        // The interior shortcut is the exact row colour.
        {"interior", 0.45, 30, 17, argb(255, 148, 152, 26)},
    };
    for (const PixelCase& c : cases) {
        const Image img = rgba(button_spec(c.shadow));
        EXPECT_EQ(img.at(c.x, c.y), c.expected)
            << c.what << std::hex << " got 0x" << img.at(c.x, c.y);
    }
}

TEST(CardRender, NoShadowLeavesTheMarginTransparent) {
    const Image img = rgba(button_spec(0.0));
    ASSERT_EQ(img.m, 2);
    for (int y = -2; y < 34 + 2; ++y) {
        for (int x = -2; x < 100 + 2; ++x) {
            if (x >= 0 && x < 100 && y >= 0 && y < 34) continue;
            ASSERT_EQ(img.at(x, y), 0u) << x << "," << y;
        }
    }
}

TEST(CardRender, OpaqueBlendsOverTheBackdrop) {
    const Image flat = opaque(button_spec(0.0));
    EXPECT_EQ(flat.at(0, 0), argb(0, 10, 20, 30)) << "uncovered corner shows the backdrop";
    EXPECT_EQ(flat.at(30, 17), argb(0, 148, 152, 26)) << "interior: row colour, no alpha bits";
    // Rim (2, 2): round(backdrop + (card - backdrop) x 0.7218).
    EXPECT_EQ(flat.at(2, 2), argb(0, 34, 23, 9));
    const Image shadowed = opaque(button_spec(0.45));
    // Below the card the backdrop is darkened by the shadow alpha 0.24607.
    EXPECT_EQ(shadowed.at(50, 39), argb(0, 8, 15, 23));
    for (std::uint32_t p : shadowed.px) ASSERT_EQ(p >> 24, 0u);
}

TEST(CardRender, ChannelsUseTheirLowEightBits) {
    xf::CardSpec s = button_spec(0.0);
    s.top = {200 + 256, 100 - 512, 0 + 1024};
    s.bottom = {100 + 256, 200 + 256, 50 - 256};
    EXPECT_EQ(rgba(s).at(30, 17), argb(255, 148, 152, 26));
}

TEST(CardRender, TinyAndFlatCards) {
    // h = 1: the row colour is the top colour everywhere (no division by h - 1).
    xf::CardSpec s = button_spec(0.0);
    s.h = 1;
    s.radius = 0;
    s.border_width = 0;
    const Image img = rgba(s);
    EXPECT_EQ(img.h, 5);
    EXPECT_EQ(img.at(50, 0), argb(255, 200, 100, 0));
    // A zero-size card still renders its margin, all transparent.
    s.w = 0;
    s.h = 0;
    const Image empty = rgba(s);
    EXPECT_EQ(empty.w, 4);
    EXPECT_EQ(empty.h, 4);
    for (std::uint32_t p : empty.px) EXPECT_EQ(p, 0u);
}

// The kept form (sides and one middle colour per row) gives back every pixel
// of the full rendering: corners, border bands, shadows moved up or down,
// cards narrower than their corners, no shadow at all.
TEST(CardRender, RowsHoldEveryPixelOfTheFullRendering) {
    struct Shape {
        int w, h, radius, border, dy, blur;
        double shadow;
    } shapes[] = {
        {100, 34, 8, 1, 6, 16, 1.0},     {920, 380, 18, 1, 6, 16, 0.5},
        {300, 40, 0, 3, 0, 0, 0.0},      {120, 60, 30, 5, -9, 4, 1.0},
        {64, 64, 40, 2, 12, 2, 0.8},     {7, 90, 3, 1, 6, 16, 1.0},
        {200, 3, 1, 0, 1, 30, 1.0},      {50, 50, 25, 25, 0, 8, 1.0},
        {1, 1, 0, 0, 6, 16, 1.0},        {40, 400, 6, 1, 60, 10, 1.0},
        {290, 500, 12, 2, -40, 16, 0.7}, {200, 300, 10, 0, 6, 16, 1.0},
        {31, 200, 15, 1, 6, 16, 1.0},
    };
    // A steep gradient changes colour nearly every row; a gentle one and a
    // flat one leave long runs of rows of one colour.
    const Srgb bottoms[] = {kBottom, {201, 100, 1}, kTop};
    for (const Shape& c : shapes)
        for (const Srgb bottom : bottoms) {
            SCOPED_TRACE(testing::Message()
                         << c.w << " x " << c.h << " radius " << c.radius << " border " << c.border
                         << " dy " << c.dy << " blur " << c.blur << " shadow " << c.shadow
                         << " bottom " << bottom.r << "," << bottom.g << "," << bottom.b);
            xf::CardSpec s = shaped(c.shadow, c.w, c.h, c.radius, c.border, c.dy, c.blur);
            s.bottom = bottom;
            const Image full = rgba(s);
            const xf::CachedCard rows = xf::render_card_rows(s);
            ASSERT_EQ(rows.w, full.w);
            ASSERT_EQ(rows.h, full.h);
            EXPECT_EQ(rows.margin, full.m);
            long differ = 0;
            std::vector<std::uint32_t> row(static_cast<std::size_t>(rows.w));
            for (int y = 0; y < rows.h; ++y) {
                xf::card_row(rows, 0, y, rows.w, row.data());
                for (int x = 0; x < rows.w; ++x) {
                    const std::uint32_t want = full.px[static_cast<std::size_t>(y) * full.w + x];
                    differ += xf::card_pixel(rows, x, y) != want;
                    differ += row[static_cast<std::size_t>(x)] != want;
                }
            }
            EXPECT_EQ(differ, 0);
            if (c.w >= 300) {
                EXPECT_LT(xf::card_bytes(rows) * 4, full.px.size() * 4) << "a quarter or less";
            }
        }
}

// Values at the ends of their types: the rendering keeps to what a card can
// show (opacity at most 1, NaN as none) and nothing overflows.
TEST(CardRender, ExtremeValuesAreBoundedFirst) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct OpacityCase {
        double shadow;
        double same_as;
    } opacities[] = {{1e300, 1.0}, {inf, 1.0}, {7.5, 1.0}, {nan, 0.0}, {-inf, 0.0}, {-1e300, 0.0}};
    for (const OpacityCase& c : opacities) {
        SCOPED_TRACE("shadow " + std::to_string(c.shadow));
        EXPECT_EQ(rgba(button_spec(c.shadow)).px, rgba(button_spec(c.same_as)).px);
        EXPECT_EQ(opaque(button_spec(c.shadow)).px, opaque(button_spec(c.same_as)).px);
    }
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct SizeCase {
        int w, h, radius, border, dy, blur;
        int width, height;  // of the rendering
    } sizes[] = {
        {20, 10, kMax, 1, 6, 16, 20 + 48, 10 + 48},
        {20, 10, kMin, 1, 6, 16, 68, 58},
        {20, 10, 4, kMax, 6, 16, 68, 58},
        {20, 10, 4, kMin, 6, 16, 68, 58},
        {20, 10, 4, 1, 6, kMin, 20 + 16, 10 + 16},
        {kMin, kMin, 4, 1, 6, 16, 48, 48},
        {kMax, 10, 4, 1, 6, 16, 0, 0},
        {10, kMax, 4, 1, 6, 16, 0, 0},
        {xf::kCardMaxSide + 1, 10, 4, 1, 6, 16, 0, 0},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " radius " << c.radius
                                        << " border " << c.border << " blur " << c.blur);
        const xf::CardSpec s = shaped(1.0, c.w, c.h, c.radius, c.border, c.dy, c.blur);
        int w = -1, h = -1;
        const std::vector<std::uint32_t> px = xf::render_card_rgba(s, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(px.size(), static_cast<std::size_t>(c.width) * c.height);
    }
    // The shadow's reach is bounded: the margin stays a screen's size.
    xf::CardSpec far = button_spec(1.0);
    far.shadow_dy = kMin;
    far.shadow_blur = kMax;
    EXPECT_GT(xf::card_margin(far), 2);
    EXPECT_LT(xf::card_margin(far), 2 * xf::kCardMaxSide);
}

TEST(CardKey, EveryFieldTakesPart) {
    const xf::CardSpec base = button_spec(0.45);
    const xf::CardKey k = xf::card_key(base);
    EXPECT_TRUE(k == xf::card_key(base));
    EXPECT_EQ(xf::CardKeyHash{}(k), xf::CardKeyHash{}(xf::card_key(base)));
    void (*changes[])(xf::CardSpec&) = {
        [](xf::CardSpec& s) { s.w += 1; },          [](xf::CardSpec& s) { s.h += 1; },
        [](xf::CardSpec& s) { s.radius += 1; },     [](xf::CardSpec& s) { s.border_width += 1; },
        [](xf::CardSpec& s) { s.shadow_dy += 1; },  [](xf::CardSpec& s) { s.shadow_blur += 1; },
        [](xf::CardSpec& s) { s.shadow = 0.18; },   [](xf::CardSpec& s) { s.top.r += 1; },
        [](xf::CardSpec& s) { s.bottom.g += 1; },   [](xf::CardSpec& s) { s.border_rgb.b += 1; },
        [](xf::CardSpec& s) { s.backdrop.r += 1; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        xf::CardSpec s = base;
        changes[i](s);
        const xf::CardKey other = xf::card_key(s);
        EXPECT_FALSE(k == other) << "field change " << i;
        EXPECT_NE(xf::CardKeyHash{}(k), xf::CardKeyHash{}(other)) << "field change " << i;
    }
}

}  // namespace
