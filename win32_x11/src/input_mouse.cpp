// Pointer calls: cursor position, screen/client conversion and capture.
//
// Conversions made while an input message of the window is handled use the
// window's place that the message's X event gave (its root point less its
// window point), so translating input costs no round trip; any other
// conversion, and any after the window was configured, asks the server
// (TranslateCoordinates), so it stays exact after a window manager moved
// or reparented the window. Capture
// is an active pointer grab without owner events: every pointer event then
// reports coordinates relative to the capturing window, negative outside it,
// as on Windows. Leave tracking rests on the crossing events that the
// message translation notes per window.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "message_queue.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {
namespace {

std::atomic<WindowObj*> g_capture{nullptr};

// The client area's origin on the root window: where the input message
// being handled placed it, else as the server says now.
bool client_origin(WindowObj* w, int& x, int& y) {
    X11* xc = x11();
    if (!xc || !w) return false;
    const CurrentMsg& cur = current_queue().current;
    if (cur.has_origin && cur.hwnd == window_handle(w)) {
        x = cur.origin.x;
        y = cur.origin.y;
        return true;
    }
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        xc->c, xcb_translate_coordinates(xc->c, w->xid, xc->root, 0, 0), nullptr);
    route_events();  // the reply may have queued other events in XCB
    if (!r) return false;
    x = r->dst_x;
    y = r->dst_y;
    std::free(r);
    return true;
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

BOOL WINAPI GetCursorPos(LPPOINT p) {
    X11* x = x11();
    if (!p || !x) return FALSE;
    xcb_query_pointer_reply_t* r =
        xcb_query_pointer_reply(x->c, xcb_query_pointer(x->c, x->root), nullptr);
    route_events();
    if (!r) return FALSE;
    p->x = r->root_x;
    p->y = r->root_y;
    std::free(r);
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
    int x, y;
    if (!p || !client_origin(window_from(hwnd), x, y)) return FALSE;
    p->x -= x;
    p->y -= y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
    int x, y;
    if (!p || !client_origin(window_from(hwnd), x, y)) return FALSE;
    p->x += x;
    p->y += y;
    return TRUE;
}

HWND WINAPI SetCapture(HWND hwnd) {
    WindowObj* w = window_from(hwnd);
    X11* x = x11();
    if (!w || !x) return nullptr;
    uint16_t mask =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        x->c,
        xcb_grab_pointer(x->c, 0, w->xid, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    route_events();
    bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    WindowObj* previous = g_capture.load();
    if (ok) g_capture.store(w);
    return previous && window_from(window_handle(previous)) ? window_handle(previous) : nullptr;
}

BOOL WINAPI ReleaseCapture(void) {
    X11* x = x11();
    g_capture.store(nullptr);
    if (!x) return FALSE;
    xcb_ungrab_pointer(x->c, XCB_CURRENT_TIME);
    xcb_flush(x->c);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    WindowObj* w = g_capture.load();
    return w && window_from(window_handle(w)) ? window_handle(w) : nullptr;
}

// Called on the window's own thread, as Win32 requires. A pointer already
// outside gets its WM_MOUSELEAVE at once, as on Windows.
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
    WindowObj* w = window_from(t->hwndTrack);
    if (!w) return FALSE;
    if (t->dwFlags & TME_QUERY) {
        t->dwFlags = w->track_leave ? TME_LEAVE : 0;
        return TRUE;
    }
    if (!(t->dwFlags & TME_LEAVE)) return TRUE;
    if (t->dwFlags & TME_CANCEL) {
        w->track_leave = false;
        return TRUE;
    }
    if (w->pointer_inside) {
        w->track_leave = true;
    } else {
        w->track_leave = false;
        PostMessageW(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
    }
    return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) {
    return 500;
}

}  // extern "C"
