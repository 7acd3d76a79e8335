// The common option parser: what each command line yields (fields, result,
// exactly what is printed where) and the process-wide settings it writes.
#include "common/options.h"

#include <gtest/gtest.h>

#include "portable_env.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "std_capture.h"
#include "toolkit/design/design.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::StdCapture;
using Args = std::vector<std::string>;

// Runs qz_options_parse on tables of command lines and checks its result, the filled QzOptions,
// the captured stdout and stderr, and the process-wide theme, design and render mode. Tests on the
// OptionsTest fixture start with the three environment variables unset and those settings reset,
// then call parse(), which returns what one run produced as an Outcome. The settings outlive a
// parse, so loops that check them per row reset them again. The environment's effect on the first
// use of the render mode needs a new process and is tested without the fixture.
const std::vector<std::string> kHopColumns = {"cpu_user_jiffies", "cpu_system_jiffies",
                                              "cpu_idle_jiffies", "cpu_iowait_jiffies"};
// Passed both to the parser and to usage(), so the expected and the printed usage text agree on
// this line.
const char* const kHopUsage = "app options: none (GUI app; common options above)";
// A value no parser step ever writes, to see whether the mode was touched.
constexpr int kModeUntouched = 77;

// Holds what one parse produced. Each Outcome has its own default-built QzOptions, so no option
// values leak from one table row into the next.
struct Outcome {
    int result = -1;
    QzOptions opts;
    std::string out;
    std::string err;
};

// googletest builds a new fixture for each test, not for each table row, so the resets below run
// once per test. The environment members are initialised before the constructor body, which means
// the variables are already unset when the settings are first touched.
class OptionsTest : public ::testing::Test {
  protected:
    OptionsTest()
        : theme_env_("QUARTZEL_THEME", nullptr),
          rounded_env_("QUARTZEL_ROUNDED", nullptr),
          mode_env_("QUARTZEL_RENDER_MODE", nullptr) {
        // Null means that no theme is active; key_of shows it as "(none)".
        qz_theme_active_ref() = nullptr;
        xf::design_ref() = xf::Design{};
        // The first call of render_mode_state() takes its value from the environment. Making that
        // call here and overwriting the result means that a later change away from 77 comes from
        // the parser.
        xf::render_mode_state() = kModeUntouched;
    }

    // Columns decide whether the app supports logging and sampling options; app_options lists the
    // long options that the app itself accepts. The defaults describe an app with logging and no
    // options of its own.
    static Outcome parse(const Args& args, const std::vector<std::string>& columns = kHopColumns,
                         const std::vector<std::string>& app_options = {}) {
        std::vector<const char*> argv = {"/usr/bin/hopmeter"};
        // The pointers refer to the strings in args, which the caller keeps alive for the whole
        // call.
        for (const std::string& a : args) argv.push_back(a.c_str());
        Outcome o;
        // Capturing starts just before the parser runs, and both texts are fetched while the
        // capture object still exists.
        StdCapture cap;
        o.result = qz_options_parse(static_cast<int>(argv.size()), argv.data(), "hopmeter", "1.0.0",
                                    kHopUsage, app_options, columns, o.opts);
        o.out = cap.out();
        o.err = cap.err();
        return o;
    }

    // The expected usage text comes from the function under test, so the error and help tests
    // check where it is printed. Its wording is checked in UsageTextLineByLine.
    static std::string usage(const std::vector<std::string>& columns = kHopColumns) {
        return qz_options_usage("hopmeter", kHopUsage, columns);
    }

    // Members rather than locals, so that the variables stay unset for the whole test. A test that
    // needs a value puts a ScopedEnv of its own on top.
    ScopedEnv theme_env_;
    ScopedEnv rounded_env_;
    ScopedEnv mode_env_;
};

// Comparing keys instead of pointers gives readable failures and lets a missing theme be compared
// like a found one.
std::string key_of(const QzTheme* t) {
    return t ? t->key : "(none)";
}

