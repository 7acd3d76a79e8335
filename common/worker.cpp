// The common background worker: one detached thread that writes a CSV
// sample of the CPU counters at the logging interval and, with
// --screenshot, captures the window two seconds after it started and ends
// the process. SIGINT and SIGTERM only raise g_qz_stop and write one byte
// into a self-pipe; the worker, woken by it, writes the log's "shutdown"
// record and ends the process with status 0.
//
// Stopping at exit: when main returns, exit handlers and then static
// destructors run while the detached worker may still be busy. The exit
// handler qz_close_logger therefore raises g_stopping under g_log_mu, wakes
// the worker and waits until it has parked; the worker looks at g_stopping
// before every use of shared state (the logger, the options, the display,
// standard error) and parks at the first look. Only then is the logger
// closed, so every way out writes exactly one "shutdown" record.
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

#include "common/screenshot.h"
#include "common/worker_platform.h"
#include "common/worker_schedule.h"

static_assert(std::atomic<int>::is_always_lock_free,
              "g_qz_stop is stored by signal handlers, which may use lock-free atomics only");

namespace {

// How long a failed capture waits for the exit handler before it reports:
// a window that main closed on its way out makes the read fail first.
constexpr double kExitGrace = 0.3;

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
std::thread::id g_worker_id;  // to let an exit on the worker's own thread skip the wait
// With g_log_mu: the exit handler waits for g_parked, and a worker without
// a self-pipe sleeps on it so that the exit handler can wake it.
std::condition_variable g_wake;

using Clock = std::chrono::steady_clock;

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
    g_logger.close();
    std::_Exit(status);  // no exit handlers: they would wait for this thread
}

double elapsed_since(Clock::time_point start) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return static_cast<double>(ms.count()) / 1000.0;
}

// Until the self-pipe is readable or the time has passed. Once a byte is in
// the pipe it stays readable, which is fine: it means that a stop was
// asked for, and the loop does not sleep again.
void worker_wait(double seconds) {
    const int timeout_ms = qz_worker_timeout_ms(seconds);
    if (g_qz_wait[0] >= 0) {
        qz_wait_self_pipe(timeout_ms);  // readable, timed out or interrupted: the loop looks again
        return;
    }
    std::unique_lock<std::mutex> lock(g_log_mu);
    g_wake.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return g_stopping; });
}

// False once the worker has to stand still.
bool worker_sample() {
    std::unique_lock<std::mutex> lock = worker_enter();
    if (!lock.owns_lock()) return false;
    const std::vector<std::string> values = qz_log_values();
    if (g_logger.fp != nullptr && !g_logger.closed) g_logger.log(values, "sample");
    return true;
}

bool capture_may_go_on() {
    std::lock_guard<std::mutex> lock(g_log_mu);
    return !g_stopping;
}

// Ends the process, or returns once the worker has to stand still.
void worker_capture(Display* display, Window window, const WorkerJob& job) {
    std::string err;
    const bool ok =
        qz_screenshot_window(display, window, 0, 0, job.screenshot, err, capture_may_go_on);
    if (!ok) worker_wait(kExitGrace);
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
        g_started = true;
        worker.detach();
    } catch (const std::system_error& e) {
        lock.unlock();  // the exit handler takes it
        std::fprintf(stderr, "error: cannot start the background worker: %s\n", e.what());
        std::exit(1);
    }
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
    if (g_opts.screenshot.empty() && g_opts.logging.empty()) return;
    static bool started = false;  // main thread only
    if (started) return;
    started = true;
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

void qz_close_logger() {
    std::unique_lock<std::mutex> lock(g_log_mu);
    if (g_started && std::this_thread::get_id() != g_worker_id) {
        g_stopping = true;
        qz_poke_self_pipe();
        g_wake.notify_all();
        g_wake.wait(lock, [] { return g_parked; });
    }
    g_logger.close();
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
