// How the real program ends on signals and on a lost server: the stop
// signals end it with status 0 (with the log's shutdown record when it
// logs, and also when it was started without --logging and --screenshot),
// a reader of standard output that goes away is a write error rather than
// death by SIGPIPE, and a server lost before the screenshot is a failure.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_session.h"

namespace {

using e2e::Session;

struct TempDir {
    std::string path = e2e::make_temp_dir();
    ~TempDir() { std::filesystem::remove_all(path); }
};

struct SignalCase {
    int sig;
    const char* name;
};

const SignalCase kStopSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGUSR1, "SIGUSR1"}};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
}

TEST(HopmeterSignals, StopSignalsEndWithStatusZero) {
    for (bool logging : {false, true}) {
        for (const SignalCase& c : kStopSignals) {
            SCOPED_TRACE(std::string(c.name) + (logging ? " while logging" : " without options"));
            TempDir dir;
            const std::string log = dir.path + "/run.csv";
            Session s;
            std::vector<std::string> args;
            if (logging) args = {"--logging", log, "--interval", "0.2"};
            ASSERT_TRUE(s.start(args));
            ASSERT_NE(s.wait_window(), "") << s.err_text();
            s.wait_line("ctx switches: ");
            s.send_signal(c.sig);
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(s.err_program_text(), "");
            if (logging) {
                const std::string text = e2e::read_file(log);
                EXPECT_EQ(count(text, ",hopmeter,shutdown,,,,\n"), 1u) << text;
                EXPECT_TRUE(text.ends_with(",hopmeter,shutdown,,,,\n")) << text;
            }
        }
    }
}

// As `hopmeter --logging run.csv | head -1` when head has gone.
TEST(HopmeterSignals, StandardOutputWithoutAReaderIsNoReasonToDie) {
    TempDir dir;
    const std::string log = dir.path + "/run.csv";
    Session s;
    ASSERT_TRUE(s.start({"--logging", log, "--interval", "0.2"}, {}, [] {
        std::signal(SIGPIPE, SIG_DFL);  // whatever the test's own parent chose
        int fds[2];
        if (pipe(fds) != 0) _exit(120);
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
    }));
    ASSERT_NE(s.wait_window(), "") << s.err_text();
    // The window samples once a second and prints two lines each time:
    // after 2.4 s of log samples a few lines have met the closed pipe.
    while (count(e2e::read_file(log), ",sample,") < 13 && s.running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(s.running());
    s.send_signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(e2e::read_file(log).ends_with(",hopmeter,shutdown,,,,\n"));
}

TEST(HopmeterSignals, ServerLostBeforeTheScreenshotIsAFailure) {
    TempDir dir;
    const std::string shot = dir.path + "/shot.png";
    Session s;
    ASSERT_TRUE(s.start({"--screenshot", shot}));
    ASSERT_NE(s.wait_window(), "") << s.err_text();
    s.xvfb().kill_now();
    EXPECT_EQ(s.wait_exit(), 1);
    EXPECT_EQ(s.err_program_text(), "error: the display went away before the screenshot\n");
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
