// OpenProcess, TerminateProcess, GetExitCodeProcess, GetProcessId and
// WaitForSingleObject over pidfds.
//
// A process handle holds a pidfd (which names one process even after its id
// is reused) and the rights it was opened with, checked as Windows checks
// them. Handles to the same process share one ProcessState, like Windows'
// process object: the code given to TerminateProcess and the exit code once
// seen live there until the last handle is closed.
//
// Linux keeps an exit status only for the parent, so GetExitCodeProcess
// reads it with waitid(WNOWAIT), leaving the reaping to the parent, and
// caches it. A process that is not our child is read from /proc while it is
// a zombie. Once reaped by someone else, its code is known only if we
// terminated it or saw it before; otherwise the call fails with
// ERROR_ACCESS_DENIED. A process killed by a signal we did
// not send reports 128 + the signal number, as a shell would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_handles.h"

namespace w32x {
namespace {

// How long TerminateProcess waits for the kill to take effect, so that a
// following GetExitCodeProcess sees the code; Windows only promises that
// termination has begun, so running out of it is not a failure.
constexpr int kTerminateWaitMs = 2000;

struct ProcessState {
    pid_t pid = 0;
    unsigned long long start_time = 0;  // tells apart processes with one id
    bool terminated = false;            // by our TerminateProcess
    DWORD terminate_code = 0;
    bool exit_known = false;
    DWORD exit_code = 0;
};

struct ProcessObj : KernelObject {
    int pidfd = -1;
    DWORD access = 0;
    std::shared_ptr<ProcessState> state;
};

using StateKey = std::pair<pid_t, unsigned long long>;

std::mutex g_mu;  // guards g_states and every ProcessState
std::map<StateKey, std::weak_ptr<ProcessState>> g_states;

constexpr DWORD kQueryRights = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int pidfd_send_signal(int fd, int sig) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

// The fields of /proc/<pid>/stat from field 3 on (index 0 is field 3);
// empty if unreadable.
std::vector<std::string> stat_fields(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return {};
    char buf[2048];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name (field 2) may hold spaces and parentheses; the fields
    // after it start behind the last ')'.
    const char* p = std::strrchr(buf, ')');
    std::vector<std::string> fields;
    while (p && *p) {
        while (*p == ')' || *p == ' ' || *p == '\n') ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\n') ++end;
        if (end > p) fields.emplace_back(p, end);
        p = end;
    }
    return fields;
}

constexpr size_t kStatState = 3 - 3, kStatStartTime = 22 - 3, kStatExitCode = 52 - 3;

// Field 22 (start time in clock ticks), 0 if unreadable.
unsigned long long read_start_time(pid_t pid) {
    std::vector<std::string> f = stat_fields(pid);
    return f.size() > kStatStartTime ? std::strtoull(f[kStatStartTime].c_str(), nullptr, 10) : 0;
}

// The wait status of a zombie that is not our child, which the kernel shows
// in field 52 to whoever may trace the process (else as 0, so we only trust
// it for our own user's processes, or as root).
bool zombie_wait_status(const ProcessState& s, int& status) {
    if (s.start_time == 0) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d", static_cast<int>(s.pid));
    struct stat st {};
    if (stat(path, &st) != 0 || (geteuid() != 0 && st.st_uid != geteuid())) return false;
    std::vector<std::string> f = stat_fields(s.pid);
    if (f.size() <= kStatExitCode || f[kStatState] != "Z") return false;
    if (std::strtoull(f[kStatStartTime].c_str(), nullptr, 10) != s.start_time) return false;
    status = static_cast<int>(std::strtol(f[kStatExitCode].c_str(), nullptr, 10));
    return true;
}

std::shared_ptr<ProcessState> state_for(pid_t pid) {
    StateKey key{pid, read_start_time(pid)};
    std::lock_guard lock(g_mu);
    auto& slot = g_states[key];
    std::shared_ptr<ProcessState> state = slot.lock();
    if (!state) {
        state = std::make_shared<ProcessState>();
        state->pid = pid;
        state->start_time = key.second;
        slot = state;
    }
    return state;
}

void close_process(KernelObject* obj) {
    auto* p = static_cast<ProcessObj*>(obj);
    close(p->pidfd);
    {
        std::lock_guard lock(g_mu);
        StateKey key{p->state->pid, p->state->start_time};
        if (p->state.use_count() == 1) g_states.erase(key);
        p->state.reset();
    }
    delete p;
}

bool has_exited(int pidfd) {
    pollfd pfd{pidfd, POLLIN, 0};
    return poll(&pfd, 1, 0) == 1;
}

// The Windows exit code of an ended process whose wait status we can read.
DWORD code_from_wait(const siginfo_t& si, const ProcessState& s) {
    if (si.si_code == CLD_EXITED) return static_cast<DWORD>(si.si_status);
    if (s.terminated && si.si_status == SIGKILL) return s.terminate_code;
    return 128u + static_cast<DWORD>(si.si_status);
}

// Fills the cached exit code of an ended process; false if it cannot be known.
// Called with g_mu held.
bool learn_exit_code(const ProcessObj& p, ProcessState& s) {
    if (s.exit_known) return true;
    siginfo_t si{};
    if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(p.pidfd), &si,
               WEXITED | WNOHANG | WNOWAIT) == 0 &&
        si.si_pid != 0) {
        s.exit_code = code_from_wait(si, s);
    } else if (int status = 0; zombie_wait_status(s, status)) {
        siginfo_t from_stat{};
        from_stat.si_code = WIFEXITED(status) ? CLD_EXITED : CLD_KILLED;
        from_stat.si_status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
        s.exit_code = code_from_wait(from_stat, s);
    } else if (s.terminated) {
        s.exit_code = s.terminate_code;
    } else {
        return false;
    }
    s.exit_known = true;
    return true;
}

