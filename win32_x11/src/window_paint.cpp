// Painting: the update area (InvalidateRect, exposures), UpdateWindow,
// BeginPaint/EndPaint, and window DCs (GetDC/ReleaseDC of a window).
//
// A window DC draws into the window's presentation buffer; what it touches
// is uploaded when the owning thread next looks at its queue. A paint DC is
// clipped to the area being repainted, as Win32's is. A CS_OWNDC window's
// GetDC returns the DC the window was made with, so a frame makes no DC;
// its paint DCs are still made per paint. GetDC(NULL), the screen DC,
// belongs to the GDI module.
#include "window_paint.h"

#include "message_queue.h"
#include "present_surface.h"
#include "window_registry.h"

namespace w32x {

void window_invalidate(WindowObj* w, const RECT* r) {
    RECT all = {0, 0, w->width, w->height};
    {
        std::lock_guard<std::mutex> lock(window_mu());
        rect_union(w->update, rect_clip(r ? *r : all, w->width, w->height));
    }
    {
        std::lock_guard<std::mutex> lock(w->queue->mu);
        w->queue->fresh = true;
    }
    queue_wake(*w->queue);
}

}  // namespace w32x

using namespace w32x;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* r, BOOL) {
    WindowObj* w = window_from(hwnd);
    if (!w) return FALSE;
    window_invalidate(w, r);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    WindowObj* w = window_from(hwnd);
    if (!w) return FALSE;
    bool pending;
    {
        std::lock_guard<std::mutex> lock(window_mu());
        pending = !rect_empty(w->update);
    }
    if (pending) window_call(w, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    WindowObj* w = window_from(hwnd);
    if (!w || !ps) return nullptr;
    RECT r;
    {
        std::lock_guard<std::mutex> lock(window_mu());
        r = rect_clip(w->update, w->width, w->height);
        w->update = RECT{0, 0, 0, 0};
    }
    *ps = PAINTSTRUCT{};
    ps->rcPaint = r;
    ps->fErase = FALSE;
    HDC hdc = dc_create_for_window(hwnd, &w->present);
    if (DcObj* dc = as_dc(hdc)) {
        pixman_region32_fini(&dc->clip);
        pixman_region32_init_rect(&dc->clip, r.left, r.top, r.right - r.left, r.bottom - r.top);
        dc->has_clip = true;
    }
    ps->hdc = hdc;
    return hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) dc_release(ps->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd) return screen_dc_get();
    WindowObj* w = window_from(hwnd);
    if (!w) return nullptr;
    return w->own_dc ? w->own_dc : dc_create_for_window(hwnd, &w->present);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    if (!hwnd) return screen_dc_release(hdc);
    DcObj* dc = as_dc(hdc);
    if (!dc || dc->hwnd != hwnd) return 0;
    // Drawing from another thread reaches the screen now: the owner may be
    // asleep in a long wait (Win32 shows such drawing at once too).
    WindowObj* w = window_from(hwnd);
    if (w && w->queue.get() != &current_queue()) present_upload(*w);
    // A window's own DC stays, with what is selected into it.
    if (!w || w->own_dc != hdc) dc_release(hdc);
    return 1;
}

}  // extern "C"
