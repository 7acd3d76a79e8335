// Turns X events into the messages a Win32 window procedure expects.
//
// Routing (any thread that reads the connection) only finds the owner of an
// event's window; translation runs on the owning thread, so the keyboard
// and click state it keeps needs no lock. Relies on the keyboard module for
// virtual keys. Limits: no WM_CHAR here (TranslateMessage makes it), no
// horizontal wheel (X buttons 6 and 7 are ignored).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "clipboard.h"
#include "input_state.h"
#include "keyboard_xkb.h"
#include "message_queue.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {
namespace {

struct ButtonMessages {
    uint8_t x_button;
    UINT down, up, dblclk;
    uint16_t mk;
};
constexpr ButtonMessages kButtons[] = {
    {1, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON},
    {2, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON},
    {3, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON},
};

struct MaskToMk {
    uint16_t x_mask;
    uint16_t mk;
};
constexpr MaskToMk kMkFlags[] = {
    {XCB_MOD_MASK_SHIFT, MK_SHIFT},  {XCB_MOD_MASK_CONTROL, MK_CONTROL},
    {XCB_BUTTON_MASK_1, MK_LBUTTON}, {XCB_BUTTON_MASK_2, MK_MBUTTON},
    {XCB_BUTTON_MASK_3, MK_RBUTTON},
};

uint16_t mk_flags(uint16_t xstate) {
    uint16_t mk = 0;
    for (const MaskToMk& m : kMkFlags) {
        if (xstate & m.x_mask) mk |= m.mk;
    }
    return mk;
}

QueuedMsg make_msg(WindowObj* w, UINT message, WPARAM wp, LPARAM lp, uint32_t time, int16_t root_x,
                   int16_t root_y) {
    QueuedMsg m;
    m.msg = MSG{window_handle(w), message, wp, lp, time, {root_x, root_y}};
    return m;
}

// Input events say where they happened both on the root and in the window,
// which places the window without asking the server.
template <typename InputEvent>
QueuedMsg make_input_msg(WindowObj* w, UINT message, WPARAM wp, LPARAM lp, const InputEvent& e) {
    QueuedMsg m = make_msg(w, message, wp, lp, e.time, e.root_x, e.root_y);
    m.has_origin = true;
    m.origin = POINT{e.root_x - e.event_x, e.root_y - e.event_y};
    return m;
}

// X auto-repeat is a release and a press with the same time stamp; Win32
// sends only repeated key-down messages (with the previous-state bit set).
bool is_repeat_release(ThreadQueue& q, const xcb_key_press_event_t& e) {
    std::lock_guard<std::mutex> lock(q.mu);
    if (q.raw.empty()) return false;
    const auto& next = reinterpret_cast<const xcb_key_press_event_t&>(q.raw.front().ev);
    return (next.response_type & 0x7f) == XCB_KEY_PRESS && next.detail == e.detail &&
           next.time == e.time && next.event == e.event;
}

void translate_key(ThreadQueue& q, WindowObj* w, const xcb_key_press_event_t& e, bool press,
                   const KeymapRef& keymap) {
    if (!press && is_repeat_release(q, e)) return;
    KeyInfo k = keyboard_translate(keymap, e.detail, e.state);
    if (!k.vk) return;
    bool alt = (e.state & XCB_MOD_MASK_1) != 0 || (press && k.vk == VK_MENU);
    bool ctrl = (e.state & XCB_MOD_MASK_CONTROL) != 0;
    // Alt+key is a system key; Ctrl+Alt is AltGr on Windows and is not.
    bool altgr = (e.state & XCB_MOD_MASK_5) != 0;  // Ctrl+Alt to Windows
    bool sys = (alt && !ctrl && !altgr) || (k.vk == VK_MENU && !altgr) || (k.vk == VK_F10 && !ctrl);
    bool was_down = input_key_down(k.vk);
    LPARAM lp = 1 | (static_cast<LPARAM>(e.detail) << 16);
    if (k.extended) lp |= 1 << 24;
    if (alt && !ctrl && !altgr) lp |= 1 << 29;
    if (!press || was_down) lp |= 1 << 30;
    if (!press) lp |= static_cast<LPARAM>(1u) << 31;
    UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    QueuedMsg m = make_input_msg(w, message, k.vk, static_cast<LPARAM>(static_cast<DWORD>(lp)), e);
    m.has_xstate = true;
    m.xstate = e.state;
    m.vk_side = k.vk_side;
    m.keymap = keymap;
    keyboard_note_group(e.state);
    queue_post(q, m);
}

bool is_double_click(WindowObj* w, const ButtonMessages& b, const xcb_button_press_event_t& e) {
    if (!(w->class_style & CS_DBLCLKS) || w->last_press != b.down) return false;
    if (e.time - w->last_press_time > GetDoubleClickTime()) return false;
    int half_w = GetSystemMetrics(SM_CXDOUBLECLK) / 2,
        half_h = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    return std::abs(e.event_x - w->last_press_x) <= half_w &&
           std::abs(e.event_y - w->last_press_y) <= half_h;
}

void translate_wheel(ThreadQueue& q, WindowObj* w, const xcb_button_press_event_t& e) {
    short delta = e.detail == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
    WPARAM wp = MAKEWPARAM(mk_flags(e.state), delta);
    QueuedMsg m = make_input_msg(w, WM_MOUSEWHEEL, wp, MAKELPARAM(e.root_x, e.root_y), e);
    m.has_xstate = true;
    m.xstate = e.state;
    queue_post(q, m);
}

void translate_button(ThreadQueue& q, WindowObj* w, const xcb_button_press_event_t& e, bool press) {
    if (e.detail == 4 || e.detail == 5) {
        if (press) translate_wheel(q, w, e);
        return;
    }
    for (const ButtonMessages& b : kButtons) {
        if (b.x_button != e.detail) continue;
        // X reports the state before the event; Win32 the state after it.
        uint16_t mk = mk_flags(e.state);
        mk = press ? (mk | b.mk) : (mk & ~b.mk);
        UINT message = press ? b.down : b.up;
        if (press && is_double_click(w, b, e)) {
            message = b.dblclk;
            w->last_press = 0;  // a third press starts a new pair
        } else if (press) {
            w->last_press = b.down;
            w->last_press_time = e.time;
            w->last_press_x = e.event_x;
            w->last_press_y = e.event_y;
        }
        QueuedMsg m = make_input_msg(w, message, mk, MAKELPARAM(e.event_x, e.event_y), e);
        m.has_xstate = true;
        m.xstate = e.state;
        queue_post(q, m);
        return;
    }
}

void translate_motion(ThreadQueue& q, WindowObj* w, const xcb_motion_notify_event_t& e) {
    // Under a capture motion arrives from outside the window too.
    w->pointer_inside =
        e.event_x >= 0 && e.event_y >= 0 && e.event_x < w->cfg_width && e.event_y < w->cfg_height;
    QueuedMsg m =
        make_input_msg(w, WM_MOUSEMOVE, mk_flags(e.state), MAKELPARAM(e.event_x, e.event_y), e);
    m.has_xstate = true;
    m.xstate = e.state;
    {
        // Win32 keeps only the latest pointer position while it is unread.
        std::lock_guard<std::mutex> lock(q.mu);
        if (!q.msgs.empty() && q.msgs.back().msg.message == WM_MOUSEMOVE &&
            q.msgs.back().msg.hwnd == m.msg.hwnd) {
            q.msgs.back() = m;
            q.fresh = true;
            return;
        }
    }
    queue_post(q, m);
}

// EnterNotify and LeaveNotify keep the pointer's place; a leave asked for
// with TrackMouseEvent is one WM_MOUSELEAVE, and the request then ends.
void translate_crossing(ThreadQueue& q, WindowObj* w, const xcb_enter_notify_event_t& e,
                        bool enter) {
    if (e.detail == XCB_NOTIFY_DETAIL_INFERIOR) return;  // into or out of a child
    w->pointer_inside = enter;
    if (enter || !w->track_leave) return;
    w->track_leave = false;
    queue_post(q, make_msg(w, WM_MOUSELEAVE, 0, 0, e.time, e.root_x, e.root_y));
}

void translate_expose(ThreadQueue& q, WindowObj* w, const xcb_expose_event_t& e) {
    RECT r = {e.x, e.y, e.x + e.width, e.y + e.height};
    {
        std::lock_guard<std::mutex> lock(window_mu());
        rect_union(w->update, r);
        rect_union(w->exposed, r);
    }
    std::lock_guard<std::mutex> lock(q.mu);
    q.fresh = true;  // a paint is new input (QS_PAINT) for the waits
}

void translate_configure(ThreadQueue& q, WindowObj* w, const xcb_configure_notify_event_t& e) {
    // The window may have moved: the message being handled no longer says
    // where it is.
    if (q.current.hwnd == window_handle(w)) q.current.has_origin = false;
    if (e.width == w->cfg_width && e.height == w->cfg_height) return;
    w->cfg_width = e.width;
    w->cfg_height = e.height;
    QueuedMsg m = make_msg(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.width, e.height), 0, 0, 0);
    m.resize = true;
    queue_post(q, m);
}

