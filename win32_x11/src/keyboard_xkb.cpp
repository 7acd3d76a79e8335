// Keyboard layout support over xkbcommon-x11: the keymap of the server's core
// keyboard, reloaded when the layout changes (setxkbmap makes the server send
// XKB NewKeyboardNotify or MapNotify), virtual keys and ToUnicodeEx.
//
// Virtual keys follow the layout as on Windows: they come from the key's
// keysym at shift level 1 of the active group, so the key labelled Y on a
// German keyboard is VK_Y wherever it sits. Keys whose keysym has no virtual
// key (umlauts and other national letters) fall back to the key position of
// the US layout. The scan code we hand out is the X keycode.
// Limits: dead keys report -1 from ToUnicodeEx but do not compose.
#include "keyboard_xkb.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

// libxcb-xkb's extension record. Its header is not valid C++ (a member
// named `explicit`), so the one request we need is written out below.
extern "C" xcb_extension_t xcb_xkb_id;

namespace w32x {
namespace {

struct SymToVk {
    xkb_keysym_t sym;
    UINT vk;
    UINT side;
    bool extended;
};

constexpr SymToVk kSymToVk[] = {
    {XKB_KEY_BackSpace, VK_BACK, 0, false},
    {XKB_KEY_Tab, VK_TAB, 0, false},
    {XKB_KEY_ISO_Left_Tab, VK_TAB, 0, false},
    {XKB_KEY_Return, VK_RETURN, 0, false},
    {XKB_KEY_KP_Enter, VK_RETURN, 0, true},
    {XKB_KEY_Pause, VK_PAUSE, 0, false},
    {XKB_KEY_Escape, VK_ESCAPE, 0, false},
    {XKB_KEY_space, VK_SPACE, 0, false},
    {XKB_KEY_Prior, VK_PRIOR, 0, true},
    {XKB_KEY_Next, VK_NEXT, 0, true},
    {XKB_KEY_End, VK_END, 0, true},
    {XKB_KEY_Home, VK_HOME, 0, true},
    {XKB_KEY_Left, VK_LEFT, 0, true},
    {XKB_KEY_Up, VK_UP, 0, true},
    {XKB_KEY_Right, VK_RIGHT, 0, true},
    {XKB_KEY_Down, VK_DOWN, 0, true},
    {XKB_KEY_Print, VK_SNAPSHOT, 0, true},
    {XKB_KEY_Insert, VK_INSERT, 0, true},
    {XKB_KEY_Delete, VK_DELETE, 0, true},
    {XKB_KEY_Menu, VK_APPS, 0, true},
    {XKB_KEY_Num_Lock, VK_NUMLOCK, 0, true},
    {XKB_KEY_Scroll_Lock, VK_SCROLL, 0, false},
    {XKB_KEY_Caps_Lock, VK_CAPITAL, 0, false},
    {XKB_KEY_Shift_L, VK_SHIFT, VK_LSHIFT, false},
    {XKB_KEY_Shift_R, VK_SHIFT, VK_RSHIFT, false},
    {XKB_KEY_Control_L, VK_CONTROL, VK_LCONTROL, false},
    {XKB_KEY_Control_R, VK_CONTROL, VK_RCONTROL, true},
    {XKB_KEY_Alt_L, VK_MENU, VK_LMENU, false},
    {XKB_KEY_Alt_R, VK_MENU, VK_RMENU, true},
    {XKB_KEY_Meta_L, VK_MENU, VK_LMENU, false},
    {XKB_KEY_ISO_Level3_Shift, VK_MENU, VK_RMENU, true},
    {XKB_KEY_Super_L, VK_LWIN, 0, true},
    {XKB_KEY_Super_R, VK_RWIN, 0, true},
    {XKB_KEY_KP_Home, VK_HOME, 0, false},
    {XKB_KEY_KP_Left, VK_LEFT, 0, false},
    {XKB_KEY_KP_Up, VK_UP, 0, false},
    {XKB_KEY_KP_Right, VK_RIGHT, 0, false},
    {XKB_KEY_KP_Down, VK_DOWN, 0, false},
    {XKB_KEY_KP_Prior, VK_PRIOR, 0, false},
    {XKB_KEY_KP_Next, VK_NEXT, 0, false},
    {XKB_KEY_KP_End, VK_END, 0, false},
    {XKB_KEY_KP_Begin, VK_CLEAR, 0, false},
    {XKB_KEY_KP_Insert, VK_INSERT, 0, false},
    {XKB_KEY_KP_Delete, VK_DELETE, 0, false},
    {XKB_KEY_KP_Multiply, VK_MULTIPLY, 0, false},
    {XKB_KEY_KP_Add, VK_ADD, 0, false},
    {XKB_KEY_KP_Separator, VK_SEPARATOR, 0, false},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT, 0, false},
    {XKB_KEY_KP_Decimal, VK_DECIMAL, 0, false},
    {XKB_KEY_KP_Divide, VK_DIVIDE, 0, true},
    {XKB_KEY_semicolon, VK_OEM_1, 0, false},
    {XKB_KEY_equal, VK_OEM_PLUS, 0, false},
    {XKB_KEY_plus, VK_OEM_PLUS, 0, false},
    {XKB_KEY_comma, VK_OEM_COMMA, 0, false},
    {XKB_KEY_minus, VK_OEM_MINUS, 0, false},
    {XKB_KEY_period, VK_OEM_PERIOD, 0, false},
    {XKB_KEY_slash, VK_OEM_2, 0, false},
    {XKB_KEY_grave, VK_OEM_3, 0, false},
    {XKB_KEY_bracketleft, VK_OEM_4, 0, false},
    {XKB_KEY_backslash, VK_OEM_5, 0, false},
    {XKB_KEY_bracketright, VK_OEM_6, 0, false},
    {XKB_KEY_apostrophe, VK_OEM_7, 0, false},
};

// Letters of national layouts, with the virtual keys the Windows layouts
// that have them as keys give (German for the umlauts and sharp s, French
// for the accented letters of the digit row).
constexpr SymToVk kNationalLetters[] = {
    {XKB_KEY_odiaeresis, VK_OEM_3, 0, false}, {XKB_KEY_adiaeresis, VK_OEM_7, 0, false},
    {XKB_KEY_udiaeresis, VK_OEM_1, 0, false}, {XKB_KEY_ssharp, VK_OEM_4, 0, false},
    {XKB_KEY_eacute, '2', 0, false},          {XKB_KEY_egrave, '7', 0, false},
    {XKB_KEY_ccedilla, '9', 0, false},        {XKB_KEY_agrave, '0', 0, false},
    {XKB_KEY_ugrave, VK_OEM_3, 0, false},
};

// US positions (evdev keycodes + 8) for keys whose keysym names no key.
struct KeycodeToVk {
    uint8_t keycode;
    UINT vk;
};
constexpr KeycodeToVk kUsPositions[] = {
    {10, '1'},          {11, '2'},         {12, '3'},      {13, '4'},          {14, '5'},
    {15, '6'},          {16, '7'},         {17, '8'},      {18, '9'},          {19, '0'},
    {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS}, {34, VK_OEM_4}, {35, VK_OEM_6},     {47, VK_OEM_1},
    {48, VK_OEM_7},     {49, VK_OEM_3},    {51, VK_OEM_5}, {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD},
    {61, VK_OEM_2},     {94, VK_OEM_102},  {24, 'Q'},      {25, 'W'},          {26, 'E'},
    {27, 'R'},          {28, 'T'},         {29, 'Y'},      {30, 'U'},          {31, 'I'},
    {32, 'O'},          {33, 'P'},         {38, 'A'},      {39, 'S'},          {40, 'D'},
    {41, 'F'},          {42, 'G'},         {43, 'H'},      {44, 'J'},          {45, 'K'},
    {46, 'L'},          {52, 'Z'},         {53, 'X'},      {54, 'C'},          {55, 'V'},
    {56, 'B'},          {57, 'N'},         {58, 'M'},
};

struct LayoutLang {
    const char* name_prefix;
    WORD langid;
};
constexpr LayoutLang kLayoutLangs[] = {
    {"English (US)", 0x0409}, {"English (UK)", 0x0809}, {"German", 0x0407},
    {"French", 0x040C},       {"Spanish", 0x0C0A},      {"Italian", 0x0410},
};

std::mutex g_mu;
xcb_connection_t* g_conn = nullptr;
xkb_context* g_ctx = nullptr;
KeymapRef g_keymap;
thread_local KeymapRef t_text_keymap;
int32_t g_device = -1;
std::atomic<uint16_t> g_group{0};
std::atomic<uint8_t> g_event_base{0};

// XkbSelectEvents (XKB protocol, request 1) for NewKeyboardNotify and
// MapNotify on the core keyboard: an XKB client gets no core MappingNotify,
// so this is how a new layout (setxkbmap) is learnt.
void select_layout_events(xcb_connection_t* c) {
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint16_t device_spec, affect_which, clear, select_all, affect_map, map;
    } req = {0, 1, 4, 0x0100, 0x0003, 0, 0x0003, 0x00ff, 0x00ff};
    static_assert(sizeof req == 16);
    iovec parts[3];
    parts[2].iov_base = &req;
    parts[2].iov_len = sizeof req;
    xcb_protocol_request_t proto = {1, &xcb_xkb_id, 1, 1};
    xcb_send_request(c, 0, parts + 2, &proto);
    xcb_flush(c);
}