// The brackets make empty arguments and blanks at the ends visible: "--theme" and "nord" give
// "[--theme] [nord] ".
std::string describe(const Args& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a + "] ";
    return s;
}

// Compares field by field so that a failure names the field. A field added to QzOptions needs a
// line here, or the table of accepted command lines will not notice a wrong value in it.
void expect_same_options(const QzOptions& want, const QzOptions& got) {
    EXPECT_EQ(key_of(want.theme), key_of(got.theme));
    EXPECT_EQ(want.width, got.width);
    EXPECT_EQ(want.height, got.height);
    EXPECT_EQ(want.fullscreen, got.fullscreen);
    EXPECT_EQ(want.screenshot, got.screenshot);
    EXPECT_EQ(want.verbosity, got.verbosity);
    EXPECT_EQ(want.logging, got.logging);
    EXPECT_DOUBLE_EQ(want.interval, got.interval);
    EXPECT_EQ(want.render_mode, got.render_mode);
    EXPECT_EQ(want.prerender, got.prerender);
    EXPECT_EQ(want.rest, got.rest);
    EXPECT_EQ(want.top, got.top);
    EXPECT_EQ(want.metrics_file, got.metrics_file);
}

// --- Accepted command lines ---

struct AcceptCase {
    Args args;
    // Fields that a row does not name keep their defaults, so a row also checks that its arguments
    // leave the other options alone.
    QzOptions want;
    // An entry ending in "=" admits that option with a value, and one without admits just the bare
    // flag. "--size=" lets "--size=3" through but not "--size".
    std::vector<std::string> app_options = {};
};

TEST_F(OptionsTest, AcceptedCommandLinesFillTheRecordAndPrintNothing) {
    const QzTheme* nord = qz_theme_find("nord");
    const QzTheme* monokai = qz_theme_find("monokai");
    // Both themes have to exist: with a null pointer here, the theme rows below would be expecting
    // no theme at all.
    ASSERT_NE(nord, nullptr);
    ASSERT_NE(monokai, nullptr);
    // The geometry limits are inclusive, and the last of several equal options wins. Plain words
    // and unknown single-dash arguments go to rest while parsing goes on; "--logic" goes there too
    // but ends option parsing, so even "--help" after it is just passed along. "--top 07" is read
    // as decimal 7.
    const AcceptCase cases[] = {
        {{}, {}},
        {{"--geometry=800x600"}, {.width = 800, .height = 600}},
        {{"--geometry", "800x600"}, {.width = 800, .height = 600}},
        {{"--geometry=200x150"}, {.width = 200, .height = 150}},
        {{"--geometry=7680x4320"}, {.width = 7680, .height = 4320}},
        // What "%dx%d" also converts: white space before a number, a sign,
        // leading zeros.
        {{"--geometry= 800x 600"}, {.width = 800, .height = 600}},
        {{"--geometry=+800x0600"}, {.width = 800, .height = 600}},
        {{"--geometry=800x600", "--geometry", "1024x768"}, {.width = 1024, .height = 768}},
        {{"--fullscreen"}, {.fullscreen = true}},
        {{"--screenshot", "shot.png"}, {.screenshot = "shot.png"}},
        {{"--screenshot=dir/shot.png"}, {.screenshot = "dir/shot.png"}},
        // The value rule takes any next argument, even an option.
        {{"--screenshot", "--verbose"}, {.screenshot = "--verbose"}},
        {{"--verbose"}, {.verbosity = 1}},
        {{"--verbose", "--quiet"}, {.verbosity = -1}},
        {{"--quiet", "--verbose"}, {.verbosity = 1}},
        {{"--logging", "log.csv"}, {.logging = "log.csv"}},
        {{"--logging=a=b.csv"}, {.logging = "a=b.csv"}},
        {{"--interval", "0.25"}, {.interval = 0.25}},
        {{"--interval=1e1"}, {.interval = 10.0}},
        {{"--interval", " 2"}, {.interval = 2.0}},
        {{"--interval", "0.001"}, {.interval = 0.001}},
        {{"--render-mode", "dirty"}, {.render_mode = "dirty"}},
        {{"--render-mode=prerender"}, {.render_mode = "prerender"}},
        {{"--prerender"}, {.prerender = true}},
        {{"--top", "1"}, {.top = 1}},
        {{"--top=20"}, {.top = 20}},
        {{"--top", "3", "--top", "07"}, {.top = 7}},
        {{"--metrics-file", "/var/lib/x.prom"}, {.metrics_file = "/var/lib/x.prom"}},
        {{"--metrics-file=a=b.prom"}, {.metrics_file = "a=b.prom"}},
        {{"--theme", "nord"}, {.theme = nord}},
        {{"--theme=nord", "--theme", "monokai"}, {.theme = monokai}},
        {{"foo", "-v", "-", "-x"}, {.rest = {"foo", "-v", "-", "-x"}}},
        {{"--logic", "--help", "--bogus"}, {.rest = {"--logic", "--help", "--bogus"}}},
        {{"a", "--fullscreen", "--logic", "b"},
         {.fullscreen = true, .rest = {"a", "--logic", "b"}}},
        {{"--size=3", "--flag"}, {.rest = {"--size=3", "--flag"}}, {"--size=", "--flag"}},
    };
    for (const AcceptCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args, kHopColumns, c.app_options);
        EXPECT_EQ(o.result, kQzOptionsGoOn);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
        // The whole record is compared, not just the option given in the row.
        expect_same_options(c.want, o.opts);
    }
}

