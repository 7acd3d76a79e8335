// hopmeter: watches the kernel's context-switch counter (the "ctxt" line of
// /proc/stat), turns successive readings into switches per second, keeps the
// latest 60 rates with their average and maximum, and reports every sample on
// standard output as a figures line and a bar chart of the history.
//
// The whole application is this one unit: globals first, then the console
// report, the sampler, and main. Everything runs on the main thread. Tests
// compile this file with HOPMETER_NO_MAIN to reach the file-static functions;
// they redirect the counter file and the clock through g_stat_path and g_now,
// which production leaves at /proc/stat and monotonic_now.
//
// Limits: /proc/stat is Linux's; elsewhere read_ctxt finds no file and the
// sampler reports the counter as lost. Start reading at main().

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/options.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// The parsed common options; the common runtime's worker reads it too, so it
// has external linkage.
QzOptions g_opts;

static constexpr int kHistMax = 60;  // rates kept in g_hist

static double monotonic_now();

// Options.
static const QzTheme* g_theme = nullptr;  // chosen theme; null = built-in colours

// Sampler state.
static std::uint64_t g_prev_ctxt = 0;         // counter at the previous reading
static double g_prev_t = 0;                   // monotonic seconds of the previous reading
static bool g_baseline_ok = false;            // g_prev_ctxt and g_prev_t hold a reading
[[maybe_unused]] static bool g_live = false;  // statistics from the kernel, not the example
static bool g_tracking = false;               // the main loop takes samples
static std::int32_t g_snap_index = 0;         // samples since the last reset
static std::uint64_t g_total = 0;             // counter at the latest sample
static double g_max = 0;                      // largest rate since the last reset
static double g_sum = 0;                      // sum of the rates since the last reset
static std::vector<double> g_hist;            // latest rates, oldest first, at most kHistMax

// Where the counter and the time come from; tests point these at a fixture
// file and a scripted clock.
static const char* g_stat_path = "/proc/stat";
static double (*g_now)() = monotonic_now;

// ---------------------------------------------------------------------------
// Console report and sparklines
// ---------------------------------------------------------------------------

// Level 0..8 of v against max (1.0 when max is not positive): the nearest
// eighth, halfway going up. Clamped in floating point before the conversion,
// so a value far above the scale, or a NaN, cannot overflow the int.
static int spark_level(double v, double max) {
    const double scale = max > 0 ? max : 1.0;
    const double level = v / scale * 8 + 0.5;
    if (!(level >= 1)) return 0;
    if (level >= 8) return 8;
    return static_cast<int>(level);
}

// One character per value, blank for level 0.
[[maybe_unused]] static std::string ascii_sparkline(const double* v, int n, double max) {
    static constexpr char GLYPH[] = " .:-=+*#@";
    std::string out;
    if (n <= 0) return out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += GLYPH[spark_level(v[i], max)];
    return out;
}

// The figures line and the bar line of one sample, flushed at once.
static void print_sample(double rate, double avg, double max, unsigned long long total,
                         const double* hist, int n) {
    // A blank, then U+2581 .. U+2588 as three UTF-8 bytes each.
    static constexpr char kBlocks[] =
        " \xe2\x96\x81\xe2\x96\x82\xe2\x96\x83\xe2\x96\x84"
        "\xe2\x96\x85\xe2\x96\x86\xe2\x96\x87\xe2\x96\x88";
    std::printf("ctx switches: %9.0f/s  avg: %9.0f/s  max: %9.0f/s  total: %llu\n", rate, avg, max,
                total);
    std::fputs("history (switches/s, oldest -> newest): ", stdout);
    if (n == 0) std::fputs("(no samples yet)", stdout);
    for (int i = 0; i < n; ++i) {
        const int level = spark_level(hist[i], max);
        if (level == 0)
            std::fputc(' ', stdout);
        else
            std::fwrite(kBlocks + 3 * level - 2, 1, 3, stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Sampler
// ---------------------------------------------------------------------------

// Parses the counter after "ctxt ": decimal digits after optional white
// space and an optional '+', as "%llu" reads them. A minus sign or a value
// beyond 64 bits is refused instead of wrapped: the kernel writes neither,
// and a wrapped value would show as a bogus total.
static bool parse_counter(const char* text, std::uint64_t* out) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    *out = v;
    return true;
}

// Reads the counter once. The file is read in pieces of at most 255 bytes,
// and each piece is tested like a line of its own: only a piece that begins
// with exactly "ctxt " (a blank, not a tab) matches, and the first match
// decides. Returns 0 and stores the value, or -1 and leaves *out alone.
static int read_ctxt(std::uint64_t* out) {
    std::FILE* f = std::fopen(g_stat_path, "r");
    if (!f) return -1;
    char line[256];
    int result = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "ctxt ", 5) != 0) continue;
        if (parse_counter(line + 5, out)) result = 0;
        break;
    }
    std::fclose(f);
    return result;
}

