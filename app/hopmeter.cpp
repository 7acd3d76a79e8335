// hopmeter: watches the kernel's context-switch counter (the "ctxt" line of
// /proc/stat), turns successive readings into switches per second, keeps the
// latest 60 rates with their average and maximum, and shows them in one
// window (graph, sparkline, figures) and on standard output as a figures
// line and a bar chart of the history.
//
// The whole application is this one unit: globals first, then the console
// report, the sampler, the view updates, the four actions, the frame, the
// event dispatch and main. Everything here runs on the main thread; the
// common runtime's background worker (logging, screenshot) only shares the
// process-wide state defined under "Common runtime". Tests compile this file
// with HOPMETER_NO_MAIN to reach the file-static functions; they redirect the
// counter file and the clock through g_stat_path and g_now, which production
// leaves at /proc/stat and monotonic_now. The view updates and draw_all skip
// widgets that do not exist yet, so the actions also run without a window.
//
// Where /proc/stat does not open (Windows outside Wine), read_ctxt asks the
// system's own counter (common/system_stats.h); where there is none either,
// the sampler reports the counter as lost. Start reading at main().

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/version.h"
#include "common/csv_logger.h"
#include "common/metrics_file.h"
#include "common/options.h"
#include "common/proc_switches.h"
#include "common/stat_counter.h"
#include "common/system_stats.h"
#include "common/worker.h"
#include "toolkit/button.h"
#include "toolkit/design/design.h"
#include "toolkit/entry.h"
#include "toolkit/graph.h"
#include "toolkit/label.h"
#include "toolkit/style.h"
#include "toolkit/xf.h"
#include "xlib/xlib.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// Common runtime: the process-wide state that the background worker shares
// with this unit (external linkage; declared in common/worker.h).
QzOptions g_opts;
QzCsvLogger g_logger;
std::mutex g_log_mu;
std::atomic<int> g_qz_stop{0};
int g_qz_wait[2] = {-1, -1};
const char* const g_qz_app_name = "hopmeter";
const std::vector<std::string> g_qz_log_columns = {"cpu_user_jiffies", "cpu_system_jiffies",
                                                   "cpu_idle_jiffies", "cpu_iowait_jiffies"};

static constexpr int kHistMax = 60;  // rates kept in g_hist

static double monotonic_now();

// Options.
static const QzTheme* g_theme = nullptr;  // chosen theme; null = built-in colours

// Sampler state.
static std::uint64_t g_prev_ctxt = 0;  // counter at the previous reading
static double g_prev_t = 0;            // monotonic seconds of the previous reading
static bool g_baseline_ok = false;     // g_prev_ctxt and g_prev_t hold a reading
static bool g_live = false;            // statistics from the kernel, not the example
static bool g_tracking = false;        // the main loop takes samples
static std::int32_t g_snap_index = 0;  // samples since the last reset
static std::uint64_t g_total = 0;      // counter at the latest sample
static double g_max = 0;               // largest rate since the last reset
static double g_sum = 0;               // sum of the rates since the last reset
static std::vector<double> g_hist;     // latest rates, oldest first, at most kHistMax
// When each rate in g_hist was taken, in seconds since watching began (the
// example's rates count one second each), so that the axis keeps every
// sample's own time whatever the interval is now.
static std::vector<double> g_hist_t;
static double g_watch_t0 = 0;  // monotonic seconds of the baseline of watching

// The culprits (--top): the per-process reader, and the largest rates of
// the samples still in g_hist, each slot tagged with the number of its
// sample (g_snap_index after it was recorded; 0 = empty).
struct TopSample {
    std::int32_t sample;
    QzProcTop top;
};
static QzProcSwitches g_top_reader;
static TopSample g_top_hist[kHistMax];  // sample s lives in slot s % kHistMax

// The metrics file (--metrics-file), replaced at every sample; its text is
// built in one buffer that keeps its size. g_metrics_failing keeps a
// failing file from repeating its error line at every sample.
static QzMetricsFile g_metrics;
static std::string g_metrics_text;
static bool g_metrics_failing = false;

// Where the counter and the time come from; tests point these at a fixture
// file and a scripted clock.
static const char* g_stat_path = "/proc/stat";
static double (*g_now)() = monotonic_now;
static bool (*g_ctxt_fallback)(std::uint64_t*) = qz_system_ctxt;  // when g_stat_path is missing

// The window and its widgets, created once by main and never deleted.
static Display* g_display = nullptr;
static Window g_window = 0;
static GC g_gc = nullptr;
static SStyle_Manager* g_styles = nullptr;  // lives in main's frame
static Atom g_wm_delete = 0;                // "WM_DELETE_WINDOW"
static GtkLabel* g_title_label = nullptr;
static GtkLabel* g_status_label = nullptr;
static GtkLabel* g_info_label = nullptr;
static XGraph* g_graph = nullptr;
static GtkLabel* g_spark_label = nullptr;
static GtkLabel* g_interval_label = nullptr;
static GtkEntry* g_interval_entry = nullptr;
static GtkButton* g_refresh_button = nullptr;
static GtkButton* g_stop_button = nullptr;
static GtkButton* g_mock_button = nullptr;
static GtkButton* g_selftest_button = nullptr;
static GtkLabel* g_summary_label = nullptr;

// The status of the latest action; the status line adds a note to it while
// the interval text cannot be used as typed.
static std::string g_status_text;
// g_snap_index when the graph last got its data: how many samples arrived
// since, so that a zoomed or panned view can follow them.
static std::int32_t g_view_snap = 0;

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

// The largest of the n values (0 for none): the scale of the graph and the
// sparkline line, which follow the rates still shown rather than a peak that
// has left them.
static double kept_max(const double* v, int n) {
    double max = 0;
    for (int i = 0; i < n; ++i) max = std::max(max, v[i]);
    return max;
}

// One character per value, blank for level 0.
static std::string ascii_sparkline(const double* v, int n, double max) {
    static constexpr char GLYPH[] = " .:-=+*#@";
    std::string out;
    if (n <= 0) return out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += GLYPH[spark_level(v[i], max)];
    return out;
}

