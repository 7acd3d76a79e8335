// Kernel objects behind HANDLE values (processes so far) and the thread's
// last-error value.
//
// Every kernel handle points at a struct that begins with KernelObject; the
// table of live objects lets CloseHandle and the process calls reject a
// stale or made-up handle with ERROR_INVALID_HANDLE instead of crashing.
// Callers hold a reference while they use an object, so closing a handle
// while another thread is inside a call on it frees the object afterwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace w32x {

enum class KernelKind : uint32_t { process };

struct KernelObject {
    KernelKind kind;
    void (*close)(KernelObject*) = nullptr;  // frees the object
};

// ---- Handles ----

// Makes `obj` a live handle (kind and close must be set already); `close`
// runs when the handle is closed and no call is using the object.
HANDLE register_kernel_object(KernelObject* obj);
// Null for anything that is not a live object of that kind; any value is safe.
std::shared_ptr<KernelObject> as_kernel_object(HANDLE, KernelKind);
// Removes the handle from the live table; false if it was not live.
bool unregister_kernel_object(HANDLE);

// ---- Errors ----

// SetLastError(code) and returns `result`, for one-line failure returns.
template <typename T>
T fail_with(DWORD code, T result) {
    SetLastError(code);
    return result;
}

}  // namespace w32x
