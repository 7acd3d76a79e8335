// The table of live kernel handles, CloseHandle, and the per-thread
// last-error value of GetLastError/SetLastError.
//
// Handles are the objects' addresses, checked against the table before use,
// so CloseHandle twice or on a made-up value fails cleanly. The table has
// its own mutex; an object's own state is guarded by its module.
#include "kernel_handles.h"

#include <mutex>
#include <unordered_set>

namespace w32x {
namespace {

std::mutex g_mu;
std::unordered_set<KernelObject*> g_live;  // guarded by g_mu
thread_local DWORD g_last_error = ERROR_SUCCESS;

}  // namespace

HANDLE register_kernel_object(KernelObject* obj) {
    std::lock_guard lock(g_mu);
    g_live.insert(obj);
    return obj;
}

KernelObject* as_kernel_object(HANDLE h, KernelKind kind) {
    std::lock_guard lock(g_mu);
    auto it = g_live.find(static_cast<KernelObject*>(h));
    if (it == g_live.end() || (*it)->kind != kind) return nullptr;
    return *it;
}

KernelObject* unregister_kernel_object(HANDLE h) {
    std::lock_guard lock(g_mu);
    auto it = g_live.find(static_cast<KernelObject*>(h));
    if (it == g_live.end()) return nullptr;
    KernelObject* obj = *it;
    g_live.erase(it);
    return obj;
}

}  // namespace w32x

using namespace w32x;

extern "C" {

DWORD WINAPI GetLastError(void) {
    return g_last_error;
}

void WINAPI SetLastError(DWORD code) {
    g_last_error = code;
}

BOOL WINAPI CloseHandle(HANDLE h) {
    KernelObject* obj = unregister_kernel_object(h);
    if (!obj) return fail_with(ERROR_INVALID_HANDLE, FALSE);
    obj->close(obj);
    return TRUE;
}

}  // extern "C"