// The figures line and the bar line of one sample, flushed at once. A note
// (the measured interval of a late sample) ends the figures line.
static void print_sample(double rate, double avg, double max, unsigned long long total,
                         const double* hist, int n, const char* note = "") {
    // A blank, then U+2581 .. U+2588 as three UTF-8 bytes each.
    static constexpr char kBlocks[] =
        " \xe2\x96\x81\xe2\x96\x82\xe2\x96\x83\xe2\x96\x84"
        "\xe2\x96\x85\xe2\x96\x86\xe2\x96\x87\xe2\x96\x88";
    std::printf("ctx switches: %9.0f/s  avg: %9.0f/s  max: %9.0f/s  total: %llu%s\n", rate, avg,
                max, total, note);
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

// A process name as one line of text can show it: control characters (a
// name may hold any byte but NUL) become '?'.
static void printable_comm(const char (&comm)[16], char (&out)[16]) {
    for (std::size_t i = 0; i < sizeof out; ++i) {
        const unsigned char c = static_cast<unsigned char>(comm[i]);
        out[i] = c != 0 && (c < 0x20 || c == 0x7f) ? '?' : comm[i];
    }
    out[sizeof out - 1] = '\0';
}

// "name(pid) 1203/s v 1100 i 103" of one culprit.
static int culprit_text(const QzProcRate& r, char* buf, std::size_t size) {
    char name[16];
    printable_comm(r.comm, name);
    return std::snprintf(buf, size, "%s(%d) %.0f/s v %.0f i %.0f", name, static_cast<int>(r.pid),
                         r.total(), r.voluntary, r.involuntary);
}

// The culprits line after a sample's two lines (--top).
static void print_top(const QzProcTop& top) {
    std::fputs("top:", stdout);
    for (int i = 0; i < top.count; ++i) {
        char buf[96];
        culprit_text(top.procs[i], buf, sizeof buf);
        std::printf("%s %s", i ? ";" : "", buf);
    }
    if (top.count == 0) std::fputs(" (none)", stdout);
    if (top.unreadable > 0)
        std::printf("; %d %s not readable", static_cast<int>(top.unreadable),
                    top.unreadable == 1 ? "process" : "processes");
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Sampler
// ---------------------------------------------------------------------------

// Reads the counter once. The file is read in pieces of at most 255 bytes,
// and each piece is tested like a line of its own: only a piece that begins
// with exactly "ctxt " (a blank, not a tab) matches, and the first match
// decides. Returns 0 and stores the value, or -1 and leaves *out alone.
static int read_ctxt(std::uint64_t* out) {
    std::FILE* f = std::fopen(g_stat_path, "r");
    if (!f) return g_ctxt_fallback(out) ? 0 : -1;
    char line[256];
    int result = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "ctxt ", 5) != 0) continue;
        // A value beyond 64 bits is refused instead of saturated: the kernel
        // writes none, and it would show as a bogus total.
        const char* p = line + 5;
        std::uint64_t v = 0;
        if (qz_read_counter(p, v) == QzCounter::read) {
            *out = v;
            result = 0;
        }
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
static void reset_stats() {
    g_hist.clear();
    g_hist_t.clear();
    for (TopSample& slot : g_top_hist) slot.sample = 0;
    g_sum = 0;
    g_max = 0;
    g_total = 0;
    g_snap_index = 0;
}

// Appends one rate taken at seconds since watching began. The history is a
// sliding window of the latest kHistMax rates; the sum and the maximum cover
// every rate since the last reset.
static void record_rate(double rate, std::uint64_t counter, double at) {
    // One allocation for the life of the process, none per sample.
    if (g_hist.capacity() < static_cast<std::size_t>(kHistMax)) g_hist.reserve(kHistMax);
    if (g_hist_t.capacity() < static_cast<std::size_t>(kHistMax)) g_hist_t.reserve(kHistMax);
    if (g_hist.size() >= static_cast<std::size_t>(kHistMax)) g_hist.erase(g_hist.begin());
    if (g_hist_t.size() >= static_cast<std::size_t>(kHistMax)) g_hist_t.erase(g_hist_t.begin());
    g_hist.push_back(rate);
    g_hist_t.push_back(at);
    g_sum += rate;
    if (rate > g_max) g_max = rate;
    g_snap_index += 1;
    g_total = counter;
}

static double entry_interval();

// The culprits of the sample just recorded, kept beside it. A reading that
// fails (no /proc) leaves an empty list.
static const QzProcTop* sample_top(double t) {
    TopSample& slot = g_top_hist[g_snap_index % kHistMax];
    slot.sample = g_snap_index;
    if (!g_top_reader.sample(t, g_opts.top, slot.top)) slot.top = QzProcTop{};
    return &slot.top;
}

// The culprits of sample number s, or null when they were not kept.
static const QzProcTop* top_of_sample(std::int32_t s) {
    if (s <= 0) return nullptr;
    const TopSample& slot = g_top_hist[s % kHistMax];
    return slot.sample == s ? &slot.top : nullptr;
}

// One culprit's gauge of one kind.
static void append_culprit_metric(std::string& out, const QzProcRate& r, const char* kind,
                                  double rate) {
    out += "hopmeter_process_context_switch_rate{comm=\"";
    qz_metrics_label_value(out, std::string_view(r.comm, strnlen(r.comm, sizeof r.comm)));
    char buf[96];
    std::snprintf(buf, sizeof buf, "\",pid=\"%d\",kind=\"%s\"} %.3f\n", static_cast<int>(r.pid),
                  kind, rate);
    out += buf;
}

// The sample's figures for node_exporter's textfile collector: the counter,
// the rate and, with --top, every culprit's rate of each kind. A failing
// write is reported once until a write succeeds again.
static void write_metrics(double rate, std::uint64_t counter, const QzProcTop* top) {
    std::string& out = g_metrics_text;
    out.clear();
    char buf[64];
    qz_metrics_family(out, "hopmeter_context_switches_total", "counter",
                      "Context switches since boot (the kernel's ctxt counter).");
    std::snprintf(buf, sizeof buf, "hopmeter_context_switches_total %llu\n",
                  static_cast<unsigned long long>(counter));
    out += buf;
    qz_metrics_family(out, "hopmeter_context_switch_rate", "gauge",
                      "Context switches per second over the latest sample interval.");
    std::snprintf(buf, sizeof buf, "hopmeter_context_switch_rate %.3f\n", rate);
    out += buf;
    if (top) {
        qz_metrics_family(out, "hopmeter_process_context_switch_rate", "gauge",
                          "Context switches per second of the processes switching most, by kind "
                          "(voluntary: gave up the processor; involuntary: pushed off it).");
        for (int i = 0; i < top->count; ++i) {
            append_culprit_metric(out, top->procs[i], "voluntary", top->procs[i].voluntary);
            append_culprit_metric(out, top->procs[i], "involuntary", top->procs[i].involuntary);
        }
    }
    std::string err;
    if (g_metrics.write(out, err)) {
        g_metrics_failing = false;
    } else if (!g_metrics_failing) {
        g_metrics_failing = true;
        std::fprintf(stderr, "hopmeter: %s\n", err.c_str());
    }
}

// With --top or --verbose, a sample whose measured interval is more than 5%
// off the asked one says so at the end of its figures line.
static void interval_note(double measured, char* buf, std::size_t size) {
    if (g_opts.top <= 0 && g_opts.verbosity <= 0) return;
    const double asked = entry_interval();
    if (std::fabs(measured - asked) <= 0.05 * asked) return;
    std::snprintf(buf, size, "  (interval %.3f s, asked %.3f s)", measured, asked);
}

// One reading turned into one rate. The rate divides by the measured time
// between readings, so a late wake-up does not inflate it; a step whose clock
// did not advance records 0. Returns false when the counter is gone, which
// ends watching.
static bool take_sample() {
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
    const bool measured = g_baseline_ok;
    g_prev_ctxt = cur;
    g_baseline_ok = true;
    record_rate(rate, cur, t - g_watch_t0);
    const QzProcTop* top = g_opts.top > 0 ? sample_top(t) : nullptr;
    char note[64] = "";
    if (measured) interval_note(t - prev_t, note, sizeof note);
    print_sample(rate, g_sum / g_snap_index, g_max, g_total, g_hist.data(),
                 static_cast<int>(g_hist.size()), note);
    if (top) print_top(*top);
    if (!g_metrics.path.empty()) write_metrics(rate, cur, top);
    return true;
}

// ---------------------------------------------------------------------------
// Interval
// ---------------------------------------------------------------------------

// The interval typed in the entry, in seconds: its leading decimal number
// (strtod, as atof reads it), 1 when that is not greater than 0 (NaN and no
// number included, so "nan" cannot reach the arithmetic below), then held to
// 0.1 .. 60.
static double interval_seconds(const std::string& text) {
    const double secs = std::strtod(text.c_str(), nullptr);
    if (!(secs > 0)) return 1.0;
    if (secs < 0.1) return 0.1;
    if (secs > 60) return 60.0;
    return secs;
}

// Whether the text is an interval as it stands: one number, blanks around it
// allowed, within 0.1 .. 60.
static bool interval_usable(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double secs = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0' && secs >= 0.1 && secs <= 60;
}

// Read again only when the entry's text changed: the main loop asks at
// every turn.
static double entry_interval() {
    static const std::string kNoEntry;
    static std::string read_from;
    static double secs = interval_seconds(read_from);
    const std::string& text = g_interval_entry ? g_interval_entry->text : kNoEntry;
    if (text != read_from) {
        read_from = text;
        secs = interval_seconds(text);
    }
    return secs;
}

// The idle wait of the main loop: whole seconds and microseconds, both
// truncated toward zero.
struct IntervalWait {
    long secs;
    long usecs;
};

static IntervalWait interval_wait_of(double secs) {
    const long whole = static_cast<long>(secs);
    return {whole, static_cast<long>((secs - static_cast<double>(whole)) * 1000000)};
}

// The same wait in the milliseconds that QZXWaitForInput takes, rounded up
// so that a sample is never taken before its interval has passed.
static int interval_wait_ms(const IntervalWait& w) {
    return static_cast<int>(w.secs * 1000 + (w.usecs + 999) / 1000);
}

// ---------------------------------------------------------------------------
// View updates
// ---------------------------------------------------------------------------

static constexpr double MOCK_RATES[] = {1200, 2500, 3800, 2100, 900,  4500,
                                        5200, 4900, 1800, 6100, 5800, 3000};

static double stats_average() {
    return g_snap_index > 0 ? g_sum / g_snap_index : 0.0;
}

static void set_label(GtkLabel* label, const std::string& text) {
    if (label) label->set_text(text);
}

// The action's status, and while the interval text is unusable which
// interval the sampler takes instead.
static void show_status() {
    const std::string typed = g_interval_entry ? g_interval_entry->text : std::string();
    const bool usable = interval_usable(typed);
    if (g_interval_entry && g_interval_entry->invalid == usable) {
        g_interval_entry->invalid = !usable;
        g_interval_entry->mark_changed();
    }
    if (usable) {
        set_label(g_status_label, g_status_text);
        return;
    }
    char note[160];
    std::snprintf(note, sizeof note, "  (interval \"%.24s\" unusable; sampling every %g s)",
                  typed.c_str(), interval_seconds(typed));
    set_label(g_status_label, g_status_text + note);
}

static void set_status(const std::string& text) {
    g_status_text = text;
    show_status();
}

static std::string info_text() {
    char buf[512];
    std::snprintf(buf, sizeof buf, "ctx switches: %9.0f/s  avg: %9.0f/s  max: %9.0f/s  total: %llu",
                  g_hist.empty() ? 0.0 : g_hist.back(), stats_average(), g_max,
                  static_cast<unsigned long long>(g_total));
    return buf;
}

static std::string spark_text() {
    std::string text = "history (switches/s, oldest -> newest): ";
    if (g_hist.empty())
        text += "(no samples yet)";
    else
        text += ascii_sparkline(g_hist.data(), static_cast<int>(g_hist.size()),
                                kept_max(g_hist.data(), static_cast<int>(g_hist.size())));
    return text;
}

static std::string summary_text() {
    if (g_snap_index == 0) return "(no samples yet)";
    char buf[1024];
    std::snprintf(buf, sizeof buf, "%s: %ld samples; avg %.0f/s; max %.0f/s; total %llu",
                  g_live ? "live" : "mock", static_cast<long>(g_snap_index), stats_average(), g_max,
                  static_cast<unsigned long long>(g_total));
    return buf;
}

// "%.0fs" of t, written into buf without the general formatter, which took
// most of a sample's work on its sixty labels: for t that rounds to a count
// below 10^15 without a sign. nearbyint rounds as printf does (to nearest,
// ties to even). False when it does not apply.
static bool whole_seconds_text(double t, char (&buf)[32]) {
    const double r = std::nearbyint(t);
    if (!(r >= 0 && r < 1e15) || std::signbit(r)) return false;
    auto v = static_cast<unsigned long long>(r);
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
    buf[n] = 's';
    buf[n + 1] = '\0';
    return true;
}

// One label per value: when it was taken, in seconds since watching began;
// whole seconds without decimals, others with one.
// Written over the labels there were: their strings keep their buffers.
static void x_axis_labels(const std::vector<double>& times, std::vector<std::string>& labels) {
    labels.resize(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        const bool whole = std::fabs(t - std::round(t)) < 0.05 || std::fabs(t) >= 100;
        char buf[32];
        if (!whole || !whole_seconds_text(t, buf))
            std::snprintf(buf, sizeof buf, whole ? "%.0fs" : "%.1fs", t);
        labels[i] = buf;
    }
}

// The graph's readout notes (--top): for each rate of g_hist, the three
// largest culprits of its sample, one line each.
static std::vector<std::string> hover_notes() {
    std::vector<std::string> notes(g_hist.size());
    const std::int32_t first = g_snap_index - static_cast<std::int32_t>(g_hist.size()) + 1;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const QzProcTop* top = top_of_sample(first + static_cast<std::int32_t>(i));
        if (!top) continue;
        for (int k = 0; k < std::min(3, static_cast<int>(top->count)); ++k) {
            char buf[96];
            culprit_text(top->procs[k], buf, sizeof buf);
            if (k > 0) notes[i] += '\n';
            notes[i] += buf;
        }
    }
    return notes;
}

