// QzCsvLogger: directory creation, the header check against existing files
// (line ends, empty files, cut-off last lines, refusals that leave the file
// untouched), one field per column, the shutdown record, UTC timestamps
// under a non-UTC zone, and a FIFO that is refused untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "portable_env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/csv_logger.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Drives QzCsvLogger against real files in temporary directories and compares the bytes it leaves
// there. The usual path is write_text to prepare a file, log_one_sample to open, log and close,
// read_text to fetch the result, and untimed_lines to check and strip the timestamps so that the
// rest can be compared exactly. Tests of refusals and of the logger's state use a QzCsvLogger
// directly. The column list, the header text and the sample records below describe the same four
// columns and must change together.
const std::vector<std::string> kColumns = {"cpu_user_jiffies", "cpu_system_jiffies",
                                           "cpu_idle_jiffies", "cpu_iowait_jiffies"};
// Spelled out instead of being joined from kColumns, so that a wrong order or separator in the
// logger shows. Three fixed columns come first, then kColumns in order.
const std::string kHeader =
    "timestamp,app,event,cpu_user_jiffies,cpu_system_jiffies,cpu_idle_jiffies,"
    "cpu_iowait_jiffies";

using testsupport::TempDir;

// The log is written in text mode: its lines end in CR LF on Windows.
#ifdef _WIN32
const std::string kEol = "\r\n";
#else
// untimed_lines goes by the length of this string: 1 means plain LF, 2 means that a CR must
// precede each LF.
const std::string kEol = "\n";
#endif

// Binary mode keeps CR and NUL bytes as they are on disk. A file that cannot be opened reads as an
// empty string, so a test that cares about existence has to check it separately.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces earlier content. The stream is a temporary, so the file is flushed and closed at the
// end of the statement, before a logger opens it.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Checks each line's leading "YYYY-MM-DDTHH:MM:SSZ," and returns the lines
// without it; text after the last line end comes back as a last entry.
std::vector<std::string> untimed_lines(const std::string& text) {
    // Twenty characters of timestamp plus the comma make 21, the length cut off below.
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z,)");
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Text that ends in a line end yields no extra empty entry: "a\nb\n" gives two lines, and
    // "a\nb" gives two as well.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        // Only a terminated line can be held to CR LF. Where kEol is a lone LF, a stray CR stays
        // in the line and makes the caller's comparison fail.
        if (end != std::string::npos && kEol.size() == 2) {
            const bool crlf = !line.empty() && line.back() == '\r';
            EXPECT_TRUE(crlf) << "not a CR LF line: " << line;
            if (crlf) line.pop_back();
        }
        EXPECT_TRUE(std::regex_search(line, stamp)) << "no timestamp: " << line;
        // A line of 21 characters or fewer comes back whole: substr(21) would throw on a shorter
        // one, and the full text makes the mismatch readable.
        lines.push_back(line.size() > 21 ? line.substr(21) : line);
        // Without this break, npos + 1 would wrap to 0 and the loop would start over for ever.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// Restores the working directory, or TZ and the C library's zone, on every
// way out of a test.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir) {
        // ok_ becomes true only when the old directory is known and the change worked, so the
        // destructor has a valid place to go back to. A path too long for the buffer makes getcwd
        // fail and leaves ok_ false.
        if (getcwd(saved_, sizeof saved_) != nullptr) ok_ = chdir(dir.c_str()) == 0;
    }
    ~ScopedCwd() {
        if (ok_ && chdir(saved_) != 0) std::perror("chdir back");
    }
    bool ok() const { return ok_; }

  private:
    char saved_[4096] = {};
    bool ok_ = false;
};

