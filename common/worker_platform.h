// The background worker's ties to the operating system: the self-pipe, the
// stop requests and the wait on the pipe. One unit per system carries them
// out (worker_posix.cpp, worker_win32.cpp); the build picks it.
#pragma once

// The self-pipe's ends, defined by the application's unit (also declared in
// common/worker.h, which a Windows unit here cannot include).
extern int g_qz_wait[2];

// --- Self-pipe (g_qz_wait) ---

// Fills g_qz_wait; leaves both ends at -1 when no pipe can be made.
void qz_make_self_pipe();
// Makes the read end readable; safe inside a signal handler.
void qz_poke_self_pipe();
// Returns once the read end is readable or the milliseconds have passed.
void qz_wait_self_pipe(int timeout_ms);

// --- Stop requests ---

// Sets g_qz_stop and pokes the self-pipe; the body of every stop handler.
void qz_note_stop();
// Routes the system's stop requests to qz_note_stop: SIGINT, SIGTERM,
// SIGHUP and SIGUSR1 on POSIX systems (where SIGPIPE and SIGXFSZ are
// ignored, so that a closed pipe or a file-size limit is a write error),
// SIGINT and SIGTERM, Ctrl+Break and the closing of the console on Windows.
void qz_install_stop_handlers();
// Without a worker: the same requests end the process with status 0 at
// once (standard output is flushed line by line, there is no log).
void qz_install_lone_stop_handlers();
