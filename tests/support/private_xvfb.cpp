// Starts Xvfb on a display number of its own. The number is drawn at random
// from a wide range rather than left to -displayfd's lowest-free choice:
// servers of parallel tests come and go, and a number taken over while its
// previous server is still shutting down lets a client reach the dying one.
// -displayfd still tells when the server accepts connections. -noreset keeps
// the server from resetting when its last client leaves, which would drop a
// connection being opened at that moment.
//
// Xvfb can sleep through a SIGTERM, so it is ended by end_process, which
// repeats the signal.
#include "private_xvfb.h"

#include "end_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <random>

namespace testsupport {
namespace {

constexpr int kFirstDisplay = 200;
constexpr int kLastDisplay = 30000;
constexpr int kAttempts = 20;
constexpr int kReadyWaitMs = 20000;

// ":N". Built by appending: GCC 12 at -O3 takes ":" + std::string for a
// possibly overlapping memcpy and warns (a false -Wrestrict).
std::string display_name(int number) {
    std::string name = ":";
    name += std::to_string(number);
    return name;
}

// Starts Xvfb :number; its pid and whether it came up.
bool start_server(int number, const std::string& screen, pid_t* pid) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        const std::string display = display_name(number);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
               screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (*pid < 0) {
        close(fds[0]);
        return false;
    }
    std::string reported;
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, kReadyWaitMs) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        reported += c;
    }
    close(fds[0]);
    if (reported == std::to_string(number)) return true;
    ::kill(*pid, SIGKILL);  // the number was taken, or the server never came up
    waitpid(*pid, nullptr, 0);
    *pid = -1;
    return false;
}

}  // namespace

PrivateXvfb::PrivateXvfb(const std::string& screen) {
    std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> number(kFirstDisplay, kLastDisplay);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int n = number(pick);
        if (start_server(n, screen, &pid_)) {
            display_ = display_name(n);
            return;
        }
    }
}

PrivateXvfb::~PrivateXvfb() {
    end_process(pid_);
}

void PrivateXvfb::kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int run_with_display(const std::string& display, const std::string& command) {
    std::string line = "DISPLAY=" + display + " " + command;
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
