// The common background worker: one detached thread that writes a CSV
// sample of the CPU counters at the logging interval and, with
// --screenshot, captures the window two seconds after it started and ends
// the process. The stop requests (SIGINT, SIGTERM, SIGHUP and SIGUSR1 on
// POSIX systems) only raise g_qz_stop and write one byte into a self-pipe;
// the worker, woken by it, writes the log's "shutdown" record and ends the
// process with status 0. Without a worker there is nothing to record and a
// stop request ends the process with status 0 at once.
//
// Stopping at exit: when main's loop ends, qz_finish_common (or, for any
// other exit, the exit handler qz_close_logger) raises g_stopping under
// g_log_mu, wakes the worker and waits until it has parked; the worker
// looks at g_stopping before every use of shared state (the logger, the
// options, the display, standard error) and parks at the first look. Only
// then is the logger closed, so every way out writes exactly one
// "shutdown" record. The wait is bounded: a worker still busy after a
// second (a huge capture, a slow disk) is not waited for; the log is
// closed and the process ends at once with the status it was ending with.
//
// Relies on: the CSV logger, the window capture, and worker_platform.h for
// the self-pipe and the stop signals (one unit per system). Start reading at
// qz_start_common.
#include "common/worker.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "common/png_writer.h"
#include "common/screenshot.h"
#include "common/worker_platform.h"
#include "common/worker_schedule.h"

static_assert(std::atomic<int>::is_always_lock_free,
              "g_qz_stop is stored by signal handlers, which may use lock-free atomics only");

namespace {

// How long a failed capture waits for the exit handler before it reports:
// a window that main closed on its way out makes the read fail first.
constexpr double kExitGrace = 0.3;
// The longest the end of the program waits for the worker to stand still.
constexpr std::chrono::seconds kStopWait{1};
// How often a capture that is due looks whether the first frame is done.
constexpr double kFramePoll = 0.05;

std::atomic<bool> g_frame_drawn{false};

// The worker's own copy of what it needs from g_opts, taken at its start.
struct WorkerJob {
    std::string screenshot;
    bool logging = false;
    double interval = 5.0;
    int verbosity = 0;
};

// Guarded by g_log_mu.
bool g_started = false;       // a worker thread was started
bool g_stopping = false;      // the process is ending: the worker must stand still
bool g_parked = false;        // the worker saw g_stopping and touches nothing shared again
bool g_shot_written = false;  // the picture is on disk, whoever ends the process
std::thread::id g_worker_id;  // to let an exit on the worker's own thread skip the wait
Display* g_worker_display = nullptr;
// With g_log_mu: the exit handler waits for g_parked, and a worker without
// a self-pipe sleeps on it so that the exit handler can wake it.
std::condition_variable g_wake;

using Clock = std::chrono::steady_clock;

// Reports a write error of the log once; the caller holds g_log_mu.
void report(const std::string& new_error) {
    if (!new_error.empty()) std::fprintf(stderr, "error: %s\n", new_error.c_str());
}

void close_log_locked() {
    std::string new_error;
    g_logger.close(&new_error);
    report(new_error);
}

// Takes g_log_mu before the worker touches shared state. Once the process
// is ending it records that the worker stands still and hands back no
// lock; the caller then returns without touching anything shared.
std::unique_lock<std::mutex> worker_enter() {
    std::unique_lock<std::mutex> lock(g_log_mu);
    if (g_stopping) {
        g_parked = true;
        g_wake.notify_all();
        lock.unlock();
    }
    return lock;
}

// The caller holds g_log_mu, so nothing is logged after the record.
[[noreturn]] void worker_finish(int status) {
    close_log_locked();
    std::_Exit(status);  // no exit handlers: they would wait for this thread
}

double elapsed_since(Clock::time_point start) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return static_cast<double>(ms.count()) / 1000.0;
}

// Until the self-pipe is readable or the time has passed. Once a byte is in
// the pipe it stays readable, which is fine: it means that a stop was
// asked for, and the loop does not sleep again. Without the pipe a stop
// request cannot wake the worker, so it looks at the stop flag at least
// once per kStopWait.
void worker_wait(double seconds) {
    const int timeout_ms = qz_worker_timeout_ms(seconds);
    if (g_qz_wait[0] >= 0) {
        qz_wait_self_pipe(timeout_ms);  // readable, timed out or interrupted: the loop looks again
        return;
    }
    const auto wait =
        std::min<std::chrono::milliseconds>(std::chrono::milliseconds(timeout_ms), kStopWait);
    std::unique_lock<std::mutex> lock(g_log_mu);
    g_wake.wait_for(lock, wait, [] { return g_stopping; });
}

// False once the worker has to stand still.
bool worker_sample() {
    std::unique_lock<std::mutex> lock = worker_enter();
    if (!lock.owns_lock()) return false;
    const std::vector<std::string> values = qz_log_values();
    if (g_logger.fp != nullptr && !g_logger.closed) {
        std::string new_error;
        g_logger.log(values, "sample", &new_error);
        report(new_error);
    }
    return true;
}

bool capture_may_go_on() {
    std::lock_guard<std::mutex> lock(g_log_mu);
    return !g_stopping;
}

// A window whose first frame is not finished shows its background only (a
// slow start, a loaded machine): the capture waits for it, as it waits for
// a stop request. False once the worker has to stand still.
bool wait_for_first_frame() {
    while (!g_frame_drawn.load()) {
        {
            std::unique_lock<std::mutex> lock = worker_enter();
            if (!lock.owns_lock()) return false;
            if (g_qz_stop.load() != 0) worker_finish(0);
        }
        worker_wait(kFramePoll);
    }
    return true;
}