void translate_client_message(ThreadQueue& q, WindowObj* w, const xcb_client_message_event_t& e) {
    X11* x = x11();
    if (!x || e.type != x->wm_protocols || e.format != 32) return;
    // ICCCM 4.2.8.1: the window manager asks the client to close the window.
    if (e.data.data32[0] == x->wm_delete_window) {
        queue_post(q, make_msg(w, WM_CLOSE, 0, 0, e.data.data32[1], 0, 0));
    }
}

}  // namespace

xcb_window_t event_window(const xcb_generic_event_t& ev) {
    switch (ev.response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
            return reinterpret_cast<const xcb_key_press_event_t&>(ev).event;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
            return reinterpret_cast<const xcb_enter_notify_event_t&>(ev).event;
        case XCB_EXPOSE:
            return reinterpret_cast<const xcb_expose_event_t&>(ev).window;
        case XCB_CONFIGURE_NOTIFY:
            return reinterpret_cast<const xcb_configure_notify_event_t&>(ev).window;
        case XCB_CLIENT_MESSAGE:
            return reinterpret_cast<const xcb_client_message_event_t&>(ev).window;
        default:
            return 0;
    }
}

void route_one(const xcb_generic_event_t& ev) {
    uint8_t type = ev.response_type & 0x7f;
    if (type == 0) return;  // errors: requests on windows that are gone
    // XKB NewKeyboardNotify (0) or MapNotify (1): a new layout.
    uint8_t xkb = keyboard_event_base();
    if (xkb && type == xkb && ev.pad0 <= 1) {
        keyboard_reload();
        return;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        keyboard_reload();
        return;
    }
    if (clipboard_route(ev)) return;
    xcb_window_t xid = event_window(ev);
    if (!xid) return;
    WindowObj* w = window_by_xid(xid);
    if (!w) return;
    bool key = type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
    queue_push_raw(*w->queue, ev, key ? keyboard_keymap() : KeymapRef{});
}