// The view after new data: showing everything keeps showing everything; a
// zoomed or panned view stays on the same samples (the ones that left the
// history shift it), except that a view ending at the newest sample keeps
// ending there, so new samples scroll in.
static void follow_view(XGraph& g, int old_n, int added, int new_n) {
    const double span = g.view_span;
    if (span <= 0 || span >= old_n || added < 0) {
        g.view_start = 0;
        g.view_span = 0;
        return;
    }
    const int dropped = std::max(old_n + added - new_n, 0);
    const bool at_newest = g.view_start + span >= old_n - 1e-9;
    const double start = at_newest ? new_n - span : g.view_start - dropped;
    const double limit = std::max(new_n - span, 0.0);
    const double kept = std::clamp(start, 0.0, limit);
    // A drag in progress goes on from the moved view.
    g.drag_start += kept - g.view_start;
    g.view_start = kept;
}

static void set_info_label() {
    set_label(g_info_label, info_text());
}

static void set_spark_label() {
    set_label(g_spark_label, spark_text());
}

// Back to the whole history, for data that starts over.
static void reset_view() {
    if (g_graph) g_graph->view_start = g_graph->view_span = 0;
    g_view_snap = 0;
}

static void refresh_view() {
    if (g_graph) {
        const int old_n = g_graph->item_count();
        follow_view(*g_graph, old_n, g_snap_index - g_view_snap, static_cast<int>(g_hist.size()));
        g_view_snap = g_snap_index;
        g_graph->auto_range = false;
        g_graph->y_min = 0;
        g_graph->y_max =
            std::max(100.0, 1.15 * kept_max(g_hist.data(), static_cast<int>(g_hist.size())));
        // The one series is rewritten in place: a sample allocates nothing.
        g_graph->series.resize(1);
        XGraph::Series& line = g_graph->series.front();
        std::vector<double> values = std::move(line.values);
        line = XGraph::Series{};
        line.name = "ctx switches/s";
        line.color = {30, 120, 200};
        values.assign(g_hist.begin(), g_hist.end());
        line.values = std::move(values);
        x_axis_labels(g_hist_t, g_graph->x_labels);
        if (g_opts.top > 0) g_graph->x_notes = hover_notes();
        g_graph->mark_changed();
    }
    // Stop has nothing to do unless watching.
    if (g_stop_button) g_stop_button->enabled = g_tracking;
    set_label(g_summary_label, summary_text());
}