const SymToVk* find_sym(xkb_keysym_t sym) {
    for (const SymToVk& e : kSymToVk) {
        if (e.sym == sym) return &e;
    }
    for (const SymToVk& e : kNationalLetters) {
        if (e.sym == sym || xkb_keysym_to_upper(e.sym) == sym) return &e;
    }
    return nullptr;
}

KeyInfo from_sym(xkb_keysym_t sym, uint8_t keycode) {
    KeyInfo k;
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) sym -= 0x20;
    if ((sym >= XKB_KEY_A && sym <= XKB_KEY_Z) || (sym >= XKB_KEY_0 && sym <= XKB_KEY_9)) {
        k.vk = sym;
    } else if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) {
        k.vk = VK_NUMPAD0 + (sym - XKB_KEY_KP_0);
    } else if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) {
        k.vk = VK_F1 + (sym - XKB_KEY_F1);
    } else if (const SymToVk* e = find_sym(sym)) {
        k.vk = e->vk;
        k.vk_side = e->side;
        k.extended = e->extended;
    } else {
        for (const KeycodeToVk& p : kUsPositions) {
            if (p.keycode == keycode) k.vk = p.vk;
        }
    }
    return k;
}

xkb_layout_index_t group_of(xkb_keymap* km, xkb_keycode_t key, uint16_t xstate) {
    xkb_layout_index_t n = xkb_keymap_num_layouts_for_key(km, key);
    xkb_layout_index_t g = (xstate >> 13) & 3;
    return n == 0 ? 0 : (g < n ? g : 0);
}

