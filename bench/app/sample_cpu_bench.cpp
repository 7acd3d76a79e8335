// hopmeter's own CPU time per sample while it watches at the default 1 s
// interval, against `vmstat 1` over the same 30 seconds (the baseline: the
// system's own tool reading the same kernel counters once a second). Runs
// the real binary on DISPLAY; reads hopmeter's user + system time from
// /proc/<pid>/stat before and after, and vmstat's from wait4. One
// iteration of 30 s.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// utime + stime of a process, in seconds; -1 when it cannot be read.
double process_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    // Fields after the command: state is field 3; utime and stime are 14, 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::strtoull(f.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(f.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Starts argv with standard output into a pipe; its read end in *out.
pid_t spawn(const char* const* argv, int* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    *out = fds[0];
    return pid;
}

// Appends what the descriptor has; blocks only when block is set. False at
// end of file.
bool read_some(int fd, std::string& text, bool block) {
    if (!block) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return true;
    }
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, static_cast<std::size_t>(n));
    return true;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void HopmeterCpuPerSampleAgainstVmstat(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    for (auto _ : state) {
        const char* hop_argv[] = {HOPMETER_EXE, nullptr};
        int hop_fd = -1;
        const pid_t hop = spawn(hop_argv, &hop_fd);
        std::string hop_text;
        // Watching has begun once the first sample's bar line is complete.
        while (hop > 0 && hop_text.find("history") == std::string::npos)
            if (!read_some(hop_fd, hop_text, true)) break;
        if (hop <= 0 || hop_text.find("history") == std::string::npos) {
            state.SkipWithError("hopmeter did not sample");
            return;
        }
        const int samples0 = count_of(hop_text, "ctx switches: ");
        const double hop_cpu0 = process_cpu_seconds(hop);
        const char* vm_argv[] = {"vmstat", "-n", "1", "31", nullptr};
        int vm_fd = -1;
        const pid_t vm = spawn(vm_argv, &vm_fd);
        std::string vm_text;
        // vmstat paces the window: its 31 lines take 30 s.
        while (read_some(vm_fd, vm_text, true)) read_some(hop_fd, hop_text, false);
        const double hop_cpu1 = process_cpu_seconds(hop);
        for (pollfd p{hop_fd, POLLIN, 0}; poll(&p, 1, 0) > 0;)
            if (!read_some(hop_fd, hop_text, true)) break;
        const int samples = count_of(hop_text, "ctx switches: ") - samples0;
        int status = 0;
        rusage usage{};
        wait4(vm, &status, 0, &usage);
        kill(hop, SIGKILL);
        waitpid(hop, nullptr, 0);
        close(hop_fd);
        close(vm_fd);
        const int vm_lines = count_of(vm_text, "\n") - 2;  // less the two header lines
        const double vm_cpu =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        const double hop_per_sample = samples > 0 ? (hop_cpu1 - hop_cpu0) / samples : 0;
        const double vm_per_line = vm_lines > 0 ? vm_cpu / vm_lines : 0;
        state.SetIterationTime(30.0);
        state.counters["samples"] = samples;
        state.counters["hop_cpu_ms"] = (hop_cpu1 - hop_cpu0) * 1e3;
        state.counters["hop_ms_per_sample"] = hop_per_sample * 1e3;
        state.counters["vmstat_lines"] = vm_lines;
        state.counters["vmstat_cpu_ms"] = vm_cpu * 1e3;
        state.counters["vmstat_ms_per_line"] = vm_per_line * 1e3;
        state.counters["hop_over_vmstat"] = vm_per_line > 0 ? hop_per_sample / vm_per_line : 0;
    }
}

BENCHMARK(HopmeterCpuPerSampleAgainstVmstat)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