static void draw_all();

static void refresh_views() {
    set_info_label();
    set_spark_label();
    refresh_view();
    draw_all();
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

static void do_track() {
    reset_stats();
    reset_view();
    if (read_ctxt(&g_prev_ctxt) == 0) {
        g_baseline_ok = true;
        g_prev_t = g_now();
        g_watch_t0 = g_prev_t;
        if (g_opts.top > 0) {
            // The culprits' baseline, taken with the counter's.
            QzProcTop baseline;
            g_top_reader.forget();
            g_top_reader.sample(g_prev_t, g_opts.top, baseline);
        }
        g_live = true;
        g_tracking = true;
        set_status("watching live...");
    } else {
        std::fputs("hopmeter: /proc/stat unreadable; nothing to graph\n", stdout);
        std::fflush(stdout);
        g_tracking = false;
        g_baseline_ok = false;
        set_status("/proc/stat not available");
    }
    refresh_views();
}

static void do_stop() {
    if (!g_tracking) return;
    g_tracking = false;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "hopmeter: stopped after %ld samples; avg %.0f/s, max %.0f/s, total %llu",
                  static_cast<long>(g_snap_index), stats_average(), g_max,
                  static_cast<unsigned long long>(g_total));
    std::printf("%s\n", text);
    std::fflush(stdout);
    refresh_view();
    set_info_label();
    set_spark_label();
    set_status("stopped");
    set_label(g_summary_label, text);
    draw_all();
}

static void do_example() {
    g_tracking = false;
    g_live = false;
    reset_stats();
    reset_view();
    std::fputs("example: starting synthetic rate sequence (12 samples, interval 1.0s)\n", stdout);
    std::fflush(stdout);
    std::uint64_t counter = 1000000;
    double at = 0;
    for (const double v : MOCK_RATES) {
        counter += static_cast<std::uint64_t>(v);
        at += 1.0;
        record_rate(v, counter, at);
        print_sample(v, g_sum / g_snap_index, g_max, counter, g_hist.data(),
                     static_cast<int>(g_hist.size()));
    }
    std::printf("example: ok (12 samples, peak %.0f/s)\n", g_max);
    std::fflush(stdout);
    set_status("mock data (12 samples, peak 6100/s)");
    refresh_views();
}

// Three readings 200 ms apart into a private history; the live statistics
// stay untouched. The divisor is the nominal 0.2 s, not the measured time.
static void do_selftest() {
    double hist[kHistMax];
    int count = 0;
    long n = 0;
    double sum = 0;
    double max = 0;
    std::uint64_t prev = 0;
    std::uint64_t cur = 0;
    bool ok = read_ctxt(&prev) == 0;
    while (ok && n < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (read_ctxt(&cur) != 0) {
            ok = false;
            break;
        }
        const double rate = static_cast<double>(cur - prev) / 0.2;
        prev = cur;
        if (count == kHistMax) {
            std::memmove(hist, hist + 1, sizeof(double) * (kHistMax - 1));
            hist[kHistMax - 1] = rate;
        } else {
            hist[count++] = rate;
        }
        n += 1;
        if (rate > max) max = rate;
        sum += rate;
        print_sample(rate, sum / static_cast<double>(n), max, cur, hist, count);
    }
    if (ok) {
        std::printf("selftest: ok (%ld samples, graph drawn)\n", 3L);
        std::fflush(stdout);
        set_status("selftest: PASS");
    } else {
        std::fputs("hopmeter: cannot read /proc/stat\n", stderr);
        std::fflush(stdout);
        set_status("selftest: FAIL (see stdout)");
    }
    draw_all();
}

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

// Frames redraw only what changed. Each widget says whether its look
// changed since its last draw (widget_look_changed); the frame clears the
// areas those widgets covered before and cover now, redraws every widget
// that reaches into them in the usual order, clipped to them, and uploads
// and keeps only them. Cards blend their anti-aliased rims and shadows over
// what lies below and text is blended too, so what is redrawn must be
// cleared first and everything under it redrawn: with the same drawing in
// the same order, the pixels equal a full redraw's. A full frame (clear the
// whole window, draw everything) comes first, after a size change and when
// an exposure cannot be answered from the kept copy.

// The widgets in drawing order; a slot stays null until its widget exists.
enum class Kind { Label, Graph, Entry, Button };

struct FramePart {
    WidgetCommon* widget;
    Kind kind;
};

constexpr int kFrameParts = 12;

struct Ink {
    int x0, y0, x1, y1;
    int wx0, wy0, wx1, wy1;  // the widget's rectangle it was taken for
};

static bool g_frame_full = true;  // the next frame draws the whole window
static int g_frame_w = 0;         // window size of the last frame
static int g_frame_h = 0;
static Ink g_inks[kFrameParts];  // what each widget's last draw covered
static xf::Damage g_damage;      // the frame being drawn
static int g_full_frames = 0;    // whole-window frames drawn, a start-up figure
static bool g_exposed = false;   // the window's first showing has been exposed

static void frame_parts(FramePart out[kFrameParts]) {
    const FramePart parts[kFrameParts] = {
        {g_title_label, Kind::Label},      {g_status_label, Kind::Label},
        {g_info_label, Kind::Label},       {g_graph, Kind::Graph},
        {g_spark_label, Kind::Label},      {g_interval_label, Kind::Label},
        {g_interval_entry, Kind::Entry},   {g_refresh_button, Kind::Button},
        {g_stop_button, Kind::Button},     {g_mock_button, Kind::Button},
        {g_selftest_button, Kind::Button}, {g_summary_label, Kind::Label},
    };
    std::copy(parts, parts + kFrameParts, out);
}

