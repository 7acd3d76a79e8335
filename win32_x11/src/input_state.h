// Keyboard and mouse-button state as GetKeyState reports it: the state
// after the message the thread last took from its queue.
#pragma once

#include <windows.h>

namespace w32x {

struct QueuedMsg;

// Applies a message's effect on the key state as it leaves the queue.
void input_on_remove(const QueuedMsg&);
bool input_key_down(UINT vk);

}  // namespace w32x
