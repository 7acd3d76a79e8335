// The update area behind WM_PAINT.
#pragma once

#include <windows.h>

namespace w32x {

struct WindowObj;

// Adds `r` (null: the whole client area) to the area the next WM_PAINT
// repaints, and wakes the owner.
void window_invalidate(WindowObj*, const RECT* r);

}  // namespace w32x
