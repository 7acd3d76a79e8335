// Window-system messages into X events: the window procedure, the message
// pump, key and pointer translation, and the calls that read the queue.
//
// Messages become events only on the thread that created the windows, inside
// the calls that pump (XPending, XNextEvent, the XCheck* calls, XSync). Keys
// use a fixed virtual-key to KeySym table with United States punctuation;
// their text comes from ToUnicodeEx with the real layout and sits beside the
// event in g_key_records. Start reading at wnd_proc.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace xlib_win32 {

namespace {

// ---- Key tables ----

struct VkKeysym {
    UINT vk;
    KeySym keysym;
};

const VkKeysym kFixedKeys[] = {
    {VK_BACK, XK_BackSpace},
    {VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, XK_Control_L},
    {VK_MENU, XK_Alt_L},
    {VK_CAPITAL, XK_Caps_Lock},
    {VK_ESCAPE, XK_Escape},
    {VK_SPACE, XK_space},
    {VK_PRIOR, XK_Page_Up},
    {VK_NEXT, XK_Page_Down},
    {VK_END, XK_End},
    {VK_HOME, XK_Home},
    {VK_LEFT, XK_Left},
    {VK_UP, XK_Up},
    {VK_RIGHT, XK_Right},
    {VK_DOWN, XK_Down},
    {VK_INSERT, XK_Insert},
    {VK_DELETE, XK_Delete},
    {VK_MULTIPLY, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add},
    {VK_SUBTRACT, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal},
    {VK_DIVIDE, XK_KP_Divide},
};

struct VkShifted {
    UINT vk;
    KeySym plain;
    KeySym shifted;
};

// The punctuation keys as on a United States keyboard, whatever the layout.
const VkShifted kShiftedKeys[] = {
    {VK_TAB, XK_Tab, XK_ISO_Left_Tab},          {VK_OEM_1, XK_semicolon, XK_colon},
    {VK_OEM_PLUS, XK_equal, XK_plus},           {VK_OEM_COMMA, XK_comma, XK_less},
    {VK_OEM_MINUS, XK_minus, XK_underscore},    {VK_OEM_PERIOD, XK_period, XK_greater},
    {VK_OEM_2, XK_slash, XK_question},          {VK_OEM_3, XK_grave, XK_asciitilde},
    {VK_OEM_4, XK_bracketleft, XK_braceleft},   {VK_OEM_5, XK_backslash, XK_bar},
    {VK_OEM_6, XK_bracketright, XK_braceright}, {VK_OEM_7, XK_apostrophe, XK_quotedbl},
};

bool key_down(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}
bool key_toggled(int vk) {
    return (GetKeyState(vk) & 1) != 0;
}

// The KeySym of a virtual key, NoSymbol for a key the layer does not know.
KeySym keysym_for(UINT vk, LPARAM lparam) {
    bool shift = key_down(VK_SHIFT);
    if (vk == VK_RETURN) return (lparam & (1 << 24)) ? XK_KP_Enter : XK_Return;
    for (const VkKeysym& k : kFixedKeys) {
        if (k.vk == vk) return k.keysym;
    }
    for (const VkShifted& k : kShiftedKeys) {
        if (k.vk == vk) return shift ? k.shifted : k.plain;
    }
    if (vk >= '0' && vk <= '9') return vk;
    if (vk >= 'A' && vk <= 'Z') return shift != key_toggled(VK_CAPITAL) ? vk : vk + 32;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return vk + 0xFF50;
    if (vk >= VK_F1 && vk <= VK_F24) return vk + 0xFF4E;
    return NoSymbol;
}

// The key's text with the current layout: at most 31 bytes of UTF-8.
std::string key_text(UINT vk, LPARAM lparam) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return {};
    WCHAR units[8] = {};
    UINT scan = (static_cast<UINT>(lparam) >> 16) & 0xFF;
    int n = ToUnicodeEx(vk, scan, keys, units, 7, 0, GetKeyboardLayout(0));
    if (n <= 0) return {};
    char utf8[32] = {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, units, n, utf8, 31, nullptr, nullptr);
    if (bytes <= 0) return {};
    return std::string(utf8, strnlen(utf8, static_cast<size_t>(bytes)));
}