// --- Usage errors ---

struct ErrorCase {
    Args args;
    // The text between "error: " and the line end; the usage text is expected right after it.
    std::string message;
    // An empty list stands for an app without logging, which makes --logging, --interval, --top
    // and --metrics-file unsupported.
    std::vector<std::string> columns = kHopColumns;
    std::vector<std::string> app_options = {};
};

TEST_F(OptionsTest, UsageErrorsPrintMessageAndUsageOnStderrOnly) {
    const std::string bad_geo = "' (want WxH, 200x150..7680x4320)";
    const std::string bad_int = "' (must be a number > 0)";
    // The long widths and heights are a multiple of 2^32 plus a valid size: 4294967496 is 2^32 +
    // 200, 4294967446 is 2^32 + 150, and 18446744073709552416 is 2^64 + 800. Cut down to 32 bits
    // they would pass the range check. The rows also fix which complaint comes first: without
    // columns, a bare "--logging" is reported as unsupported, not as lacking its file. An empty
    // value counts as missing for file options but as invalid for --geometry, --interval and
    // --top.
    const ErrorCase cases[] = {
        {{"--geometry"}, "--geometry needs WxH"},
        {{"--geometry="}, "invalid --geometry '" + bad_geo},
        {{"--geometry", "800X600"}, "invalid --geometry '800X600" + bad_geo},
        {{"--geometry=800x600px"}, "invalid --geometry '800x600px" + bad_geo},
        {{"--geometry=800x600 "}, "invalid --geometry '800x600 " + bad_geo},
        {{"--geometry=800 x600"}, "invalid --geometry '800 x600" + bad_geo},
        {{"--geometry=800x"}, "invalid --geometry '800x" + bad_geo},
        {{"--geometry=x600"}, "invalid --geometry 'x600" + bad_geo},
        {{"--geometry=199x600"}, "invalid --geometry '199x600" + bad_geo},
        {{"--geometry=7681x4320"}, "invalid --geometry '7681x4320" + bad_geo},
        {{"--geometry=800x149"}, "invalid --geometry '800x149" + bad_geo},
        {{"--geometry=800x4321"}, "invalid --geometry '800x4321" + bad_geo},
        {{"--geometry=-800x600"}, "invalid --geometry '-800x600" + bad_geo},
        // Numbers that wrap into the valid range when read into an int.
        {{"--geometry=4294967496x600"}, "invalid --geometry '4294967496x600" + bad_geo},
        {{"--geometry=800x4294967446"}, "invalid --geometry '800x4294967446" + bad_geo},
        {{"--geometry=18446744073709552416x600"},
         "invalid --geometry '18446744073709552416x600" + bad_geo},
        {{"--screenshot"}, "--screenshot needs a file"},
        {{"--screenshot="}, "--screenshot needs a file"},
        {{"--logging", "x.csv"}, "--logging not supported by this app", {}},
        {{"--logging"}, "--logging not supported by this app", {}},
        {{"--logging"}, "--logging needs a file"},
        {{"--logging="}, "--logging needs a file"},
        {{"--interval", "1"},
         "--interval not supported by this app (logging is N/A, see README)",
         {}},
        {{"--interval"}, "--interval needs seconds"},
        {{"--interval="}, "invalid --interval '" + bad_int},
        {{"--interval", "0"}, "invalid --interval '0" + bad_int},
        {{"--interval", "-1"}, "invalid --interval '-1" + bad_int},
        {{"--interval", "2s"}, "invalid --interval '2s" + bad_int},
        {{"--interval", "nan"}, "invalid --interval 'nan" + bad_int},
        {{"--interval", "1 "}, "invalid --interval '1 " + bad_int},
        // Infinite intervals never sample; 1e1300 converts to infinity.
        {{"--interval", "inf"}, "invalid --interval 'inf" + bad_int},
        {{"--interval=Infinity"}, "invalid --interval 'Infinity" + bad_int},
        {{"--interval", "1e1300"}, "invalid --interval '1e1300" + bad_int},
        {{"--top"}, "--top needs a number"},
        {{"--top", "5"}, "--top not supported by this app", {}},
        {{"--top="}, "invalid --top '' (want 1..20)"},
        {{"--top", "0"}, "invalid --top '0' (want 1..20)"},
        {{"--top", "21"}, "invalid --top '21' (want 1..20)"},
        {{"--top=3x"}, "invalid --top '3x' (want 1..20)"},
        {{"--top", "99999999999"}, "invalid --top '99999999999' (want 1..20)"},
        {{"--metrics-file"}, "--metrics-file needs a file"},
        {{"--metrics-file="}, "--metrics-file needs a file"},
        {{"--metrics-file", "m.prom"}, "--metrics-file not supported by this app", {}},
        {{"--render-mode"}, "--render-mode needs immediate|dirty|retained"},
        {{"--render-mode="}, "--render-mode needs immediate|dirty|retained"},
        {{"--render-mode", "fast"}, "invalid --render-mode 'fast' (want immediate|dirty|retained)"},
        {{"--render-mode=Dirty"}, "invalid --render-mode 'Dirty' (want immediate|dirty|retained)"},
        {{"--foo"}, "unknown option --foo"},
        {{"--THEME", "nord"}, "unknown option --THEME"},
        {{"--verbosex"}, "unknown option --verbosex"},
        {{"--help=1"}, "unknown option --help=1"},
        {{"--logic=1"}, "unknown option --logic=1"},
        {{"--size=3"}, "unknown option --size=3", kHopColumns, {"--size"}},
        {{"--size"}, "unknown option --size", kHopColumns, {"--size="}},
        // The loop stops at the first error; later arguments are not looked at.
        {{"--foo", "--help"}, "unknown option --foo"},
        {{"--geometry=1x1", "--version", "--bar"}, "invalid --geometry '1x1" + bad_geo},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args, c.columns, c.app_options);
        EXPECT_EQ(o.result, kQzOptionsUsageError);
        EXPECT_EQ(o.out, "");
        // The usage text depends on the columns, so it is built from the row's own list. Comparing
        // the whole of stderr also rules out a second message.
        EXPECT_EQ(o.err, "error: " + c.message + "\n" + usage(c.columns));
    }
}