void load_keymap_locked() {
    xkb_keymap* km =
        xkb_x11_keymap_new_from_device(g_ctx, g_conn, g_device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!km) return;
    g_keymap = KeymapRef(km, xkb_keymap_unref);
}

// The keymap is compiled when something first needs it, not at start: its
// round trips and compilation were about a twentieth of a start-up's CPU.
const KeymapRef& current_keymap_locked() {
    if (!g_keymap && g_ctx && g_conn && g_device >= 0) load_keymap_locked();
    return g_keymap;
}

}  // namespace

void keyboard_connect(xcb_connection_t* c) {
    std::lock_guard<std::mutex> lock(g_mu);
    uint8_t base_event = 0;
    if (!xkb_x11_setup_xkb_extension(
            c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &base_event, nullptr)) {
        return;
    }
    g_conn = c;
    g_ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    g_device = xkb_x11_get_core_keyboard_device_id(c);
    if (!g_ctx || g_device < 0) return;
    g_event_base.store(base_event);
    select_layout_events(c);
}

void keyboard_reload() {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_ctx && g_conn) load_keymap_locked();
}

uint8_t keyboard_event_base() {
    return g_event_base.load();
}

void keyboard_note_group(uint16_t xstate) {
    g_group.store((xstate >> 13) & 3);
}

KeymapRef keyboard_keymap() {
    std::lock_guard<std::mutex> lock(g_mu);
    return current_keymap_locked();
}

void keyboard_use_for_text(const KeymapRef& km) {
    t_text_keymap = km;
}

