// Helpers for the Xlib-layer tests: polling the event queue with a generous
// bound, reading pixels back, finding our window on the X server and
// reading what the server shows (xwd), and a private X server per process
// for tests that send real input.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include "portable_env.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "private_xvfb.h"
#include "xlib/xlib.h"

namespace xt {

// Enough rounds for a loaded machine; a passing test leaves far earlier.
constexpr int kPollRounds = 2000;
constexpr useconds_t kPollPause = 5000;

// Pumps the queue until `found` holds; false when it never did.
inline bool poll_until(Display* d, const std::function<bool()>& found) {
    for (int i = 0; i < kPollRounds; ++i) {
        XPending(d);
        if (found()) return true;
        usleep(kPollPause);
    }
    return false;
}

// Waits for an event of `type` and takes it out of the queue.
inline bool wait_event(Display* d, int type, XEvent* out) {
    return poll_until(d, [&] { return XCheckTypedEvent(d, type, out) != 0; });
}

// Everything the command writes on standard output, bytes unchanged.
inline std::string shell_raw(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The command's output without trailing blanks and newlines.
inline std::string shell_output(const std::string& command) {
    std::string out = shell_raw(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

inline uint32_t pixel_at(Display* d, Drawable id, int x, int y) {
    XImage* img = XGetImage(d, id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xDEADBEEF;
    uint32_t p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

// A unique title for a test's window, so that the X side can find it.
inline std::string unique_title(const char* what) {
    return std::string("xlibtest-") + what + "-" + std::to_string(getpid());
}

// The X window id (decimal) of our mapped top-level window, "" if none.
inline std::string x_window(Display* d, const std::string& title) {
    std::string id;
    poll_until(d, [&] {
        id = shell_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
        return !id.empty() && id.find('\n') == std::string::npos;
    });
    return id;
}

// What the X server shows in the window, as 0x00RRGGBB words, read with
// xwd (ZPixmap, 32 bits per pixel as Xvfb's depth-24 visuals use).
struct ServerImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // A value no pixel has, outside what was read (all of it when xwd failed).
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
        return pixels[static_cast<size_t>(y) * width + x];
    }
};

inline uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline ServerImage server_image(const std::string& xid) {
    ServerImage img;
    std::string raw = shell_raw("xwd -silent -id " + xid + " 2>/dev/null");
    auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    if (raw.size() < 100) return img;
    uint32_t header = be32(b), width = be32(b + 16), height = be32(b + 20);
    uint32_t byte_order = be32(b + 28), bpp = be32(b + 44), stride = be32(b + 48);
    uint32_t ncolors = be32(b + 76);
    size_t offset = header + static_cast<size_t>(ncolors) * 12;
    if (bpp != 32 || raw.size() < offset + static_cast<size_t>(stride) * height) return img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = b + offset + static_cast<size_t>(y) * stride + 4 * x;
            uint32_t v =
                byte_order == 0
                    ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                    : be32(p);
            img.pixels.push_back(v & 0xFFFFFF);
        }
    }
    return img;
}

// One private X server for this whole process, made before the layer
// first connects: input tests must not type into each other's windows.
inline const std::string& private_display() {
    static testsupport::PrivateXvfb server("1024x768x24");  // ended at exit
    static bool exported = [] {
        if (!server.display().empty()) testsupport::set_env("DISPLAY", server.display().c_str());
        return true;
    }();
    (void)exported;
    return server.display();
}

// Runs an X client against the process's display.
inline int x_command(const std::string& command) {
    const char* display = getenv("DISPLAY");
    return testsupport::run_with_display(display ? display : "", command);
}

}  // namespace xt
