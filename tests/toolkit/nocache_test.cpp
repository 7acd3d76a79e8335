// QUARTZEL_NO_CACHE: decided once, at the first cache call; with it on every
// colour, font and text-width request goes to the display and nothing is
// stored. A program of its own, as the decision lasts the process.
#include <gtest/gtest.h>

#include "portable_env.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>

#include "display_fixture.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

using toolkit_test::DisplayTest;

class NoCache : public DisplayTest {};

TEST_F(NoCache, OnMeansEveryRequestReachesTheDisplay) {
    ASSERT_EQ(xf::no_cache(), -1) << "undecided before the first cache call";
    testsupport::set_env("QUARTZEL_NO_CACHE", "on");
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
    testsupport::set_env("QUARTZEL_NO_CACHE", "0");
    xf::alloc_color_cached(dpy(), 0, 4, 5, 6);
    EXPECT_EQ(xf::no_cache(), 1);
    EXPECT_EQ(xf::color_cache_size(), 0u);
    XFreeFont(dpy(), a);
    XFreeFont(dpy(), b);
}

// Run in a child of the test below: decides the switch and reports it in
// the exit status.
TEST(NoCacheProbe, Decide) {
    if (!std::getenv("TOOLKIT_NOCACHE_PROBE")) GTEST_SKIP() << "only as a child of NoCacheSwitch";
    xf::text_width_cached(nullptr, "x");
    std::_Exit(10 + xf::no_cache());
}

// This program's path.
std::string self_path() {
    char self[4096] = {};
#ifdef _WIN32
    GetModuleFileNameA(nullptr, self, sizeof self - 1);
#else
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) self[0] = 0;
#endif
    return self;
}

// Runs the probe with QUARTZEL_NO_CACHE set to env (null: unset); the
// switch it decided, or -1 when it did not report one.
int probe_decision(const char* env) {
    const std::string self = self_path();
#ifdef _WIN32
    // The child inherits this environment; Windows cannot hold an empty
    // variable, so "" means unset there.
    if (env) {
        testsupport::set_env("QUARTZEL_NO_CACHE", env);
    } else {
        testsupport::unset_env("QUARTZEL_NO_CACHE");
    }
    testsupport::set_env("TOOLKIT_NOCACHE_PROBE", "1");
    const int status =
        std::system(("\"\"" + self + "\" --gtest_filter=NoCacheProbe.Decide >NUL 2>&1\"").c_str());
    testsupport::unset_env("TOOLKIT_NOCACHE_PROBE");
    testsupport::unset_env("QUARTZEL_NO_CACHE");
    return status - 10;
#else
    const std::string assign =
        env ? std::string("QUARTZEL_NO_CACHE='") + env + "'" : std::string("-u QUARTZEL_NO_CACHE");
    const std::string cmd = "env " + assign + " TOOLKIT_NOCACHE_PROBE=1 '" + self +
                            "' --gtest_filter=NoCacheProbe.Decide >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -1;
#endif
}

TEST(NoCacheSwitch, OnlyExactlyOneOrOnTurnsCachingOff) {
    ASSERT_FALSE(self_path().empty());
    struct Case {
        const char* env;  // null: unset
        int decided;
    } cases[] = {{"1", 1}, {"on", 1}, {"ON", 0},  {"yes", 0},
                 {"0", 0}, {"", 0},   {" on", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(probe_decision(c.env), c.decided) << (c.env ? c.env : "(unset)");
    }
}

}  // namespace
