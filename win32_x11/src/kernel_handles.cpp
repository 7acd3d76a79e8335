// The table of live kernel handles, CloseHandle, and the per-thread
// last-error value of GetLastError/SetLastError.
//
// Handles are the objects' addresses, checked against the table before use,
// so CloseHandle twice or on a made-up value fails cleanly. The table has
// its own mutex; an object's own state is guarded by its module.
#include "kernel_handles.h"

#include <mutex>
#include <unordered_map>

namespace w32x {
namespace {

std::mutex g_mu;
std::unordered_map<KernelObject*, std::shared_ptr<KernelObject>> g_live;  // guarded by g_mu
thread_local DWORD g_last_error = ERROR_SUCCESS;

}  // namespace

HANDLE register_kernel_object(KernelObject* obj) {
    std::shared_ptr<KernelObject> owner(obj, [](KernelObject* o) { o->close(o); });
    std::lock_guard lock(g_mu);
    g_live.emplace(obj, std::move(owner));
    return obj;
}

std::shared_ptr<KernelObject> as_kernel_object(HANDLE h, KernelKind kind) {
    std::lock_guard lock(g_mu);
    auto it = g_live.find(static_cast<KernelObject*>(h));
    if (it == g_live.end() || it->second->kind != kind) return nullptr;
    return it->second;
}

bool unregister_kernel_object(HANDLE h) {
    std::shared_ptr<KernelObject> obj;  // released after the lock
    std::lock_guard lock(g_mu);
    auto it = g_live.find(static_cast<KernelObject*>(h));
    if (it == g_live.end()) return false;
    obj = std::move(it->second);
    g_live.erase(it);
    return true;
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
    return unregister_kernel_object(h) ? TRUE : fail_with(ERROR_INVALID_HANDLE, FALSE);
}

}  // extern "C"