// Seconds on a clock that never steps backwards (the standard steady clock;
// CLOCK_MONOTONIC on Linux), split into whole seconds and nanoseconds so that
// the sum keeps nanosecond steps.
static double monotonic_now() {
    using namespace std::chrono;
    static_assert(steady_clock::is_steady);
    const auto ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    const long long secs = ns / 1000000000;
    const long long frac = ns % 1000000000;
    return static_cast<double>(secs) + static_cast<double>(frac) / 1e9;
}

// Empties the statistics; the baseline and the flags stay.
[[maybe_unused]] static void reset_stats() {
    g_hist.clear();
    g_sum = 0;
    g_max = 0;
    g_total = 0;
    g_snap_index = 0;
}

// Appends one rate. The history is a sliding window of the latest kHistMax
// rates; the sum and the maximum cover every rate since the last reset.
static void record_rate(double rate, std::uint64_t counter) {
    // One allocation for the life of the process, none per sample.
    if (g_hist.capacity() < static_cast<std::size_t>(kHistMax)) g_hist.reserve(kHistMax);
    if (g_hist.size() >= static_cast<std::size_t>(kHistMax)) g_hist.erase(g_hist.begin());
    g_hist.push_back(rate);
    g_sum += rate;
    if (rate > g_max) g_max = rate;
    g_snap_index += 1;
    g_total = counter;
}

// One reading turned into one rate. The rate divides by the measured time
// between readings, so a late wake-up does not inflate it; a step whose clock
// did not advance records 0. Returns false when the counter is gone, which
// ends watching.
[[maybe_unused]] static bool take_sample() {
    const double t = g_now();
    std::uint64_t cur = 0;
    if (read_ctxt(&cur) != 0) {
        std::fputs("hopmeter: lost /proc/stat; stopping\n", stdout);
        std::fflush(stdout);
        g_tracking = false;
        return false;
    }
    double rate = 0;
    const double prev_t = g_prev_t;
    g_prev_t = t;
    if (g_baseline_ok && t - prev_t > 0) {
        // Unsigned on purpose: a counter that went down wraps to a huge rate,
        // which is recorded like any other.
        const std::uint64_t delta = cur - g_prev_ctxt;
        rate = static_cast<double>(delta) / (t - prev_t);
    }
    g_prev_ctxt = cur;
    g_baseline_ok = true;
    record_rate(rate, cur);
    print_sample(rate, g_sum / g_snap_index, g_max, g_total, g_hist.data(),
                 static_cast<int>(g_hist.size()));
    return true;
}

// ---------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------

#ifndef HOPMETER_NO_MAIN
int main(int argc, char** argv) {
    static const std::vector<std::string> kLogColumns = {"cpu_user_jiffies", "cpu_system_jiffies",
                                                         "cpu_idle_jiffies", "cpu_iowait_jiffies"};
    const int parsed = qz_options_parse(argc, argv, "hopmeter", "1.0.0",
                                        "app options: none (GUI app; common options above)", {},
                                        kLogColumns, g_opts);
    if (parsed == kQzOptionsAnswered) return 0;
    if (parsed == kQzOptionsUsageError) return 2;
    g_theme = g_opts.theme;
    // FIXME: the window, the widgets and the loop are not built yet; until
    // they are, there is nothing to run after the options.
    return 1;
}
#endif
