// Child processes by id, for tools written in the manner of a Unix parent:
// the tool hands over the process handle it got when it started the child,
// and polls and kills by id. Win32 cannot wait for a bare process id.
//
// The registry owns the handles it holds and closes each when the child's
// exit has been reported.
#include "internal.h"

namespace xlib_win32 {

namespace {

std::map<int, HANDLE> g_children;  // under g_mu

constexpr DWORD kStillActive = 259;  // STILL_ACTIVE: GetExitCodeProcess while running

}  // namespace

}  // namespace xlib_win32

using namespace xlib_win32;

extern "C" {

int qz_win32_register_child(int pid, void* handle) {
    Lock lock(g_mu);
    g_children[pid] = static_cast<HANDLE>(handle);
    return 0;
}

int qz_win32_child_exited(int pid, int* status) {
    Lock lock(g_mu);
    auto it = g_children.find(pid);
    if (it == g_children.end()) return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(it->second, &code)) return -1;
    // A child whose real exit code is 259 is indistinguishable from a running
    // one, and is reported as running.
    if (code == kStillActive) return 0;
    if (status) *status = static_cast<int>(code & 0xFF);
    CloseHandle(it->second);
    g_children.erase(it);
    return pid;
}

int qz_win32_kill_child(int pid) {
    Lock lock(g_mu);
    auto it = g_children.find(pid);
    if (it != g_children.end()) return TerminateProcess(it->second, 1) ? 0 : -1;
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!h) return -1;
    BOOL ok = TerminateProcess(h, 1);
    CloseHandle(h);
    return ok ? 0 : -1;
}

}  // extern "C"
