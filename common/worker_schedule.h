// The background worker's timetable and its reading of /proc/stat, apart
// from the thread so that they can be driven with chosen times and files.
#pragma once

#include <string>
#include <vector>

// --- Timetable ---

// Seconds after the worker's start at which the screenshot is taken.
inline constexpr double kQzScreenshotDelay = 2.0;

struct QzWorkerPlan {
    bool shot = false;       // a screenshot is due at kQzScreenshotDelay
    bool logging = false;    // samples are due every interval
    double interval = 5.0;   // seconds between samples
    double next_sample = 0;  // due time of the next sample
};

// What one turn of the worker's loop does at a given elapsed time.
struct QzWorkerStep {
    bool screenshot = false;  // take it now; nothing else happens this turn
    bool sample = false;      // write one sample now
    double sleep = 0;         // then wait this long; not positive: go on at once
};

// The plan right after the first sample, which is written at start.
QzWorkerPlan qz_worker_plan(bool shot, bool logging, double interval);
// Advances next_sample past elapsed when a sample is due; missed samples are
// skipped, not written in a burst.
QzWorkerStep qz_worker_step(QzWorkerPlan&, double elapsed);
// Milliseconds to wait for `remaining` seconds: rounded up so the wait
// never ends before the due time, 0 when nothing remains, capped at INT_MAX.
int qz_worker_timeout_ms(double remaining);

// --- Counters ---

// qz_log_values over another file than /proc/stat.
std::vector<std::string> qz_log_values_from(const char* path);