Window window_id(HWND hwnd) {
    return static_cast<Window>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

int16_t low_s16(LPARAM v) {
    return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}
int16_t high_s16(LPARAM v) {
    return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
}

// ---- Translations ----

void translate_key(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, KeySym keysym) {
    bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    UINT vk = static_cast<UINT>(wparam);
    XEvent e = {};
    e.xkey.type = press ? KeyPress : KeyRelease;
    e.xkey.window = window_id(hwnd);
    e.xkey.root = 1;
    // Where the pointer was when the key went down or up, as the message
    // says: asking for the cursor now would cost a round trip per key on
    // X and could find the pointer already elsewhere.
    const LPARAM pos = static_cast<LPARAM>(GetMessagePos());
    POINT p = {low_s16(pos), high_s16(pos)};
    ScreenToClient(hwnd, &p);
    e.xkey.x = p.x;
    e.xkey.y = p.y;
    e.xkey.state = state_mask();
    e.xkey.keycode = vk;
    e.xkey.time = GetTickCount();
    e.xkey.same_screen = 1;
    enqueue(e);
    store_key(e.xkey.serial, keysym, press ? key_text(vk, lparam) : std::string(), press);
}

void fill_pointer(XButtonEvent& b, HWND hwnd, int type, int x, int y) {
    b.type = type;
    b.window = window_id(hwnd);
    b.root = 1;
    b.x = x;
    b.y = y;
    b.state = state_mask();
    b.time = GetTickCount();
    b.same_screen = 1;
}

void translate_pointer(HWND hwnd, int type, unsigned int button, LPARAM lparam) {
    XEvent e = {};
    fill_pointer(e.xbutton, hwnd, type, low_s16(lparam), high_s16(lparam));
    POINT p = {e.xbutton.x, e.xbutton.y};
    ClientToScreen(hwnd, &p);
    e.xbutton.x_root = p.x;
    e.xbutton.y_root = p.y;
    e.xbutton.button = button;  // MotionNotify: is_hint shares this slot and stays 0
    enqueue(e);
}

void translate_wheel(HWND hwnd, WPARAM wparam, LPARAM lparam) {
    POINT p = {low_s16(lparam), high_s16(lparam)};
    ScreenToClient(hwnd, &p);
    int delta = static_cast<int16_t>((static_cast<uint32_t>(wparam) >> 16) & 0xFFFF);
    int a = std::abs(delta);
    int steps = a > 239 ? a / 120 : 1;
    unsigned int button = delta > 0 ? Button4 : Button5;
    for (int i = 0; i < steps; ++i) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e = {};
            fill_pointer(e.xbutton, hwnd, type, p.x, p.y);
            e.xbutton.button = button;
            enqueue(e);
        }
    }
}

void queue_close(Window id, Atom protocol, Time time) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<int32_t>(protocol);
    e.xclient.data.l[1] = static_cast<int32_t>(time);
    enqueue(e);
}

void on_size(DrawableImpl& d, Window id, LPARAM lparam) {
    int w = static_cast<int>(static_cast<uint32_t>(lparam) & 0xFFFF);
    int h = static_cast<int>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
    if (w == 0 || h == 0 || (w == d.width && h == d.height)) return;  // minimised: keep all
    resize_dib(d, w, h);
    if (!(d.event_mask & StructureNotifyMask)) return;
    XEvent e = {};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = id;
    e.xconfigure.window = id;
    e.xconfigure.width = w;
    e.xconfigure.height = h;
    enqueue(e);
}

