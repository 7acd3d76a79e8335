// The worker's self-pipe on the real system: a poke, from this thread or
// another, makes the wait return however long its time-out, and the byte
// stays in the pipe; a pipe nobody pokes waits its time-out out. On
// Windows this is the probe loop over PeekNamedPipe on a _pipe, on POSIX
// systems poll. A wait that misses the poke would run into CTest's time-out.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <thread>

#include "common/worker_platform.h"

namespace {

// Far longer than any test may run: only a poke ends such a wait.
constexpr int kForeverMs = 24 * 3600 * 1000;

void close_fd(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

class SelfPipe : public testing::Test {
  protected:
    void SetUp() override {
        qz_make_self_pipe();
        ASSERT_GE(g_qz_wait[0], 0);
        ASSERT_GE(g_qz_wait[1], 0);
    }
    void TearDown() override {
        for (int& fd : g_qz_wait) {
            if (fd >= 0) close_fd(fd);
            fd = -1;
        }
    }
};

TEST_F(SelfPipe, PokedPipeEndsEveryLaterWaitAtOnce) {
    qz_poke_self_pipe();
    qz_wait_self_pipe(kForeverMs);
    qz_wait_self_pipe(kForeverMs);  // the byte is never read back
}

TEST_F(SelfPipe, PokeFromAnotherThreadEndsAWaitInProgress) {
    std::thread poker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        qz_poke_self_pipe();
    });
    const auto start = std::chrono::steady_clock::now();
    qz_wait_self_pipe(kForeverMs);
    const std::chrono::duration<double, std::milli> waited =
        std::chrono::steady_clock::now() - start;
    poker.join();
    // For the record only (a loaded machine stretches it): about 50 ms plus
    // at most one probe period on Windows.
    RecordProperty("waited_ms", std::to_string(waited.count()));
}

// Windows' tick counter moves in steps of up to 16 ms, so the wait may end
// that much early by the steady clock; it never ends earlier.
constexpr double kTickStepMs = 16;

TEST_F(SelfPipe, QuietPipeWaitsOutItsTimeout) {
    const auto start = std::chrono::steady_clock::now();
    qz_wait_self_pipe(50);
    const std::chrono::duration<double, std::milli> waited =
        std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited.count(), 50 - kTickStepMs);
    qz_wait_self_pipe(0);  // returns: no time-out is no wait
}

}  // namespace
