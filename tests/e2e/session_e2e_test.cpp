// The session around the program under test: what the program's own
// descendants inherit from it. Wine's wineserver is such a descendant: it
// outlives the program and any program of another test that it serves.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "e2e_session.h"

namespace {

// A wrapper that leaves a process behind, with its standard streams away
// from the session's, which lives on after the program has exited (as a
// server the program starts would), then runs the program. The lingering
// process's id goes to standard error first.
const std::vector<std::string> kLeavesADaemon = {
    "sh", "-c", "sleep 600 </dev/null >/dev/null 2>&1 & echo \"$!\" >&2; exec \"$@\"", "sh"};

TEST(HopmeterSession, OutputEndsWithTheProgramWhateverItLeavesRunning) {
    e2e::Session s;
    ASSERT_TRUE(s.start_wrapped(kLeavesADaemon, {"--version"}));
    EXPECT_EQ(s.wait_exit(), 0);
    const int daemon = std::atoi(s.err_text().c_str());
    ASSERT_GT(daemon, 0) << s.err_text();
    // Standard output ends when the program does: the lingering process
    // holds no copy of the session's pipe.
    EXPECT_EQ(s.out_text().rfind("hopmeter ", 0), 0u);
    kill(daemon, SIGKILL);
}

}  // namespace
