// The installed manual page against the binary: the long options that
// --help lists and those the man page's OPTIONS section describes must be
// the same set, so an option added to one and not the other fails here;
// and the page carries the binary's version. Short aliases (-h) are left
// out of the comparison: the usage text does not list them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "program_under_test.h"
#include "run_program.h"

namespace {

using Options = std::set<std::string>;

constexpr std::size_t kOptionIndentMax = 4;

Options long_options_in(const std::string& text) {
    static const std::regex option("--[a-z][a-z0-9-]*");
    Options found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// Rows of the usage text: a short indent, then the option column, which ends
// at the first run of two spaces. Deeper indented lines continue a
// description, even when they begin with an option.
Options options_in_help(const std::string& help) {
    Options found;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || start > kOptionIndentMax || line[start] != '-') {
            continue;
        }
        const std::size_t end = line.find("  ", start);
        const Options column = long_options_in(line.substr(start, end - start));
        found.insert(column.begin(), column.end());
    }
    return found;
}

// roff text with font changes removed and \- read as a hyphen.
std::string plain_roff(std::string line) {
    static const std::regex font(R"(\\f[BIRP])");
    line = std::regex_replace(line, font, "");
    static const std::regex minus(R"(\\-)");
    return std::regex_replace(line, minus, "-");
}

// The heading line of every .TP item between ".SH OPTIONS" and the next
// section; options named in running text (such as --logic) do not count.
Options options_in_man(const std::string& page) {
    Options found;
    std::istringstream lines(page);
    bool in_options = false;
    bool heading_next = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) {
            in_options = line == ".SH OPTIONS";
            continue;
        }
        if (!in_options) continue;
        if (heading_next) {
            const Options heading = long_options_in(plain_roff(line));
            found.insert(heading.begin(), heading.end());
        }
        heading_next = line == ".TP";
    }
    return found;
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string listed(const Options& options) {
    std::string text;
    for (const std::string& o : options) text += o + " ";
    return text;
}

TEST(ManPage, ReadersSeeOnlyTheOptionColumnsAndHeadings) {
    const std::string help =
        "usage: x [common options]\n"
        "common options:\n"
        "  --help                 show this help (bare --fake lists)\n"
        "  --theme=<name>         same\n"
        "  --verbose / --quiet    log verbosity\n"
        "  --top N                per-process rates\n"
        "                         --continued fallback)\n";
    EXPECT_EQ(options_in_help(help),
              (Options{"--help", "--theme", "--verbose", "--quiet", "--top"}));

    const std::string page =
        ".SH DESCRIPTION\n"
        ".TP\n"
        ".B \\-\\-outside\n"
        ".SH OPTIONS\n"
        ".TP\n"
        ".BR \\-h \", \" \\-\\-help\n"
        "Print \\fB\\-\\-usage\\fR.\n"
        ".TP\n"
        ".BI \\-\\-metrics\\-file \" path\"\n"
        "Text.\n"
        ".PP\n"
        ".B \\-\\-logic\n"
        "ends option processing.\n"
        ".SH ENVIRONMENT\n"
        ".TP\n"
        ".B \\-\\-after\n";
    EXPECT_EQ(options_in_man(page), (Options{"--help", "--metrics-file"}));
}

TEST(ManPage, DescribesExactlyTheOptionsThatHelpLists) {
    const testsupport::ProgramRun run =
        testsupport::run_program(testsupport::program_command(), {"--help"}, {});
    ASSERT_EQ(run.status, 0);
    const Options help = options_in_help(run.out);
    const std::string page = read_file(HOPMETER_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << HOPMETER_MAN_PAGE;
    const Options man = options_in_man(page);
    // Both readers must have found something, or two empty sets would agree.
    EXPECT_TRUE(help.count("--help") && help.count("--version")) << listed(help);
    Options only_help, only_man;
    for (const std::string& o : help) {
        if (!man.count(o)) only_help.insert(o);
    }
    for (const std::string& o : man) {
        if (!help.count(o)) only_man.insert(o);
    }
    EXPECT_TRUE(only_help.empty()) << "in --help, not in the man page: " << listed(only_help);
    EXPECT_TRUE(only_man.empty()) << "in the man page, not in --help: " << listed(only_man);
}

TEST(ManPage, CarriesTheVersionThatTheBinaryPrints) {
    const testsupport::ProgramRun run =
        testsupport::run_program(testsupport::program_command(), {"--version"}, {});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.out.rfind("hopmeter ", 0), 0u) << run.out;
    const std::string version = run.out.substr(9, run.out.find('\n') - 9);
    std::istringstream lines(read_file(HOPMETER_MAN_PAGE));
    std::string title;
    while (std::getline(lines, title) && title.rfind(".TH ", 0) != 0) {
    }
    EXPECT_NE(title.find("\"hopmeter " + version + "\""), std::string::npos) << title;
}

}  // namespace