// How far a glyph's pixels may reach beyond its advance.
constexpr int kGlyphReach = 2;

// Everything a widget's draw can touch: its rectangle; with rounding, the
// card's rim and shadow around it; a label's text, and where it runs past
// the right edge; an entry's last character that starts inside and ends
// outside (the graph cuts everything to its rectangle). Two pixels more for
// glyphs that reach beyond their advance.
static Ink ink_of(const FramePart& p) {
    WidgetCommon& w = *p.widget;
    const int m =
        p.kind != Kind::Label && xf::rounded_enabled() ? xf::shadow_margin() : kGlyphReach;
    Ink ink{w.x0 - m, w.y0 - m, w.x1 + m, w.y1 + m, w.x0, w.y0, w.x1, w.y1};
    if (p.kind == Kind::Label) {
        // A label paints no background: only its lines' text.
        if (label_ink(static_cast<GtkLabel&>(w), m, ink.x0, ink.y0, ink.x1, ink.y1)) return ink;
        const SStyle style = widget_style(w);
        const int pad = xf::text_pad(xf::font_height(style.font));
        ink.x1 = std::max(ink.x1, w.x0 + pad + xf::text_width_cached(style.font, w.text) + m);
    } else if (p.kind == Kind::Entry) {
        const SStyle style = widget_style(w);
        ink.x1 += style.font ? style.font->ascent + style.font->descent : 16;
    }
    return ink;
}

// Widgets leave line width and style in the shared GC; each starts from
// the same state, so that a widget drawn alone draws what it draws among
// the others.
static void reset_gc() {
    XGCValues v{};
    v.line_width = 1;
    v.line_style = LineSolid;
    XChangeGC(g_display, g_gc, GCLineWidth | GCLineStyle, &v);
}

static void draw_part(const FramePart& p) {
    reset_gc();
    switch (p.kind) {
        case Kind::Label:
            static_cast<GtkLabel*>(p.widget)->draw();
            break;
        case Kind::Graph:
            static_cast<XGraph*>(p.widget)->draw();
            break;
        case Kind::Entry:
            static_cast<GtkEntry*>(p.widget)->draw();
            break;
        case Kind::Button:
            static_cast<GtkButton*>(p.widget)->draw();
            break;
    }
}

static void draw_everything(const FramePart parts[kFrameParts]) {
    XClearWindow(g_display, g_window);
    for (int i = 0; i < kFrameParts; ++i) {
        if (!parts[i].widget) continue;
        g_inks[i] = ink_of(parts[i]);
        draw_part(parts[i]);
        widget_look_drawn(*parts[i].widget);
    }
}

// What a widget covers now: what its last draw covered while its look and
// rectangle are the same (measuring a label's text every frame costs more
// than the rest of a pointer motion's bookkeeping).
static Ink ink_now(const FramePart& p, const Ink& drawn) {
    const WidgetCommon& w = *p.widget;
    if (p.kind != Kind::Graph && drawn.wx0 == w.x0 && drawn.wy0 == w.y0 && drawn.wx1 == w.x1 &&
        drawn.wy1 == w.y1 && !widget_look_changed(w))
        return drawn;
    return ink_of(p);
}

// The damage of the changed widgets' old and new ink.
static void add_inks(const Ink& drawn, const Ink& now) {
    xf::damage_add(g_damage, drawn.x0, drawn.y0, drawn.x1, drawn.y1);
    xf::damage_add(g_damage, now.x0, now.y0, now.x1, now.y1);
}

// A label in its old place whose text alone changed damages only the
// pieces of its line that changed, in at most max boxes; false when it
// cannot say.
static bool add_label_changes(const FramePart& p, int max) {
    constexpr int kPieces = 4;
    XRectangle changed[kPieces];
    const int n = label_text_changes(static_cast<GtkLabel&>(*p.widget), kGlyphReach, changed,
                                     std::clamp(max, 1, kPieces));
    for (int k = 0; k < n; ++k) {
        const XRectangle& r = changed[k];
        xf::damage_add(g_damage, r.x, r.y, r.x + r.width, r.y + r.height);
    }
    return n >= 0;
}

// The damage of the changed widgets; false when nothing changed. The
// graph says itself when it changes less than all it covers. Labels whose
// text changed in place come last and share the room the others left: a
// full list would join boxes far apart, and a box from one label's line
// to another's covers the controls between them.
static bool collect_damage(const FramePart parts[kFrameParts], Ink now[kFrameParts]) {
    g_damage.count = 0;
    int texts[kFrameParts];
    int text_count = 0;
    for (int i = 0; i < kFrameParts; ++i) {
        if (!parts[i].widget) continue;
        const WidgetCommon& w = *parts[i].widget;
        now[i] = ink_now(parts[i], g_inks[i]);
        if (parts[i].kind == Kind::Graph) {
            XRectangle changed[kXGraphMaxChanges];
            const int n = xgraph_changes(*g_graph, changed);
            for (int k = 0; k < n; ++k) {
                const XRectangle& r = changed[k];
                xf::damage_add(g_damage, r.x, r.y, r.x + r.width, r.y + r.height);
            }
            if (n >= 0) continue;
        } else if (!widget_look_changed(w)) {
            continue;
        } else if (parts[i].kind == Kind::Label && g_inks[i].wx0 == w.x0 && g_inks[i].wy0 == w.y0 &&
                   g_inks[i].wx1 == w.x1 && g_inks[i].wy1 == w.y1) {
            texts[text_count++] = i;
            continue;
        }
        add_inks(g_inks[i], now[i]);
    }
    for (int k = 0; k < text_count; ++k) {
        const int i = texts[k];
        const int room = (xf::Damage::kMaxRects - g_damage.count) / (text_count - k);
        if (!add_label_changes(parts[i], room)) add_inks(g_inks[i], now[i]);
    }
    return g_damage.count > 0;
}

static void draw_damage(const FramePart parts[kFrameParts], const Ink now[kFrameParts]) {
    // Inside its rectangle the graph may paint every damaged pixel from
    // its kept picture: a clear there would only be painted over.
    static xf::Damage outside_graph;
    const xf::Damage* cleared = &g_damage;
    if (g_graph && xgraph_paints_own_rect(*g_graph)) {
        outside_graph.count = 0;
        xf::damage_outside(g_damage, g_graph->x0, g_graph->y0, g_graph->x1, g_graph->y1,
                           outside_graph);
        cleared = &outside_graph;
    }
    for (int i = 0; i < cleared->count; ++i) {
        const XRectangle& r = cleared->rects[i];
        XClearArea(g_display, g_window, r.x, r.y, r.width, r.height, False);
    }
    XSetClipRectangles(g_display, g_gc, 0, 0, g_damage.rects, g_damage.count, Unsorted);
    xf::frame_damage() = &g_damage;
    for (int i = 0; i < kFrameParts; ++i) {
        if (!parts[i].widget) continue;
        const Ink& a = g_inks[i];
        const Ink& b = now[i];
        if (!xf::damage_meets(g_damage, std::min(a.x0, b.x0), std::min(a.y0, b.y0),
                              std::max(a.x1, b.x1), std::max(a.y1, b.y1)))
            continue;
        draw_part(parts[i]);
        g_inks[i] = now[i];
        widget_look_drawn(*parts[i].widget);
    }
    xf::frame_damage() = nullptr;
    XSetClipMask(g_display, g_gc, None);
}

