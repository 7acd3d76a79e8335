// read_ctxt against the least any reader of the counter pays: a bare open,
// read of the whole file and close of /proc/stat. Most of the cost is the
// kernel formatting the file; the ratio shows what stdio and the line scan
// add on top. ReadCtxtAgainstBare alternates the two in one loop, so both
// see the same machine state, and reports ctxt_over_bare.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

// Last: the unit brings in Xlib's macros (None, True, False), which would
// clash with names inside the test frameworks' headers.
#include HOPMETER_APP_UNIT

namespace {

std::size_t bare_open_read_close() {
    char buf[4096];
    const int fd = open("/proc/stat", O_RDONLY);
    if (fd < 0) return 0;
    std::size_t total = 0;
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
    close(fd);
    return total;
}

void BareOpenReadClose(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bare_open_read_close());
}

void ReadCtxt(benchmark::State& state) {
    std::uint64_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_ctxt(&value));
        benchmark::DoNotOptimize(value);
    }
    if (read_ctxt(&value) != 0) state.SkipWithError("no ctxt line in /proc/stat");
}

void ReadCtxtAgainstBare(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    std::uint64_t value = 0;
    clock::duration bare{}, ctxt{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(bare_open_read_close());
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(read_ctxt(&value));
        const auto t2 = clock::now();
        bare += t1 - t0;
        ctxt += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / n;
    state.counters["ctxt_us"] = std::chrono::duration<double, std::micro>(ctxt).count() / n;
    state.counters["ctxt_over_bare"] =
        std::chrono::duration<double>(ctxt).count() / std::chrono::duration<double>(bare).count();
}

}  // namespace

BENCHMARK(BareOpenReadClose);
BENCHMARK(ReadCtxt);
BENCHMARK(ReadCtxtAgainstBare)->UseManualTime();