// The number is stored before it is judged, so after a usage error the record can hold a negative,
// zero or NaN interval. Callers have to look at the result before they use the options.
TEST_F(OptionsTest, RefusedIntervalIsStillStored) {
    EXPECT_EQ(parse({"--interval", "-1"}).opts.interval, -1.0);
    EXPECT_EQ(parse({"--interval", "0"}).opts.interval, 0.0);
    // NaN compares unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(parse({"--interval=nan"}).opts.interval));
}

TEST_F(OptionsTest, UsageErrorWritesNoProcessWideSettings) {
    // The bad option comes last, after a valid mode and a valid theme. That shows the mode and the
    // design are not written while the arguments are still being read.
    Outcome o = parse({"--render-mode", "immediate", "--theme", "nord", "--foo"});
    EXPECT_EQ(o.result, kQzOptionsUsageError);
    EXPECT_EQ(xf::render_mode_state(), kModeUntouched);
    // False is the value the fixture's constructor left in the design record.
    EXPECT_FALSE(xf::design_ref().enabled);
    // The successful lookup before the error did set the active theme.
    EXPECT_EQ(key_of(qz_theme_active_ref()), "nord");
}

// --- Requests answered by the parser ---

struct AnswerCase {
    Args args;
    std::string out;
};

TEST_F(OptionsTest, HelpVersionAndListingGoToStdoutWithResultOne) {
    // The first request is answered and parsing stops there, so the errors that follow it go
    // unreported and "--version --help" prints just the version. Valid options before the request
    // do not hold it back.
    const AnswerCase cases[] = {
        {{"--help"}, usage()},
        {{"-h"}, usage()},
        {{"--help", "--foo"}, usage()},
        {{"--fullscreen", "-h", "--geometry=1x1"}, usage()},
        {{"--version"}, "hopmeter 1.0.0\n"},
        {{"--version", "--help"}, "hopmeter 1.0.0\n"},
        {{"--theme"}, qz_theme_listing()},
        // A following option is not taken as a name, and is never looked at.
        {{"--theme", "--help"}, qz_theme_listing()},
        {{"--theme", "--bogus"}, qz_theme_listing()},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Outcome o = parse(c.args);
        EXPECT_EQ(o.result, kQzOptionsAnswered);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
    }
    // Checked once after the loop: an answered request returns without writing the render mode, so
    // the fixture's value survives all the rows.
    EXPECT_EQ(xf::render_mode_state(), kModeUntouched);
}

