// The keyboard layout through xkbcommon: virtual keys from the layout's
// keysyms, and the text of a key for ToUnicodeEx.
#pragma once

#include <windows.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace w32x {

struct KeyInfo {
    UINT vk = 0;       // 0: no virtual key
    UINT vk_side = 0;  // VK_LSHIFT, VK_RCONTROL, ...; 0 for other keys
    bool extended = false;
};

void keyboard_connect(xcb_connection_t*);
void keyboard_reload();
// The XKB event code on the connection; 0 without XKB.
uint8_t keyboard_event_base();
KeyInfo keyboard_translate(uint8_t keycode, uint16_t xstate);
// Remembers the layout group of the latest key event for ToUnicodeEx.
void keyboard_note_group(uint16_t xstate);

}  // namespace w32x
