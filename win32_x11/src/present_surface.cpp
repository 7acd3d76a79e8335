// The pixels a window shows: its own buffer, or a DIB section the program
// presents whole (see WindowSurface), and the pixel memory both are made
// of: MIT-SHM segments when the server offers the extension (the upload is
// then one ShmPutImage and no copy through the socket), plain heap memory
// otherwise.
//
// A segment is marked for removal as soon as the server has attached it, so
// none is left behind when the process dies. A window's own buffer is made
// only when something needs it: a window whose program presents a bitmap
// from the start never has one.
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "present_surface.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {
namespace {

bool alloc_shm(X11* x, PixelMemory& b) {
    b.shmid = shmget(IPC_PRIVATE, b.bytes, IPC_CREAT | 0600);
    if (b.shmid < 0) return false;
    void* addr = shmat(b.shmid, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(b.shmid, IPC_RMID, nullptr);
        return false;
    }
    b.shmseg = xcb_generate_id(x->c);
    xcb_generic_error_t* err =
        xcb_request_check(x->c, xcb_shm_attach_checked(x->c, b.shmseg, b.shmid, 0));
    shmctl(b.shmid, IPC_RMID, nullptr);
    if (err) {
        std::free(err);
        shmdt(addr);
        b.shmseg = 0;
        return false;
    }
    b.pixels = static_cast<uint32_t*>(addr);
    return true;
}

// The bounds of the pixels in which two surfaces of one size differ; all
// of it when `old` has no pixels.
RECT differences(const Surface& old, const Surface& now) {
    const RECT all = {0, 0, now.width, now.height};
    if (!old.pixels || old.width != now.width || old.height != now.height) return all;
    RECT changed = {0, 0, 0, 0};
    for (int y = 0; y < now.height; ++y) {
        const uint32_t* a = old.pixels + ptrdiff_t(y) * old.stride;
        const uint32_t* b = now.pixels + ptrdiff_t(y) * now.stride;
        if (std::memcmp(a, b, size_t(now.width) * 4) == 0) continue;
        int first = 0, last = now.width;
        while (a[first] == b[first]) ++first;
        while (a[last - 1] == b[last - 1]) --last;
        rect_union(changed, RECT{first, y, last, y + 1});
    }
    return changed;
}

void let_go(WindowSurface& ws) {
    if (ws.shown) bitmap_release(ws.shown);
    ws.shown = nullptr;
    pixel_memory_free(ws.own);
}

// Pixel memory is written soon after it is made (a window filled with its
// background, a pixmap by its first copy or drawing), which faults in every
// page of it one at a time; one call that faults them all in costs about a
// third less. Not a bitmap of the whole screen's size: that may be the root
// window's, made when a program first draws a little into it, whose other
// pages are better never touched.
void fault_in(const X11* x, const PixelMemory& b, int width, int height) {
#ifdef MADV_POPULATE_WRITE
    if (width >= x->screen->width_in_pixels && height >= x->screen->height_in_pixels) return;
    // A kernel that does not know the advice refuses it: the pages then
    // fault as they are first written.
    madvise(b.pixels, b.bytes, MADV_POPULATE_WRITE);
#else
    (void)x, (void)b, (void)width, (void)height;
#endif
}

}  // namespace

PixelMemory pixel_memory_alloc(int width, int height, bool shareable) {
    PixelMemory b;
    b.bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    X11* x = x11();
    // A segment is uploaded as it is: only for pixels the server takes so.
    if (shareable && x && x->shm && x->layout.native && x11_shm_allowed() && alloc_shm(x, b)) {
        fault_in(x, b, width, height);
        return b;
    }
    b.shmid = -1;
    b.shmseg = 0;
    b.pixels = static_cast<uint32_t*>(std::calloc(1, b.bytes));
    return b;
}

void pixel_memory_free(PixelMemory& b) {
    if (!b.pixels) return;
    if (b.shmseg) {
        if (X11* x = x11()) xcb_shm_detach(x->c, b.shmseg);
        shmdt(b.pixels);
    } else {
        std::free(b.pixels);
    }
    b = PixelMemory{};
}

uint32_t present_segment(const WindowSurface& ws) {
    return ws.shown ? ws.shown->memory.shmseg : ws.own.shmseg;
}

bool present_resize(WindowObj& w, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    WindowSurface& ws = w.present;
    const Surface old = ws.surface;
    if (old.width == width && old.height == height) return true;
    if (!old.pixels) {
        // Nothing drawn yet: the buffer waits until something needs it.
        ws.surface = Surface{nullptr, width, height, width};
        ws.dirty.clear();
        return true;
    }
    PixelMemory nb = pixel_memory_alloc(width, height, true);
    if (!nb.pixels) return false;
    std::fill(nb.pixels, nb.pixels + static_cast<size_t>(width) * height, 0x00ffffffu);
    int rows = std::min(height, old.height), cols = std::min(width, old.width);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(nb.pixels + static_cast<size_t>(y) * width,
                    old.pixels + static_cast<size_t>(y) * old.stride, cols * 4u);
    }
    let_go(ws);
    ws.own = nb;
    ws.surface = Surface{nb.pixels, width, height, width};
    ws.dirty.clear();
    ws.dirty.add(RECT{0, 0, width, height});
    return true;
}

bool present_own_pixels(WindowSurface& ws) {
    if (ws.own.pixels) return true;
    const Surface old = ws.surface;
    if (old.width <= 0 || old.height <= 0) return false;
    PixelMemory nb = pixel_memory_alloc(old.width, old.height, true);
    if (!nb.pixels) return false;
    for (int y = 0; y < old.height; ++y) {
        uint32_t* row = nb.pixels + static_cast<size_t>(y) * old.width;
        if (old.pixels)
            std::memcpy(row, old.pixels + ptrdiff_t(y) * old.stride, size_t(old.width) * 4);
        else
            std::fill(row, row + old.width, 0x00ffffffu);
    }
    if (ws.shown) bitmap_release(ws.shown);
    ws.shown = nullptr;
    ws.own = nb;
    ws.surface = Surface{nb.pixels, old.width, old.height, old.width};
    return true;
}

void present_show_bitmap(WindowSurface& ws, BitmapObj& b) {
    if (ws.shown == &b) return;
    const RECT changed = differences(ws.surface, b.surface);
    bitmap_hold(&b);
    let_go(ws);
    ws.shown = &b;
    ws.surface = b.surface;
    ws.dirty.add(changed);
}

void present_release(WindowObj& w) {
    let_go(w.present);
    w.present.surface = Surface{};
    w.present.dirty.clear();
}

}  // namespace w32x
