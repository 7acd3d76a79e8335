// Registered window classes.
#pragma once

#include <windows.h>

namespace w32x {

struct WindowClass {
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
};

// False when no class of that name (or atom) is registered.
bool window_class_find(LPCWSTR name, WindowClass& out);

}  // namespace w32x