// --- Theme names ---

TEST_F(OptionsTest, UnknownThemeNamesReportListingWithoutUsage) {
    // A next argument with a single dash is taken as a theme name, whereas one with two dashes
    // leaves --theme bare and brings up the listing. "--theme=" asks for the empty name, which is
    // unknown, and names must match in case and in full: "dark" does not find a longer name.
    const std::pair<Args, std::string> cases[] = {
        {{"--theme", "-x"}, "-x"},
        {{"--theme="}, ""},
        {{"--theme", "GitHub-Dark"}, "GitHub-Dark"},
        {{"--theme=dark"}, "dark"},
        {{"--theme", "light"}, "light"},
        {{"--theme", "nord", "--theme", "bogus"}, "bogus"},
    };
    for (const auto& [args, name] : cases) {
        SCOPED_TRACE(describe(args));
        Outcome o = parse(args);
        EXPECT_EQ(o.result, kQzOptionsUsageError);
        EXPECT_EQ(o.out, "");
        // The theme listing takes the place of the usage text that other errors print.
        EXPECT_EQ(o.err, "error: unknown theme '" + name + "'\n" + qz_theme_listing());
        // Holds for the last row too: "nord" is found first, but the failed lookup of "bogus"
        // leaves the record without a theme.
        EXPECT_EQ(o.opts.theme, nullptr);
    }
}

TEST_F(OptionsTest, FoundThemeBecomesActiveAndItsDesignIsApplied) {
    Outcome o = parse({"--theme", "solarized-light"});
    ASSERT_EQ(o.result, kQzOptionsGoOn);
    EXPECT_EQ(key_of(o.opts.theme), "solarized-light");
    // Compared as pointers: the record and the process-wide setting must refer to the same theme
    // object.
    EXPECT_EQ(qz_theme_active_ref(), o.opts.theme);
    EXPECT_TRUE(xf::design_ref().enabled);
    // The enabled flag alone would not show which colours were applied. The red value 253 shows
    // that the backdrop of this theme reached the design record.
    EXPECT_EQ(xf::design_ref().backdrop.r, 253);
}

