// qz_screenshot_window: reads a window back through the Xlib subset and
// hands the pixels to the PNG writer.
//
// A window that has just been mapped may not have been drawn yet, so a
// capture that comes back solid black is retried, up to three attempts,
// each after an XSync and a 300 ms pause. The display lock is held around
// each XSync and then from the first read of the window to the end of the
// file, never across the pause: the main thread must be free to draw the
// window while the capture waits for it. The window is read in bands of
// rows, each converted by the PNG writer straight into the file's stored
// blocks.
// Relies on: XGetWindowAttributes, XSync, XGetImage, XGetPixel (images in
// another layout than the subset's own), XDestroyImage,
// XLockDisplay/XUnlockDisplay; qz_write_png_rows.
// Limits: the pixel value is read as 0x00RRGGBB (bits above 23 ignored).
#include "common/screenshot.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "common/png_writer.h"

namespace {

constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kSettle{300};

// The window's image as the PNG writer reads it, a row at a time. A 32-bit
// Z-pixmap with the visual's masks (what the Xlib subset returns) is read a
// whole row at a time from its data; anything else through XGetPixel.
struct ImageRows {
    XImage* image;
    int width;
};

// The word trick of direct_row needs a little-endian host.
bool direct_rows(const XImage& image, int width, int height) {
    return std::endian::native == std::endian::little && image.width >= width &&
           image.height >= height && image.format == ZPixmap && image.bits_per_pixel == 32 &&
           image.byte_order == LSBFirst && image.red_mask == 0xFF0000u &&
           image.green_mask == 0xFF00u && image.blue_mask == 0xFFu && image.data != nullptr;
}

// One pixel 0x00RRGGBB as the word whose little-endian bytes are red,
// green, blue, 0.
std::uint32_t rgb_bytes(std::uint32_t pixel) {
    return __builtin_bswap32(pixel) >> 8;
}

void direct_row(const void* context, int y, std::uint8_t* out) {
    const ImageRows& rows = *static_cast<const ImageRows*>(context);
    const char* in = rows.image->data + std::size_t(y) * std::size_t(rows.image->bytes_per_line);
    int x = 0;
    // Four pixels into three words at a time.
    for (; x + 4 <= rows.width; x += 4, in += 16, out += 12) {
        std::uint32_t p0, p1, p2, p3;
        std::memcpy(&p0, in, 4);
        std::memcpy(&p1, in + 4, 4);
        std::memcpy(&p2, in + 8, 4);
        std::memcpy(&p3, in + 12, 4);
        p0 = rgb_bytes(p0);
        p1 = rgb_bytes(p1);
        p2 = rgb_bytes(p2);
        p3 = rgb_bytes(p3);
        const std::uint32_t w0 = p0 | (p1 << 24);
        const std::uint32_t w1 = (p1 >> 8) | (p2 << 16);
        const std::uint32_t w2 = (p2 >> 16) | (p3 << 8);
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
        std::memcpy(out + 8, &w2, 4);
    }
    for (; x < rows.width; ++x, in += 4, out += 3) {
        std::uint32_t v;
        std::memcpy(&v, in, 4);
        out[0] = static_cast<std::uint8_t>(v >> 16);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v);
    }
}

void pixel_row(const void* context, int y, std::uint8_t* out) {
    const ImageRows& rows = *static_cast<const ImageRows*>(context);
    for (int x = 0; x < rows.width; ++x) {
        const std::uint32_t pixel = XGetPixel(rows.image, x, y);
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
    }
}

// Also true for an empty image. Bits above the 24 of red, green and blue
// do not count.
bool solid_black(XImage* image, int width, int height) {
    if (direct_rows(*image, width, height)) {
        for (int y = 0; y < height; ++y) {
            const char* row = image->data + std::size_t(y) * std::size_t(image->bytes_per_line);
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, row + 4 * std::size_t(x), 4);
                if ((pixel & 0xFFFFFFu) != 0) return false;
            }
        }
        return true;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((XGetPixel(image, x, y) & 0xFFFFFFu) != 0) return false;
        }
    }
    return true;
}

// The window read a band of rows at a time. One read of the whole window
// would be a fresh mapping of its size, whose first touch costs more than
// the copy itself; bands of at most kBandBytes come from the heap, which
// hands the same memory back for the next band.
constexpr std::size_t kBandBytes = 64 * 1024;

