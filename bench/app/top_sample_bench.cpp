// One per-process reading (--top) against one read_ctxt, alternated in one
// loop so that both see the same machine. The argument is the number of
// extra threads this process starts first: 0, or 2,000 that either sleep
// on a lock (their schedstat does not move, so only schedstat is read) or
// wake every 50 ms (every one of them has run since the last reading, so
// every status file is read too). Counters: sample_over_ctxt, the
// processes and threads read, and core_at_1s, the share of one processor
// that one reading a second costs. ThreadFiles/<file> reads one file of
// every thread and nothing else: what each source alone costs (status holds
// the two counts; schedstat and stat only say whether a thread ran).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT

namespace {

enum class Habit { Sleep, Wake };

// Extra threads that live while the benchmark runs.
class ThreadCrowd {
  public:
    ThreadCrowd(int count, Habit habit) {
        for (int i = 0; i < count; ++i) threads_.emplace_back([this, habit] { body(habit); });
    }
    ~ThreadCrowd() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            done_ = true;
        }
        cv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

  private:
    void body(Habit habit) {
        std::unique_lock<std::mutex> lock(mu_);
        if (habit == Habit::Sleep) {
            cv_.wait(lock, [this] { return done_; });
            return;
        }
        while (!done_) cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::vector<std::thread> threads_;
};

void TopSampleAgainstReadCtxt(benchmark::State& state, Habit habit) {
    using clock = std::chrono::steady_clock;
    ThreadCrowd crowd(static_cast<int>(state.range(0)), habit);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all started
    QzProcSwitches reader;
    QzProcTop top;
    double t = 0;
    reader.sample(t, kQzTopMax, top);  // the baseline, and the tables grown
    std::uint64_t value = 0;
    clock::duration ctxt{}, sample{};
    for (auto _ : state) {
        if (habit == Habit::Wake) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(read_ctxt(&value));
        const auto t1 = clock::now();
        reader.sample(t += 1, kQzTopMax, top);
        const auto t2 = clock::now();
        ctxt += t1 - t0;
        sample += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = static_cast<double>(state.iterations());
    const double sample_s = std::chrono::duration<double>(sample).count() / n;
    state.counters["ctxt_us"] = std::chrono::duration<double, std::micro>(ctxt).count() / n;
    state.counters["sample_ms"] = sample_s * 1e3;
    state.counters["sample_over_ctxt"] =
        std::chrono::duration<double>(sample).count() / std::chrono::duration<double>(ctxt).count();
    state.counters["processes"] = top.processes;
    state.counters["threads"] = top.threads;
    state.counters["core_at_1s"] = sample_s / 1.0;
}

// Reads `file` of every thread of every process; the number of threads.
int read_every_thread(const char* file) {
    int threads = 0;
    DIR* procs = opendir("/proc");
    if (!procs) return 0;
    char buf[4096];
    while (dirent* p = readdir(procs)) {
        if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
        char path[600];
        std::snprintf(path, sizeof path, "%s/task", p->d_name);
        const int task = openat(dirfd(procs), path, O_RDONLY | O_DIRECTORY);
        if (task < 0) continue;
        DIR* tasks = fdopendir(task);
        while (dirent* t = readdir(tasks)) {
            if (t->d_name[0] == '.') continue;
            std::snprintf(path, sizeof path, "%s/%s", t->d_name, file);
            const int fd = openat(task, path, O_RDONLY);
            if (fd < 0) continue;
            while (read(fd, buf, sizeof buf) > 0) {
            }
            close(fd);
            ++threads;
        }
        closedir(tasks);
    }
    closedir(procs);
    return threads;
}

void ThreadFiles(benchmark::State& state, const char* file) {
    using clock = std::chrono::steady_clock;
    ThreadCrowd crowd(2000, Habit::Sleep);
    std::uint64_t value = 0;
    clock::duration ctxt{}, files{};
    int threads = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(read_ctxt(&value));
        const auto t1 = clock::now();
        threads = read_every_thread(file);
        const auto t2 = clock::now();
        ctxt += t1 - t0;
        files += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files_ms"] = std::chrono::duration<double, std::milli>(files).count() / n;
    state.counters["files_over_ctxt"] =
        std::chrono::duration<double>(files).count() / std::chrono::duration<double>(ctxt).count();
    state.counters["threads"] = threads;
}

void IdleThreads(benchmark::State& state) {
    TopSampleAgainstReadCtxt(state, Habit::Sleep);
}

void WakingThreads(benchmark::State& state) {
    TopSampleAgainstReadCtxt(state, Habit::Wake);
}

}  // namespace

BENCHMARK(IdleThreads)->Arg(0)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WakingThreads)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThreadFiles, status, "status")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThreadFiles, schedstat, "schedstat")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThreadFiles, stat, "stat")->UseManualTime()->Unit(benchmark::kMillisecond);