// --- QUARTZEL_THEME ---

struct EnvThemeCase {
    const char* env;
    Args args;
    int result;
    // The key expected both in the options record and in the process-wide active theme.
    std::string theme;
    std::string err;
};

TEST_F(OptionsTest, ThemeEnvironmentIsAFallbackOnly) {
    // The same text as for an unknown name on the command line; nothing in it says that the name
    // came from the environment.
    const std::string bogus = "error: unknown theme 'bogus'\n" + qz_theme_listing();
    // An empty variable counts as no theme and is not an error. In the last row "--theme nord"
    // follows "--logic" and so is passed along unread; the variable is then consulted, and its
    // unknown name ends the run.
    const EnvThemeCase cases[] = {
        {"nord", {}, kQzOptionsGoOn, "nord", ""},
        {"", {}, kQzOptionsGoOn, "(none)", ""},
        {"bogus", {}, kQzOptionsUsageError, "(none)", bogus},
        {"Nord",
         {},
         kQzOptionsUsageError,
         "(none)",
         "error: unknown theme 'Nord'\n" + qz_theme_listing()},
        // The command line wins; the variable is not even read.
        {"bogus", {"--theme", "dracula"}, kQzOptionsGoOn, "dracula", ""},
        {"nord", {"--theme=dracula"}, kQzOptionsGoOn, "dracula", ""},
        {"bogus", {"--logic", "--theme", "nord"}, kQzOptionsUsageError, "(none)", bogus},
    };
    for (const EnvThemeCase& c : cases) {
        SCOPED_TRACE(std::string("QUARTZEL_THEME=") + c.env + " " + describe(c.args));
        // The fixture resets this once per test. Without a reset per row, the row with the empty
        // variable would still see "nord" from the row before it.
        qz_theme_active_ref() = nullptr;
        // Lives for one pass of the loop, on top of the fixture's own setting of the same
        // variable.
        ScopedEnv env("QUARTZEL_THEME", c.env);
        Outcome o = parse(c.args);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(key_of(o.opts.theme), c.theme);
        EXPECT_EQ(key_of(qz_theme_active_ref()), c.theme);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }
}

// --- Render mode ---

TEST_F(OptionsTest, CommandLineRenderModeOverridesTheHelpersDefault) {
    // With no option the mode is left alone. Among several --render-mode options the last one
    // wins, but --prerender beats an explicit mode wherever it stands: "--prerender --render-mode
    // immediate" ends up retained.
    const std::pair<Args, int> cases[] = {
        {{}, kModeUntouched},
        {{"--render-mode", "immediate"}, xf::kRenderImmediate},
        {{"--render-mode=dirty"}, xf::kRenderDirty},
        {{"--render-mode", "retained"}, xf::kRenderRetained},
        {{"--render-mode", "prerender"}, xf::kRenderRetained},
        {{"--prerender"}, xf::kRenderRetained},
        {{"--prerender", "--render-mode", "immediate"}, xf::kRenderRetained},
        {{"--render-mode", "immediate", "--render-mode", "dirty"}, xf::kRenderDirty},
    };
    for (const auto& [args, mode] : cases) {
        SCOPED_TRACE(describe(args));
        // The row before has written a mode, which would hide a parse that failed to write its
        // own.
        xf::render_mode_state() = kModeUntouched;
        ASSERT_EQ(parse(args).result, kQzOptionsGoOn);
        EXPECT_EQ(xf::render_mode_state(), mode);
    }
}

