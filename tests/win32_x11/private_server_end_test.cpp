// A private server ends when the test lets it go, also one that takes its
// SIGTERM after its last look at its termination flag, just before it waits
// for its clients: Xvfb then sleeps until a client or its ten-minute
// screen-saver timer wakes it. A tracer (a process of its own, so that its
// stops are not taken by the destructor's waitpid) stops the server at the
// entry of epoll_wait and lets the destructor's SIGTERM be handled right
// there.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <private_xvfb.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Where a function of the C library lies in another process of the same
// program files: its offset in the library, added to the library's base in
// that process. 0 if not found.
uintptr_t libc_function_in(pid_t pid, const char* name) {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    void* own = libc ? dlsym(libc, name) : nullptr;
    Dl_info info;
    if (!own || !dladdr(own, &info)) return 0;
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(own) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/libc.so.6") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string range, perms, file_offset;
        fields >> range >> perms >> file_offset;
        if (std::stoull(file_offset, nullptr, 16) != 0) continue;
        return std::stoull(range.substr(0, range.find('-')), nullptr, 16) + offset;
    }
    return 0;
}

bool sigterm_pending(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) {
            if (std::stoull(line.substr(line.find(':') + 1), nullptr, 16) & (1ull << (SIGTERM - 1)))
                return true;
        }
    }
    return false;
}

// What the tracer reports through its pipe.
enum Report : char { kNotTraceable = 'n', kParked = 'p', kDelivered = 'd', kFailed = 'f' };

// The tracer's whole work; returns what it reports last.
Report trace(pid_t server, int report_fd) {
    const uintptr_t entry = libc_function_in(server, "epoll_wait");
    if (!entry) return kFailed;
    if (ptrace(PTRACE_ATTACH, server, nullptr, nullptr) != 0) return kNotTraceable;
    int status = 0;
    if (waitpid(server, &status, __WALL) != server || !WIFSTOPPED(status)) return kFailed;
    errno = 0;
    const long word = ptrace(PTRACE_PEEKTEXT, server, entry, nullptr);
    if (errno) return kFailed;
    const long trap = (word & ~0xffL) | 0xcc;
    if (ptrace(PTRACE_POKETEXT, server, entry, trap) != 0) return kFailed;
    // The idle server sleeps in epoll_wait; a signal it handles (the smart
    // scheduler's SIGALRM) sends it round its loop, past the flag, into the
    // breakpoint.
    if (ptrace(PTRACE_CONT, server, nullptr, SIGALRM) != 0) return kFailed;
    for (;;) {
        if (waitpid(server, &status, __WALL) != server || !WIFSTOPPED(status)) return kFailed;
        if (WSTOPSIG(status) == SIGTRAP) break;
        if (ptrace(PTRACE_CONT, server, nullptr, WSTOPSIG(status)) != 0) return kFailed;
    }
    user_regs_struct regs;
    if (ptrace(PTRACE_GETREGS, server, nullptr, &regs) != 0) return kFailed;
    regs.rip = entry;  // back over the trap, with the instruction restored
    if (ptrace(PTRACE_SETREGS, server, nullptr, &regs) != 0 ||
        ptrace(PTRACE_POKETEXT, server, entry, word) != 0) {
        return kFailed;
    }
    const char parked = kParked;
    if (write(report_fd, &parked, 1) != 1) return kFailed;
    // The destructor's SIGTERM waits while the server is stopped here; once
    // it is pending, resuming stops the server again to deliver it, before
    // epoll_wait runs.
    while (!sigterm_pending(server)) usleep(1000);
    if (ptrace(PTRACE_CONT, server, nullptr, nullptr) != 0) return kFailed;
    if (waitpid(server, &status, __WALL) != server || !WIFSTOPPED(status) ||
        WSTOPSIG(status) != SIGTERM) {
        return kFailed;
    }
    return ptrace(PTRACE_DETACH, server, nullptr, SIGTERM) == 0 ? kDelivered : kFailed;
}

TEST(PrivateServerEnd, EndsAServerThatTookItsSigtermAsItWentToSleep) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoint is written for x86-64";
#endif
    auto server = std::make_unique<testsupport::PrivateXvfb>();
    ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
    const pid_t pid = server->pid();
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t tracer = fork();
    if (tracer == 0) {
        close(pipe_fds[0]);
        const char last = trace(pid, pipe_fds[1]);
        _exit(write(pipe_fds[1], &last, 1) == 1 ? 0 : 1);
    }
    close(pipe_fds[1]);
    char report = kFailed;
    ASSERT_EQ(read(pipe_fds[0], &report, 1), 1);
    if (report == kNotTraceable) {
        waitpid(tracer, nullptr, 0);
        GTEST_SKIP() << "ptrace is not permitted here";
    }
    ASSERT_EQ(report, kParked);
    server.reset();  // returns once the server has ended
    ASSERT_EQ(read(pipe_fds[0], &report, 1), 1);
    close(pipe_fds[0]);
    waitpid(tracer, nullptr, 0);
    EXPECT_EQ(report, kDelivered) << "the SIGTERM was handled at epoll_wait's entry";
    const bool gone = kill(pid, 0) == -1 && errno == ESRCH;
    EXPECT_TRUE(gone) << "the server is still there";
}

}  // namespace
