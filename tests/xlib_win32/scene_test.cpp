// The same Xlib scene through xlib_win32 on win32_x11 here and on Windows'
// GDI under Wine (data/xlib_scene.txt, from scene/regenerate_scene_data.sh),
// compared pixel by pixel, group by group. Groups whose pixels GDI's rules
// fix must match exactly; curves and wide pens may differ along their
// edges by a stated share of the pixels the reference draws, and the test
// prints each group's figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../win32_x11/reference/reference_image.h"
#include "scene/xlib_scene.h"

namespace xlib_scene {
void PrintTo(const Group& g, std::ostream* os) {
    *os << g.name;
}
}  // namespace xlib_scene

namespace {

struct Allowance {
    const char* group;
    double share;  // of the pixels the reference draws
    int pixels;    // besides
};
// Curves and wide pens: what we reach, with a little room.
constexpr Allowance kAllowed[] = {{"arcs", 0.05, 0}, {"wide_lines", 0.05, 0}};

Allowance allowance(const char* group) {
    for (const Allowance& a : kAllowed)
        if (std::string(a.group) == group) return a;
    return {group, 0, 0};
}

class XlibScene : public testing::TestWithParam<xlib_scene::Group> {};

TEST_P(XlibScene, MatchesWindowsGdi) {
    static const std::map<std::string, reference::Image> cases =
        reference::load(XLIB_WIN32_TEST_DATA "/xlib_scene.txt");
    const xlib_scene::Group& g = GetParam();
    auto it = cases.find(std::string(g.name) + ":0");
    ASSERT_NE(it, cases.end()) << "no reference for " << g.name;
    const reference::Image& want = it->second;
    ASSERT_EQ(want.pixels.size(), size_t(xlib_scene::kSize * xlib_scene::kSize));
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XImage* img = xlib_scene::draw_group(d, g);
    ASSERT_NE(img, nullptr);
    std::vector<uint32_t> got;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) got.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    XCloseDisplay(d);
    const auto [differ, drawn] = reference::count(want, got);
    const int far = reference::far_differences(want, got);
    std::printf("%s: %d of %d drawn pixels differ (%.1f%%), %d by more than one pixel\n", g.name,
                differ, drawn, drawn ? 100.0 * differ / drawn : 0.0, far);
    const std::string map = reference::diff_map(want, got);
    if (g.exact) {
        EXPECT_EQ(differ, 0) << map;
    } else {
        EXPECT_LE(far, 1 + drawn / 100) << map;
        const Allowance a = allowance(g.name);
        EXPECT_LE(differ, int(drawn * a.share) + a.pixels) << map;
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, XlibScene, testing::ValuesIn(xlib_scene::kGroups),
                         [](const testing::TestParamInfo<xlib_scene::Group>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
