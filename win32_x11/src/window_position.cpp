// Showing, placing and activating windows, their rectangles, and the screen
// metrics.
//
// SetWindowPos sends WM_SIZE/WM_MOVE at once, as Win32 does, and resizes the
// presentation buffer; a size the server reports later (a window manager or
// a user's drag) arrives as a queued WM_SIZE instead. The window manager
// owns the decorations, so AdjustWindowRect adds nothing and GetWindowRect
// is the client area's place on the root window.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "message_queue.h"
#include "present_surface.h"
#include "window_paint.h"
#include "window_registry.h"
#include "window_title.h"
#include "x11_connection.h"

namespace w32x {
namespace {

bool root_origin(X11* x, WindowObj* w, int& ox, int& oy) {
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        x->c, xcb_translate_coordinates(x->c, w->xid, x->root, 0, 0), nullptr);
    route_events();
    if (!r) return false;
    ox = r->dst_x;
    oy = r->dst_y;
    std::free(r);
    return true;
}

void apply_size(WindowObj* w, int width, int height) {
    w->cfg_width = width;
    w->cfg_height = height;
    if (width == w->width && height == w->height) return;
    int old_w = w->width, old_h = w->height;
    present_resize(*w, width, height);
    w->width = width;
    w->height = height;
    window_call(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    // CS_HREDRAW/CS_VREDRAW repaint everything; otherwise only what is new.
    if (w->class_style & (CS_HREDRAW | CS_VREDRAW)) {
        window_invalidate(w, nullptr);
    } else {
        RECT right = {old_w, 0, width, height}, bottom = {0, old_h, width, height};
        window_invalidate(w, &right);
        window_invalidate(w, &bottom);
    }
}

// A captionless popup at least the size of the screen is how Win32
// programs go full screen.
bool is_fullscreen_popup(X11* x, const WindowObj* w) {
    return (w->style & WS_POPUP) && !(w->style & WS_CAPTION) &&
           w->cfg_width >= x->screen->width_in_pixels &&
           w->cfg_height >= x->screen->height_in_pixels;
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    WindowObj* w = window_from(hwnd);
    X11* x = x11();
    if (!w || !x) return FALSE;
    bool was_visible = w->visible;
    bool show = cmd != SW_HIDE;
    if (show != was_visible) window_call(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) {
        if (!was_visible) window_set_state_hints(x, w->xid, is_fullscreen_popup(x, w));
        xcb_map_window(x->c, w->xid);
        // The server's exposure of the mapped window is its first paint: a
        // paint asked for here as well would come before the window can
        // show anything, and the exposure would paint it a second time.
        if (!was_visible) w->awaiting_exposure = true;
    } else {
        xcb_unmap_window(x->c, w->xid);
    }
    w->visible = show;
    xcb_flush(x->c);
    return was_visible ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int px, int py, int cx, int cy, UINT flags) {
    WindowObj* w = window_from(hwnd);
    X11* x = x11();
    if (!w || !x) return FALSE;
    uint16_t mask = 0;
    uint32_t values[5];
    int n = 0;
    int width = std::clamp(cx, 1, 32767), height = std::clamp(cy, 1, 32767);
    if (!(flags & SWP_NOMOVE)) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values[n++] = static_cast<uint32_t>(px);
        values[n++] = static_cast<uint32_t>(py);
    }
    if (!(flags & SWP_NOSIZE)) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[n++] = static_cast<uint32_t>(width);
        values[n++] = static_cast<uint32_t>(height);
    }
    if (!(flags & SWP_NOZORDER)) {
        mask |= XCB_CONFIG_WINDOW_STACK_MODE;
        values[n++] = after == HWND_BOTTOM ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE;
    }
    if (mask) xcb_configure_window(x->c, w->xid, mask, values);
    if (!(flags & SWP_NOSIZE)) apply_size(w, width, height);
    if (!(flags & SWP_NOMOVE)) window_call(w, WM_MOVE, 0, MAKELPARAM(px, py));
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    xcb_flush(x->c);
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    WindowObj* w = window_from(hwnd);
    X11* x = x11();
    if (!w || !x) return FALSE;
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x->c, w->xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // EWMH _NET_ACTIVE_WINDOW (source 1: an application) for a window
    // manager; without one the focus is set directly.
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w->xid;
    ev.type = x->net_active_window;
    ev.data.data32[0] = 1;
    xcb_send_event(x->c, 0, x->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    if (w->visible) {
        xcb_set_input_focus(x->c, XCB_INPUT_FOCUS_PARENT, w->xid, XCB_CURRENT_TIME);
    }
    xcb_flush(x->c);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
    WindowObj* w = window_from(hwnd);
    X11* x = x11();
    int ox, oy;
    if (!w || !x || !r || !root_origin(x, w, ox, oy)) return FALSE;
    *r = RECT{ox, oy, ox + w->width, oy + w->height};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
    WindowObj* w = window_from(hwnd);
    if (!w || !r) return FALSE;
    *r = RECT{0, 0, w->width, w->height};
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD, BOOL) {
    return r ? TRUE : FALSE;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CMOUSEBUTTONS:
            return 3;
        default:
            break;
    }
    X11* x = x11();
    if (!x) return 0;
    if (index == SM_CXSCREEN) return x->screen->width_in_pixels;
    if (index == SM_CYSCREEN) return x->screen->height_in_pixels;
    return 0;
}

}  // extern "C"
