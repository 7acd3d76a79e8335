// Allocation of window presentation buffers: MIT-SHM segments when the
// server offers the extension (the upload is then one ShmPutImage and no
// copy through the socket), plain heap memory otherwise.
//
// A segment is marked for removal as soon as the server has attached it, so
// none is left behind when the process dies.
#include <sys/ipc.h>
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

bool alloc_shm(X11* x, PresentBuffer& b) {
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

PresentBuffer alloc_buffer(int width, int height) {
    PresentBuffer b;
    b.bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    X11* x = x11();
    // A segment is uploaded as it is: only for pixels the server takes so.
    if (x && x->shm && x->layout.native && x11_shm_allowed() && alloc_shm(x, b)) return b;
    b.shmid = -1;
    b.shmseg = 0;
    b.pixels = static_cast<uint32_t*>(std::malloc(b.bytes));
    return b;
}

void free_buffer(PresentBuffer& b) {
    if (!b.pixels) return;
    if (b.shmseg) {
        if (X11* x = x11()) xcb_shm_detach(x->c, b.shmseg);
        shmdt(b.pixels);
    } else {
        std::free(b.pixels);
    }
    b = PresentBuffer{};
}

}  // namespace

bool present_resize(WindowObj& w, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    Surface& old = w.present.surface;
    if (old.pixels && old.width == width && old.height == height) return true;
    PresentBuffer nb = alloc_buffer(width, height);
    if (!nb.pixels) return false;
    std::fill(nb.pixels, nb.pixels + static_cast<size_t>(width) * height, 0x00ffffffu);
    int rows = std::min(height, old.height), cols = std::min(width, old.width);
    for (int y = 0; old.pixels && y < rows; ++y) {
        std::memcpy(nb.pixels + static_cast<size_t>(y) * width,
                    old.pixels + static_cast<size_t>(y) * old.stride, cols * 4u);
    }
    free_buffer(w.buffer);
    w.buffer = nb;
    w.present.surface = Surface{nb.pixels, width, height, width};
    w.present.dirty.clear();
    w.present.dirty.add(RECT{0, 0, width, height});
    return true;
}

void present_release(WindowObj& w) {
    w.present.surface = Surface{};
    w.present.dirty.clear();
    free_buffer(w.buffer);
}

}  // namespace w32x
