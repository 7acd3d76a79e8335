// The background worker: its timetable driven with chosen times, its reading
// of the CPU counters, and whole processes (worker_probe, a stand-in
// application) that log, take a screenshot and end through a signal, a
// normal return from main or a refused log file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/worker.h"
#include "common/worker_schedule.h"
#include "worker_support.h"

namespace {

using namespace worker_support;

// --- Timetable ----------------------------------------------------------

// One wake-up of the worker's loop and what it must do then.
struct Turn {
    double elapsed;
    bool screenshot;
    bool sample;
    double sleep;
};

struct TimetableCase {
    const char* name;
    bool shot;
    bool logging;
    double interval;
    std::vector<Turn> turns;
};

class Timetable : public ::testing::TestWithParam<TimetableCase> {};

TEST_P(Timetable, EachTurnDoesWhatIsDue) {
    const TimetableCase& c = GetParam();
    QzWorkerPlan plan = qz_worker_plan(c.shot, c.logging, c.interval);
    for (const Turn& t : c.turns) {
        SCOPED_TRACE("elapsed " + std::to_string(t.elapsed));
        const QzWorkerStep step = qz_worker_step(plan, t.elapsed);
        EXPECT_EQ(step.screenshot, t.screenshot);
        EXPECT_EQ(step.sample, t.sample);
        if (t.screenshot) continue;
        if (std::isinf(t.sleep)) {
            EXPECT_EQ(step.sleep, t.sleep);
        } else {
            EXPECT_NEAR(step.sleep, t.sleep, 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worker, Timetable,
    ::testing::Values(
        // The first sample is written before the loop; the next is due one
        // interval later, and due times step from due times, not wake-ups.
        TimetableCase{"interval_steps",
                      false,
                      true,
                      5.0,
                      {{0.0, false, false, 5.0},
                       {4.999, false, false, 0.001},
                       {5.0, false, true, 5.0},
                       {5.004, false, false, 4.996},
                       {10.003, false, true, 4.997},
                       {15.0, false, true, 5.0}}},
        // A 12-second stall: one sample, the missed ones are dropped, and the
        // following one is due an interval after the late one.
        TimetableCase{"stall_skips_missed",
                      false,
                      true,
                      5.0,
                      {{5.0, false, true, 5.0},
                       {22.0, false, true, 5.0},
                       {22.5, false, false, 4.5},
                       {27.0, false, true, 5.0}}},
        // A late wake-up that still lands before the next due time keeps the
        // grid.
        TimetableCase{"late_but_not_missed",
                      false,
                      true,
                      5.0,
                      {{9.0, false, true, 1.0}, {10.0, false, true, 5.0}}},
        // Screenshot with samples every 0.5 s: samples at 0 (before the loop),
        // 0.5, 1.0 and 1.5, then the capture at 2.0 instead of a fifth.
        TimetableCase{"screenshot_with_logging",
                      true,
                      true,
                      0.5,
                      {{0.0, false, false, 0.5},
                       {0.5, false, true, 0.5},
                       {1.0, false, true, 0.5},
                       {1.5, false, true, 0.5},
                       {1.9, false, false, 0.1},
                       {2.0, true, false, 0}}},
        // The capture is the earlier due time when the interval is long.
        TimetableCase{
            "screenshot_before_long_interval",
            true,
            true,
            10.0,
            {{0.0, false, false, 2.0}, {1.25, false, false, 0.75}, {2.0, true, false, 0}}},
        TimetableCase{
            "screenshot_only",
            true,
            false,
            5.0,
            {{0.0, false, false, 2.0}, {1.999, false, false, 0.001}, {7.0, true, false, 0}}},
        // An interval of "inf" passes the option parser; nothing after the
        // first sample is ever due, and the wait is the longest there is.
        TimetableCase{"infinite_interval",
                      false,
                      true,
                      std::numeric_limits<double>::infinity(),
                      {{0.0, false, false, std::numeric_limits<double>::infinity()}}}),
    [](const ::testing::TestParamInfo<TimetableCase>& info) { return info.param.name; });

TEST(WorkerTimeout, RoundsUpAndStaysInRange) {
    struct Case {
        double remaining;
        int ms;
    };
    const Case cases[] = {
        {0.0005, 1},
        {0.001, 2},
        {1.0, 1001},
        {2147483.0, 2147483001},
        {2147483.5, INT_MAX},
        {1e300, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        // A deadline already past must not become poll()'s "no limit".
        {0.0, 0},
        {-0.5, 0},
        {-1e300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qz_worker_timeout_ms(c.remaining), c.ms) << "remaining " << c.remaining;
    }
}

// --- CPU counters -------------------------------------------------------

TEST(WorkerCounters, ReadFromFixtures) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"kernel_layout",
         "cpu  4705 356 584 3699 23 23 0 0 0 0\ncpu0 1393 76 123 3 4\n",
         {"4705", "584", "3699", "23"}},
        {"missing_file", nullptr, {"0", "0", "0", "0"}},
        {"empty_file", "", {"0", "0", "0", "0"}},
        {"first_line_not_cpu", "intr 5 6 7 8 9\ncpu 1 2 3 4 5\n", {"0", "0", "0", "0"}},
        {"short_line", "cpu 7 8 9\n", {"7", "9", "0", "0"}},
        {"garbage_stops_the_scan", "cpu 1 2 x 4 5\n", {"1", "0", "0", "0"}},
        {"no_line_end", "cpu 10 20 30 40 50", {"10", "30", "40", "50"}},
        {"largest_counter",
         "cpu 18446744073709551615 0 1 2 3\n",
         {"18446744073709551615", "1", "2", "3"}},
        // Too large for 64 bits: saturated rather than undefined.
        {"overflowing_counter",
         "cpu 99999999999999999999 0 1 2 3\n",
         {"18446744073709551615", "1", "2", "3"}},
    };
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.text != nullptr) write_file(path, c.text);
        EXPECT_EQ(qz_log_values_from(path.c_str()), c.values) << c.name;
    }
}

