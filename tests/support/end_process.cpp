// A child can take its SIGTERM just after its last look at the flag its
// handler sets and before it waits for input, and then sleep on: Xvfb until
// a client or its screen-saver timer (ten minutes) wakes it, openbox until
// its next X event, which an idle test never sends (seen: a session's end
// waiting for openbox asleep in its main loop's poll). Each further signal
// ends that wait, so the signal is repeated until the child is gone.
#include "end_process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace testsupport {
namespace {

// How long a child may take to end before its SIGTERM is sent again; one
// that is going ends within milliseconds.
constexpr int kTermRepeatMs = 1000;

// Whether the child ends within `ms`: watched through its pidfd, or
// without one by looking for its exit every few milliseconds (reaping it).
bool ended_within(pid_t pid, int pidfd, int ms) {
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }
    for (int waited = 0; waited < ms; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

}  // namespace

void end_process(pid_t pid) {
    if (pid <= 0) return;
    // Readable once the child has ended (called by number: glibc's wrapper
    // is newer than some of the systems we build on).
    const int gone = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    do {
        ::kill(pid, SIGTERM);
    } while (!ended_within(pid, gone, kTermRepeatMs));
    if (gone >= 0) close(gone);
    waitpid(pid, nullptr, 0);
}

}  // namespace testsupport
