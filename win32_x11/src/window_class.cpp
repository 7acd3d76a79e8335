// Window classes (RegisterClassExW) and the module and cursor handles a
// class names. Classes are looked up by name, case-insensitively for ASCII
// as on Windows, or by the atom RegisterClassExW returned.
//
// Limits: cursors are accepted but the X window keeps the server's default
// cursor; there is one module, the program.
#include <algorithm>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "window_class.h"

namespace w32x {
namespace {

struct ClassEntry {
    std::wstring name;
    ATOM atom;
    WindowClass cls;
};

std::mutex g_mu;
std::vector<ClassEntry> g_classes;
ATOM g_next_atom = 0xC000;  // Windows' range for registered class atoms

struct CursorObj {
    int id;
};
constexpr CursorObj kCursors[] = {{32512}, {32513}, {32514}, {32515}, {32649}};
const char g_module = 0;

bool is_atom(LPCWSTR name) {
    return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF;
}

bool same_name(const std::wstring& a, LPCWSTR b) {
    size_t n = std::wcslen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

ClassEntry* find_locked(LPCWSTR name) {
    for (ClassEntry& e : g_classes) {
        if (is_atom(name) ? e.atom == reinterpret_cast<ULONG_PTR>(name) : same_name(e.name, name)) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

bool window_class_find(LPCWSTR name, WindowClass& out) {
    if (!name) return false;
    std::lock_guard<std::mutex> lock(g_mu);
    ClassEntry* e = find_locked(name);
    if (!e) return false;
    out = e->cls;
    return true;
}

}  // namespace w32x

using namespace w32x;

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || !wc->lpszClassName ||
        is_atom(wc->lpszClassName) || wc->lpszClassName[0] == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mu);
    if (find_locked(wc->lpszClassName)) return 0;  // ERROR_CLASS_ALREADY_EXISTS
    ClassEntry e{wc->lpszClassName, g_next_atom++, {wc->style, wc->lpfnWndProc, wc->hInstance}};
    g_classes.push_back(e);
    return e.atom;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (instance || !is_atom(name)) return nullptr;  // no cursor resources of our own
    for (const CursorObj& c : kCursors) {
        if (reinterpret_cast<ULONG_PTR>(name) == static_cast<ULONG_PTR>(c.id)) {
            return reinterpret_cast<HCURSOR>(const_cast<CursorObj*>(&c));
        }
    }
    return nullptr;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
    if (name) return nullptr;
    return reinterpret_cast<HMODULE>(const_cast<char*>(&g_module));
}

}  // extern "C"
