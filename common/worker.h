// The common background worker: CSV samples at the logging interval, the
// screenshot two seconds after start, and the orderly stop on SIGINT,
// SIGTERM, SIGHUP, SIGUSR1 and process exit. Started by qz_start_common when --logging or
// --screenshot was given.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "common/csv_logger.h"
#include "common/options.h"
#include "xlib/xlib.h"

// --- Process-wide state, defined by the application's own unit ---

extern QzOptions g_opts;                 // parsed before qz_start_common; read only here
extern QzCsvLogger g_logger;             // the one log file
extern std::mutex g_log_mu;              // serialises every use of g_logger after start-up
extern std::atomic<int> g_qz_stop;       // 1 once a stop signal arrived
extern int g_qz_wait[2];                 // self-pipe read and write ends; -1 while none
extern const char* const g_qz_app_name;  // the log's "app" column
extern const std::vector<std::string> g_qz_log_columns;  // the log's own columns

// --- Start and stop ---

// Once, on the main thread, right after the top-level window exists.
// Without --logging and --screenshot it only makes the stop signals end
// the process with status 0; exit(2) when the log file is refused.
void qz_start_common(Display*, Window);
// Once main's loop has ended, before the display is closed: stops the
// worker as qz_close_logger does and returns main's exit status, 1 (with
// its message on standard error) when a screenshot was asked for and the
// display went away before it was taken, else 0.
int qz_finish_common();
// After every complete frame, on the thread that draws (which holds the
// display lock from the frame's first draw to its flush). The screenshot
// waits for the first one.
void qz_frame_drawn();
// Exit handler: stops the worker, waits until it stands still (at most a
// second; then the process ends at once), then closes g_logger (its
// "shutdown" record). Safe to call more than once.
void qz_close_logger();

// --- The worker ---

// The thread's body. Ends the process itself (stop signal, screenshot),
// or returns once the exit handler has stopped it.
void qz_common_thread(Display*, Window);
// user, system, idle and iowait of /proc/stat's "cpu" line; zeros for
// whatever cannot be read.
std::vector<std::string> qz_log_values();
