// Uploads a window's presentation buffer to its X window: the rectangles
// drawn since the last upload (WindowSurface::dirty, set by drawing into
// window DCs) together with the area the server lost (exposures), one
// request per rectangle.
//
// Runs when the owning thread looks at its queue, so a frame of many draws
// and flushes costs one upload. MIT-SHM when the buffer is a segment, else
// PutImage in bands that respect the server's maximum request length.
// Uploads to an unmapped window are lost by X, so a window just shown waits
// for its exposure, which brings the buffer up once.
#include <xcb/shm.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "message_queue.h"
#include "present_surface.h"
#include "present_tally.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {
namespace {

// PutImage's request header, plus the BIG-REQUESTS length word.
constexpr uint32_t kPutImageHeader = 28;

std::atomic<uint64_t> g_sent_requests{0}, g_sent_pixels{0};

void count_upload(WindowObj& w, int width, int height) {
    ++w.upload_requests;
    g_sent_requests.fetch_add(1, std::memory_order_relaxed);
    g_sent_pixels.fetch_add(uint64_t(width) * uint64_t(height), std::memory_order_relaxed);
}

// Rows in the server's own layout when it is not ours, in bands that fit
// a request.
void put_bands(X11* x, WindowObj& w, const RECT& r) {
    const Surface& s = w.present.surface;
    const PixelLayout& layout = x->layout;
    int rw = r.right - r.left;
    uint32_t row_bytes =
        layout.native ? static_cast<uint32_t>(rw) * 4 : converted_row_bytes(layout, rw);
    uint32_t room =
        x->max_request_bytes > kPutImageHeader ? x->max_request_bytes - kPutImageHeader : row_bytes;
    int band = std::max<int>(1, static_cast<int>(room / row_bytes));
    bool contiguous = layout.native && r.left == 0 && rw == s.stride;
    thread_local std::vector<uint8_t> scratch;
    for (int y = r.top; y < r.bottom; y += band) {
        int rows = std::min<int>(band, r.bottom - y);
        const uint32_t* src = s.pixels + static_cast<size_t>(y) * s.stride + r.left;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(src);
        if (!contiguous) {
            scratch.resize(static_cast<size_t>(row_bytes) * rows);
            for (int i = 0; i < rows; ++i) {
                const uint32_t* row = src + static_cast<size_t>(i) * s.stride;
                uint8_t* out = scratch.data() + static_cast<size_t>(i) * row_bytes;
                if (layout.native) {
                    std::memcpy(out, row, row_bytes);
                } else {
                    convert_row(layout, row, rw, out);
                }
            }
            data = scratch.data();
        }
        xcb_put_image(x->c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.xid, x->gc, rw, rows, r.left, y, 0,
                      x->depth, row_bytes * rows, data);
        count_upload(w, rw, rows);
    }
}

}  // namespace

void present_upload(WindowObj& w) {
    X11* x = x11();
    if (!x || w.destroyed) return;
    RECT lost;
    {
        std::lock_guard<std::mutex> lock(window_mu());
        // A window showing its program's bitmap is repainted from it by the
        // WM_PAINT to come: the exposed area goes up once, with that paint.
        if (w.present.shown && !rect_empty(w.update) && !rect_empty(w.exposed)) return;
        lost = w.exposed;
        w.exposed = RECT{0, 0, 0, 0};
    }
    if (!rect_empty(lost)) w.awaiting_exposure = false;
    if (w.awaiting_exposure) return;
    DirtyRects& dirty = w.present.dirty;
    dirty.add(lost);
    if (!dirty.empty() && !w.present.surface.pixels) present_own_pixels(w.present);
    const Surface& s = w.present.surface;
    if (dirty.empty() || !s.pixels) {
        dirty.clear();
        return;
    }
    const uint32_t segment = present_segment(w.present);
    for (int i = 0; i < dirty.count; ++i) {
        const RECT r = rect_clip(dirty.r[i], s.width, s.height);
        if (rect_empty(r)) continue;
        if (segment) {
            xcb_shm_put_image(x->c, w.xid, x->gc, s.width, s.height, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, r.left, r.top, x->depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
            count_upload(w, r.right - r.left, r.bottom - r.top);
        } else {
            put_bands(x, w, r);
        }
    }
    dirty.clear();
    xcb_flush(x->c);
}

UploadTally upload_tally() {
    return UploadTally{g_sent_requests.load(std::memory_order_relaxed),
                       g_sent_pixels.load(std::memory_order_relaxed)};
}

void present_thread_windows(ThreadQueue& q) {
    thread_local std::vector<WindowObj*> ws;
    windows_of(&q, ws);
    for (WindowObj* w : ws) present_upload(*w);
}

}  // namespace w32x