void on_paint(HWND hwnd, DrawableImpl* d, Window id) {
    PAINTSTRUCT ps = {};
    HDC dc = BeginPaint(hwnd, &ps);
    if (d && d->memory_dc && dc) {
        BitBlt(dc, 0, 0, d->width, d->height, d->memory_dc, 0, 0, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
    if (!d || !(d->event_mask & ExposureMask)) return;
    XEvent e = {};
    e.xexpose.type = Expose;
    e.xexpose.window = id;
    e.xexpose.x = ps.rcPaint.left;
    e.xexpose.y = ps.rcPaint.top;
    e.xexpose.width = std::max<LONG>(ps.rcPaint.right - ps.rcPaint.left, 0);
    e.xexpose.height = std::max<LONG>(ps.rcPaint.bottom - ps.rcPaint.top, 0);
    enqueue(e);
}

bool is_key_message(UINT m) {
    return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP;
}

struct ButtonMessage {
    UINT message;
    int type;
    unsigned int button;
};

// A class with CS_DBLCLKS gets the second press of a quick pair as a
// double-click message instead of a button-down one; X has no double
// clicks, so it is a press like any other.
const ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, ButtonPress, Button1},   {WM_MBUTTONDOWN, ButtonPress, Button2},
    {WM_RBUTTONDOWN, ButtonPress, Button3},   {WM_LBUTTONDBLCLK, ButtonPress, Button1},
    {WM_MBUTTONDBLCLK, ButtonPress, Button2}, {WM_RBUTTONDBLCLK, ButtonPress, Button3},
    {WM_LBUTTONUP, ButtonRelease, Button1},   {WM_MBUTTONUP, ButtonRelease, Button2},
    {WM_RBUTTONUP, ButtonRelease, Button3},
};

// Windows reports a leave only when asked, once per request: the first
// motion after each leave asks again.
void track_leave(HWND hwnd, DrawableImpl* d) {
    if (!d || d->tracking_leave || !(d->event_mask & LeaveWindowMask)) return;
    TRACKMOUSEEVENT t = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    d->tracking_leave = TrackMouseEvent(&t) != 0;
}

void translate_leave(HWND hwnd, DrawableImpl* d) {
    if (d) d->tracking_leave = false;
    if (!d || !(d->event_mask & LeaveWindowMask)) return;
    XEvent e = {};
    XCrossingEvent& c = e.xcrossing;
    c.type = LeaveNotify;
    c.window = window_id(hwnd);
    c.root = 1;
    POINT p = {};
    GetCursorPos(&p);
    c.x_root = p.x;
    c.y_root = p.y;
    ScreenToClient(hwnd, &p);
    c.x = p.x;
    c.y = p.y;
    c.mode = NotifyNormal;
    c.detail = NotifyAncestor;  // Windows does not say where the pointer went
    c.same_screen = 1;
    c.state = state_mask();
    c.time = GetTickCount();
    enqueue(e);
}

// Pointer messages; false for any other message.
bool on_pointer(HWND hwnd, DrawableImpl* d, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MOUSEMOVE) {
        track_leave(hwnd, d);
        translate_pointer(hwnd, MotionNotify, 0, lparam);
        return true;
    }
    if (message == WM_MOUSELEAVE) {
        translate_leave(hwnd, d);
        return true;
    }
    if (message == WM_MOUSEWHEEL) {
        translate_wheel(hwnd, wparam, lparam);
        return true;
    }
    for (const ButtonMessage& b : kButtonMessages) {
        if (b.message != message) continue;
        if (b.type == ButtonPress) {
            SetCapture(hwnd);
        } else if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
            ReleaseCapture();
        }
        translate_pointer(hwnd, b.type, b.button, lparam);
        return true;
    }
    return false;
}

}  // namespace

uint32_t state_mask() {
    struct KeyBit {
        int vk;
        bool toggle;
        uint32_t bit;
    };
    static const KeyBit kBits[] = {
        {VK_SHIFT, false, ShiftMask},     {VK_CAPITAL, true, LockMask},
        {VK_CONTROL, false, ControlMask}, {VK_MENU, false, Mod1Mask},
        {VK_LBUTTON, false, Button1Mask}, {VK_MBUTTON, false, Button2Mask},
        {VK_RBUTTON, false, Button3Mask},
    };
    uint32_t mask = 0;
    for (const KeyBit& k : kBits) {
        if (k.toggle ? key_toggled(k.vk) : key_down(k.vk)) mask |= k.bit;
    }
    return mask;
}

void enqueue(XEvent& e) {
    e.xany.serial = ++g_serial;
    e.xany.send_event = 0;
    e.xany.display = g_display;
    if (g_display) g_display->queue.push_back(e);
}

void store_key(uint32_t serial, KeySym keysym, const std::string& text, bool press) {
    // A slot per serial, reused 4096 events later: by then the program has
    // long read the event it belonged to.
    KeyRecord& r = g_key_records[serial % kKeyRecords];
    r.serial = serial;
    r.keysym = keysym;
    r.length = 0;
    if (press) {
        r.length = static_cast<uint8_t>(std::min(text.size(), sizeof r.text));
        std::memcpy(r.text, text.data(), r.length);
    }
}

