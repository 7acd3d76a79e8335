// The record behind every HWND, and the registry that validates handles and
// finds a window from its X id.
#pragma once

#include <windows.h>
#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi_objects.h"

namespace w32x {

struct ThreadQueue;

inline constexpr uint32_t kWindowMagic = 0x57494E44;  // "WIND"

struct WindowObj {
    uint32_t magic = kWindowMagic;
    xcb_window_t xid = 0;
    std::shared_ptr<ThreadQueue> queue;  // of the creating thread
    WNDPROC proc = nullptr;
    UINT class_style = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userdata = 0;
    DWORD style = 0;
    std::atomic<bool> destroyed{false};
    bool visible = false;
    int width = 1, height = 1;          // client size as last told to the window procedure
    int cfg_width = 1, cfg_height = 1;  // size the server last reported or was asked for

    // Guarded by window_mu(): written by the routing of exposures and by
    // InvalidateRect from any thread.
    RECT update = {0, 0, 0, 0};   // area the next WM_PAINT repaints
    RECT exposed = {0, 0, 0, 0};  // area the server lost, uploaded again

    // Owner thread (or whoever the caller serialises with).
    WindowSurface present;
    // CS_OWNDC: the one DC GetDC hands out, made with the window and kept
    // with its state until the window goes.
    HDC own_dc = nullptr;
    // Shown but not yet exposed by the server: an upload now could be lost
    // (a window manager maps the frame later) or repeated by the exposure
    // that follows, so what is drawn waits for it.
    bool awaiting_exposure = false;
    uint32_t upload_requests = 0;  // image requests sent, for the tests

    // Leave tracking (TrackMouseEvent): where the server last put the
    // pointer, and whether a WM_MOUSELEAVE is asked for.
    bool pointer_inside = false;
    bool track_leave = false;

    // Double-click detection (CS_DBLCLKS): the last press.
    UINT last_press = 0;
    uint32_t last_press_time = 0;
    int last_press_x = 0, last_press_y = 0;
};

std::mutex& window_mu();
HWND window_handle(WindowObj*);
// Null unless the handle names a live window.
WindowObj* window_from(HWND);
WindowObj* window_by_xid(xcb_window_t);
void window_register(WindowObj*);
// Keeps the record's memory: stale handles and DCs stay safe to look at.
void window_retire(WindowObj*);
// The thread's windows into `out` (cleared first; its capacity is reused, so
// the per-frame path does not allocate).
void windows_of(const ThreadQueue*, std::vector<WindowObj*>& out);
LRESULT window_call(WindowObj*, UINT, WPARAM, LPARAM);

// Rectangle helpers (right and bottom exclusive; empty when either is not
// greater than its left or top).
bool rect_empty(const RECT&);
void rect_union(RECT&, const RECT&);
RECT rect_clip(const RECT&, int width, int height);

}  // namespace w32x
