// The PNG writer on images of any size and content, each decoded again with
// libpng and compared pixel for pixel. Sizes that cannot be written are
// refused with a reason and leave no file.
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "fuzz_input.h"
#include "scratch_file.h"

namespace {

const std::string& png_path() {
    // The writer renames its temporary file over this name: no file yet.
    static const std::string path = [] {
        std::string p = fuzz::make_scratch_file("png");
        unlink(p.c_str());
        return p + ".png";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool odd = in.flag();
    std::int32_t w = static_cast<std::int32_t>(in.below(48)) + 1;
    std::int32_t h = static_cast<std::int32_t>(in.below(48)) + 1;
    if (odd) {
        // A size from the ends of the range, with too few pixels for it.
        w = in.take<std::int32_t>();
        h = in.take<std::int32_t>();
    }
    std::vector<std::uint8_t> rgb(odd ? 0 : static_cast<std::size_t>(w) * h * 3);
    for (std::uint8_t& b : rgb) b = in.take<std::uint8_t>();
    unlink(png_path().c_str());
    std::string err;
    const bool ok = qz_write_png_rgb(png_path(), w, h, rgb, err);
    if (!ok) {
        if (err.empty() || access(png_path().c_str(), F_OK) == 0) std::abort();
        if (!odd) std::abort();  // a small image with all its pixels is always written
        return 0;
    }
    if (odd && rgb.size() / 3 < static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h))
        std::abort();  // written from pixels that were not there
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path().c_str())) std::abort();
    image.format = PNG_FORMAT_RGB;
    if (image.width != static_cast<png_uint_32>(w) || image.height != static_cast<png_uint_32>(h))
        std::abort();
    std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) std::abort();
    if (decoded != rgb) std::abort();
    return 0;
}
