// The window manager's close request at random moments: each run starts the
// hopmeter binary on a private Xvfb, waits until its window is created, lets
// a random time pass and sends WM_PROTOCOLS / WM_DELETE_WINDOW (ICCCM
// 4.2.8.1): none at all up to 0.8 s (before the first frame, while it is
// drawn, during the first samples), or, in the runs with --screenshot,
// around the capture the worker makes 2 s after its start. Every run must
// end with status 0, whether the close or the written screenshot ends it.
//
// The request goes out on a connection that stays open, as a window
// manager's does: a client that disconnects right after sending can lose its
// last requests, because the server may see the hang-up before it reads them
// (measured on Xvfb: most of 500 such requests were never carried out).
// Several servers run side by side; each run's moment and mode follow from
// its number, printed on failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"
#include "private_xvfb.h"

extern char** environ;

namespace {

constexpr int kRuns = 200;
constexpr int kServers = 5;
constexpr int kLatestMs = 800;
// Around the screenshot's moment, which follows the window by a little.
constexpr int kShotFromMs = 1900, kShotToMs = 2500;

struct RunPlan {
    int index;
    bool screenshot;
    int delay_ms;
};

RunPlan plan_for(int index) {
    std::mt19937 rng(static_cast<unsigned>(index));
    RunPlan p{index, index % 3 == 2, 0};
    if (p.screenshot) {
        p.delay_ms = std::uniform_int_distribution<int>(kShotFromMs, kShotToMs)(rng);
        return p;
    }
    // One run in eight closes at once, while the window is still new.
    p.delay_ms = index % 8 == 0 ? 0 : std::uniform_int_distribution<int>(1, kLatestMs)(rng);
    return p;
}

std::string describe(const RunPlan& p) {
    return "run " + std::to_string(p.index) + (p.screenshot ? " (screenshot)" : "") + ", close " +
           std::to_string(p.delay_ms) + " ms after the window was created";
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// A stand-in for the window manager: one connection for all runs on its
// server, told about every new top-level window.
class Closer {
  public:
    explicit Closer(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = intern(c_, "WM_PROTOCOLS");
        delete_window_ = intern(c_, "WM_DELETE_WINDOW");
    }
    ~Closer() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_) && protocols_ && delete_window_; }

    // The next top-level window created, or 0 when the process behind
    // pidfd ends first.
    xcb_window_t wait_created(int pidfd) {
        for (;;) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
                xcb_window_t w = 0;
                if ((ev->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
                    const auto* cn = reinterpret_cast<xcb_create_notify_event_t*>(ev);
                    if (cn->parent == root_) w = cn->window;
                }
                std::free(ev);
                if (w) return w;
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {pidfd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return 0;
            if (xcb_connection_has_error(c_)) return 0;
        }
    }

    void send_close(xcb_window_t w) {
        xcb_client_message_event_t ev = {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = protocols_;
        ev.data.data32[0] = delete_window_;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c_);
    }

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = XCB_NONE;
    xcb_atom_t delete_window_ = XCB_NONE;
};

pid_t spawn_hopmeter(const std::string& display, const std::vector<std::string>& args,
                     const std::string& err_path) {
    std::vector<std::string> argv = {HOPMETER_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env = {"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    std::vector<char*> cenv;
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// One run; an empty text when it ended with status 0, else what went wrong.
// shots counts the screenshot runs that wrote their picture before the close
// came.
std::string close_once(const std::string& display, Closer& closer, const std::string& dir,
                       const RunPlan& plan, int* shots) {
    std::vector<std::string> args;
    if (plan.screenshot) args = {"--screenshot", dir + "/shot.png"};
    const std::string err_path = dir + "/stderr.txt";
    const pid_t pid = spawn_hopmeter(display, args, err_path);
    if (pid < 0) return "cannot start hopmeter";
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const xcb_window_t w = closer.wait_created(pidfd);
    close(pidfd);
    if (w) {
        std::this_thread::sleep_for(std::chrono::milliseconds(plan.delay_ms));
        closer.send_close(w);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (plan.screenshot && std::filesystem::remove(dir + "/shot.png")) ++*shots;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    const std::string how = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    return describe(plan) + ": ended with " + how + (w ? "" : " before its window existed") +
           "; stderr: " + e2e::read_file(err_path);
}

TEST(HopmeterCloseRequest, EndsWithStatusZeroWheneverTheRequestComes) {
    std::mutex mu;
    std::vector<std::string> failures;
    int exits = 0, shots = 0;
    std::vector<std::thread> servers;
    for (int s = 0; s < kServers; ++s) {
        servers.emplace_back([&, s] {
            testsupport::PrivateXvfb xvfb;
            Closer closer(xvfb.display());
            const std::string dir = e2e::make_temp_dir();
            if (xvfb.display().empty() || !closer.ok() || dir.empty()) {
                std::lock_guard<std::mutex> lock(mu);
                failures.push_back("server " + std::to_string(s) + " did not come up");
                return;
            }
            for (int i = s; i < kRuns; i += kServers) {
                int shot = 0;
                const std::string failure =
                    close_once(xvfb.display(), closer, dir, plan_for(i), &shot);
                std::lock_guard<std::mutex> lock(mu);
                shots += shot;
                if (failure.empty())
                    ++exits;
                else
                    failures.push_back(failure);
            }
            std::filesystem::remove_all(dir);
        });
    }
    for (std::thread& t : servers) t.join();
    int shot_runs = 0;
    for (int i = 0; i < kRuns; ++i) shot_runs += plan_for(i).screenshot ? 1 : 0;
    std::printf(
        "%d of %d runs ended with status 0; of %d screenshot runs, %d wrote the picture "
        "before the close came\n",
        exits, kRuns, shot_runs, shots);
    EXPECT_EQ(exits, kRuns);
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