// The drawing of one full frame, without the upload.
static void draw_widgets() {
    FramePart parts[kFrameParts];
    frame_parts(parts);
    draw_everything(parts);
}

// One frame: drawn, shown (the flush uploads what changed) and kept as the
// retained copy for later exposures. Widgets that do not exist yet are
// skipped.
static void draw_all() {
    if (!g_display || !g_window) return;
    FramePart parts[kFrameParts];
    frame_parts(parts);
    // The size of the buffer the frame draws into; unlike the attributes,
    // the geometry needs no word with the server.
    unsigned w = 0, h = 0;
    if (XGetGeometry(g_display, g_window, nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr) &&
        (static_cast<int>(w) != g_frame_w || static_cast<int>(h) != g_frame_h)) {
        g_frame_w = static_cast<int>(w);
        g_frame_h = static_cast<int>(h);
        g_frame_full = true;
    }
    const bool full = g_frame_full;
    Ink now[kFrameParts];
    if (!full && !collect_damage(parts, now)) return;
    g_frame_full = false;
    // Under the display lock from the first draw to the flush: the
    // screenshot, taken on the worker's thread under the same lock, sees
    // the frame before or after, never half of it.
    XLockDisplay(g_display);
    if (full) {
        draw_widgets();
        ++g_full_frames;
    } else {
        draw_damage(parts, now);
    }
    XFlush(g_display);
    XUnlockDisplay(g_display);
    qz_frame_drawn();
    if (full)
        xf::capture_scene(g_display, g_window);
    else
        xf::capture_scene_damage(g_display, g_window, g_damage);
}

// The window still holds the last frame, complete and at its size: the
// Xlib layer keeps every window's pixels, so an exposure loses nothing.
// The size comes from the geometry, which needs no round trip.
static bool frame_still_shown() {
    unsigned w = 0, h = 0;
    return !g_frame_full &&
           XGetGeometry(g_display, g_window, nullptr, nullptr, nullptr, &w, &h, nullptr, nullptr) &&
           static_cast<int>(w) == g_frame_w && static_cast<int>(h) == g_frame_h;
}

// Every exposure is answered by itself, from the retained copy where the
// render mode keeps one, else by a new frame. One that finds no copy yet
// while the window still holds the frame drawn at start has nothing to
// repair, in every mode while the window is shown for the first time; the
// copy is taken with the next frame, so that start-up does not fill and
// copy a second window-sized buffer.
static void on_expose(const XExposeEvent& e) {
    const bool first_showing = !g_exposed;
    if (e.count == 0) g_exposed = true;
    if (xf::restore_scene(g_display, g_window, e.x, e.y, e.width, e.height)) return;
    if ((first_showing || xf::render_mode_state() != xf::kRenderImmediate) && frame_still_shown())
        return;
    g_frame_full = true;
    draw_all();
}

// ---------------------------------------------------------------------------
// Event dispatch
// ---------------------------------------------------------------------------

// What a handler asks of the loop after one event.
enum class After { Drop, Draw, Quit };

static GtkButton* const* buttons() {
    static GtkButton* list[4];
    list[0] = g_refresh_button;
    list[1] = g_stop_button;
    list[2] = g_mock_button;
    list[3] = g_selftest_button;
    return list;
}

// Ctrl+C and Ctrl+V in the entry go through the clipboard; the pasted
// text arrives later, as a SelectionNotify.
static bool clipboard_key(const XKeyEvent& k, KeySym sym) {
    if (!(k.state & ControlMask)) return false;
    if (sym == XK_c || sym == XK_C) return g_interval_entry->copy_selection(k.time);
    if (sym == XK_v || sym == XK_V) return g_interval_entry->request_paste(k.time);
    return false;
}

// The widgets that take the keyboard, in the order Tab walks them.
static std::array<WidgetCommon*, 6> focus_order() {
    return {g_interval_entry, g_refresh_button,  g_stop_button,
            g_mock_button,    g_selftest_button, g_graph};
}

// Gives the keyboard to w alone (to none when w is null).
static void set_focus(const WidgetCommon* w) {
    for (WidgetCommon* c : focus_order())
        if (c) c->focused = c == w;
}

static WidgetCommon* focus_owner() {
    for (WidgetCommon* c : focus_order())
        if (c && c->focused) return c;
    return nullptr;
}

// Tab (step 1) and Shift+Tab (step -1): the next widget in the order that
// can take the keyboard, wrapping around; from none, the first or the last.
static void cycle_focus(int step) {
    const std::array<WidgetCommon*, 6> order = focus_order();
    const int count = static_cast<int>(order.size());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (order[static_cast<std::size_t>(i)] == focus_owner()) at = i;
    for (int k = 1; k <= count; ++k) {
        const int i =
            at < 0 ? (step > 0 ? k - 1 : count - k) : ((at + step * k) % count + count) % count;
        WidgetCommon* c = order[static_cast<std::size_t>(i)];
        if (c && c->visible && c->enabled) {
            set_focus(c);
            return;
        }
    }
}

// A widget that can no longer take the keyboard (Stop after stopping) gives
// it up.
static void drop_unusable_focus() {
    const WidgetCommon* owner = focus_owner();
    if (owner && (!owner->enabled || !owner->visible)) set_focus(nullptr);
}

// A key with its text and the modifier state: Tab and Shift+Tab move the
// focus, anything else goes to the entry, the buttons and the graph.
static After handle_key(KeySym sym, const char* text, unsigned int state = 0) {
    if (sym == XK_Tab || sym == XK_ISO_Left_Tab) {
        cycle_focus(sym == XK_ISO_Left_Tab || (state & ShiftMask) ? -1 : 1);
        return After::Draw;
    }
    // Only the focused widget sees the key: each one ignores keys without
    // the focus, and at most one holds it.
    const bool consumed = g_interval_entry->on_key(sym, text, state);
    // A changed interval may change the status line's note.
    if (consumed) {
        refresh_view();
        show_status();
    }
    GtkButton* const* list = buttons();
    for (int i = 0; i < 4; ++i)
        if (list[i]->on_key(sym, text)) return After::Draw;
    if (consumed) return After::Draw;
    return g_graph->on_key(sym) ? After::Draw : After::Drop;
}

static After on_key_press(XEvent& ev) {
    char text[32];
    KeySym sym = NoSymbol;
    int n = XLookupString(&ev.xkey, text, 31, &sym, nullptr);
    text[n < 0 ? 0 : (n > 31 ? 31 : n)] = '\0';
    if (clipboard_key(ev.xkey, sym)) return After::Drop;
    return handle_key(sym, text, ev.xkey.state);
}

