// TranslateMessage: character messages from key-down messages, as Win32
// makes them: WM_CHAR (WM_SYSCHAR with Alt) or WM_DEADCHAR, carrying the
// key's lparam, placed first in the queue so they are the next messages.
#include <windows.h>

#include "message_queue.h"
#include "window_registry.h"

extern "C" BOOL WINAPI TranslateMessage(const MSG* msg) {
    using namespace w32x;
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    BYTE keys[256];
    WCHAR text[8] = {};
    if (!GetKeyboardState(keys)) return TRUE;
    int n = ToUnicodeEx(static_cast<UINT>(msg->wParam), (msg->lParam >> 16) & 0xff, keys, text, 7,
                        0, GetKeyboardLayout(0));
    if (n == 0) return TRUE;
    bool sys = msg->message == WM_SYSKEYDOWN;
    UINT char_msg = n < 0 ? (sys ? WM_SYSCHAR : WM_DEADCHAR) : (sys ? WM_SYSCHAR : WM_CHAR);
    ThreadQueue& q = current_queue();
    std::lock_guard<std::mutex> lock(q.mu);
    for (int i = (n < 0 ? 1 : n) - 1; i >= 0; --i) {
        QueuedMsg m;
        m.msg = *msg;
        m.msg.message = char_msg;
        m.msg.wParam = static_cast<WPARAM>(text[i]);
        q.msgs.push_front(m);
    }
    return TRUE;
}
