// Process handles over forked children: STILL_ACTIVE while running, the exit
// code of a normal exit, the code given to TerminateProcess, and the access
// rights as Windows checks them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

namespace {

// A child that blocks until told its exit code through a pipe (or is killed).
class Child {
  public:
    Child() {
        if (pipe(fds_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds_[1]);
            unsigned char code = 0;
            ssize_t n = read(fds_[0], &code, 1);
            _exit(n == 1 ? code : 99);
        }
        close(fds_[0]);
    }
    ~Child() {
        close(fds_[1]);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    DWORD pid() const { return static_cast<DWORD>(pid_); }
    // Tells the child to exit with `code` and waits until it has (without
    // reaping it, so that its exit status stays readable).
    void exit_with(unsigned char code) {
        ASSERT_EQ(write(fds_[1], &code, 1), 1);
        siginfo_t si{};
        waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOWAIT);
    }

  private:
    int fds_[2] = {-1, -1};
    pid_t pid_ = -1;
};

constexpr DWORD kBoth = PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | SYNCHRONIZE;

DWORD exit_code_of(HANDLE h) {
    DWORD code = 0xdeadbeef;
    EXPECT_TRUE(GetExitCodeProcess(h, &code)) << GetLastError();
    return code;
}

TEST(ProcessHandle, RunningChildReportsStillActiveThenItsExitCode) {
    for (unsigned char code : {0, 1, 42, 255}) {
        SCOPED_TRACE(code);
        Child child;
        HANDLE h = OpenProcess(kBoth, FALSE, child.pid());
        ASSERT_NE(h, nullptr) << GetLastError();
        EXPECT_EQ(GetProcessId(h), child.pid());
        EXPECT_EQ(exit_code_of(h), static_cast<DWORD>(STILL_ACTIVE));
        EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        child.exit_with(code);
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(exit_code_of(h), code);
        EXPECT_EQ(exit_code_of(h), code) << "the code stays readable";
        // An ended process cannot be terminated any more, and keeps its code.
        EXPECT_FALSE(TerminateProcess(h, 7));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(exit_code_of(h), code);
        EXPECT_TRUE(CloseHandle(h));
    }
}

TEST(ProcessHandle, TerminateProcessReportsTheGivenCode) {
    // Codes a Linux exit status could not carry come through whole.
    for (UINT code : {1u, 7u, 259u, 0xC0000005u}) {
        SCOPED_TRACE(code);
        Child child;
        HANDLE h = OpenProcess(kBoth, FALSE, child.pid());
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(exit_code_of(h), static_cast<DWORD>(STILL_ACTIVE));
        EXPECT_TRUE(TerminateProcess(h, code)) << GetLastError();
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(exit_code_of(h), code);
        CloseHandle(h);
    }
}

TEST(ProcessHandle, HandlesToOneProcessShareItsExitCode) {
    Child child;
    HANDLE killer = OpenProcess(PROCESS_TERMINATE, FALSE, child.pid());
    HANDLE watcher = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child.pid());
    ASSERT_NE(killer, nullptr);
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(TerminateProcess(killer, 1234));
    EXPECT_TRUE(CloseHandle(killer));
    EXPECT_EQ(exit_code_of(watcher), 1234u);
    CloseHandle(watcher);
}

TEST(ProcessHandle, RightsAreCheckedPerCall) {
    struct Case {
        DWORD access;
        bool may_query, may_terminate, may_wait;
    };
    const Case cases[] = {
        {PROCESS_TERMINATE, false, true, false},
        {PROCESS_QUERY_INFORMATION, true, false, false},
        {PROCESS_QUERY_LIMITED_INFORMATION, true, false, false},
        {SYNCHRONIZE, false, false, true},
        {PROCESS_ALL_ACCESS, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        Child child;
        HANDLE h = OpenProcess(c.access, FALSE, child.pid());
        ASSERT_NE(h, nullptr);
        DWORD code = 0;
        SetLastError(0);
        EXPECT_EQ(GetExitCodeProcess(h, &code) != FALSE, c.may_query);
        if (c.may_query)
            EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(GetProcessId(h) != 0, c.may_query);
        DWORD waited = WaitForSingleObject(h, 0);
        EXPECT_EQ(waited, c.may_wait ? static_cast<DWORD>(WAIT_TIMEOUT) : WAIT_FAILED);

        SetLastError(0);
        EXPECT_EQ(TerminateProcess(h, 5) != FALSE, c.may_terminate);
        if (!c.may_terminate) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            // Still running: the child is still waiting for its code.
            EXPECT_EQ(waitpid(static_cast<pid_t>(child.pid()), nullptr, WNOHANG), 0);
        }
        CloseHandle(h);
    }
}

// A grandchild is not ours to wait for; its code is read while it is a
// zombie of its own parent.
TEST(ProcessHandle, ExitCodeOfAProcessThatIsNotOurChild) {
    int to_us[2], to_grandchild[2];
    ASSERT_EQ(pipe(to_us), 0);
    ASSERT_EQ(pipe(to_grandchild), 0);
    pid_t parent = fork();
    if (parent == 0) {
        pid_t g = fork();
        if (g == 0) {
            unsigned char code = 0;
            _exit(read(to_grandchild[0], &code, 1) == 1 ? code : 99);
        }
        if (write(to_us[1], &g, sizeof g) != sizeof g) _exit(1);
        pause();  // never reaps the grandchild
        _exit(0);
    }
    pid_t grandchild = -1;
    ASSERT_EQ(read(to_us[0], &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild));
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                           static_cast<DWORD>(grandchild));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(exit_code_of(h), static_cast<DWORD>(STILL_ACTIVE));
    unsigned char code = 77;
    ASSERT_EQ(write(to_grandchild[1], &code, 1), 1);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(exit_code_of(h), 77u);
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    EXPECT_EQ(exit_code_of(h), 77u) << "kept after the zombie is gone";
    CloseHandle(h);
    for (int fd : {to_us[0], to_us[1], to_grandchild[0], to_grandchild[1]}) close(fd);
}

// The right to terminate is granted only where the kernel would let us kill.
TEST(ProcessHandle, OpenRefusesTerminateWithoutThePermissionToKill) {
    if (geteuid() != 0) {
        // pid 1 belongs to root: visible, but not ours to kill.
        HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, 1);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        HANDLE q = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 1);
        EXPECT_NE(q, nullptr);
        CloseHandle(q);
        return;
    }
    // As root, an unprivileged grandchild tries to open its root parent.
    Child target;
    pid_t prober = fork();
    if (prober == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        HANDLE t = OpenProcess(PROCESS_TERMINATE, FALSE, target.pid());
        if (t != nullptr) _exit(11);
        if (GetLastError() != ERROR_ACCESS_DENIED) _exit(12);
        HANDLE q = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, target.pid());
        if (q == nullptr) _exit(13);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(prober, &status, 0), prober);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessHandle, BadIdsAndHandlesFailCleanly) {
    // A reaped child's id names no process.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    EXPECT_EQ(OpenProcess(kBoth, FALSE, static_cast<DWORD>(gone)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(OpenProcess(kBoth, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    Child child;
    HANDLE h = OpenProcess(kBoth, FALSE, child.pid());
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(GetExitCodeProcess(h, nullptr));
    EXPECT_TRUE(CloseHandle(h));

    int not_a_handle = 0;
    for (HANDLE bad : {h, static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&not_a_handle),
                       INVALID_HANDLE_VALUE}) {
        DWORD code = 0;
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(GetExitCodeProcess(bad, &code));
        EXPECT_FALSE(TerminateProcess(bad, 1));
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    }
}

}  // namespace