// Ends the process, or returns once the worker has to stand still.
void worker_capture(Display* display, Window window, const WorkerJob& job) {
    // Without a window (it could not be made) no frame will come; the
    // capture then fails as it should.
    if (window != 0 && !wait_for_first_frame()) return;
    std::string err;
    const bool ok =
        qz_screenshot_window(display, window, 0, 0, job.screenshot, err, capture_may_go_on);
    if (!ok) worker_wait(kExitGrace);
    {
        std::lock_guard<std::mutex> lock(g_log_mu);
        g_shot_written = ok;
    }
    std::unique_lock<std::mutex> lock = worker_enter();
    if (!lock.owns_lock()) return;
    if (ok) {
        if (job.verbosity >= 0) {
            std::fprintf(stderr, "screenshot written to %s\n", job.screenshot.c_str());
        }
        worker_finish(0);
    }
    std::fprintf(stderr, "error: %s\n", err.c_str());
    worker_finish(1);
}

void start_worker(Display* display, Window window) {
    std::unique_lock<std::mutex> lock(g_log_mu);
    try {
        std::thread worker(qz_common_thread, display, window);
        g_worker_id = worker.get_id();
        g_worker_display = display;
        g_started = true;
        worker.detach();
    } catch (const std::system_error& e) {
        lock.unlock();  // the exit handler takes it
        std::fprintf(stderr, "error: cannot start the background worker: %s\n", e.what());
        std::exit(1);
    }
}

// Makes the worker stand still and closes the log. The caller holds
// g_log_mu. A worker that does not stand still within kStopWait is left
// behind: the process ends at once with `status`, after `failure` (if any)
// on standard error.
void stop_worker(std::unique_lock<std::mutex>& lock, int status, const char* failure) {
    if (g_started && std::this_thread::get_id() != g_worker_id) {
        g_stopping = true;
        qz_poke_self_pipe();
        g_wake.notify_all();
        if (!g_wake.wait_for(lock, kStopWait, [] { return g_parked; })) {
            if (failure != nullptr) std::fprintf(stderr, "error: %s\n", failure);
            close_log_locked();
            std::fflush(nullptr);
            std::_Exit(status);
        }
    }
    close_log_locked();
}

}  // namespace

// Keeps errno for the code that the handler interrupted.
void qz_note_stop() {
    const int saved_errno = errno;
    g_qz_stop.store(1);
    qz_poke_self_pipe();
    errno = saved_errno;
}

void qz_start_common(Display* display, Window window) {
    static bool started = false;  // main thread only
    if (started) return;
    started = true;
    if (g_opts.screenshot.empty() && g_opts.logging.empty()) {
        qz_install_lone_stop_handlers();
        return;
    }
    // Refused before the window shows, as a refused log is: a FIFO there
    // would otherwise block the capture.
    if (!g_opts.screenshot.empty()) {
        const std::string problem = qz_png_target_problem(g_opts.screenshot);
        if (!problem.empty()) {
            std::fprintf(stderr, "error: %s\n", problem.c_str());
            std::exit(1);
        }
    }
    qz_make_self_pipe();
    if (!g_opts.logging.empty()) {
        std::string err;
        if (!g_logger.open(g_opts.logging, g_qz_app_name, g_qz_log_columns, err)) {
            std::fprintf(stderr, "error: %s\n", err.c_str());
            std::exit(2);
        }
    }
    std::atexit(qz_close_logger);
    qz_install_stop_handlers();
    start_worker(display, window);
}

void qz_frame_drawn() {
    g_frame_drawn.store(true);
}

void qz_close_logger() {
    std::unique_lock<std::mutex> lock(g_log_mu);
    stop_worker(lock, 0, nullptr);
}

int qz_finish_common() {
    // Asked before g_log_mu is taken: the capture holds the display lock
    // while it asks whether it may go on.
    const bool lost = g_worker_display != nullptr && QZXDisplayLost(g_worker_display) != 0;
    std::unique_lock<std::mutex> lock(g_log_mu);
    const bool shot = g_started && !g_opts.screenshot.empty();
    // A window that went away with its server was not closed by the user:
    // the picture asked for can no longer be taken, which is a failure.
    const char* const failure = "the display went away before the screenshot";
    stop_worker(lock, shot && lost ? 1 : 0, shot && lost ? failure : nullptr);
    if (shot && g_shot_written) {
        if (g_opts.verbosity >= 0) {
            std::fprintf(stderr, "screenshot written to %s\n", g_opts.screenshot.c_str());
        }
        return 0;
    }
    if (!(shot && lost)) return 0;
    std::fprintf(stderr, "error: %s\n", failure);
    return 1;
}

void qz_common_thread(Display* display, Window window) {
    const Clock::time_point start = Clock::now();
    WorkerJob job;
    {
        std::unique_lock<std::mutex> lock = worker_enter();
        if (!lock.owns_lock()) return;
        job.screenshot = g_opts.screenshot;
        job.logging = !g_opts.logging.empty();
        job.interval = g_opts.interval;
        job.verbosity = g_opts.verbosity;
    }
    if (job.logging && !worker_sample()) return;  // the first sample at once
    QzWorkerPlan plan = qz_worker_plan(!job.screenshot.empty(), job.logging, job.interval);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock = worker_enter();
            if (!lock.owns_lock()) return;
            if (g_qz_stop.load() != 0) worker_finish(0);
        }
        const QzWorkerStep step = qz_worker_step(plan, elapsed_since(start));
        if (step.screenshot) {
            worker_capture(display, window, job);
            return;
        }
        if (step.sample && !worker_sample()) return;
        if (step.sleep > 0) worker_wait(step.sleep);
    }
}
