// qz_options_parse: the common command-line options of every tool of the
// family, and the usage text.
//
// Arguments are matched whole and case-sensitively against one ordered
// table; the first row that matches decides. The parser prints help,
// version and the theme listing itself and reports every usage error once
// on standard error, returning a result code instead of exiting. Only on
// success does it write the process-wide settings (render mode, design);
// the active theme is also set by a successful lookup.
// Limits: called once per process, on the main thread, before any window.
#include "common/options.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/design/design.h"

namespace {

// What a row asks the argument loop to do next.
enum class Step { next, answered, usage_error, logic };

struct Parse {
    int argc;
    const char* const* argv;
    int i;  // index of the argument being handled
    const char* app_name;
    const char* app_version;
    const char* app_usage;
    const std::vector<std::string>* app_options;
    const std::vector<std::string>* log_columns;
    QzOptions* opts;
};

bool starts_with(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void print_out(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void print_err(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

Step usage_error(const Parse& p, const std::string& message) {
    print_err("error: " + message + "\n" +
              qz_options_usage(p.app_name, p.app_usage, *p.log_columns));
    return Step::usage_error;
}

Step unknown_theme(const std::string& name) {
    print_err("error: unknown theme '" + name + "'\n" + qz_theme_listing());
    return Step::usage_error;
}

// The value is what follows the first "=", else the next argument whatever
// it looks like (it may begin with "--").
bool take_value(Parse& p, std::string& value) {
    const char* arg = p.argv[p.i];
    if (const char* eq = std::strchr(arg, '=')) {
        value = eq + 1;
        return true;
    }
    if (p.i + 1 < p.argc) {
        value = p.argv[++p.i];
        return true;
    }
    return false;
}

// One scanf-"%d" field: optional white space, optional sign, digits. Unlike
// scanf, a number that does not fit an int is refused instead of wrapped.
bool scan_int(const char*& s, std::int32_t& out) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    std::int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
        magnitude = magnitude * 10 + (*s - '0');
        if (magnitude > INT32_MAX) return false;
    }
    out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// Accepts exactly what "%dx%d%c" converts to two numbers: a lower-case "x"
// between them and nothing at all after the second.
bool scan_geometry(const std::string& value, std::int32_t& width, std::int32_t& height) {
    const char* s = value.c_str();
    if (!scan_int(s, width) || *s++ != 'x') return false;
    return scan_int(s, height) && *s == '\0';
}

Step on_help(Parse& p) {
    print_out(qz_options_usage(p.app_name, p.app_usage, *p.log_columns));
    return Step::answered;
}

Step on_version(Parse& p) {
    print_out(std::string(p.app_name) + " " + p.app_version + "\n");
    return Step::answered;
}

Step on_theme(Parse& p) {
    const char* arg = p.argv[p.i];
    std::string name;
    if (starts_with(arg, "--theme=")) {
        name = arg + std::strlen("--theme=");
    } else if (p.i + 1 < p.argc && !starts_with(p.argv[p.i + 1], "--")) {
        name = p.argv[++p.i];
    } else {
        print_out(qz_theme_listing());
        return Step::answered;
    }
    const QzTheme* theme = qz_theme_find(name);
    p.opts->theme = theme;
    if (theme == nullptr) return unknown_theme(name);
    qz_theme_active_ref() = theme;
    return Step::next;
}

Step on_geometry(Parse& p) {
    std::string value;
    if (!take_value(p, value)) return usage_error(p, "--geometry needs WxH");
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!scan_geometry(value, w, h) || w < 200 || w > 7680 || h < 150 || h > 4320) {
        return usage_error(p, "invalid --geometry '" + value + "' (want WxH, 200x150..7680x4320)");
    }
    p.opts->width = w;
    p.opts->height = h;
    return Step::next;
}

Step on_fullscreen(Parse& p) {
    p.opts->fullscreen = true;
    return Step::next;
}

Step on_screenshot(Parse& p) {
    std::string value;
    if (!take_value(p, value) || value.empty()) return usage_error(p, "--screenshot needs a file");
    p.opts->screenshot = value;
    return Step::next;
}

Step on_verbose(Parse& p) {
    p.opts->verbosity = 1;
    return Step::next;
}

Step on_quiet(Parse& p) {
    p.opts->verbosity = -1;
    return Step::next;
}

Step on_logging(Parse& p) {
    if (p.log_columns->empty()) return usage_error(p, "--logging not supported by this app");
    std::string value;
    if (!take_value(p, value) || value.empty()) return usage_error(p, "--logging needs a file");
    p.opts->logging = value;
    return Step::next;
}

Step on_interval(Parse& p) {
    if (p.log_columns->empty()) {
        return usage_error(p, "--interval not supported by this app (logging is N/A, see README)");
    }
    std::string value;
    if (!take_value(p, value)) return usage_error(p, "--interval needs seconds");
    const char* begin = value.c_str();
    char* end = nullptr;
    p.opts->interval = std::strtod(begin, &end);  // stored even when refused below
    bool whole = end != begin && *end == '\0';
    // A NaN is not > 0; an infinite interval (1e1300 converts to one) would
    // never sample.
    if (!whole || !(p.opts->interval > 0) || std::isinf(p.opts->interval)) {
        return usage_error(p, "invalid --interval '" + value + "' (must be a number > 0)");
    }
    // Below this the worker's due time no longer advances in a double (or
    // it logs on every turn): the schedule would turn into a busy loop.
    if (p.opts->interval < kQzIntervalMin) {
        return usage_error(p, "invalid --interval '" + value + "' (must be at least 0.001)");
    }
    return Step::next;
}

Step on_prerender(Parse& p) {
    p.opts->prerender = true;
    return Step::next;
}

Step on_render_mode(Parse& p) {
    std::string value;
    if (!take_value(p, value) || value.empty()) {
        return usage_error(p, "--render-mode needs immediate|dirty|retained");
    }
    if (value != "immediate" && value != "dirty" && value != "retained" && value != "prerender") {
        return usage_error(p,
                           "invalid --render-mode '" + value + "' (want immediate|dirty|retained)");
    }
    p.opts->render_mode = value;
    return Step::next;
}

Step on_top(Parse& p) {
    if (p.log_columns->empty()) return usage_error(p, "--top not supported by this app");
    std::string value;
    if (!take_value(p, value)) return usage_error(p, "--top needs a number");
    const char* s = value.c_str();
    std::int32_t n = 0;
    if (!scan_int(s, n) || *s != '\0' || n < 1 || n > 20) {
        return usage_error(p, "invalid --top '" + value + "' (want 1..20)");
    }
    p.opts->top = n;
    return Step::next;
}

Step on_metrics_file(Parse& p) {
    if (p.log_columns->empty()) return usage_error(p, "--metrics-file not supported by this app");
    std::string value;
    if (!take_value(p, value) || value.empty())
        return usage_error(p, "--metrics-file needs a file");
    p.opts->metrics_file = value;
    return Step::next;
}

bool app_knows(const std::vector<std::string>& app_options, const std::string& arg) {
    for (const std::string& o : app_options) {
        if (o == arg) return true;
        if (!o.empty() && o.back() == '=' && arg.compare(0, o.size(), o) == 0) return true;
    }
    return false;
}

Step on_other(Parse& p) {
    const char* arg = p.argv[p.i];
    if (starts_with(arg, "--") && !app_knows(*p.app_options, arg)) {
        return usage_error(p, std::string("unknown option ") + arg);
    }
    p.opts->rest.push_back(arg);
    return Step::next;
}

// Whether an option's value may be attached as "name=value".
enum class Form { bare, with_value };

// Rows in matching order. A with_value row also matches "name=...".
struct Row {
    const char* name;
    Form form;
    Step (*handle)(Parse&);
};

constexpr Row kRows[] = {
    {"--help", Form::bare, on_help},
    {"-h", Form::bare, on_help},
    {"--version", Form::bare, on_version},
    {"--theme", Form::with_value, on_theme},
    {"--geometry", Form::with_value, on_geometry},
    {"--fullscreen", Form::bare, on_fullscreen},
    {"--screenshot", Form::with_value, on_screenshot},
    {"--verbose", Form::bare, on_verbose},
    {"--quiet", Form::bare, on_quiet},
    {"--logging", Form::with_value, on_logging},
    {"--interval", Form::with_value, on_interval},
    {"--prerender", Form::bare, on_prerender},
    {"--render-mode", Form::with_value, on_render_mode},
    {"--top", Form::with_value, on_top},
    {"--metrics-file", Form::with_value, on_metrics_file},
};

bool row_matches(const Row& row, const char* arg) {
    std::size_t n = std::strlen(row.name);
    if (std::strncmp(arg, row.name, n) != 0) return false;
    return arg[n] == '\0' || (row.form == Form::with_value && arg[n] == '=');
}

Step handle_argument(Parse& p) {
    const char* arg = p.argv[p.i];
    if (std::strcmp(arg, "--logic") == 0) return Step::logic;
    for (const Row& row : kRows) {
        if (row_matches(row, arg)) return row.handle(p);
    }
    return on_other(p);
}

// Command line first, then QUARTZEL_THEME; then publish the render mode
// (after the drawing helpers' own environment default, so the command line
// wins) and apply the theme's design.
int finish(QzOptions& opts) {
    if (opts.theme == nullptr) {
        const char* env = std::getenv("QUARTZEL_THEME");
        if (env != nullptr && *env != '\0') {
            opts.theme = qz_theme_find(env);
            if (opts.theme == nullptr) {
                unknown_theme(env);
                return kQzOptionsUsageError;
            }
            qz_theme_active_ref() = opts.theme;
        }
    }
    if (opts.prerender || opts.render_mode == "prerender") {
        xf::render_mode_state() = xf::kRenderRetained;
    } else if (!opts.render_mode.empty()) {
        xf::render_mode_state() = xf::render_mode_from_name(opts.render_mode.c_str());
    }
    qz_apply_design(opts.theme);
    return kQzOptionsGoOn;
}

}  // namespace

int qz_options_parse(int argc, const char* const* argv, const char* app_name,
                     const char* app_version, const char* app_usage,
                     const std::vector<std::string>& app_options,
                     const std::vector<std::string>& log_columns, QzOptions& opts) {
    Parse p{argc, argv, 1, app_name, app_version, app_usage, &app_options, &log_columns, &opts};
    for (; p.i < argc; ++p.i) {
        Step step = handle_argument(p);
        if (step == Step::answered) return kQzOptionsAnswered;
        if (step == Step::usage_error) return kQzOptionsUsageError;
        if (step == Step::logic) {
            for (int j = p.i; j < argc; ++j) opts.rest.push_back(argv[j]);
            break;
        }
    }
    return finish(opts);
}

std::string qz_options_usage(const char* app_name, const char* app_usage,
                             const std::vector<std::string>& log_columns) {
    std::string u = std::string("usage: ") + app_name + " [common options] [app options]\n";
    if (app_usage != nullptr && *app_usage != '\0') u += std::string(app_usage) + "\n";
    u += "common options:\n"
         "  --help                 show this help and exit 0 (no GUI)\n"
         "  --version              print app name + version and exit 0\n"
         "  --theme <name>         color theme (bare --theme lists themes, exit 0)\n"
         "  --theme=<name>         same; QUARTZEL_THEME env fallback, CLI wins\n"
         "  --geometry WxH         window size, 200x150..7680x4320\n"
         "  --fullscreen           fullscreen window\n"
         "  --screenshot FILE.png  capture own window after settle, then exit\n"
         "  --verbose / --quiet    log verbosity\n"
         "  --render-mode MODE     immediate|dirty|retained (default retained;\n"
         "                         QUARTZEL_RENDER_MODE env fallback)\n"
         "  --prerender            retained + warm caches on first frame\n";
    if (log_columns.empty()) {
        u += "  --logging/--interval   not supported by this app: one-shot file/content\n"
             "operation, no sampled state (see README)\n";
        return u;
    }
    u += "  --logging FILE.csv     CSV log (append; header timestamp,app,event";
    for (const std::string& col : log_columns) u += "," + col;
    u += ")\n"
         "  --interval SECONDS     logging sample interval (default 5, at least 0.001)\n"
         "  --top N                per sample, the N (1..20) processes switching most\n"
         "  --metrics-file FILE    write the rates for node_exporter's textfile collector\n";
    return u;
}
