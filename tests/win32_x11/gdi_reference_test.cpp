// Compares our drawing with what Windows' GDI draws, case by case: the
// cases of reference/gdi_cases.h run against win32_x11 here and under Wine
// for data/gdi_reference.txt (see reference/regenerate_gdi_data.sh). Cases
// whose pixels a rule fixes must match exactly; curves, wide and dashed
// pens may differ in a few pixels along their edges, and the test prints
// the difference for each.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../win32_x11/reference/gdi_cases.h"
#include "../win32_x11/reference/reference_image.h"

namespace {

using reference::diff_map;
using reference::far_differences;
using reference::Image;

struct Param {
    const gdi_cases::CaseGroup* group;
    int index;
};

std::vector<Param> all_cases() {
    std::vector<Param> v;
    for (const auto& g : gdi_cases::kGroups)
        for (int i = 0; i < g.count; ++i) v.push_back({&g, i});
    return v;
}

void PrintTo(const Param& p, std::ostream* os) {
    *os << p.group->name << ":" << p.index;
}

class GdiReference : public ::testing::TestWithParam<Param> {};

// Curves and wide pens may differ along their edges: almost every
// difference must lie within one pixel of the same colour in the other
// image, and the raw count must stay under a share of the pixels the
// reference draws, plus a few. The shares follow what we reach per group;
// a wide chord's straight line can run one pixel beside GDI's.
struct Allowance {
    const char* group;
    double share;
};
constexpr Allowance kAllowed[] = {
    {"ellipse", 0.05},
    {"arc", 0.1},
    {"arc_ray", 0.1},
    {"pie", 0.15},
    {"chord", 0.1},
    {"wide", 0.01},
    {"wide_rect", 0.05},
    {"wide_ellipse", 0.05},
    {"rop_ellipse_wide", 0.05},
    {"rop_pie_wide", 0.1},
    {"rop_chord_wide", 0.15},
    {"pie_ray", 0.15},
    {"chord_ray", 0.1},
};
constexpr int kAllowedSlack = 8;

const Allowance* allowance(const char* group) {
    for (const Allowance& a : kAllowed)
        if (std::string(a.group) == group) return &a;
    return nullptr;
}

TEST_P(GdiReference, MatchesWine) {
    static const std::map<std::string, Image> cases =
        reference::load(WIN32_X11_TEST_DATA "/gdi_reference.txt");
    const Param& p = GetParam();
    std::string key = std::string(p.group->name) + ":" + std::to_string(p.index);
    auto it = cases.find(key);
    ASSERT_NE(it, cases.end()) << "no reference for " << key;
    const Image& want = it->second;
    ASSERT_EQ(want.width, p.group->width);
    ASSERT_EQ(want.pixels.size(), size_t(want.width * want.height));
    gdi_cases::Canvas canvas(p.group->width, p.group->height);
    ASSERT_NE(canvas.pixels, nullptr);
    p.group->draw(canvas.dc, p.index);
    std::vector<uint32_t> got(canvas.pixels, canvas.pixels + want.pixels.size());
    const auto [differ, drawn] = reference::count(want, got);
    if (p.group->exact) {
        EXPECT_EQ(differ, 0) << key << "\n" << diff_map(want, got);
    } else {
        const Allowance* allowed = allowance(p.group->name);
        ASSERT_NE(allowed, nullptr) << "no allowed difference for " << p.group->name;
        int far = far_differences(want, got);
        std::printf("%s: %d of %d drawn pixels differ, %d by more than one pixel\n", key.c_str(),
                    differ, drawn, far);
        EXPECT_LE(far, 1 + drawn / 100) << key << "\n" << diff_map(want, got);
        EXPECT_LE(differ, int(drawn * allowed->share) + kAllowedSlack) << key << "\n"
                                                                       << diff_map(want, got);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GdiReference, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.group->name) + "_" +
                                    std::to_string(info.param.index);
                         });

}  // namespace