void translate_event(ThreadQueue& q, const RoutedEvent& routed) {
    const xcb_generic_event_t& ev = routed.ev;
    WindowObj* w = window_by_xid(event_window(ev));
    if (!w) return;
    switch (ev.response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            translate_key(q, w, reinterpret_cast<const xcb_key_press_event_t&>(ev),
                          (ev.response_type & 0x7f) == XCB_KEY_PRESS, routed.keymap);
            break;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            translate_button(q, w, reinterpret_cast<const xcb_button_press_event_t&>(ev),
                             (ev.response_type & 0x7f) == XCB_BUTTON_PRESS);
            break;
        case XCB_MOTION_NOTIFY:
            translate_motion(q, w, reinterpret_cast<const xcb_motion_notify_event_t&>(ev));
            break;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
            translate_crossing(q, w, reinterpret_cast<const xcb_enter_notify_event_t&>(ev),
                               (ev.response_type & 0x7f) == XCB_ENTER_NOTIFY);
            break;
        case XCB_EXPOSE:
            translate_expose(q, w, reinterpret_cast<const xcb_expose_event_t&>(ev));
            break;
        case XCB_CONFIGURE_NOTIFY:
            translate_configure(q, w, reinterpret_cast<const xcb_configure_notify_event_t&>(ev));
            break;
        case XCB_CLIENT_MESSAGE:
            translate_client_message(q, w, reinterpret_cast<const xcb_client_message_event_t&>(ev));
            break;
        default:
            break;
    }
}

}  // namespace w32x