class ScopedTz {
  public:
    explicit ScopedTz(const char* tz) {
        // The value is copied because the pointer from getenv may not survive the set_env below.
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
            had_ = true;
        }
        testsupport::set_env("TZ", tz);
        // localtime_r need not look at TZ again by itself, so the C library is told about the
        // change here and again after the restore.
        tzset();
    }
    ~ScopedTz() {
        // An unset TZ and an empty one mean different things, hence the flag beside the string.
        if (had_) {
            testsupport::set_env("TZ", saved_.c_str());
        } else {
            testsupport::unset_env("TZ");
        }
        tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

// The shutdown record has the event name followed by four commas: one empty field for each of the
// four columns.
const std::vector<std::string> kSampleAndShutdown = {"hopmeter,sample,1,2,3,4",
                                                     "hopmeter,shutdown,,,,"};

// Opens, writes one sample, closes; returns whether open succeeded.
bool log_one_sample(const std::string& path, std::string& err) {
    QzCsvLogger logger;
    if (!logger.open(path, "hopmeter", kColumns, err)) return false;
    logger.log({"1", "2", "3", "4"}, "sample");
    // close() is what appends the shutdown record, the second entry of kSampleAndShutdown.
    logger.close();
    return true;
}

// --- New files ---

TEST(CsvLogger, NewFileCreatesMissingDirectoriesAndStartsWithTheHeader) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Declared after the TempDir, so it is destroyed first and the process has left the directory
    // before the TempDir goes.
    ScopedCwd cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    // An absolute path, relative ones with and without "./", a bare name with no directory to
    // create, and a doubled slash.
    const std::string paths[] = {
        dir.file("abs/logs/day1/run.csv"), "logs/day1/run.csv", "./dot/a/run.csv", "plain.csv",
        "twice//slashes/run.csv",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string err;
        EXPECT_TRUE(log_one_sample(path, err)) << err;
        std::string text = read_text(path);
        // An assertion, since the calls below need it: back() requires a non-empty text, and
        // substr throws when its start lies beyond the end.
        ASSERT_EQ(text.substr(0, kHeader.size() + kEol.size()), kHeader + kEol);
        ASSERT_EQ(text.back(), '\n');
        EXPECT_EQ(untimed_lines(text.substr(kHeader.size() + kEol.size())), kSampleAndShutdown);
    }
}

// --- Existing files ---

TEST(CsvLogger, AppendsAfterAMatchingHeaderWithoutWritingAnother) {
    // Cutting this record at 30 characters, as a case below does, keeps the 21 of the timestamp
    // and "hopmeter,", so the line stops right after the app field.
    const std::string old_record = "2024-03-05T17:04:09Z,hopmeter,sample,9,9,9,9";
    struct Case {
        const char* name;
        std::string existing;
        std::string kept;  // what must precede the new records
    };
    // Existing bytes are kept as they are, whichever line end they use. A line end is added only
    // where the last byte is not LF; a lone CR does not count as one, so the CR case gains a full
    // kEol.
    const Case cases[] = {
        {"LF header", kHeader + "\n", kHeader + "\n"},
        {"CR LF header", kHeader + "\r\n", kHeader + "\r\n"},
        {"CR LF records", kHeader + "\r\n" + old_record + "\r\n",
         kHeader + "\r\n" + old_record + "\r\n"},
        {"empty file", "", kHeader + kEol},
        // A writer that died mid-line: the cut line must not swallow ours.
        {"header without line end", kHeader, kHeader + kEol},
        {"cut last record", kHeader + "\n" + old_record.substr(0, 30),
         kHeader + "\n" + old_record.substr(0, 30) + kEol},
        {"record ending in CR", kHeader + "\n" + old_record + "\r",
         kHeader + "\n" + old_record + "\r" + kEol},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; write_text truncates it, so no records carry over.
        std::string path = dir.file("run.csv");
        write_text(path, c.existing);
        std::string err;
        ASSERT_TRUE(log_one_sample(path, err)) << err;
        std::string text = read_text(path);
        ASSERT_EQ(text.substr(0, c.kept.size()), c.kept);
        EXPECT_EQ(untimed_lines(text.substr(c.kept.size())), kSampleAndShutdown);
    }
}

