// The keyboard layout through xkbcommon: virtual keys from the layout's
// keysyms, and the text of a key for ToUnicodeEx.
#pragma once

#include <windows.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

struct xkb_keymap;

namespace w32x {

struct KeyInfo {
    UINT vk = 0;       // 0: no virtual key
    UINT vk_side = 0;  // VK_LSHIFT, VK_RCONTROL, ...; 0 for other keys
    bool extended = false;
};

// A keymap as it was when an event was routed: a tool such as xdotool may
// bind a spare keycode just for one key press and undo it right after.
using KeymapRef = std::shared_ptr<xkb_keymap>;

void keyboard_connect(xcb_connection_t*);
void keyboard_reload();
KeymapRef keyboard_keymap();
// The keymap of the key message the thread is handling, for ToUnicodeEx.
void keyboard_use_for_text(const KeymapRef&);
// The XKB event code on the connection; 0 without XKB.
uint8_t keyboard_event_base();
KeyInfo keyboard_translate(const KeymapRef&, uint8_t keycode, uint16_t xstate);
// Remembers the layout group of the latest key event for ToUnicodeEx.
void keyboard_note_group(uint16_t xstate);

}  // namespace w32x