// xkbcommon's reference counts are not atomic: every use of a keymap that
// may be shared between threads happens under g_mu.
KeyInfo keyboard_translate(const KeymapRef& keymap, uint8_t keycode, uint16_t xstate) {
    std::lock_guard<std::mutex> lock(g_mu);
    xkb_keymap* km = keymap.get();
    if (!km) return {};
    const xkb_keysym_t* syms = nullptr;
    xkb_layout_index_t group = group_of(km, keycode, xstate);
    int n = xkb_keymap_key_get_syms_by_level(km, keycode, group, 0, &syms);
    if (n <= 0) return {};
    xkb_keysym_t sym = syms[0];
    // Keypad keys change meaning with Num Lock, as VK_NUMPAD7 and VK_HOME do.
    if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9 && (xstate & XCB_MOD_MASK_2)) {
        xkb_state* st = xkb_state_new(km);
        if (st) {
            xkb_state_update_mask(st, xstate & 0xff, 0, 0, 0, 0, group);
            sym = xkb_state_key_get_one_sym(st, keycode);
            xkb_state_unref(st);
        }
    }
    return from_sym(sym, keycode);
}

namespace {

// The keyboard state array's modifiers in X terms. Ctrl+Alt is AltGr on
// Windows, which X calls level 3 (ISO_Level3_Shift, usually Mod5).
void state_from_keys(xkb_keymap* km, const BYTE* keys, xkb_mod_mask_t& depressed,
                     xkb_mod_mask_t& locked) {
    auto bit = [km](const char* name) -> xkb_mod_mask_t {
        xkb_mod_index_t i = xkb_keymap_mod_get_index(km, name);
        return i == XKB_MOD_INVALID ? 0 : (1u << i);
    };
    bool ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
    depressed = 0;
    locked = 0;
    if (keys[VK_SHIFT] & 0x80) depressed |= bit(XKB_MOD_NAME_SHIFT);
    if (ctrl && alt) {
        depressed |= bit("Mod5");
    } else {
        if (ctrl) depressed |= bit(XKB_MOD_NAME_CTRL);
        if (alt) depressed |= bit(XKB_MOD_NAME_ALT);
    }
    if (keys[VK_CAPITAL] & 1) locked |= bit(XKB_MOD_NAME_CAPS);
    if (keys[VK_NUMLOCK] & 1) locked |= bit(XKB_MOD_NAME_NUM);
}

bool is_dead(xkb_keysym_t sym) {
    return sym >= XKB_KEY_dead_grave && sym <= 0xfe8f;
}

}  // namespace

}  // namespace w32x

using namespace w32x;

extern "C" {

int WINAPI ToUnicodeEx(UINT vk, UINT scan, const BYTE* keys, LPWSTR out, int cap, UINT, HKL) {
    if (!keys || !out || cap <= 0 || (scan & 0x8000)) return 0;
    std::lock_guard<std::mutex> lock(g_mu);
    // The keymap the key was pressed under, when the thread is handling a
    // key message; the current one otherwise.
    xkb_keymap* km = t_text_keymap ? t_text_keymap.get() : current_keymap_locked().get();
    if (!km) return 0;
    xkb_keycode_t key = scan & 0xff;
    xkb_mod_mask_t depressed, locked;
    state_from_keys(km, keys, depressed, locked);
    xkb_state* st = xkb_state_new(km);
    if (!st) return 0;
    xkb_state_update_mask(st, depressed, 0, locked, 0, 0, g_group.load());
    xkb_keysym_t sym = xkb_state_key_get_one_sym(st, key);
    uint32_t cp = xkb_state_key_get_utf32(st, key);
    xkb_state_unref(st);
    if (is_dead(sym)) return -1;
    // Windows gives no character for Delete; Shift+Tab is still a tab.
    if (vk == VK_DELETE || sym == XKB_KEY_Delete || sym == XKB_KEY_KP_Delete) cp = 0;
    if (vk == VK_TAB) cp = 0x09;
    if (cp == 0) return 0;
    out[0] = static_cast<WCHAR>(cp);
    if (cap > 1) out[1] = 0;
    return 1;
}

HKL WINAPI GetKeyboardLayout(DWORD) {
    WORD lang = 0x0409;
    std::lock_guard<std::mutex> lock(g_mu);
    if (const KeymapRef& km = current_keymap_locked()) {
        const char* name = xkb_keymap_layout_get_name(km.get(), g_group.load());
        for (const LayoutLang& l : kLayoutLangs) {
            if (name && std::strncmp(name, l.name_prefix, std::strlen(l.name_prefix)) == 0) {
                lang = l.langid;
            }
        }
    }
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(lang) << 16 | lang);
}

}  // extern "C"
