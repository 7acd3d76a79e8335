// A stand-in application for the worker tests: with the process-wide state
// of probe_globals.cpp (exactly as the application's unit defines it), it
// parses the common options, starts the worker and then behaves as
// PROBE_MAIN says:
//   wait            block until a signal ends the process
//   return-after=N  return from main once the log holds N samples
//   return-on-capture  return from main as soon as a capture has begun
//   none            raise SIGINT right after qz_start_common (returns 3 if
//                   it survives)
// PROBE_NO_PIPE=1 makes pipe2 fail as it does when descriptors run out,
// so that the worker runs without its self-pipe. (Lowering the descriptor
// limit instead would also starve the sanitizers' runtimes.)
// The window capture is replaced by one that PROBE_SHOT controls, so that
// the worker's screenshot paths run without a display:
//   ok     writes the seconds since the probe started into the file
//   fail   fails with "XGetImage failed"
//   close  signals main, then holds the capture until go_on() says no, and
//          fails with "XGetImage failed"
#include <sys/syscall.h>

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "common/options.h"
#include "common/screenshot.h"
#include "common/worker.h"

// The process-wide state is defined in probe_globals.cpp.

namespace {

const auto g_probe_start = std::chrono::steady_clock::now();
std::atomic<bool> g_capture_begun{false};

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int count_samples(const std::string& path) {
    std::ifstream in(path);
    int samples = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(",sample,") != std::string::npos) ++samples;
    }
    return samples;
}

void nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

// Takes the place of the C library's pipe2 for the whole program.
extern "C" int pipe2(int fds[2], int flags) {
    if (env_or_empty("PROBE_NO_PIPE") == "1") {
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(syscall(SYS_pipe2, fds, flags));
}

// The probe has no display layer; its display never goes away.
extern "C" int QZXDisplayLost(Display*) {
    return 0;
}

bool qz_screenshot_window(Display*, Window, int, int, const std::string& path, std::string& err,
                          bool (*go_on)()) {
    const std::string mode = env_or_empty("PROBE_SHOT");
    if (mode == "ok") {
        const std::chrono::duration<double> since =
            std::chrono::steady_clock::now() - g_probe_start;
        std::ofstream(path) << since.count() << "\n";
        return true;
    }
    if (mode == "close") {
        g_capture_begun = true;
        while (go_on != nullptr && go_on()) nap();
    }
    err = "XGetImage failed";
    return false;
}

int main(int argc, char** argv) {
    const int parsed =
        qz_options_parse(argc, argv, "hopmeter", "1.0.0", nullptr, {}, g_qz_log_columns, g_opts);
    if (parsed != kQzOptionsGoOn) return parsed == kQzOptionsAnswered ? 0 : 2;
    qz_start_common(nullptr, 0);
    qz_frame_drawn();  // the probe has no window to draw

    const std::string mode = env_or_empty("PROBE_MAIN");
    if (mode == "none") {
        std::raise(SIGINT);
        return 3;
    }
    if (mode.rfind("return-after=", 0) == 0) {
        const int wanted = std::atoi(mode.c_str() + std::strlen("return-after="));
        while (count_samples(g_opts.logging) < wanted) nap();
        return 0;
    }
    if (mode == "return-on-capture") {
        while (!g_capture_begun) nap();
        return 0;
    }
    for (;;) pause();
}
