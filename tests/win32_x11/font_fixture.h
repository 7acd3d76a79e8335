// Fixtures for the text tests: a fontconfig limited to fonts-dejavu-core
// (what CI installs), and a 32-bit memory DC with its pixels.
#pragma once

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "dib_info.h"

namespace fonttest {

inline constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu";

// Writes a fontconfig configuration with DejaVu's directory only (and the
// system's substitution rules) and points FONTCONFIG_FILE at it. Must run
// before the first font is made; the test files call it at static
// initialisation.
inline bool use_dejavu_only() {
    char dir[] = "/tmp/hopmeter-fonts-XXXXXX";
    if (!mkdtemp(dir)) return false;
    std::string conf = std::string(dir) + "/fonts.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    if (!f) return false;
    std::fprintf(
        f,
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n<dir>%s</dir>\n<cachedir>%s/cache</cachedir>\n"
        "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n",
        kDejaVuDir, dir);
    std::fclose(f);
    static std::string s_dir = dir;
    std::atexit([] { std::filesystem::remove_all(s_dir); });
    return setenv("FONTCONFIG_FILE", conf.c_str(), 1) == 0;
}

// Every file fontconfig can see, to confirm the private configuration holds.
inline std::vector<std::string> visible_font_files() {
    std::vector<std::string> files;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return files;
}

// A memory DC drawing into a top-down 32-bit DIB section.
class Canvas {
  public:
    Canvas(int width, int height, uint32_t fill = 0xFFFFFF) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi = wtest::top_down_rgb32(width, height);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        clear(fill);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    bool ok() const { return dc_ && pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t at(int x, int y) const { return pixels_[y * width_ + x]; }
    void clear(uint32_t px) {
        for (int i = 0; pixels_ && i < width_ * height_; ++i) pixels_[i] = px;
    }
    std::vector<uint32_t> pixels() const {
        return std::vector<uint32_t>(pixels_, pixels_ + width_ * height_);
    }

    // The bounding box of pixels that differ from `bg`; empty (x0 >= x1) if none.
    RECT ink(uint32_t bg = 0xFFFFFF) const {
        RECT r{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) == bg) continue;
                if (x < r.left) r.left = x;
                if (y < r.top) r.top = y;
                if (x + 1 > r.right) r.right = x + 1;
                if (y + 1 > r.bottom) r.bottom = y + 1;
            }
        }
        return r;
    }

  private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

inline HFONT make_font(int height, bool fixed, int weight = FW_NORMAL, bool italic = false,
                       bool underline = false, bool strike = false) {
    return CreateFontW(height, 0, 0, 0, weight, italic, underline, strike, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS),
                       fixed ? L"Consolas" : L"Tahoma");
}

}  // namespace fonttest
