// CreateWindowExW and DestroyWindow: one X window per top-level window,
// owned by the creating thread, with the messages Win32 sends on the way
// (WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE; WM_DESTROY, WM_NCDESTROY).
//
// The X window has no background (the presentation buffer paints it) and
// north-west bit gravity, so a resize keeps what is shown. Child windows
// and menus are not supported: the Xlib layer makes top-level windows only.
#include <windows.h>

#include <algorithm>

#include "message_queue.h"
#include "present_surface.h"
#include "window_class.h"
#include "window_registry.h"
#include "window_title.h"
#include "x11_connection.h"

namespace w32x {
namespace {

constexpr uint32_t kEventMask =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

int clamp_size(int v, int fallback) {
    if (v == CW_USEDEFAULT) return fallback;
    return std::clamp(v, 1, 32767);
}

xcb_window_t create_x_window(X11* x, int px, int py, int w, int h) {
    xcb_window_t id = xcb_generate_id(x->c);
    xcb_create_window_value_list_t v = {};
    v.background_pixmap = XCB_BACK_PIXMAP_NONE;
    v.bit_gravity = XCB_GRAVITY_NORTH_WEST;
    v.event_mask = kEventMask;
    uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK;
    if (x->colormap) {
        // A visual of our own: the window cannot copy the root's border
        // and colormap (X11 protocol, CreateWindow).
        v.border_pixel = 0;
        v.colormap = x->colormap;
        mask |= XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP;
    }
    xcb_create_window_aux(x->c, x->depth, id, x->root, static_cast<int16_t>(px),
                          static_cast<int16_t>(py), static_cast<uint16_t>(w),
                          static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x->visual,
                          mask, &v);
    return id;
}

// Drops what is still queued for a window that is going away.
void purge_messages(ThreadQueue& q, HWND hwnd) {
    std::lock_guard<std::mutex> lock(q.mu);
    q.msgs.erase_if([hwnd](const QueuedMsg& m) { return m.msg.hwnd == hwnd; });
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int px,
                            int py, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    X11* x = x11();
    WindowClass cls;
    if (!x || !window_class_find(class_name, cls) || (style & WS_CHILD)) return nullptr;
    if (px == CW_USEDEFAULT) px = py = 0;
    int w = clamp_size(width, 640), h = clamp_size(height, 480);
    auto* win = new WindowObj;
    win->queue = current_queue_ptr();
    win->proc = cls.proc;
    win->class_style = cls.style;
    win->instance = instance;
    win->style = style & ~WS_VISIBLE;
    win->width = win->cfg_width = w;
    win->height = win->cfg_height = h;
    if (!present_resize(*win, w, h)) {
        delete win;
        return nullptr;
    }
    win->xid = create_x_window(x, px, py, w, h);
    window_set_title(x, win->xid, title ? title : L"");
    window_set_wm_properties(x, win->xid, class_name, px, py, w, h);
    window_register(win);
    xcb_flush(x->c);

    HWND hwnd = window_handle(win);
    if (cls.style & CS_OWNDC) {
        win->own_dc = dc_create_for_window(hwnd, &win->present);
        if (DcObj* dc = as_dc(win->own_dc)) dc->window_own = true;
    }
    CREATESTRUCTW cs = {param, instance,   menu,    parent, h, w, py, px, static_cast<LONG>(style),
                        title, class_name, ex_style};
    LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    if (!window_call(win, WM_NCCREATE, 0, lp) || window_call(win, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    window_call(win, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
    window_call(win, WM_MOVE, 0, MAKELPARAM(px, py));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    WindowObj* w = window_from(hwnd);
    // Win32 lets only the creating thread destroy a window.
    if (!w || w->queue.get() != &current_queue()) return FALSE;
    window_call(w, WM_DESTROY, 0, 0);
    window_call(w, WM_NCDESTROY, 0, 0);
    if (GetCapture() == hwnd) ReleaseCapture();
    window_retire(w);
    purge_messages(*w->queue, hwnd);
    if (X11* x = x11()) {
        xcb_destroy_window(x->c, w->xid);
        xcb_flush(x->c);
    }
    if (w->own_dc) dc_release(w->own_dc);
    w->own_dc = nullptr;
    present_release(*w);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    return window_from(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    WindowObj* w = window_from(hwnd);
    return w && w->visible ? TRUE : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    WindowObj* w = window_from(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWLP_USERDATA:
            return w->userdata;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
        default:
            return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    WindowObj* w = window_from(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
        case GWLP_USERDATA:
            w->userdata = value;
            break;
        case GWLP_WNDPROC:
            if (value) w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            // The window manager learns of a new style when the window maps.
            w->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
            break;
        default:
            return 0;
    }
    return old;
}

}  // extern "C"
