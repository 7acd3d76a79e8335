// Shared pieces of the window, input and presentation tests: a window whose
// procedure records its messages, a second X connection that plays the user
// (XTEST input) or the window manager, and a bounded message pump.
#pragma once

#include <windows.h>
#include <windowsx.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "x_peer.h"

namespace wtest {

// One message as the window procedure saw it, with what the procedure could
// ask while handling it.
struct Seen {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    SHORT lbutton;      // GetKeyState(VK_LBUTTON)
    SHORT shift;        // GetKeyState(VK_SHIFT)
    std::wstring text;  // ToUnicodeEx of key-down messages
    RECT paint;         // BeginPaint's area of WM_PAINT
};

inline std::vector<Seen>& log() {
    static std::vector<Seen> g_log;
    return g_log;
}

inline bool is_keydown(UINT m) {
    return m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
}

inline LRESULT CALLBACK record_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Seen s{msg, wp, lp, GetKeyState(VK_LBUTTON), GetKeyState(VK_SHIFT), {}, {}};
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        s.paint = ps.rcPaint;
        EndPaint(hwnd, &ps);
        log().push_back(s);
        return 0;
    }
    if (is_keydown(msg)) {
        BYTE keys[256];
        WCHAR buf[8] = {};
        if (GetKeyboardState(keys)) {
            int n = ToUnicodeEx(static_cast<UINT>(wp), (lp >> 16) & 0xff, keys, buf, 7, 0,
                                GetKeyboardLayout(0));
            if (n > 0) s.text.assign(buf, n);
        }
    }
    log().push_back(s);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CLOSE:
            return 0;  // recorded only; Alt+F4 and close must not destroy the window
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

inline void register_class(const wchar_t* name, UINT style) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = record_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);  // a second registration fails, as on Windows
}

inline void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Pumps until `done` holds; false if it still does not after a generous
// bound (a hang guard, not a speed requirement).
inline bool pump_until(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        pump();
        if (done()) return true;
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    pump();
    return done();
}

inline const Seen* find(UINT msg, size_t from = 0) {
    for (size_t i = from; i < log().size(); ++i) {
        if (log()[i].msg == msg) return &log()[i];
    }
    return nullptr;
}

using testsupport::Peer;

// Keycodes of the server's evdev keymap (the key positions of a pc105
// keyboard; what they mean depends on the layout).
enum Keycode : uint8_t {
    kKey1 = 10,
    kKeyTab = 23,
    kKeyReturn = 36,
    kKeyCtrlL = 37,
    kKeyA = 38,
    kKeyOdiaeresisDe = 47,
    kKeyShiftL = 50,
    kKeyZ = 52,
    kKeyAltL = 64,
    kKeyF4 = 70,
    kKeyKpEnter = 104,
    kKeyLeft = 113,
    kKeyEscape = 9,
    kKeyBackSpace = 22,
};

}  // namespace wtest

#include "window_registry.h"
#include "x11_connection.h"

namespace wtest {

// Waits until the server has carried out the library's requests so far and
// the events it sent before that are routed to their threads.
inline void sync_library() {
    w32x::x11_route_barrier();
}

inline xcb_window_t xid_of(HWND h) {
    w32x::WindowObj* w = w32x::window_from(h);
    return w ? w->xid : 0;
}

// A shown window at (x, y) on the root, viewable and done with its first
// paint; the pointer rests inside it so that it has the keyboard too.
inline HWND open_window(Peer& peer, const wchar_t* cls, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(0, cls, L"test", WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    xcb_window_t xid = xid_of(hwnd);
    if (!pump_until([&] { return peer.viewable(xid); })) return nullptr;
    peer.move_to(x + w / 2, y + h / 2);
    SetForegroundWindow(hwnd);
    sync_library();  // the focus is set before the test's own connection types
    pump_until([] { return find(WM_MOUSEMOVE) != nullptr; });
    log().clear();
    return hwnd;
}

}  // namespace wtest
