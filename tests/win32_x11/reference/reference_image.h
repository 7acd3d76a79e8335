// Pictures recorded under Wine (the text written by gdi_dump.cpp and the
// scene dumper) and how ours differ from them, for the reference tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reference {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Every "case NAME INDEX WIDTH HEIGHT" block of the file, by "NAME:INDEX".
inline std::map<std::string, Image> load(const std::string& path) {
    std::map<std::string, Image> cases;
    std::ifstream in(path);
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
inline std::string diff_map(const Image& want, const std::vector<uint32_t>& got) {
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

// Whether `img` has colour `c` at (x, y) or one of its eight neighbours.
inline bool near_colour(const std::vector<uint32_t>& img, int w, int h, int x, int y, uint32_t c) {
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
inline int far_differences(const Image& want, const std::vector<uint32_t>& got) {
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

// How many pixels differ, and how many the reference draws (not white).
struct Count {
    int differ = 0;
    int drawn = 0;
};
inline Count count(const Image& want, const std::vector<uint32_t>& got) {
    Count c;
    for (size_t i = 0; i < got.size() && i < want.pixels.size(); ++i) {
        c.differ += (got[i] & 0xffffff) != want.pixels[i];
        c.drawn += want.pixels[i] != 0xffffff;
    }
    return c;
}

}  // namespace reference