TEST(CsvLogger, RefusesAnotherHeaderAndLeavesTheFileUntouched) {
    // The NUL is added through a std::string because a C string would end there. A comparison that
    // stopped at the NUL would take this line for the expected header.
    const std::string nul_inside = kHeader + std::string(1, '\0') + "x";
    // Longer than the 4095 characters that the message quotes, so the case also pins where the
    // quote is cut.
    const std::string very_long(5000, 'h');
    struct Case {
        const char* name;
        std::string existing;
        std::string shown;  // the first line as the message quotes it
    };
    const Case cases[] = {
        {"other columns", "timestamp,app,event,a,b\n1,2,3,4,5\n", "timestamp,app,event,a,b"},
        {"fixed columns only", "timestamp,app,event\r\n", "timestamp,app,event"},
        {"one column more", kHeader + ",extra\n", kHeader + ",extra"},
        {"trailing blank", kHeader + " \n", kHeader + " "},
        {"blank first line", "\n" + kHeader + "\n", ""},
        {"NUL after the header", nul_inside + "\n", nul_inside},
        {"overlong first line", very_long + "\n", very_long.substr(0, 4095)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("run.csv");
        write_text(path, c.existing);
        QzCsvLogger logger;
        std::string err;
        EXPECT_FALSE(logger.open(path, "hopmeter", kColumns, err));
        EXPECT_EQ(err, "logging file " + path + " exists with different header '" + c.shown +
                           "', expected '" + kHeader + "'; refusing to append/truncate");
        EXPECT_EQ(logger.fp, nullptr);
        // After a refused open, log and close must do nothing; the byte comparison below would
        // show a stray record.
        logger.log({"1", "2", "3", "4"}, "sample");
        logger.close();
        EXPECT_EQ(read_text(path), c.existing);
    }
}

TEST(CsvLogger, ReportsPathsThatCannotBeOpened) {
    TempDir dir;
    // A regular file used as if it were a directory: creating "plain/sub" beneath it has to fail
    // with ENOTDIR.
    write_text(dir.file("plain"), "x");
    fs::create_directory(dir.file("adir"));
    struct Case {
        std::string path;
        int error;
    };
    // Windows' C runtime refuses to open a directory with EACCES.
#ifdef _WIN32
    constexpr int kDirectoryError = EACCES;
#else
    constexpr int kDirectoryError = EISDIR;
#endif
    const Case cases[] = {
        {dir.file("adir"), kDirectoryError},
        {dir.file("plain/sub/run.csv"), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QzCsvLogger logger;
        std::string err;
        EXPECT_FALSE(logger.open(c.path, "hopmeter", kColumns, err));
        EXPECT_EQ(err, "cannot open logging file " + c.path + ": " + std::strerror(c.error));
        EXPECT_EQ(logger.fp, nullptr);
        EXPECT_TRUE(logger.closed);
    }
    // The failed attempt to create directories must leave the file in their way as it was.
    EXPECT_EQ(read_text(dir.file("plain")), "x");
}

#ifndef _WIN32  // FIFOs are POSIX
// A FIFO has no header to check, would block the open without a reader and
// can lose its reader at any moment: it is refused, neither read nor
// written. The test holds both ends, so that a wrong read or write shows
// instead of hanging.
TEST(CsvLogger, RefusesAFifoWithoutReadingOrWritingIt) {
    TempDir dir;
    std::string path = dir.file("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The read end comes first: with O_NONBLOCK it opens without a writer, and the write end then
    // finds a reader. Opening the blocking write end first would hang.
    int rd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    int wr = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(wr, 0);
    ASSERT_EQ(write(wr, "waiting\n", 8), 8);

    std::string err;
    EXPECT_FALSE(log_one_sample(path, err));
    EXPECT_EQ(err, "cannot open logging file " + path + ": not a regular file");
    ::close(wr);
    std::string got;
    char buf[4096];
    // Drains what is left in the FIFO. Bytes taken by the logger would be missing from got, and
    // bytes it wrote would follow "waiting".
    for (ssize_t n; (n = read(rd, buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    ::close(rd);
    EXPECT_EQ(got, "waiting\n");
}
#endif

// --- Records ---

TEST(CsvLogger, EveryRecordHasOneFieldPerColumn) {
    struct Case {
        std::vector<std::string> columns;
        std::vector<std::string> values;
        const char* record;
    };
    // Missing values become empty fields and surplus ones are dropped: one value for four columns
    // gives "7,,,", six give "1,2,3,4". Values pass through as text, so the largest unsigned
    // 64-bit number stays exact. With no columns the record ends at the event, without a trailing
    // comma.
    const Case cases[] = {
        {kColumns, {}, "hopmeter,sample,,,,"},
        {kColumns, {"7"}, "hopmeter,sample,7,,,"},
        {kColumns, {"1", "2", "3", "4", "5", "6"}, "hopmeter,sample,1,2,3,4"},
        {kColumns,
         {"", "0", "", "18446744073709551615"},
         "hopmeter,sample,,0,,18446744073709551615"},
        {{}, {"1", "2"}, "hopmeter,sample"},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "r";
        // A new file for each case: the column lists differ, and a header left by an earlier case
        // would be refused.
        name += std::to_string(n++);
        std::string path = dir.file(name + ".csv");
        QzCsvLogger logger;
        std::string err;
        ASSERT_TRUE(logger.open(path, "hopmeter", c.columns, err)) << err;
        std::string header = logger.header();
        logger.log(c.values, "sample");
        std::string text = read_text(path);  // flushed before log returned
        ASSERT_EQ(text.substr(0, header.size() + kEol.size()), header + kEol);
        EXPECT_EQ(untimed_lines(text.substr(header.size() + kEol.size())),
                  std::vector<std::string>{c.record});
    }
}

TEST(CsvLogger, ShutdownIsWrittenOnceAndNothingOutsideTheOpenLog) {
    TempDir dir;
    std::string path = dir.file("run.csv");
    std::string other = dir.file("other.csv");
    std::string err;
    {
        QzCsvLogger logger;
        logger.log({"1", "2", "3", "4"}, "sample");  // before open
        logger.close();
        // Logging and closing before open must not create the file.
        EXPECT_FALSE(fs::exists(path));

        ASSERT_TRUE(logger.open(path, "hopmeter", kColumns, err)) << err;
        EXPECT_FALSE(logger.closed);
        logger.log({"1", "2", "3", "4"}, "sample");
        logger.close();
        // The second close must not add another shutdown record.
        logger.close();
        logger.log({"5", "6", "7", "8"}, "sample");  // after close
        EXPECT_EQ(logger.fp, nullptr);
        EXPECT_TRUE(logger.closed);
    }  // the destructor after close() writes nothing either
    EXPECT_EQ(untimed_lines(read_text(path).substr(kHeader.size() + kEol.size())),
              kSampleAndShutdown);

    {
        QzCsvLogger logger;
        // The file already holds a sample and a shutdown record from the block above, so this open
        // appends.
        ASSERT_TRUE(logger.open(path, "hopmeter", kColumns, err)) << err;
        // Opening another file first finishes the current one.
        ASSERT_TRUE(logger.open(other, "hopmeter", kColumns, err)) << err;
        logger.log({"1", "2", "3", "4"}, "sample");
    }  // the destructor closes
    std::vector<std::string> expected = kSampleAndShutdown;
    // The first file gets a shutdown record but no sample from the second logger, since the switch
    // to the other file closed it: three records in total.
    expected.push_back("hopmeter,shutdown,,,,");
    EXPECT_EQ(untimed_lines(read_text(path).substr(kHeader.size() + kEol.size())), expected);
    EXPECT_EQ(untimed_lines(read_text(other).substr(kHeader.size() + kEol.size())),
              kSampleAndShutdown);
}

// --- Timestamps ---

#ifndef _WIN32  // TZ rules and timegm are POSIX
TEST(CsvLogger, TimestampsAreUtcWhateverTheLocalZone) {
    // 9:30 hours east of UTC, no daylight saving: any local-time slip shows.
    ScopedTz tz("QQQ-09:30");
    std::time_t probe = 1700000000;
    std::tm local{};
    localtime_r(&probe, &local);
    // 9 * 3600 + 1800 is 34200 seconds. If the zone were ignored, local time could equal UTC and
    // the test would pass without proving anything.
    ASSERT_EQ(local.tm_gmtoff, 9 * 3600 + 1800) << "the test zone did not take effect";

    TempDir dir;
    std::string path = dir.file("tz.csv");
    QzCsvLogger logger;
    std::string err;
    ASSERT_TRUE(logger.open(path, "hopmeter", kColumns, err)) << err;
    // The two clock readings enclose the call. All three times are whole seconds, so equality is
    // allowed at both ends.
    std::time_t before = std::time(nullptr);
    logger.log({"1", "2", "3", "4"}, "sample");
    std::time_t after = std::time(nullptr);

    std::string record = read_text(path).substr(kHeader.size() + kEol.size());
    std::tm stamp{};
    char z = 0;
    // Seven conversions: six numbers and the letter after the seconds.
    ASSERT_EQ(
        std::sscanf(record.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c,", &stamp.tm_year, &stamp.tm_mon,
                    &stamp.tm_mday, &stamp.tm_hour, &stamp.tm_min, &stamp.tm_sec, &z),
        7)
        << record;
    EXPECT_EQ(z, 'Z');
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    stamp.tm_year -= 1900;
    stamp.tm_mon -= 1;
    // timegm reads the fields as UTC, where mktime would apply the test zone. A record in local
    // time would come out 34200 seconds late and fail the upper bound.
    std::time_t written = timegm(&stamp);
    EXPECT_LE(before, written);
    EXPECT_LE(written, after);
}
#endif

}  // namespace
