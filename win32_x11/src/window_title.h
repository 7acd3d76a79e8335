// Window titles and ICCCM/EWMH properties of a new X window.
#pragma once

#include <windows.h>
#include <xcb/xcb.h>

#include <string>

namespace w32x {

struct X11;

std::string utf8_from_wide(LPCWSTR);
void window_set_title(X11*, xcb_window_t, LPCWSTR);
// WM_PROTOCOLS, WM_CLASS, WM_NORMAL_HINTS (our position and size) and
// _NET_WM_PID.
void window_set_wm_properties(X11*, xcb_window_t, LPCWSTR class_name, int x, int y, int w, int h);
// _NET_WM_STATE before the window maps: full screen, or nothing.
void window_set_state_hints(X11*, xcb_window_t, bool fullscreen);

}  // namespace w32x
