// The background worker's self-pipe, stop signals and wait on POSIX
// systems: pipe2, sigaction for SIGINT, SIGTERM, SIGHUP and SIGUSR1 (and
// SIGPIPE and SIGXFSZ ignored), poll. The handlers do only what a signal
// handler may: a lock-free store and one write(2) (qz_note_stop), or
// _exit(2) when there is no worker.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "common/worker.h"
#include "common/worker_platform.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

extern "C" void on_stop_signal(int) {
    qz_note_stop();
}

// Without a worker there is no log to close: output lines are flushed as
// they are written, so ending here at once is an orderly end.
extern "C" void on_lone_stop_signal(int) {
    _exit(0);
}

// SA_RESTART, as signal() gives on glibc: the main loop's calls go on.
void install(void (*on_stop)(int)) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = SIG_IGN;
    for (int sig : kIgnoredSignals) sigaction(sig, &action, nullptr);
    action.sa_handler = on_stop;
    for (int sig : kStopSignals) sigaction(sig, &action, nullptr);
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

void qz_install_stop_handlers() {
    install(on_stop_signal);
}

void qz_install_lone_stop_handlers() {
    install(on_lone_stop_signal);
}
