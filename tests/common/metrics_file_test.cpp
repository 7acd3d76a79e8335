// The metrics file: label values escaped as the text exposition format
// wants them (any byte of a process name in, valid UTF-8 out), the file
// replaced whole through a temporary file beside it, and the paths that
// cannot be used.
#include "common/metrics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct EscapeCase {
    std::string in;
    std::string out;
};

TEST(MetricsFile, LabelValuesEscapedAndKeptUtf8) {
    const EscapeCase cases[] = {
        {"firefox", "firefox"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"two\nlines", "two\\nlines"},
        {"tab\there", "tab\there"},      // only three escapes exist
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // well-formed UTF-8 stays
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"x\xff", "x\\\\xff"},                                 // a stray byte as text
        {"\xc3", "\\\\xc3"},                                   // a cut sequence
        {"\xc0\xaf", "\\\\xc0\\\\xaf"},                        // overlong '/'
        {"\xed\xa0\x80", "\\\\xed\\\\xa0\\\\x80"},             // a surrogate
        {"\xf4\x90\x80\x80", "\\\\xf4\\\\x90\\\\x80\\\\x80"},  // above U+10FFFF
        {"\xe2\x82", "\\\\xe2\\\\x82"},
        {"", ""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string out;
        qz_metrics_label_value(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(MetricsFile, FamilyLines) {
    std::string out;
    qz_metrics_family(out, "x_total", "counter", "Things seen.");
    EXPECT_EQ(out, "# HELP x_total Things seen.\n# TYPE x_total counter\n");
}

TEST(MetricsFile, EachWriteReplacesTheFileWhole) {
    testsupport::TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const mode_t old_mask = umask(022);
    QzMetricsFile f;
    std::string err;
    ASSERT_TRUE(f.open(tmp.file("sub/dir/hopmeter.prom"), err)) << err;  // parents made
    EXPECT_EQ(f.temp, tmp.file("sub/dir/.hopmeter.prom." + std::to_string(getpid()) + ".tmp"));
    ASSERT_TRUE(f.write("a 1\n", err)) << err;
    // A reader that opened the first file keeps reading it whole.
    const int reader = open(f.path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(f.write("b 2\nc 3\n", err)) << err;
    char buf[16] = {};
    EXPECT_EQ(read(reader, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf), "a 1\n");
    close(reader);
    EXPECT_EQ(slurp(f.path), "b 2\nc 3\n");
    struct stat st {};
    ASSERT_EQ(stat(f.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // node_exporter runs as another user
    // Nothing else is left in the directory.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.file("sub/dir"))) {
        EXPECT_EQ(e.path().filename(), "hopmeter.prom");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    umask(old_mask);
}

TEST(MetricsFile, UnusablePathsAreRefusedWithTheReason) {
    testsupport::TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    std::ofstream(tmp.file("plain")) << "x";
    std::filesystem::create_directory(tmp.file("dir.prom"));
    const std::pair<std::string, std::string> cases[] = {
        {tmp.file("plain/m.prom"), "Not a directory"},
        {tmp.file("dir.prom"), "Is a directory"},
        {"/proc/hopmeter-test.prom", ""},  // the reason is the kernel's
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        QzMetricsFile f;
        std::string err;
        EXPECT_FALSE(f.open(path, err));
        const std::string prefix = "cannot write metrics file " + path + ": ";
        EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
        if (!reason.empty()) {
            EXPECT_EQ(err, prefix + reason);
        }
    }
    // A directory that goes away after the start: the write says so and
    // leaves nothing behind.
    QzMetricsFile f;
    std::string err;
    ASSERT_TRUE(f.open(tmp.file("gone/m.prom"), err)) << err;
    std::filesystem::remove_all(tmp.file("gone"));
    EXPECT_FALSE(f.write("a 1\n", err));
    EXPECT_EQ(err, "cannot write metrics file " + tmp.file("gone/m.prom") +
                       ": No such file or directory");
}

}  // namespace
