// Titles and window-manager properties: _NET_WM_NAME (UTF-8, EWMH) and
// WM_NAME (ICCCM 4.1.2.1; STRING is Latin-1, so other characters become
// '?'), WM_PROTOCOLS announcing WM_DELETE_WINDOW (ICCCM 4.1.2.7), WM_CLASS
// and WM_NORMAL_HINTS with a user-specified position and size (4.1.2.3), so
// a window manager places the window where the program asked, and
// _NET_WM_STATE_FULLSCREEN (EWMH) for a window that covers the screen.
//
// WCHAR is UTF-32 here; invalid code points are dropped.
#include "window_title.h"

#include <unistd.h>

#include "utf8_encode.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {

std::string utf8_from_wide(LPCWSTR s) {
    std::string out;
    for (; s && *s; ++s) {
        const uint32_t c = static_cast<uint32_t>(*s);
        if (is_unicode_scalar(c)) append_utf8(out, c);
    }
    return out;
}

namespace {

std::string latin1_from_wide(LPCWSTR s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<uint32_t>(*s) < 0x100 ? static_cast<char>(*s) : '?';
    return out;
}

void put_string(X11* x, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, const std::string& v) {
    xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, w, prop, type, 8, v.size(), v.data());
}

}  // namespace

void window_set_title(X11* x, xcb_window_t w, LPCWSTR title) {
    put_string(x, w, x->net_wm_name, x->utf8_string, utf8_from_wide(title));
    put_string(x, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1_from_wide(title));
}

void window_set_wm_properties(X11* x, xcb_window_t w, LPCWSTR class_name, int px, int py, int width,
                              int height) {
    xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, w, x->wm_protocols, XCB_ATOM_ATOM, 32, 1,
                        &x->wm_delete_window);
    std::string cls =
        utf8_from_wide(reinterpret_cast<ULONG_PTR>(class_name) > 0xFFFF ? class_name : L"win32");
    std::string wm_class = cls + '\0' + cls + '\0';
    put_string(x, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wm_class);
    // WM_SIZE_HINTS: flags USPosition | USSize, then x, y, width, height.
    uint32_t hints[18] = {1 | 2, static_cast<uint32_t>(px), static_cast<uint32_t>(py),
                          static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, w, x->net_wm_pid, XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
}

void window_set_state_hints(X11* x, xcb_window_t w, bool fullscreen) {
    // EWMH _NET_WM_STATE: a client sets it itself on a window not yet mapped.
    if (fullscreen) {
        xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, w, x->net_wm_state, XCB_ATOM_ATOM, 32, 1,
                            &x->net_wm_state_fullscreen);
    } else {
        xcb_delete_property(x->c, w, x->net_wm_state);
    }
}

}  // namespace w32x

using namespace w32x;

extern "C" BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    WindowObj* w = window_from(hwnd);
    X11* x = x11();
    if (!w || !x) return FALSE;
    window_set_title(x, w->xid, text ? text : L"");
    xcb_flush(x->c);
    return TRUE;
}