// The four counters of /proc/stat's "cpu" line, parsed here independently.
std::vector<unsigned long long> proc_cpu_counters() {
    std::ifstream in("/proc/stat");
    std::string word;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
    in >> word >> user >> nice >> system >> idle >> iowait;
    return {user, system, idle, iowait};
}

TEST(WorkerCounters, MatchTheKernelsCpuLine) {
    if (!std::filesystem::exists("/proc/stat")) GTEST_SKIP() << "no /proc/stat";
    const std::vector<unsigned long long> before = proc_cpu_counters();
    const std::vector<std::string> values = qz_log_values();
    const std::vector<unsigned long long> after = proc_cpu_counters();
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::regex_match(values[i], std::regex("0|[1-9][0-9]*"))) << values[i];
        const unsigned long long v = std::stoull(values[i]);
        EXPECT_LE(before[i], v) << "column " << i;
        EXPECT_LE(v, after[i]) << "column " << i;
    }
    EXPECT_GT(before[0] + before[2], 0u) << "a running system has spent user or idle time";
}

// --- Whole processes ----------------------------------------------------

int count_samples(const std::string& path) {
    int n = 0;
    for (const std::string& line : lines_of(read_file(path))) {
        if (line.find(",sample,") != std::string::npos) ++n;
    }
    return n;
}

// The log's whole layout: the header, samples only, and the one shutdown
// record last. Returns the number of samples.
int expect_log_ends_with_one_shutdown(const std::string& path) {
    const std::string text = read_file(path);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_FALSE(text.empty() || text.back() != '\n') << "the log ends mid-line";
    EXPECT_GE(lines.size(), 2u) << text;
    if (lines.size() < 2) return 0;
    EXPECT_EQ(lines.front(), kHeader);
    const std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
    const std::regex sample(stamp + ",hopmeter,sample,[0-9]+,[0-9]+,[0-9]+,[0-9]+");
    const std::regex shutdown(stamp + ",hopmeter,shutdown,,,,");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], sample)) << "line " << i + 1 << ": " << lines[i];
    }
    EXPECT_TRUE(std::regex_match(lines.back(), shutdown)) << lines.back();
    return static_cast<int>(lines.size()) - 2;
}