// In a fresh process (threadsafe death-test style re-executes the program)
// the helpers' first use reads QUARTZEL_RENDER_MODE; the parser's choice
// must still win over it.
TEST(OptionsDeathTest, RenderModeEnvironmentYieldsToCommandLine) {
    // A plain TEST on purpose: the constructor of OptionsTest calls render_mode_state() and would
    // use up the one-time read before the variable is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* env;
        Args args;
        // The third row matters most for precedence: the environment asks for immediate, yet
        // --prerender must give retained. The fourth shows that an unknown name in the variable
        // ends up as retained without making the parse fail.
        int mode;
    } cases[] = {
        {"dirty", {}, xf::kRenderDirty},
        {"dirty", {"--render-mode", "immediate"}, xf::kRenderImmediate},
        {"immediate", {"--prerender"}, xf::kRenderRetained},
        {"fast", {}, xf::kRenderRetained},
    };
    for (const auto& c : cases) {
        // The exit status is what carries the mode out of the child process. Adding 10 keeps modes
        // 0 to 2 at 10 to 12, apart from the 1 that reports a failed parse: dirty, mode 1, exits
        // with 11. The variable is set before the parser runs, ahead of the first use of the mode.
        EXPECT_EXIT(
            {
                testsupport::set_env("QUARTZEL_RENDER_MODE", c.env);
                std::vector<const char*> argv = {"hopmeter"};
                for (const std::string& a : c.args) argv.push_back(a.c_str());
                QzOptions opts;
                int result = qz_options_parse(static_cast<int>(argv.size()), argv.data(), "t", "1",
                                              nullptr, {}, kHopColumns, opts);
                std::_Exit(result == kQzOptionsGoOn ? 10 + xf::render_mode_state() : 1);
            },
            ::testing::ExitedWithCode(10 + c.mode), "")
            << c.env << " " << describe(c.args);
    }
}

// --- Usage text ---

TEST_F(OptionsTest, UsageTextLineByLine) {
    // Written out in full because the other tests take their expected usage text from the program
    // itself; a changed word or column position shows up here.
    const std::string common =
        "common options:\n"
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
    // These two lines appear only for an app with columns, in step with the parser, which refuses
    // --top and --metrics-file without them.
    const std::string sampling =
        "  --top N                per sample, the N (1..20) processes switching most\n"
        "  --metrics-file FILE    write the rates for node_exporter's textfile collector\n";
    // The header line is built from the column list: the fixed timestamp,app,event and then the
    // columns in order, joined by commas without blanks.
    EXPECT_EQ(usage(),
              "usage: hopmeter [common options] [app options]\n"
              "app options: none (GUI app; common options above)\n" +
                  common +
                  "  --logging FILE.csv     CSV log (append; header timestamp,app,event,"
                  "cpu_user_jiffies,cpu_system_jiffies,cpu_idle_jiffies,cpu_iowait_jiffies)\n"
                  "  --interval SECONDS     logging sample interval (default 5, at least 0.001)\n" +
                  sampling);
    // Takes the place of the logging, interval and sampling lines when the column list is empty.
    const std::string no_logging =
        "  --logging/--interval   not supported by this app: one-shot file/content\n"
        "operation, no sampled state (see README)\n";
    // A null app text leaves its line out altogether, with no blank line in its place; the empty
    // string in the next check must give the same result.
    EXPECT_EQ(qz_options_usage("tool", nullptr, {}),
              "usage: tool [common options] [app options]\n" + common + no_logging);
    EXPECT_EQ(qz_options_usage("tool", "", {}),
              "usage: tool [common options] [app options]\n" + common + no_logging);
    // An app text may span several lines. It is copied as it stands and closed with one line end,
    // so callers pass it without a final newline.
    EXPECT_EQ(qz_options_usage("tool", "app: -n\napp: -m", {"x"}),
              "usage: tool [common options] [app options]\napp: -n\napp: -m\n" + common +
                  "  --logging FILE.csv     CSV log (append; header timestamp,app,event,x)\n"
                  "  --interval SECONDS     logging sample interval (default 5, at least 0.001)\n" +
                  sampling);
}

}  // namespace
