// The log and screenshot files seen from outside, on the paths a user can
// give: targets that are not regular files, a log that cannot be read, a
// file-size limit standing in for a full disk (set in the program's own
// process, with SIGXFSZ left at its default so that a program that does not
// ignore it dies), and a parent directory that cannot be made.
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"

namespace {

using e2e::Session;
namespace fs = std::filesystem;

const std::string kHeader =
    "timestamp,app,event,cpu_user_jiffies,cpu_system_jiffies,cpu_idle_jiffies,"
    "cpu_iowait_jiffies";

struct TempDir {
    std::string path = e2e::make_temp_dir();
    ~TempDir() { fs::remove_all(path); }
};

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a directory.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// For the forked child: no file larger than `bytes`, until the soft limit
// is raised again (up to the unchanged hard one, which needs no privilege).
std::function<void()> file_size_limit(rlim_t bytes) {
    return [bytes] {
        const struct rlimit limit = {bytes, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Waits until standard error holds text.
void wait_err(Session& s, const std::string& text) {
    while (s.err_text().find(text) == std::string::npos && s.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(HopmeterOutputTargets, TargetsThatAreNotRegularFilesAreRefusedBeforeTheWindowShows) {
    TempDir dir;
    const std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string full = dir.path + "/full";
    fs::create_symlink("/dev/full", full);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string not_regular = ": not a regular file\n";
    const Case cases[] = {
        // A FIFO without a reader blocked the capture, and a stop with it.
        {{"--screenshot", fifo}, 1, "error: cannot write screenshot " + fifo + not_regular},
        {{"--screenshot", full}, 1, "error: cannot write screenshot " + full + not_regular},
        // The log's FIFO blocked before the window mapped; /dev/full lost
        // every record with status 0.
        {{"--logging", fifo}, 2, "error: cannot open logging file " + fifo + not_regular},
        {{"--logging", full}, 2, "error: cannot open logging file " + full + not_regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Session s;
        ASSERT_TRUE(s.start(c.args));
        ASSERT_EQ(s.wait_window(), "") << "the program went on";
        EXPECT_EQ(s.wait_exit(), c.status);
        EXPECT_EQ(s.err_program_text(), c.err);
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    }
}

// Root reads every file: the child gives up the capabilities that let it.
void drop_file_override() {
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

TEST(HopmeterOutputTargets, ExistingLogThatCannotBeReadIsRefusedUntouched) {
    TempDir dir;
    const std::string log = dir.path + "/write-only.csv";
    const std::string content = "timestamp,app,event,rx_bytes\n2024-03-05T17:04:09Z,x,sample,1\n";
    write_text(log, content);
    ASSERT_EQ(chmod(log.c_str(), 0200), 0);
    Session s;
    ASSERT_TRUE(s.start({"--logging", log}, {}, drop_file_override));
    ASSERT_EQ(s.wait_window(), "") << "the program went on";
    EXPECT_EQ(s.wait_exit(), 2);
    EXPECT_EQ(s.err_program_text(), "error: logging file " + log +
                                        " exists but cannot be read (Permission denied); "
                                        "refusing to append\n");
    ASSERT_EQ(chmod(log.c_str(), 0600), 0);
    EXPECT_EQ(e2e::read_file(log), content);
}

TEST(HopmeterOutputTargets, ScreenshotOnAFullDiskKeepsThePreviousPicture) {
    TempDir dir;
    const std::string shot = dir.path + "/shot.png";
    const std::string previous = "the previous picture";
    write_text(shot, previous);
    Session s;
    ASSERT_TRUE(s.start({"--screenshot", shot}, {}, file_size_limit(4096)));
    EXPECT_EQ(s.wait_exit(), 1);
    EXPECT_EQ(s.err_program_text(),
              "error: cannot write screenshot " + shot + ": File too large\n");
    EXPECT_EQ(e2e::read_file(shot), previous);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"shot.png"}) << "a temporary file left";
}

TEST(HopmeterOutputTargets, LogOnAFullDiskLosesWholeRecordsAndSaysSoOnce) {
    TempDir dir;
    const std::string log = dir.path + "/run.csv";
    // The header and one sample fit; the next sample is cut by the limit.
    Session s;
    ASSERT_TRUE(s.start({"--logging", log, "--interval", "0.2"}, {},
                        file_size_limit(kHeader.size() + 1 + 100)));
    ASSERT_NE(s.wait_window(), "") << s.err_text();
    const std::string said = "error: cannot write logging file " + log +
                             ": File too large; records are lost until it can be written again\n";
    wait_err(s, said);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // more records fail
    // Space comes back.
    const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};  // as before the limit
    ASSERT_EQ(prlimit(s.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    auto samples = [&] {
        const std::string text = e2e::read_file(log);
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find(",sample,", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    while (samples() < 3 && s.running()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.send_signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.err_program_text(), said);

    std::istringstream in(e2e::read_file(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), kHeader);
    const std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
    const std::regex sample(stamp + ",hopmeter,sample,[0-9]+,[0-9]+,[0-9]+,[0-9]+");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], sample)) << "line " << i + 1 << ": " << lines[i];
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(stamp + ",hopmeter,shutdown,,,,")))
        << lines.back();
}

// A 7680 x 4320 window needs a few hundred megabytes for its buffers and
// the picture; under an address-space limit some allocation on the way
// fails: the window's own buffer (there is no window, so no frame to wait
// for), the copy the capture reads, or nothing. Whichever it is, the
// screenshot is written (status 0) or reported as failed (status 1): an
// allocation failure used to abort the program, and a window that could not
// be made left the capture waiting for its first frame for ever.
// The sanitizers reserve far more address space than any such limit.
TEST(HopmeterOutputTargets, HugeScreenshotUnderAMemoryLimitEndsInOrder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limits do not work under a sanitizer";
#endif
    TempDir dir;
    const std::string shot = dir.path + "/huge.png";
    for (rlim_t megabytes : {250, 500, 900}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
        Session s;
        ASSERT_TRUE(s.start({"--geometry", "7680x4320", "--screenshot", shot}, {}, [megabytes] {
            const struct rlimit limit = {megabytes << 20, megabytes << 20};
            setrlimit(RLIMIT_AS, &limit);
        }));
        const int status = s.wait_exit();
        const std::string err = s.err_program_text();
        if (status == 0) {
            EXPECT_EQ(err, "screenshot written to " + shot + "\n");
        } else {
            EXPECT_EQ(status, 1) << err;
            EXPECT_TRUE(err.starts_with("error: ") && err.find('\n') == err.size() - 1) << err;
        }
    }
}

TEST(HopmeterOutputTargets, ParentDirectoryThatCannotBeMadeIsReportedAndNoneIsLeft) {
    TempDir dir;
    // "made" can be created, the name below it cannot.
    const std::string parent = dir.path + "/made/" + std::string(300, 'x');
    struct Case {
        const char* option;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"--screenshot", 1, "error: cannot write screenshot " + parent + "/shot.png"},
        {"--logging", 2, "error: cannot open logging file " + parent + "/run.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string path = parent + (c.status == 1 ? "/shot.png" : "/run.csv");
        Session s;
        ASSERT_TRUE(s.start({c.option, path}));
        EXPECT_EQ(s.wait_exit(), c.status);
        EXPECT_EQ(s.err_program_text(), c.err + ": File name too long\n");
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{}) << "a half-made directory";
    }
}

}  // namespace
