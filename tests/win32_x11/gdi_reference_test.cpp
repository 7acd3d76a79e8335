// Compares our drawing with what Windows' GDI draws, case by case: the
// cases of reference/gdi_cases.h run against win32_x11 here and under Wine
// for data/gdi_reference.txt (see reference/regenerate_gdi_data.sh). Cases
// whose pixels a rule fixes must match exactly; curves, wide and dashed
// pens may differ in a few pixels along their edges, and the test prints
// the difference for each.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../win32_x11/reference/gdi_cases.h"

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

std::map<std::string, Image> load_reference() {
    std::map<std::string, Image> cases;
    std::ifstream in(WIN32_X11_TEST_DATA "/gdi_reference.txt");
    std::string line;
    Image* cur = nullptr;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        if (line.rfind("case ", 0) == 0) {
            std::string word, name;
            int index;
            s >> word >> name >> index;
            cur = &cases[name + ":" + std::to_string(index)];
            s >> cur->width >> cur->height;
            continue;
        }
        for (std::string px; cur && s >> px;)
            cur->pixels.push_back(uint32_t(std::stoul(px, nullptr, 16)));
    }
    return cases;
}

// The reference with our differences marked: '#' drawn by both, '+' drawn
// only by us, '-' only by the reference, '*' drawn by both in other colours.
std::string diff_map(const Image& want, const std::vector<uint32_t>& got) {
    std::string out;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            uint32_t w = want.pixels[size_t(y * want.width + x)],
                     g = got[size_t(y * want.width + x)];
            g &= 0xffffff;
            out += w == g          ? (w == 0xffffff ? '.' : '#')
                   : w == 0xffffff ? '+'
                   : g == 0xffffff ? '-'
                                   : '*';
        }
        out += '\n';
    }
    return out;
}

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

// Whether `img` has colour `c` at (x, y) or one of its eight neighbours.
bool near_colour(const std::vector<uint32_t>& img, int w, int h, int x, int y, uint32_t c) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < w && v < h && (img[size_t(v * w + u)] & 0xffffff) == c)
                return true;
        }
    return false;
}

// Differing pixels that are not explained by an edge shifted by one pixel:
// neither image has the other's colour next to that pixel.
int far_differences(const Image& want, const std::vector<uint32_t>& got) {
    int far = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            size_t i = size_t(y * want.width + x);
            uint32_t w = want.pixels[i], g = got[i] & 0xffffff;
            if (w != g && !near_colour(want.pixels, want.width, want.height, x, y, g) &&
                !near_colour(got, want.width, want.height, x, y, w))
                ++far;
        }
    return far;
}

// Curves and wide pens may differ along their edges: almost every
// difference must lie within one pixel of the same colour in the other
// image, and the raw count must stay under a share of the pixels the
// reference draws, plus a few. The shares follow what we reach per group;
// raster-operation chords change the pixels GDI leaves out of their fill
// along the outline's right and lower side (we fill up to the outline).
struct Allowance {
    const char* group;
    double share;
};
constexpr Allowance kAllowed[] = {
    {"ellipse", 0.05},     {"arc", 0.1},      {"arc_ray", 0.1},    {"pie", 0.15},
    {"chord", 0.1},        {"wide", 0.1},     {"wide_rect", 0.05}, {"wide_ellipse", 0.05},
    {"rop_ellipse", 0.05}, {"rop_pie", 0.15}, {"rop_chord", 0.2},  {"pie_ray", 0.15},
    {"chord_ray", 0.1},
};
constexpr int kAllowedSlack = 8;

const Allowance* allowance(const char* group) {
    for (const Allowance& a : kAllowed)
        if (std::string(a.group) == group) return &a;
    return nullptr;
}

TEST_P(GdiReference, MatchesWine) {
    static const std::map<std::string, Image> reference = load_reference();
    const Param& p = GetParam();
    std::string key = std::string(p.group->name) + ":" + std::to_string(p.index);
    auto it = reference.find(key);
    ASSERT_NE(it, reference.end()) << "no reference for " << key;
    const Image& want = it->second;
    ASSERT_EQ(want.width, p.group->width);
    ASSERT_EQ(want.pixels.size(), size_t(want.width * want.height));
    gdi_cases::Canvas canvas(p.group->width, p.group->height);
    ASSERT_NE(canvas.pixels, nullptr);
    p.group->draw(canvas.dc, p.index);
    std::vector<uint32_t> got(canvas.pixels, canvas.pixels + want.pixels.size());
    int differ = 0, drawn = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        differ += (got[i] & 0xffffff) != want.pixels[i];
        drawn += want.pixels[i] != 0xffffff;
    }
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