// A press takes the focus from every widget; the one that takes the press
// (or, like the graph, takes the focus with it) is left holding it.
static After on_button_press(XEvent& ev) {
    const XButtonEvent& b = ev.xbutton;
    const WidgetCommon* before = focus_owner();
    set_focus(nullptr);
    GtkButton* const* list = buttons();
    for (int i = 0; i < 4; ++i)
        if (list[i]->on_button_press(b.x, b.y, b.button)) return After::Draw;
    if (g_interval_entry->on_button_press(b.x, b.y, b.button)) return After::Draw;
    if (g_graph->on_button_press(b.x, b.y, b.button)) return After::Draw;
    return focus_owner() != before ? After::Draw : After::Drop;
}

static After on_button_release(XEvent& ev) {
    const XButtonEvent& b = ev.xbutton;
    GtkButton* const* list = buttons();
    for (int i = 0; i < 4; ++i)
        if (list[i]->on_button_release(b.x, b.y, b.button)) return After::Draw;
    if (b.button != Button1) return After::Drop;
    if (g_interval_entry->on_button_release(b.x, b.y, b.button)) return After::Draw;
    return g_graph->on_button_release(b.button) ? After::Draw : After::Drop;
}

static After on_motion(XEvent& ev) {
    const XMotionEvent& m = ev.xmotion;
    GtkButton* const* list = buttons();
    for (int i = 0; i < 4; ++i) list[i]->track_pointer(m.x, m.y);
    if (g_interval_entry->selecting)
        g_interval_entry->on_motion(m.x, m.y);
    else
        g_graph->on_motion(m.x, m.y);
    return After::Draw;
}

static After on_selection_request(XEvent& ev) {
    g_interval_entry->on_selection_request(ev.xselectionrequest);
    return After::Drop;
}

static After on_selection_notify(XEvent& ev) {
    if (!g_interval_entry->on_selection_notify(ev.xselection)) return After::Drop;
    // A pasted interval is checked as a typed one is.
    refresh_view();
    show_status();
    return After::Draw;
}

static After on_selection_clear(XEvent& ev) {
    g_interval_entry->on_selection_clear(ev.xselectionclear);
    return After::Drop;
}

static After on_leave(XEvent&) {
    // Off the window the pointer is over no button either.
    bool changed = false;
    GtkButton* const* list = buttons();
    for (int i = 0; i < 4; ++i) changed |= list[i]->track_pointer(-1, -1);
    changed |= g_graph->on_leave();
    return changed ? After::Draw : After::Drop;
}

static After on_expose_event(XEvent& ev) {
    on_expose(ev.xexpose);
    return After::Drop;
}

// The window manager's close request (ICCCM 4.2.8.1): the first data word
// names the protocol; the message type is not compared.
static After on_client_message(XEvent& ev) {
    const Atom protocol = static_cast<Atom>(ev.xclient.data.l[0]);
    return protocol == g_wm_delete ? After::Quit : After::Drop;
}

struct EventHandler {
    int type;
    After (*handle)(XEvent&);
};

static constexpr EventHandler kEventHandlers[] = {
    {KeyPress, on_key_press},
    {ButtonPress, on_button_press},
    {ButtonRelease, on_button_release},
    {MotionNotify, on_motion},
    {LeaveNotify, on_leave},
    {Expose, on_expose_event},
    {ClientMessage, on_client_message},
    {SelectionRequest, on_selection_request},
    {SelectionNotify, on_selection_notify},
    {SelectionClear, on_selection_clear},
};

// Other event types (ConfigureNotify included) are dropped without drawing.
static After dispatch(XEvent& ev) {
    for (const EventHandler& h : kEventHandlers)
        if (h.type == ev.type) return h.handle(ev);
    return After::Drop;
}

// ---------------------------------------------------------------------------
// Main loop
// ---------------------------------------------------------------------------

// The views after a sample was recorded.
static void show_sample() {
    set_info_label();
    set_spark_label();
    refresh_view();
    draw_all();
}

// While watching, a sample is due one interval after the previous reading,
// whatever input came in between: a deadline, so that a stream of events
// (the pointer moving over the graph) cannot hold sampling off.
static bool sample_due() {
    return g_tracking && g_now() - g_prev_t >= entry_interval();
}

// Milliseconds until the next sample is due, rounded up so that the wait
// never ends early; the whole interval when not watching.
static int wait_ms_to_sample() {
    const int interval_ms = interval_wait_ms(interval_wait_of(entry_interval()));
    if (!g_tracking) return interval_ms;
    const double left = g_prev_t + entry_interval() - g_now();
    return std::clamp(static_cast<int>(std::ceil(left * 1000)), 0, interval_ms);
}

// One sample with its views and frame.
static void sample_turn() {
    if (take_sample()) {
        show_sample();
        return;
    }
    set_status("/proc/stat went away");
    refresh_view();
    draw_all();
}

// Pointer motions and wheel steps only move the hover point or the view:
// a run of them already waiting is handled as one, with one frame after
// the last.
static bool merges_with_next(const XEvent& ev) {
    if (ev.type == MotionNotify) return true;
    return (ev.type == ButtonPress || ev.type == ButtonRelease) &&
           (ev.xbutton.button == Button4 || ev.xbutton.button == Button5);
}

static bool next_merges() {
    if (XPending(g_display) == 0) return false;
    XEvent next;
    XPeekEvent(g_display, &next);
    return merges_with_next(next);
}

// One event, with the motions or wheel steps queued right behind it (at most
// budget of them) handled as one; drawn when a handler asks for it. False
// when the window is to close.
static bool event_turn(int& budget) {
    XEvent ev;
    XNextEvent(g_display, &ev);
    --budget;
    After after = dispatch(ev);
    // A frame owed to a motion or a wheel step waits while more of them
    // are queued; any other event gets it before it is handled.
    while (budget > 0 && after != After::Quit && merges_with_next(ev) && next_merges()) {
        XNextEvent(g_display, &ev);
        --budget;
        const After next = dispatch(ev);
        if (next != After::Drop) after = next;
    }
    if (after == After::Quit) return false;
    drop_unusable_focus();
    if (after == After::Draw) draw_all();
    return true;
}

// Each pass takes a sample when one is due and then the events that were
// already waiting, so that neither a stream of input nor frames slower than
// the interval can hold the other off.
static void run_loop() {
    for (;;) {
        if (sample_due()) sample_turn();
        int waiting = XPending(g_display);
        if (waiting == 0) {
            // Input, an interrupted or a failed wait start over at once.
            if (!sample_due()) QZXWaitForInput(g_display, wait_ms_to_sample());
            continue;
        }
        while (waiting > 0)
            if (!event_turn(waiting)) return;
    }
}

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

static Srgb theme_rgb(const QzRgb8& c) {
    return {c.r, c.g, c.b};
}

// The theme's background when one is chosen and its colour can be
// allocated, else the screen's white.
static uint32_t window_background(int screen) {
    if (g_theme) {
        XColor c{};
        c.red = static_cast<unsigned short>(g_theme->bg.r * 257);
        c.green = static_cast<unsigned short>(g_theme->bg.g * 257);
        c.blue = static_cast<unsigned short>(g_theme->bg.b * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(g_display, QZXDefaultColormap(g_display, screen), &c)) return c.pixel;
    }
    return QZXWhitePixel(g_display, screen);
}