void pump_messages() {
    present_flushed();  // before the peek that uploads the windows
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The window system is going away (our Linux Win32 posts WM_QUIT
            // when the X server closes): ask the program to close in order.
            g_display_lost = true;
            queue_close(0, XInternAtom(g_display, "WM_DELETE_WINDOW", False), 0);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Normally entered from a call that holds g_mu already; the recursive
    // lock also covers the system calling in from elsewhere.
    Lock lock(g_mu);
    Window id = window_id(hwnd);
    DrawableImpl* d = lookup(id);
    if (d && d->window_handle != hwnd) d = nullptr;
    switch (message) {
        case WM_DESTROY:
            return 0;
        case WM_SIZE:
            if (d) on_size(*d, id, lparam);
            return 0;
        case WM_PAINT:
            on_paint(hwnd, d, id);
            return 0;
        case WM_CLOSE: {
            Atom atom = d ? d->close_atom : 0;
            if (!atom) atom = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
            queue_close(id, atom, GetTickCount());
            return 0;  // the user's close box never destroys the window
        }
        default:
            break;
    }
    if (is_key_message(message)) {
        KeySym keysym = keysym_for(static_cast<UINT>(wparam), lparam);
        if (keysym == NoSymbol) return DefWindowProcW(hwnd, message, wparam, lparam);
        translate_key(hwnd, message, wparam, lparam, keysym);
        return 0;
    }
    if (on_pointer(hwnd, d, message, wparam, lparam)) return 0;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace xlib_win32

using namespace xlib_win32;

namespace {

// The X event mask that selects an event type, 0 for none.
int32_t mask_of(int type) {
    struct TypeMask {
        int type;
        int32_t mask;
    };
    static const TypeMask kMasks[] = {
        {KeyPress, KeyPressMask},
        {KeyRelease, KeyReleaseMask},
        {ButtonPress, ButtonPressMask},
        {ButtonRelease, ButtonReleaseMask},
        {MotionNotify, PointerMotionMask},
        {LeaveNotify, LeaveWindowMask},
        {Expose, ExposureMask},
        {ConfigureNotify, StructureNotifyMask},
    };
    for (const TypeMask& m : kMasks) {
        if (m.type == type) return m.mask;
    }
    return 0;
}

template <typename Match>
Bool take_first(XEvent* out, Match match) {
    Lock lock(g_mu);
    pump_messages();
    if (!g_display) return 0;
    auto& q = g_display->queue;
    auto it = std::find_if(q.begin(), q.end(), match);
    if (it == q.end()) return 0;
    if (out) *out = *it;
    q.erase(it);
    return 1;
}

}  // namespace

extern "C" {

int XPending(Display*) {
    Lock lock(g_mu);
    pump_messages();
    return g_display ? static_cast<int>(g_display->queue.size()) : 0;
}

int XNextEvent(Display*, XEvent* out) {
    for (;;) {
        {
            Lock lock(g_mu);
            pump_messages();
            if (!g_display) {  // nothing can ever arrive
                if (out) *out = XEvent{};
                return 0;
            }
            if (!g_display->queue.empty()) {
                if (out) *out = g_display->queue.front();
                g_display->queue.pop_front();
                return 0;
            }
        }
        WaitMessage();  // without the lock, so other threads can run X calls
    }
}

int XPeekEvent(Display* display, XEvent* out) {
    XEvent e = {};
    int r = XNextEvent(display, &e);
    Lock lock(g_mu);
    if (g_display) g_display->queue.push_front(e);
    if (out) *out = e;
    return r;
}

Bool XCheckTypedEvent(Display*, int event_type, XEvent* out) {
    return take_first(out, [event_type](const XEvent& e) { return e.type == event_type; });
}

Bool XCheckMaskEvent(Display*, int32_t event_mask, XEvent* out) {
    return take_first(out, [event_mask](const XEvent& e) {
        return e.type >= KeyPress && e.type <= ConfigureNotify && (mask_of(e.type) & event_mask);
    });
}

}  // extern "C"
