// The background worker's self-pipe, stop requests and wait on Windows.
//
// The self-pipe is a C runtime _pipe in binary mode; its read end cannot be
// polled, so the wait probes it every kQzProbePeriodMs against the
// millisecond tick counter (qz_probe_wait): readable when PeekNamedPipe
// reports bytes, or when that query fails on a handle that is no pipe; a
// descriptor without a system handle is asked as a socket with a
// zero-timeout select. Stop requests: SIGINT (Ctrl+C, raised by the C
// runtime's own console handler) and SIGTERM through signal(); Ctrl+Break
// and the closing of the console window through SetConsoleCtrlHandler. All
// of them end in qz_note_stop, so the worker writes the one "shutdown"
// record and ends the process.
//
// Relies on: the documented console control handler rules (handlers run on
// a thread of their own, last registered first; after CTRL_CLOSE_EVENT the
// system ends the process once the handler returns). This unit must not
// see xlib/xlib.h: its ControlMask and friends collide with <windows.h>.
// winsock2.h must come before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdlib>

#include "common/worker_platform.h"
#include "common/worker_probe.h"

namespace {

// After a console close the system ends the process when the handler
// returns; the handler gives the worker this long to write the record.
constexpr unsigned kCloseGraceMs = 4000;

extern "C" void on_signal(int) {
    qz_note_stop();
}

bool descriptor_readable(void* ctx) {
    const int fd = *static_cast<const int*>(ctx);
    const intptr_t os = _get_osfhandle(fd);
    if (os == -1 || os == -2) {
        // No system handle: a socket descriptor. A failed select counts as
        // readable, so that the worker looks at the stop flag again.
        const SOCKET s = static_cast<SOCKET>(fd);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval zero = {0, 0};
        return select(0, &set, nullptr, nullptr, &zero) != 0;
    }
    const HANDLE h = reinterpret_cast<HANDLE>(os);
    DWORD available = 0;
    if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return available != 0;
    return GetFileType(h) != FILE_TYPE_PIPE;
}

unsigned long long tick_ms() {
    return GetTickCount64();
}

void sleep_ms(unsigned ms) {
    Sleep(ms);
}

BOOL WINAPI on_console_control(DWORD type) {
    switch (type) {
        case CTRL_BREAK_EVENT:
            qz_note_stop();
            return TRUE;
        case CTRL_CLOSE_EVENT: {
            qz_note_stop();
            const unsigned long long start = GetTickCount64();
            while (GetTickCount64() - start < kCloseGraceMs) Sleep(kQzProbePeriodMs);
            return TRUE;
        }
        default:
            return FALSE;  // Ctrl+C: the C runtime's handler raises SIGINT
    }
}

}  // namespace

// _write on a full pipe would block this handler's thread only; the worker
// ends the process at the first byte, so a full pipe never happens.
void qz_poke_self_pipe() {
    if (g_qz_wait[1] < 0) return;
    const char byte = 1;
    const int written = _write(g_qz_wait[1], &byte, 1);
    (void)written;
}

// Not inherited, so that child processes do not hold it.
void qz_make_self_pipe() {
    int fds[2];
    if (_pipe(fds, 4096, _O_BINARY | _O_NOINHERIT) != 0) return;  // tolerated
    g_qz_wait[0] = fds[0];
    g_qz_wait[1] = fds[1];
}

void qz_wait_self_pipe(int timeout_ms) {
    int fd = g_qz_wait[0];
    const QzProbeWait wait = {descriptor_readable, &fd, tick_ms, sleep_ms};
    qz_probe_wait(wait, timeout_ms);
}

void qz_install_stop_handlers() {
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

namespace {

extern "C" void on_lone_signal(int) {
    std::_Exit(0);
}

}  // namespace

void qz_install_lone_stop_handlers() {
    std::signal(SIGTERM, on_lone_signal);
    std::signal(SIGINT, on_lone_signal);
}