class Bands {
  public:
    Bands(Display* display, Window window, int width, int height)
        : display_(display),
          window_(window),
          width_(width),
          height_(height),
          rows_(std::max(1, int(kBandBytes / (4 * std::size_t(std::max(width, 1)))))) {}
    ~Bands() { drop(); }
    Bands(const Bands&) = delete;
    Bands& operator=(const Bands&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int rows() const { return rows_; }
    int first() const { return first_; }
    // The band that holds row y, read if it is not the current one; null
    // when the read fails.
    XImage* band(int y) {
        if (image_ && y >= first_ && y < first_ + rows_) return image_;
        drop();
        first_ = y - y % rows_;
        const int n = std::min(rows_, height_ - first_);
        image_ = XGetImage(display_, window_, 0, first_, unsigned(width_), unsigned(n), AllPlanes,
                           ZPixmap);
        return image_;
    }
    int band_height() const { return std::min(rows_, height_ - first_); }

  private:
    void drop() {
        if (image_) XDestroyImage(image_);
        image_ = nullptr;
    }
    Display* display_;
    Window window_;
    int width_, height_, rows_;
    int first_ = 0;
    XImage* image_ = nullptr;
};

// A row of the window for the PNG writer. A band that cannot be read in the
// middle of the file (only an allocation can fail while the display is
// locked) ends the writing as a failed allocation: no file is left.
void band_row(const void* context, int y, std::uint8_t* out) {
    // The writer hands back the context it was given, a Bands of the
    // capture's own.
    Bands& bands = *const_cast<Bands*>(static_cast<const Bands*>(context));
    XImage* image = bands.band(y);
    if (image == nullptr) throw std::bad_alloc();
    const ImageRows rows{image, bands.width()};
    if (direct_rows(*image, bands.width(), bands.band_height()))
        direct_row(&rows, y - bands.first(), out);
    else
        pixel_row(&rows, y - bands.first(), out);
}

// XLockDisplay for a scope, released also when an allocation fails inside.
class DisplayLock {
  public:
    explicit DisplayLock(Display* display) : display_(display) { XLockDisplay(display_); }
    ~DisplayLock() { XUnlockDisplay(display_); }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

  private:
    Display* display_;
};

}  // namespace

bool qz_write_png_image(const std::string& path, XImage* image, int width, int height,
                        std::string& err) {
    const ImageRows rows{image, width};
    return qz_write_png_rows(path, width, height,
                             direct_rows(*image, width, height) ? direct_row : pixel_row, &rows,
                             err);
}

namespace {

bool capture(Display* display, Window window, int width, int height, const std::string& path,
             std::string& err, bool (*go_on)()) {
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        width = attributes.width;
        height = attributes.height;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (go_on != nullptr && !go_on()) {
            err = "screenshot abandoned";
            return false;
        }
        {
            DisplayLock lock(display);
            XSync(display, False);
        }
        std::this_thread::sleep_for(kSettle);
        if (go_on != nullptr && !go_on()) {
            err = "screenshot abandoned";
            return false;
        }
        // Under one lock from the first band to the last: the main thread
        // draws under the same lock, so the file holds one frame, whole.
        DisplayLock lock(display);
        Bands bands(display, window, width, height);
        bool black = true;
        for (int y = 0; y < height && black; y += bands.rows()) {
            XImage* image = bands.band(y);
            if (image == nullptr) {
                err = "XGetImage failed";
                return false;
            }
            black = solid_black(image, width, bands.band_height());
        }
        if (height == 0 && bands.band(0) == nullptr) {
            err = "XGetImage failed";
            return false;
        }
        if (!black) return qz_write_png_rows(path, width, height, band_row, &bands, err);
    }
    err = "screenshot is solid black after retries";
    return false;
}

}  // namespace

bool qz_screenshot_window(Display* display, Window window, int width, int height,
                          const std::string& path, std::string& err, bool (*go_on)()) {
    // A huge window needs hundreds of megabytes on the way (the Xlib layer's
    // copy, the window system's bookkeeping): a heap that refuses is a
    // failed capture, not the end of the program.
    try {
        return capture(display, window, width, height, path, err, go_on);
    } catch (const std::bad_alloc&) {
        err = "not enough memory for the screenshot";
        return false;
    }
}
