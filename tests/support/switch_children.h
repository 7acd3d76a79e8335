// Child processes with a known switching habit, and their counts as the
// kernel keeps them: a sleeper that naps 0.5 ms in a loop (about 2,000
// voluntary switches a second) and a crowd of two busy threads sharing one
// processor (they push each other off it: involuntary switches).
#pragma once

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace testsupport {

[[noreturn]] inline void sleeper_body() {
    const timespec half_ms{0, 500000};
    for (;;) nanosleep(&half_ms, nullptr);
}

inline void* spin_body(void*) {
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
    return nullptr;
}

// The last processor this process may use.
inline int last_allowed_cpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    int last = 0;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) last = i;
    return last;
}

// Both threads inherit the affinity set before the second one starts.
[[noreturn]] inline void crowd_body(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
    pthread_t other;
    pthread_create(&other, nullptr, spin_body, nullptr);
    spin_body(nullptr);
    _exit(0);
}

// A forked child running one of the bodies, killed and reaped at the end.
class SwitchChild {
  public:
    enum Kind { Sleeper, Crowd };
    // A name given is set with PR_SET_NAME (the kernel keeps 15 bytes).
    explicit SwitchChild(Kind kind, const std::string& name = "") {
        const int cpu = last_allowed_cpu();
        pid_ = fork();
        if (pid_ != 0) return;
        if (!name.empty()) prctl(PR_SET_NAME, name.c_str());
        if (kind == Sleeper) sleeper_body();
        crowd_body(cpu);
    }
    ~SwitchChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    SwitchChild(const SwitchChild&) = delete;
    SwitchChild& operator=(const SwitchChild&) = delete;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

struct TaskCounts {
    double voluntary = 0;
    double involuntary = 0;
};

// The sum over a process's threads, read from their status files.
inline TaskCounts read_task_counts(pid_t pid) {
    TaskCounts c;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(task.c_str());
    if (!d) return c;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(task + "/" + e->d_name + "/status");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                c.voluntary += std::stod(line.substr(24));
            if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                c.involuntary += std::stod(line.substr(27));
        }
    }
    closedir(d);
    return c;
}

}  // namespace testsupport
