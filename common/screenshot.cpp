// qz_screenshot_window: reads a window back through the Xlib subset and
// hands the pixels to the PNG writer.
//
// A window that has just been mapped may not have been drawn yet, so a
// capture that comes back solid black is retried, up to three attempts,
// each after an XSync and a 300 ms pause. The display lock is held only
// around each XSync and each XGetImage, never across the pause: the main
// thread must be free to draw the window while the capture waits for it.
// Relies on: XGetWindowAttributes, XSync, XGetImage, XGetPixel,
// XDestroyImage, XLockDisplay/XUnlockDisplay; qz_write_png_rgb.
// Limits: the pixel value is read as 0x00RRGGBB (bits above 23 ignored).
#include "common/screenshot.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/png_writer.h"

namespace {

constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kSettle{300};

// Whole window into rgb (red, green, blue per pixel, rows top to bottom).
void image_to_rgb(XImage* image, int width, int height, std::vector<std::uint8_t>& rgb) {
    rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = XGetPixel(image, x, y);
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
    }
}

// Also true for an empty buffer.
bool solid_black(const std::vector<std::uint8_t>& rgb) {
    for (std::uint8_t byte : rgb) {
        if (byte != 0) return false;
    }
    return true;
}

}  // namespace

bool qz_screenshot_window(Display* display, Window window, int width, int height,
                          const std::string& path, std::string& err, bool (*go_on)()) {
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        width = attributes.width;
        height = attributes.height;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    std::vector<std::uint8_t> rgb;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (go_on != nullptr && !go_on()) {
            err = "screenshot abandoned";
            return false;
        }
        XLockDisplay(display);
        XSync(display, False);
        XUnlockDisplay(display);
        std::this_thread::sleep_for(kSettle);
        if (go_on != nullptr && !go_on()) {
            err = "screenshot abandoned";
            return false;
        }
        XLockDisplay(display);
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned int>(width),
                                  static_cast<unsigned int>(height), AllPlanes, ZPixmap);
        XUnlockDisplay(display);
        if (image == nullptr) {
            err = "XGetImage failed";
            return false;
        }
        image_to_rgb(image, width, height, rgb);
        XDestroyImage(image);
        if (!solid_black(rgb)) return qz_write_png_rgb(path, width, height, rgb, err);
    }
    err = "screenshot is solid black after retries";
    return false;
}
