// Closing a process handle while other threads are inside calls on it: the
// calls finish on the live object or fail with ERROR_INVALID_HANDLE, and
// nothing is used after it is freed. Run under ThreadSanitizer as a
// threaded program (and AddressSanitizer like every test).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

TEST(ProcessThreads, CloseWhileOtherThreadsQuery) {
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    for (int round = 0; round < 50; ++round) {
        HANDLE h =
            OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
        ASSERT_NE(h, nullptr);
        std::atomic<int> answered{0}, refused{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([h, &answered, &refused] {
                for (int i = 0; i < 200; ++i) {
                    DWORD code = 0;
                    if (GetExitCodeProcess(h, &code)) {
                        if (code == static_cast<DWORD>(STILL_ACTIVE)) ++answered;
                    } else if (GetLastError() == ERROR_INVALID_HANDLE) {
                        ++refused;
                    }
                    WaitForSingleObject(h, 0);
                }
            });
        }
        EXPECT_TRUE(CloseHandle(h));
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(answered + refused, 3 * 200) << "every call either answered or refused";
        EXPECT_FALSE(CloseHandle(h));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace
