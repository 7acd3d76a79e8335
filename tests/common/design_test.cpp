// The process-wide drawing settings: the rounded switch and where the render
// mode comes from on first use.
#include "toolkit/design/design.h"

#include <gtest/gtest.h>

#include "portable_env.h"

#include <cstdlib>
#include <string>

#include "scoped_env.h"

namespace {

using testsupport::ScopedEnv;

TEST(RoundedSwitch, FollowsDesignAndEnvironmentOnEveryCall) {
    ScopedEnv unset("QUARTZEL_ROUNDED", nullptr);
    xf::design_ref() = xf::Design{};
    EXPECT_FALSE(xf::rounded_enabled());  // initial record: plain look
    xf::design_ref().enabled = true;
    EXPECT_TRUE(xf::rounded_enabled());
    const struct {
        const char* value;
        bool on;
    } cases[] = {
        {"off", false}, {"0", false}, {"OFF", true}, {"no", true}, {"1", true}, {"", true},
    };
    for (const auto& c : cases) {
        ScopedEnv env("QUARTZEL_ROUNDED", c.value);
        EXPECT_EQ(xf::rounded_enabled(), c.on) << "[" << c.value << "]";
    }
    // The veto never turns an unapplied design on.
    ScopedEnv env("QUARTZEL_ROUNDED", "1");
    xf::design_ref().enabled = false;
    EXPECT_FALSE(xf::rounded_enabled());
}

TEST(RenderMode, NamesMapToModesAndEverythingElseIsRetained) {
    const struct {
        const char* name;
        int mode;
    } cases[] = {
        {"immediate", 0}, {"dirty", 1},     {"retained", 2}, {"prerender", 2},
        {"fast", 2},      {"Immediate", 2}, {"", 2},         {"dirty ", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(xf::render_mode_from_name(c.name), c.mode) << c.name;
    EXPECT_EQ(xf::render_mode_from_name(nullptr), 2);
}

// The first call reads QUARTZEL_RENDER_MODE once. Each case runs in a fresh
// process (threadsafe death-test style re-executes the program) so that the
// one-time initialisation really happens under the variable's value.
TEST(RenderModeDeathTest, FirstUseReadsEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* value;
        int mode;
    } cases[] = {
        {"dirty", 1},     {"immediate", 0}, {"retained", 2},
        {"prerender", 2}, {"fast", 2},      {nullptr, 2},
    };
    for (const auto& c : cases) {
        std::string label = c.value ? c.value : "(unset)";
        EXPECT_EXIT(
            {
                if (c.value) {
                    testsupport::set_env("QUARTZEL_RENDER_MODE", c.value);
                } else {
                    testsupport::unset_env("QUARTZEL_RENDER_MODE");
                }
                int first = xf::render_mode_state();
                // Later changes of the variable no longer matter.
                testsupport::set_env("QUARTZEL_RENDER_MODE", "immediate");
                std::_Exit(first * 10 + xf::render_mode_state());
            },
            ::testing::ExitedWithCode(c.mode * 11), "")
            << label;
    }
}

}  // namespace
