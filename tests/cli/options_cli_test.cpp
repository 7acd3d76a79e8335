// The hopmeter binary's answers to --help, --version, a bare --theme and
// every kind of usage error: which stream, exactly what text, which exit
// status. Each case runs with the inherited DISPLAY and with DISPLAY unset;
// none of them may reach for a display, so both runs must agree.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/version.h"
#include "common/options.h"
#include "common/themes.h"
#include "program_under_test.h"
#include "run_program.h"

namespace {

using testsupport::ProgramRun;
using testsupport::run_program;
using Args = std::vector<std::string>;
using Env = std::map<std::string, std::optional<std::string>>;

std::string usage() {
    return qz_options_usage(
        "hopmeter", "app options: none (GUI app; common options above)",
        {"cpu_user_jiffies", "cpu_system_jiffies", "cpu_idle_jiffies", "cpu_iowait_jiffies"});
}

std::string describe(const Args& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a + "] ";
    return s;
}

struct CliCase {
    Args args;
    int status;
    std::string out;
    std::string err;
    Env env = {};
};

// Runs one case with the display inherited and with it removed.
void check(const CliCase& c) {
    Env base = {{"QUARTZEL_THEME", std::nullopt},
                {"QUARTZEL_RENDER_MODE", std::nullopt},
                {"QUARTZEL_ROUNDED", std::nullopt}};
    for (const auto& [k, v] : c.env) base[k] = v;
    for (bool with_display : {true, false}) {
        SCOPED_TRACE(describe(c.args) + (with_display ? "(DISPLAY inherited)" : "(no DISPLAY)"));
        Env env = base;
        if (!with_display) env["DISPLAY"] = std::nullopt;
        ProgramRun run = run_program(testsupport::program_command(), c.args, env);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, testsupport::program_text(c.out));
        EXPECT_EQ(run.err, testsupport::program_text(c.err));
    }
}

TEST(HopmeterCli, AnsweredRequestsPrintOnStdoutAndExitZero) {
    const CliCase cases[] = {
        {{"--help"}, 0, usage(), ""},
        {{"-h"}, 0, usage(), ""},
        {{"--version"}, 0, "hopmeter " HOPMETER_VERSION "\n", ""},
        {{"--theme"}, 0, qz_theme_listing(), ""},
        {{"--theme", "--help"}, 0, qz_theme_listing(), ""},
        {{"--geometry=800x600", "--version"}, 0, "hopmeter " HOPMETER_VERSION "\n", ""},
        // An answered request stops before the environment fallback is read.
        {{"--help"}, 0, usage(), "", {{"QUARTZEL_THEME", "bogus"}}},
    };
    for (const CliCase& c : cases) check(c);
}

TEST(HopmeterCli, UsageErrorsPrintOnStderrAndExitTwo) {
    const std::string geo = "' (want WxH, 200x150..7680x4320)";
    const std::string messages[][2] = {
        {"--geometry", "--geometry needs WxH"},
        {"--geometry=800X600", "invalid --geometry '800X600" + geo},
        {"--geometry=199x600", "invalid --geometry '199x600" + geo},
        {"--geometry=4294967496x600", "invalid --geometry '4294967496x600" + geo},
        {"--screenshot", "--screenshot needs a file"},
        {"--screenshot=", "--screenshot needs a file"},
        {"--logging", "--logging needs a file"},
        {"--logging=", "--logging needs a file"},
        {"--interval", "--interval needs seconds"},
        {"--interval=0", "invalid --interval '0' (must be a number > 0)"},
        {"--interval=2s", "invalid --interval '2s' (must be a number > 0)"},
        {"--interval=inf", "invalid --interval 'inf' (must be a number > 0)"},
        // Shorter intervals than a millisecond turned the worker into a busy loop.
        {"--interval=1e-300", "invalid --interval '1e-300' (must be at least 0.001)"},
        {"--interval=0.00099", "invalid --interval '0.00099' (must be at least 0.001)"},
        {"--render-mode", "--render-mode needs immediate|dirty|retained"},
        {"--render-mode=fast", "invalid --render-mode 'fast' (want immediate|dirty|retained)"},
        {"--foo", "unknown option --foo"},
    };
    for (const auto& [arg, message] : messages) {
        check({{arg}, 2, "", "error: " + message + "\n" + usage()});
    }
    // The first error ends parsing: a later --help is never answered.
    check({{"--foo", "--help"}, 2, "", "error: unknown option --foo\n" + usage()});
}

// A metrics file that cannot be written is refused before any window,
// with the reason, like a log file that cannot be used.
TEST(HopmeterCli, UnusableMetricsFileExitsTwo) {
    // Windows has no /dev/null file: the path under it is simply missing.
    const std::string under_file = testsupport::kWindowsProgram
                                       ? "error: cannot write metrics file /dev/null/m.prom: No "
                                         "such file or directory\n"
                                       : "error: cannot write metrics file /dev/null/m.prom: Not "
                                         "a directory\n";
    const CliCase cases[] = {
        {{"--metrics-file", "/dev/null/m.prom"}, 2, "", under_file},
        {{"--metrics-file=/"}, 2, "", "error: cannot write metrics file /: Is a directory\n"},
        {{"--top", "3", "--metrics-file", "/dev/null/m.prom"}, 2, "", under_file},
    };
    for (const CliCase& c : cases) check(c);
}

TEST(HopmeterCli, UnknownThemeListsThemesOnStderrAndExitsTwo) {
    const std::string listing = qz_theme_listing();
    const CliCase cases[] = {
        {{"--theme", "bogus"}, 2, "", "error: unknown theme 'bogus'\n" + listing},
        {{"--theme="}, 2, "", "error: unknown theme ''\n" + listing},
        {{"--theme", "-x"}, 2, "", "error: unknown theme '-x'\n" + listing},
        {{}, 2, "", "error: unknown theme 'Nord'\n" + listing, {{"QUARTZEL_THEME", "Nord"}}},
    };
    for (const CliCase& c : cases) check(c);
}

}  // namespace
