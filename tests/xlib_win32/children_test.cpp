// The child-process registry against real child processes, opened with the
// rights to terminate them and to read their exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "xlib/xlib.h"

namespace {

// A forked child that exits with `code` once the parent says go (at once
// without wait_for_go); until then it runs, so it can also be killed.
class Child {
  public:
    explicit Child(int code, bool wait_for_go) {
        if (pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(go_[1]);
            char c;
            if (wait_for_go) {
                while (read(go_[0], &c, 1) < 0) {
                }
            }
            _exit(code);
        }
        close(go_[0]);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);  // fails harmlessly if already reaped
            close(go_[1]);
        }
    }
    int pid() const { return pid_; }
    void go() { (void)!write(go_[1], "x", 1); }
    HANDLE open() const {
        return OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                           static_cast<DWORD>(pid_));
    }

  private:
    int pid_ = -1;
    int go_[2] = {-1, -1};
};

// Polls until the registry stops reporting the child as running.
int poll_exit(int pid, int* status) {
    for (int i = 0; i < 4000; ++i) {
        int r = qz_win32_child_exited(pid, status);
        if (r != 0) return r;
        usleep(5000);
    }
    return 0;
}

TEST(XlibChildRegistryTest, ExitIsReportedOnceWithItsStatus) {
    Child child(2, true);
    ASSERT_GT(child.pid(), 0);
    HANDLE h = child.open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(qz_win32_register_child(child.pid(), h), 0);
    int status = -7;
    EXPECT_EQ(qz_win32_child_exited(child.pid(), &status), 0) << "still running";
    EXPECT_EQ(status, -7);
    child.go();
    EXPECT_EQ(poll_exit(child.pid(), &status), child.pid());
    EXPECT_EQ(status, 2);
    EXPECT_EQ(qz_win32_child_exited(child.pid(), &status), -1) << "reported once, then unknown";
}

TEST(XlibChildRegistryTest, KillingARegisteredChildReportsStatusOne) {
    Child child(0, true);
    HANDLE h = child.open();
    ASSERT_NE(h, nullptr);
    qz_win32_register_child(child.pid(), h);
    EXPECT_EQ(qz_win32_kill_child(child.pid()), 0);
    int status = -7;
    EXPECT_EQ(poll_exit(child.pid(), &status), child.pid());
    EXPECT_EQ(status, 1);
}

TEST(XlibChildRegistryTest, UnknownIdsAndUnregisteredKills) {
    EXPECT_EQ(qz_win32_child_exited(999999, nullptr), -1);
    Child child(0, true);
    EXPECT_EQ(qz_win32_kill_child(child.pid()), 0) << "opened by id and terminated";
    int wstatus = 0;
    ASSERT_EQ(waitpid(child.pid(), &wstatus, 0), child.pid());
    EXPECT_FALSE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "it did not run to its end";
    EXPECT_EQ(qz_win32_child_exited(child.pid(), nullptr), -1) << "never registered";
}

}  // namespace
