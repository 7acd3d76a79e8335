// Corner radii, the rounded hit test, text insets and the rounding rules
// they share.
#include <gtest/gtest.h>

#include "portable_env.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "design_guard.h"
#include "toolkit/xf.h"

namespace {

using toolkit_test::DesignGuard;

TEST(Rounding, HalfAwayFromZeroAndSaturating) {
    struct Case {
        double v;
        int round, trunc;
    } cases[] = {
        {0.5, 1, 0},
        {-0.5, -1, 0},
        {2.5, 3, 2},
        {-2.5, -3, -2},
        {1.4999, 1, 1},
        {-1.7, -2, -1},
        {1e300, INT_MAX, INT_MAX},
        {-1e300, INT_MIN, INT_MIN},
        {NAN, 0, 0},
        // Just below a half, and at the ends of int's range.
        {0.49999999999999994, 0, 0},
        {-0.49999999999999994, 0, 0},
        {-0.0, 0, 0},
        {2147483646.5, INT_MAX, 2147483646},
        {2147483647.0, INT_MAX, INT_MAX},
        {2147483647.5, INT_MAX, INT_MAX},
        {-2147483647.5, INT_MIN, -2147483647},
        {-2147483648.0, INT_MIN, INT_MIN},
        {-2147483648.5, INT_MIN, INT_MIN},
        {4503599627370495.5, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xf::round_half_away(c.v), c.round) << c.v;
        EXPECT_EQ(xf::trunc_to_int(c.v), c.trunc) << c.v;
    }
}

TEST(Rounding, ColourMixes) {
    DesignGuard guard;
    DesignGuard::rounded(true);
    // highlight 0.07, shade 0.05: 100 + 155 x 0.07 = 110.85; 100 - 5 = 95;
    // 255 - 12.75 = 242.25; darkened 100 - 22 = 78.
    const Srgb h = xf::highlight({100, 0, 255});
    EXPECT_EQ(h.r, 111);
    EXPECT_EQ(h.g, 18);  // 17.85
    EXPECT_EQ(h.b, 255);
    const Srgb s = xf::shade({100, 10, 255});
    EXPECT_EQ(s.r, 95);
    EXPECT_EQ(s.g, 10);  // 9.5 rounds away from zero
    EXPECT_EQ(s.b, 242);
    EXPECT_EQ(xf::darkened({100, 50, 0}).r, 78);
    EXPECT_EQ(xf::darkened({100, 50, 0}).g, 39);
}

TEST(RadiusFor, DefaultDesign) {
    DesignGuard guard;
    DesignGuard::rounded(false);
    struct Case {
        int w, h, floor, expected;
    } cases[] = {
        {100, 34, 0, 8},                     // 16 x 0.5
        {920, 380, 0, 18},                   // 16 x 1.1 = 17.6
        {10, 10, 0, 5},                      // limited to min / 2
        {299, 89, 0, 8},                     // just below the large thresholds
        {300, 20, 0, 10},                    // wide: large factor, then limited to 20 / 2
        {100, 90, 0, 18},                    // tall: large factor
        {100, 34, 30, 15},                   // floor raises the base
        {100, 100, 60, 44},                  // base capped at 40 before the factor
        {0, 0, 0, 0},       {-4, 10, 0, 0},  // never negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xf::radius_for(c.w, c.h, c.floor), c.expected)
            << c.w << "x" << c.h << " floor " << c.floor;
    }
    xf::design_ref().radius_base = -8;
    EXPECT_EQ(xf::radius_for(100, 34, 0), 0) << "a floor of 0 turns a negative base into 0";
}

TEST(RoundedContains, CornersOnlyWhenRounding) {
    DesignGuard guard;
    struct Case {
        int px, py;
        bool rounded, expected;
    } cases[] = {
        {0, 0, true, false},    {0, 0, false, true},     // exact corner
        {100, 34, true, false}, {100, 34, false, true},  // far corner, edges inclusive
        {50, 0, true, true},    {0, 17, true, true},     // edges midway along a side
        {100, 17, true, true},  {50, 34, true, true},
        {2, 2, true, false},    {3, 3, true, true},      // (5, 5) from the centre (8, 8)
        {-1, 17, false, false}, {50, 35, false, false},  // outside the rectangle
    };
    for (const Case& c : cases) {
        DesignGuard::rounded(c.rounded);
        EXPECT_EQ(xf::rounded_contains(c.px, c.py, 0, 0, 100, 34, 8), c.expected)
            << c.px << "," << c.py << (c.rounded ? " rounded" : " plain");
    }
    DesignGuard::rounded(true);
    EXPECT_TRUE(xf::rounded_contains(0, 0, 0, 0, 100, 34, 0)) << "radius 0: square";
}

TEST(RoundedContains, EnvironmentVetoesRounding) {
    DesignGuard guard;
    DesignGuard::rounded(true);
    struct Case {
        const char* value;
        bool corner_inside;
    } cases[] = {{"off", true}, {"0", true}, {"OFF", false}, {"no", false}, {"", false}};
    for (const Case& c : cases) {
        testsupport::set_env("QUARTZEL_ROUNDED", c.value);
        EXPECT_EQ(xf::rounded_contains(0, 0, 0, 0, 100, 34, 8), c.corner_inside) << c.value;
    }
    testsupport::unset_env("QUARTZEL_ROUNDED");
}

TEST(TextPad, PlainAndPolished) {
    DesignGuard guard;
    DesignGuard::rounded(false);
    EXPECT_EQ(xf::text_pad(13), 2);
    DesignGuard::rounded(true);
    EXPECT_EQ(xf::text_pad(13), 14);   // 16 x 0.9 = 14.4
    EXPECT_EQ(xf::text_pad(30), 27);   // the font height raises the base
    EXPECT_EQ(xf::text_pad(100), 36);  // capped at 40
    xf::design_ref().radius_base = 0;
    EXPECT_EQ(xf::text_pad(0), 2) << "at least 2";
}

}  // namespace
