// A PNG file decoded by libpng into 8-bit RGB, for comparing what the
// program wrote with what the X server shows.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window_picture.h"

namespace e2e {

// The pictures compared are the window's, as xwd reads them.
using Rgb = Picture;

// Empty when the file is not a readable PNG.
inline Rgb read_png(const std::string& path) {
    Rgb out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.px.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    out.w = static_cast<int>(image.width);
    out.h = static_cast<int>(image.height);
    return out;
}

}  // namespace e2e