std::shared_ptr<ProcessObj> as_process(HANDLE h) {
    return std::static_pointer_cast<ProcessObj>(as_kernel_object(h, KernelKind::process));
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

HANDLE WINAPI OpenProcess(DWORD access, BOOL, DWORD pid) {
    if (pid == 0 || pid > 0x7fffffffu) return fail_with<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    int fd = pidfd_open(static_cast<pid_t>(pid));
    if (fd < 0) {
        DWORD code = errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
        return fail_with<HANDLE>(code, nullptr);
    }
    // Windows refuses the whole open when one requested right is denied;
    // signal 0 asks the kernel whether we may kill the process.
    if ((access & PROCESS_TERMINATE) && pidfd_send_signal(fd, 0) != 0 && errno == EPERM) {
        close(fd);
        return fail_with<HANDLE>(ERROR_ACCESS_DENIED, nullptr);
    }
    auto* p = new ProcessObj;
    p->kind = KernelKind::process;
    p->close = close_process;
    p->pidfd = fd;
    // PROCESS_QUERY_INFORMATION includes the limited right, as on Windows.
    p->access =
        access & PROCESS_QUERY_INFORMATION ? access | PROCESS_QUERY_LIMITED_INFORMATION : access;
    p->state = state_for(static_cast<pid_t>(pid));
    return register_kernel_object(p);
}

BOOL WINAPI GetExitCodeProcess(HANDLE h, LPDWORD code) {
    std::shared_ptr<ProcessObj> p = as_process(h);
    if (!p) return fail_with(ERROR_INVALID_HANDLE, FALSE);
    if (!(p->access & kQueryRights)) return fail_with(ERROR_ACCESS_DENIED, FALSE);
    if (!code) return fail_with(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard lock(g_mu);
    ProcessState& s = *p->state;
    if (!s.exit_known && !has_exited(p->pidfd)) {
        *code = STILL_ACTIVE;
        return TRUE;
    }
    if (!learn_exit_code(*p, s)) return fail_with(ERROR_ACCESS_DENIED, FALSE);
    *code = s.exit_code;
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE h, UINT exit_code) {
    std::shared_ptr<ProcessObj> p = as_process(h);
    if (!p) return fail_with(ERROR_INVALID_HANDLE, FALSE);
    if (!(p->access & PROCESS_TERMINATE)) return fail_with(ERROR_ACCESS_DENIED, FALSE);
    {
        std::lock_guard lock(g_mu);
        ProcessState& s = *p->state;
        // Windows refuses to terminate a process that has already ended.
        if (s.exit_known || has_exited(p->pidfd)) return fail_with(ERROR_ACCESS_DENIED, FALSE);
        s.terminated = true;
        s.terminate_code = exit_code;
        if (pidfd_send_signal(p->pidfd, SIGKILL) != 0) {
            s.terminated = false;
            return fail_with(ERROR_ACCESS_DENIED, FALSE);
        }
    }
    pollfd pfd{p->pidfd, POLLIN, 0};
    while (poll(&pfd, 1, kTerminateWaitMs) < 0 && errno == EINTR) {
    }
    return TRUE;
}

DWORD WINAPI GetProcessId(HANDLE h) {
    std::shared_ptr<ProcessObj> p = as_process(h);
    if (!p) return fail_with<DWORD>(ERROR_INVALID_HANDLE, 0);
    if (!(p->access & kQueryRights)) return fail_with<DWORD>(ERROR_ACCESS_DENIED, 0);
    return static_cast<DWORD>(p->state->pid);
}

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD timeout_ms) {
    std::shared_ptr<ProcessObj> p = as_process(h);
    if (!p) return fail_with<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
    if (!(p->access & SYNCHRONIZE)) return fail_with<DWORD>(ERROR_ACCESS_DENIED, WAIT_FAILED);
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        int slice = -1;
        if (timeout_ms != INFINITE) {
            ULONGLONG now = GetTickCount64();
            ULONGLONG left = deadline > now ? deadline - now : 0;
            slice = static_cast<int>(left < (1u << 30) ? left : (1u << 30));
        }
        pollfd pfd{p->pidfd, POLLIN, 0};
        int r = poll(&pfd, 1, slice);
        if (r == 1) return WAIT_OBJECT_0;
        if (r < 0 && errno != EINTR) return fail_with<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
        if (r == 0 && slice >= 0 && GetTickCount64() >= deadline) return WAIT_TIMEOUT;
    }
}

}  // extern "C"