// False when the probe ended first.
bool wait_for_samples(Probe& probe, const std::string& path, int wanted) {
    while (count_samples(path) < wanted) {
        if (!probe.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct SignalCase {
    const char* name;
    int sig;
    bool pipe;  // false: the probe leaves no room for the self-pipe
};

class WorkerStopSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(WorkerStopSignal, EndsWithStatusZeroAndOneShutdownRecord) {
    const SignalCase& c = GetParam();
    TempDir dir;
    const std::string log = dir.file("logs/run.csv");
    std::map<std::string, std::string> env = {{"PROBE_MAIN", "wait"}};
    if (!c.pipe) env["PROBE_NO_PIPE"] = "1";
    Probe probe(WORKER_PROBE, {"--logging", log, "--interval", "0.05"}, env);
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(wait_for_samples(probe, log, 2)) << probe.wait().err;
    probe.send(c.sig);
    const Exit end = probe.wait();
    expect_quiet_exit_zero(end);
    EXPECT_GE(expect_log_ends_with_one_shutdown(log), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Worker, WorkerStopSignal,
    ::testing::Values(SignalCase{"sigint", SIGINT, true}, SignalCase{"sigterm", SIGTERM, true},
                      // Without the pipe the stop is seen at the next due time.
                      SignalCase{"sigterm_without_pipe", SIGTERM, false}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

struct ReturnCase {
    const char* name;
    const char* interval;
    int samples;  // main returns once the log holds these
    bool pipe;    // false: the probe leaves no room for the self-pipe
};

class WorkerNormalExit : public ::testing::TestWithParam<ReturnCase> {};

// main returns while the worker is busy sampling, or asleep until a due
// time far away: the exit handler stops it, and the record is written once.
TEST_P(WorkerNormalExit, LeavesExactlyOneShutdownRecord) {
    const ReturnCase& c = GetParam();
    TempDir dir;
    const std::string log = dir.file("run.csv");
    std::map<std::string, std::string> env = {
        {"PROBE_MAIN", "return-after=" + std::to_string(c.samples)}};
    if (!c.pipe) env["PROBE_NO_PIPE"] = "1";
    Probe probe(WORKER_PROBE, {"--logging", log, "--interval", c.interval}, env);
    ASSERT_TRUE(probe.started());
    const Exit end = probe.wait();
    expect_quiet_exit_zero(end);
    EXPECT_GE(expect_log_ends_with_one_shutdown(log), c.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Worker, WorkerNormalExit,
    ::testing::Values(ReturnCase{"while_sampling_fast", "0.001", 20, true},
                      // Only the first sample, which is written at once; the
                      // next would be due in 1000 s.
                      ReturnCase{"while_asleep", "1000", 1, true},
                      ReturnCase{"while_asleep_without_pipe", "1000", 1, false}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return info.param.name; });

TEST(WorkerNormalExit, AppendsToAnExistingLogWithoutASecondHeader) {
    TempDir dir;
    const std::string log = dir.file("run.csv");
    const std::string earlier =
        std::string(kHeader) + "\r\n" + "2024-03-05T17:04:09Z,hopmeter,shutdown,,,,\r\n";
    write_file(log, earlier);
    Probe probe(WORKER_PROBE, {"--logging", log, "--interval", "1000"},
                {{"PROBE_MAIN", "return-after=1"}});
    ASSERT_TRUE(probe.started());
    const Exit end = probe.wait();
    EXPECT_EQ(end.status, 0);
    const std::string text = read_file(log);
    ASSERT_EQ(text.compare(0, earlier.size(), earlier), 0) << text;
    const std::vector<std::string> added = lines_of(text.substr(earlier.size()));
    ASSERT_EQ(added.size(), 2u) << text;
    EXPECT_NE(added[0].find(",hopmeter,sample,"), std::string::npos) << added[0];
    EXPECT_NE(added[1].find(",hopmeter,shutdown,,,,"), std::string::npos) << added[1];
}

// The real clock: sample k cannot be written before k intervals have passed
// since the probe was started (the worker starts later still).
TEST(WorkerRealTime, SamplesAreNotWrittenBeforeTheyAreDue) {
    TempDir dir;
    const std::string log = dir.file("run.csv");
    const double interval = 0.25;
    const auto spawned = std::chrono::steady_clock::now();
    Probe probe(WORKER_PROBE, {"--logging", log, "--interval", "0.25"}, {{"PROBE_MAIN", "wait"}});
    ASSERT_TRUE(probe.started());
    std::vector<double> seen;  // seconds after spawning at which sample k showed up
    while (seen.size() < 5) {
        ASSERT_TRUE(probe.running()) << probe.wait().err;
        const int n = count_samples(log);
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - spawned;
        while (static_cast<int>(seen.size()) < n) seen.push_back(t.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    probe.send(SIGINT);
    const Exit end = probe.wait();
    EXPECT_EQ(end.status, 0);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_GE(seen[k], static_cast<double>(k) * interval) << "sample " << k;
    }
    EXPECT_GE(expect_log_ends_with_one_shutdown(log), 5);
}

// The real clock again: the worker is stopped (SIGSTOP) for four intervals.
// On resuming it writes one sample, not the missed ones in a burst; with
// samples 1.5 s apart, two in the same timestamp second can only come from
// a burst.
TEST(WorkerRealTime, AStallSkipsTheMissedSamples) {
    TempDir dir;
    const std::string log = dir.file("run.csv");
    Probe probe(WORKER_PROBE, {"--logging", log, "--interval", "1.5"}, {{"PROBE_MAIN", "wait"}});
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(wait_for_samples(probe, log, 2));
    probe.send(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    probe.send(SIGCONT);
    ASSERT_TRUE(wait_for_samples(probe, log, 4));
    probe.send(SIGINT);
    EXPECT_EQ(probe.wait().status, 0);
    std::vector<std::string> stamps;
    for (const std::string& line : lines_of(read_file(log))) {
        if (line.find(",sample,") != std::string::npos) stamps.push_back(line.substr(0, 20));
    }
    ASSERT_GE(stamps.size(), 4u);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        EXPECT_NE(stamps[i], stamps[i - 1]) << "samples " << i - 1 << " and " << i;
    }
}

TEST(WorkerStart, RefusedLogFileEndsWithStatusTwoAndLeavesItAlone) {
    TempDir dir;
    const std::string other = dir.file("other.csv");
    const std::string other_text = "a,b\n1,2\n";
    write_file(other, other_text);
    const std::string a_dir = dir.file("is_a_dir");
    std::filesystem::create_directory(a_dir);
    struct Case {
        std::string path;
        std::string err;
    };
    const Case cases[] = {
        {other, "error: logging file " + other + " exists with different header 'a,b', expected '" +
                    kHeader + "'; refusing to append/truncate\n"},
        {a_dir, "error: cannot open logging file " + a_dir + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        Probe probe(WORKER_PROBE, {"--logging", c.path}, {{"PROBE_MAIN", "wait"}});
        ASSERT_TRUE(probe.started());
        const Exit end = probe.wait();
        EXPECT_EQ(end.status, 2) << c.path;
        EXPECT_EQ(end.err, c.err);
    }
    EXPECT_EQ(read_file(other), other_text);
}

// Without --logging and --screenshot there is no worker and no log, and
// Ctrl+C still ends the process with status 0.
TEST(WorkerStart, WithoutOptionsAStopSignalEndsWithStatusZero) {
    Probe probe(WORKER_PROBE, {}, {{"PROBE_MAIN", "none"}});
    ASSERT_TRUE(probe.started());
    const Exit end = probe.wait();
    expect_quiet_exit_zero(end);
}

struct ShotCase {
    const char* name;
    const char* mode;  // PROBE_SHOT
    bool logging;
    bool quiet;
    int status;
    bool written;  // stderr says "screenshot written to"
};

class WorkerScreenshot : public ::testing::TestWithParam<ShotCase> {};

TEST_P(WorkerScreenshot, EndsTheProcessAfterTheCapture) {
    const ShotCase& c = GetParam();
    TempDir dir;
    const std::string shot = dir.file("shot.png");
    const std::string log = dir.file("run.csv");
    std::vector<std::string> args = {"--screenshot", shot};
    if (c.logging) args.insert(args.end(), {"--logging", log, "--interval", "0.5"});
    if (c.quiet) args.push_back("--quiet");
    Probe probe(WORKER_PROBE, args, {{"PROBE_MAIN", "wait"}, {"PROBE_SHOT", c.mode}});
    ASSERT_TRUE(probe.started());
    const Exit end = probe.wait();
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, c.status);
    if (c.status == 0) {
        EXPECT_EQ(end.err, c.written ? "screenshot written to " + shot + "\n" : "");
        // The double writes how long after the probe's start it was called.
        const double at = std::atof(read_file(shot).c_str());
        EXPECT_GE(at, 2.0) << "captured before the window had two seconds";
    } else {
        EXPECT_EQ(end.err, "error: XGetImage failed\n");
    }
    if (c.logging) {
        EXPECT_GE(expect_log_ends_with_one_shutdown(log), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worker, WorkerScreenshot,
    ::testing::Values(ShotCase{"written", "ok", false, false, 0, true},
                      ShotCase{"written_while_logging", "ok", true, false, 0, true},
                      ShotCase{"written_quietly", "ok", true, true, 0, false},
                      ShotCase{"failed", "fail", false, false, 1, false},
                      ShotCase{"failed_while_logging", "fail", true, false, 1, false}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return info.param.name; });

// The window is closed and main returns while a capture is under way: the
// program ends with main's status, and the capture's failure is not reported.
TEST(WorkerScreenshot, ClosingDuringTheCaptureEndsWithTheClosesStatus) {
    TempDir dir;
    const std::string shot = dir.file("shot.png");
    const std::string log = dir.file("run.csv");
    Probe probe(WORKER_PROBE, {"--screenshot", shot, "--logging", log, "--interval", "0.5"},
                {{"PROBE_MAIN", "return-on-capture"}, {"PROBE_SHOT", "close"}});
    ASSERT_TRUE(probe.started());
    const Exit end = probe.wait();
    expect_quiet_exit_zero(end);
    EXPECT_FALSE(std::filesystem::exists(shot));
    EXPECT_GE(expect_log_ends_with_one_shutdown(log), 1);
}

}  // namespace
