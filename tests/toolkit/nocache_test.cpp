// QUARTZEL_NO_CACHE: decided once, at the first cache call; with it on every
// colour, font and text-width request goes to the display and nothing is
// stored. A program of its own, as the decision lasts the process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display_fixture.h"
#include "toolkit/xf.h"

namespace {

using toolkit_test::DisplayTest;

class NoCache : public DisplayTest {};

TEST_F(NoCache, OnMeansEveryRequestReachesTheDisplay) {
    ASSERT_EQ(xf::no_cache(), -1) << "undecided before the first cache call";
    setenv("QUARTZEL_NO_CACHE", "on", 1);
    EXPECT_EQ(xf::alloc_color_cached(dpy(), 0, 1, 2, 3), 0x010203u);
    EXPECT_EQ(xf::no_cache(), 1);
    XFontStruct* a = xf::load_font_cached(dpy(), "fixed");
    XFontStruct* b = xf::load_font_cached(dpy(), "fixed");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->fid, b->fid) << "each request loads a new font";
    EXPECT_EQ(xf::text_width_cached(a, "abc"), XTextWidth(a, "abc", 3));
    EXPECT_EQ(xf::color_cache_size(), 0u);
    EXPECT_EQ(xf::font_cache().size(), 0u);
    EXPECT_EQ(xf::text_width_cache_size(), 0u);
    // Not read again from the environment.
    setenv("QUARTZEL_NO_CACHE", "0", 1);
    xf::alloc_color_cached(dpy(), 0, 4, 5, 6);
    EXPECT_EQ(xf::no_cache(), 1);
    EXPECT_EQ(xf::color_cache_size(), 0u);
    XFreeFont(dpy(), a);
    XFreeFont(dpy(), b);
}

}  // namespace
