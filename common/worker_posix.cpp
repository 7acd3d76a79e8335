// The background worker's self-pipe, stop signals and wait on POSIX
// systems: pipe2, sigaction for SIGINT and SIGTERM, poll.
// Both handlers do only what a signal handler may: a lock-free store and
// one write(2) (qz_note_stop).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "common/worker.h"
#include "common/worker_platform.h"

namespace {

extern "C" void on_sigterm(int) {
    qz_note_stop();
}
extern "C" void on_sigint(int) {
    qz_note_stop();
}

}  // namespace

// The byte is never read back.
void qz_poke_self_pipe() {
    if (g_qz_wait[1] < 0) return;
    const char byte = 1;
    const ssize_t written = write(g_qz_wait[1], &byte, 1);
    (void)written;  // a full pipe is readable already
}

// Non-blocking, so that no signal handler can ever block on a full pipe;
// close-on-exec, so that child processes do not hold it.
void qz_make_self_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // tolerated: stops wait for a due time
    g_qz_wait[0] = fds[0];
    g_qz_wait[1] = fds[1];
}

void qz_wait_self_pipe(int timeout_ms) {
    pollfd fd = {g_qz_wait[0], POLLIN, 0};
    poll(&fd, 1, timeout_ms);
}

// SA_RESTART, as signal() gives on glibc: the main loop's calls go on.
void qz_install_stop_handlers() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_sigterm;
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = on_sigint;
    sigaction(SIGINT, &action, nullptr);
}
