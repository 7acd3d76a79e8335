// The key state array behind GetKeyState and GetKeyboardState.
//
// Win32 updates it as messages are removed from the queue, so a handler sees
// the state after its own message: a WM_LBUTTONDOWN already shows VK_LBUTTON
// down. X events carry the state before the event; each message brings that
// along, the modifier and button keys are set from it, and then the message's
// own key or button is applied. High bit: down; low bit: toggled (every
// press toggles, as on Windows; Caps and Num Lock follow the server's locks).
// Limits: one state for the process rather than one per thread.
#include "input_state.h"

#include <xcb/xcb.h>

#include <atomic>

#include "message_queue.h"

namespace w32x {
namespace {

std::atomic<uint8_t> g_keys[256];

struct MaskKey {
    uint16_t x_mask;
    UINT vk;
};
// A key is down when any of its masks is set. AltGr (X's level 3 shift,
// Mod5) is Ctrl+Alt to Windows, which is how ToUnicodeEx tells it apart.
constexpr MaskKey kHeldFromState[] = {
    {XCB_MOD_MASK_SHIFT, VK_SHIFT},
    {XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_5, VK_CONTROL},
    {XCB_MOD_MASK_1 | XCB_MOD_MASK_5, VK_MENU},
    {XCB_BUTTON_MASK_1, VK_LBUTTON},
    {XCB_BUTTON_MASK_2, VK_MBUTTON},
    {XCB_BUTTON_MASK_3, VK_RBUTTON},
};
constexpr MaskKey kToggledFromState[] = {
    {XCB_MOD_MASK_LOCK, VK_CAPITAL},
    {XCB_MOD_MASK_2, VK_NUMLOCK},
};

struct MsgKey {
    UINT message;
    UINT vk;
    bool down;
};
constexpr MsgKey kButtonKeys[] = {
    {WM_LBUTTONDOWN, VK_LBUTTON, true},   {WM_LBUTTONDBLCLK, VK_LBUTTON, true},
    {WM_LBUTTONUP, VK_LBUTTON, false},    {WM_MBUTTONDOWN, VK_MBUTTON, true},
    {WM_MBUTTONDBLCLK, VK_MBUTTON, true}, {WM_MBUTTONUP, VK_MBUTTON, false},
    {WM_RBUTTONDOWN, VK_RBUTTON, true},   {WM_RBUTTONDBLCLK, VK_RBUTTON, true},
    {WM_RBUTTONUP, VK_RBUTTON, false},
};

void set_down(UINT vk, bool down) {
    uint8_t v = g_keys[vk & 0xff].load(std::memory_order_relaxed);
    g_keys[vk & 0xff].store(down ? (v | 0x80) : (v & 0x7f), std::memory_order_relaxed);
}

void press(UINT vk, bool down) {
    uint8_t v = g_keys[vk & 0xff].load(std::memory_order_relaxed);
    if (down && !(v & 0x80)) v ^= 1;
    g_keys[vk & 0xff].store(down ? (v | 0x80) : (v & 0x7f), std::memory_order_relaxed);
}

void sync_from_xstate(uint16_t xstate, UINT own_vk) {
    for (const MaskKey& m : kHeldFromState) {
        if (m.vk == own_vk) continue;
        set_down(m.vk, (xstate & m.x_mask) != 0);
    }
    for (const MaskKey& m : kToggledFromState) {
        if (m.vk == own_vk) continue;
        uint8_t v = g_keys[m.vk].load(std::memory_order_relaxed);
        v = (xstate & m.x_mask) ? (v | 1) : (v & ~1);
        g_keys[m.vk].store(v, std::memory_order_relaxed);
    }
}

bool is_key_message(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

}  // namespace

bool input_key_down(UINT vk) {
    return (g_keys[vk & 0xff].load() & 0x80) != 0;
}

void input_on_remove(const QueuedMsg& m) {
    UINT message = m.msg.message;
    UINT own = is_key_message(message) ? static_cast<UINT>(m.msg.wParam) : 0;
    if (m.has_xstate) sync_from_xstate(m.xstate, own);
    if (is_key_message(message)) {
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        press(own, down);
        if (m.vk_side) press(m.vk_side, down);
        return;
    }
    for (const MsgKey& b : kButtonKeys) {
        if (b.message == message) press(b.vk, b.down);
    }
}

}  // namespace w32x

using namespace w32x;

extern "C" {

SHORT WINAPI GetKeyState(int vk) {
    uint8_t v = g_keys[vk & 0xff].load();
    return static_cast<SHORT>(((v & 0x80) ? 0xff80 : 0) | (v & 1));
}

BOOL WINAPI GetKeyboardState(BYTE* out) {
    if (!out) return FALSE;
    for (int i = 0; i < 256; ++i) out[i] = g_keys[i].load();
    return TRUE;
}

}  // extern "C"