static void create_window(int screen) {
    int x = 20, y = 20;
    int w = g_opts.width > 0 ? g_opts.width : 960;
    int h = g_opts.height > 0 ? g_opts.height : 680;
    if (g_opts.fullscreen) {
        x = 0;
        y = 0;
        w = QZXDisplayWidth(g_display, screen) - 2;
        h = QZXDisplayHeight(g_display, screen) - 2;
    }
    g_frame_full = true;
    g_exposed = false;
    g_window = XCreateSimpleWindow(g_display, QZXRootWindow(g_display, screen), x, y,
                                   static_cast<unsigned>(w), static_cast<unsigned>(h), 1,
                                   QZXBlackPixel(g_display, screen), window_background(screen));
}

static void name_and_map_window() {
    XStoreName(g_display, g_window, "hopmeter - pack_tessel");
    XSelectInput(g_display, g_window,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     LeaveWindowMask | ExposureMask | StructureNotifyMask);
    g_wm_delete = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(g_display, g_window, &g_wm_delete, 1);
    if (g_opts.fullscreen) {
        // EWMH: the state of a window not yet mapped is its own property;
        // a window of the screen's size would still get a frame.
        const Atom full = XInternAtom(g_display, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(g_display, g_window, XInternAtom(g_display, "_NET_WM_STATE", False),
                        XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&full),
                        1);
    }
    XMapWindow(g_display, g_window);
}

static void add_styles(SStyle_Manager& styles) {
    static const char* const kFont = "-misc-fixed-medium-r-normal--13-*";
    if (g_theme)
        styles.add_style_ex("default", theme_rgb(g_theme->panel), theme_rgb(g_theme->border),
                            theme_rgb(g_theme->fg), theme_rgb(g_theme->fg), 6, 1, kFont);
    else
        styles.add_style_ex("default", {225, 225, 225}, {120, 120, 120}, {60, 60, 60}, {20, 20, 20},
                            6, 1, kFont);
    styles.add_style_ex("dark", {45, 45, 48}, {20, 20, 22}, {200, 200, 200}, {240, 240, 240}, 6, 1,
                        kFont);
    for (std::size_t i = 0; i < styles.styles.size(); ++i) {
        if (styles.styles[i].name == "default") {
            styles.current = static_cast<std::int32_t>(i);
            break;
        }
    }
}

static GtkLabel* make_label(int screen, int x, int y, int w, int h, const char* text) {
    auto* label = new GtkLabel(g_display, screen, g_window, g_gc, g_styles, x, y, w, h);
    if (g_theme) label->selection_rgb = theme_rgb(g_theme->panel);
    label->set_text(text);
    return label;
}

static GtkButton* make_button(int screen, int x, int w, const char* caption, void (*action)()) {
    auto* button = new GtkButton(g_display, screen, g_window, g_gc, g_styles, x, 545, w, 34);
    button->text = caption;
    button->on_click = action;
    return button;
}

// The twelve widgets, in the order of the layout (top to bottom, left to
// right).
static void create_widgets(int screen) {
    g_title_label = make_label(screen, 20, 12, 920, 26, "hopmeter -- context switch rate monitor");
    g_status_label = make_label(screen, 20, 40, 920, 26, "starting live watch...");
    g_info_label = make_label(screen, 20, 68, 920, 26, "");
    g_graph = new XGraph(g_display, screen, g_window, g_gc, g_styles, 20, 100, 920, 380);
    if (g_theme) {
        g_graph->bg_rgb = theme_rgb(g_theme->bg);
        g_graph->grid_rgb = theme_rgb(g_theme->border);
        g_graph->axis_rgb = theme_rgb(g_theme->muted);
    }
    // A new graph carries demonstration series; refresh_view replaces its
    // labels during start-up.
    g_graph->series.clear();
    g_graph->view_start = 0;
    g_graph->view_span = 0;
    g_spark_label = make_label(screen, 20, 490, 920, 26, "");
    g_interval_label = make_label(screen, 20, 545, 85, 34, "Interval(s):");
    g_interval_entry = new GtkEntry(g_display, screen, g_window, g_gc, g_styles, 105, 545, 60, 34);
    if (g_theme) g_interval_entry->bg_rgb = theme_rgb(g_theme->panel);
    // A number of seconds fits easily; a pasted page of text does not get in.
    g_interval_entry->max_len = 32;
    g_interval_entry->set_text("1.0");
    g_interval_entry->placeholder.clear();
    g_refresh_button = make_button(screen, 185, 100, "Refresh", do_track);
    g_stop_button = make_button(screen, 295, 80, "Stop", do_stop);
    g_mock_button = make_button(screen, 385, 180, "Show example data", do_example);
    g_selftest_button = make_button(screen, 575, 165, "Run selftest", do_selftest);
    g_summary_label = make_label(screen, 20, 600, 920, 28, "");
}

// An exit before the loop ends (the worker's start-up refusing the log file
// calls exit) still closes the connection and frees the window. Registered
// before the worker's own exit handler, so it runs after that one has
// stopped the worker.
static void close_display_at_exit() {
    if (!g_display) return;
    XCloseDisplay(g_display);
    g_display = nullptr;
}

// ---------------------------------------------------------------------------
// Entry
// ---------------------------------------------------------------------------

#ifndef HOPMETER_NO_MAIN
int main(int argc, char** argv) {
    qz_console_utf8();  // the bar chart's block characters on a Windows console
    // The background worker uses the display from its own thread.
    XInitThreads();
    const int parsed = qz_options_parse(argc, argv, g_qz_app_name, HOPMETER_VERSION,
                                        "app options: none (GUI app; common options above)", {},
                                        g_qz_log_columns, g_opts);
    if (parsed == kQzOptionsAnswered) return 0;
    if (parsed == kQzOptionsUsageError) return 2;
    g_theme = g_opts.theme;
    if (!g_opts.metrics_file.empty()) {
        std::string err;
        if (!g_metrics.open(g_opts.metrics_file, err)) {
            std::fprintf(stderr, "error: %s\n", err.c_str());
            return 2;
        }
    }

    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fputs("hopmeter: cannot open display\n", stderr);
        return 1;
    }
    std::atexit(close_display_at_exit);
    const int screen = QZXDefaultScreen(g_display);
    create_window(screen);
    qz_start_common(g_display, g_window);
    name_and_map_window();

    g_gc = QZXDefaultGC(g_display, screen);
    SStyle_Manager styles;
    styles.dpy = g_display;
    styles.win = g_window;
    styles.screen = screen;
    styles.gc = g_gc;
    styles.current = 0;
    g_styles = &styles;
    add_styles(styles);
    create_widgets(screen);

    do_track();
    run_loop();

    // Stop the worker before the display goes, so that a capture due just
    // now cannot use a closed display; its exit-handler call then finds
    // nothing left to do.
    const int status = qz_finish_common();
    XCloseDisplay(g_display);
    g_display = nullptr;
    return status;
}
#endif
