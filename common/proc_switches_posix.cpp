// QzProcSwitches: every process's voluntary and involuntary context
// switches, summed over its threads, turned into rates between two readings.
//
// The counts are the kernel's per-thread ones (voluntary_ctxt_switches and
// nonvoluntary_ctxt_switches of /proc/PID/task/TID/status); the process's
// own status file holds only its main thread's. Reading every thread's
// status is the expensive part (the kernel formats some fifty lines, and
// the memory figures of a thread in a big process cost more), so each
// thread's schedstat (time on a processor and the number of times it was
// given one) is read first: a thread whose two figures did not move since
// the last reading cannot have been switched out in between, and its
// previous counts are kept. A switch-out always adds the time run since the
// last accounting, so the counts are the same as reading every status file;
// a kernel without scheduler statistics shows "0 0 0" there, and every
// status file is then read.
//
// Rates come from per-thread differences, so a thread that ended takes only
// its last partial interval along instead of making its process's sum go
// down. A thread first seen in a process that was already known started in
// the interval and counts whole. A process first seen counts whole when it
// started after the previous reading began (its stat file's start time),
// else it only becomes a baseline (it existed but could not be read then).
// A reused pid keeps the main thread's tid; its lower counts make it a new
// thread, counted whole, so no rate is negative or made of another
// process's history.
//
// Directories are listed with getdents64 into buffers of the reader, and
// files are read into stack buffers, so a warm reading allocates nothing.
// Limits: Linux's /proc (proc_switches_win32.cpp is the Windows side);
// processes hidden by hidepid=2 are not listed at all and so are not
// counted as unreadable.
// Start reading at QzProcSwitches::sample.
#include "common/proc_switches.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t kDentsSize = 32768;

// Reads a small file below dir into buf (NUL-terminated); its length, or -1.
long read_small(int dir, const char* name, char* buf, std::size_t size) {
    const int fd = openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t len = 0;
    while (len + 1 < size) {
        const ssize_t n = read(fd, buf + len, size - 1 - len);
        if (n <= 0) break;
        len += static_cast<std::size_t>(n);
    }
    close(fd);
    buf[len] = '\0';
    return static_cast<long>(len);
}

// Reads a status file, keeping only its end once the buffer is full: the
// switch counts are its last lines.
bool read_status_tail(int dir, const char* name, char* buf, std::size_t size) {
    const int fd = openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr std::size_t kKeep = 256;
    std::size_t len = 0;
    for (;;) {
        if (len + 1 >= size) {
            std::memmove(buf, buf + len - kKeep, kKeep);
            len = kKeep;
        }
        const ssize_t n = read(fd, buf + len, size - 1 - len);
        if (n <= 0) break;
        len += static_cast<std::size_t>(n);
    }
    close(fd);
    buf[len] = '\0';
    return len > 0;
}

bool parse_u64(const char*& p, std::uint64_t& out) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return false;
    std::uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    out = v;
    return true;
}

// The number after "\nkey" in text.
bool field_after(const char* text, const char* key, std::uint64_t& out) {
    const char* at = std::strstr(text, key);
    if (!at) return false;
    const char* p = at + std::strlen(key);
    return parse_u64(p, out);
}

// A directory entry name made of digits only: a pid or tid.
bool parse_id(const char* name, std::int32_t& id) {
    std::int64_t v = 0;
    if (*name == '\0') return false;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > INT32_MAX) return false;
    }
    id = static_cast<std::int32_t>(v);
    return true;
}

double clock_boot() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Whether pid started after boot second `since`, give or take the one clock
// tick of its start time (field 22 of its stat file, after the name in
// parentheses, which may itself hold blanks and parentheses).
bool started_since(int root, std::int32_t pid, double since) {
    char name[32];
    std::snprintf(name, sizeof name, "%d/stat", pid);
    char buf[1024];
    if (read_small(root, name, buf, sizeof buf) <= 0) return false;
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    ++p;
    for (int field = 2; field < 21; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p) return false;
    }
    std::uint64_t ticks = 0;
    if (!parse_u64(p, ticks)) return false;
    const long hz = sysconf(_SC_CLK_TCK);
    return static_cast<double>(ticks + 1) >= since * static_cast<double>(hz > 0 ? hz : 100);
}

// The name from PID/comm: its bytes less the one line end the kernel adds.
void read_comm(int root, std::int32_t pid, char (&comm)[16]) {
    char name[32];
    std::snprintf(name, sizeof name, "%d/comm", pid);
    char buf[32];
    long n = read_small(root, name, buf, sizeof buf);
    if (n <= 0) return;
    if (buf[n - 1] == '\n') --n;
    if (n > 15) n = 15;
    std::memset(comm, 0, sizeof comm);
    std::memcpy(comm, buf, static_cast<std::size_t>(n));
}

using Thread = QzProcSwitches::Thread;
using Proc = QzProcSwitches::Proc;
using Table = QzProcSwitches::Table;

const Proc* find_proc(const Table& t, std::int32_t pid) {
    auto it = std::lower_bound(t.procs.begin(), t.procs.end(), pid,
                               [](const Proc& p, std::int32_t v) { return p.pid < v; });
    return it != t.procs.end() && it->pid == pid ? &*it : nullptr;
}

const Thread* find_thread(const Table& t, const Proc& p, std::int32_t tid) {
    const Thread* begin = t.threads.data() + p.first;
    const Thread* end = begin + p.count;
    const Thread* it = std::lower_bound(begin, end, tid,
                                        [](const Thread& x, std::int32_t v) { return x.tid < v; });
    return it != end && it->tid == tid ? it : nullptr;
}

// One thread's figures; false when it is gone or cannot be read. The status
// file is skipped when schedstat shows that the thread was not on a
// processor since the previous reading.
bool read_thread(int task_dir, std::int32_t tid, const Thread* old, Thread& t) {
    char name[48];
    char buf[4096];
    std::snprintf(name, sizeof name, "%d/schedstat", tid);
    t.runtime = 0;
    t.slices = 0;
    if (read_small(task_dir, name, buf, 128) > 0) {
        const char* p = buf;
        std::uint64_t wait = 0;
        if (!parse_u64(p, t.runtime) || !parse_u64(p, wait) || !parse_u64(p, t.slices)) {
            t.runtime = 0;
            t.slices = 0;
        }
    }
    if (old && t.slices != 0 && t.slices == old->slices && t.runtime == old->runtime) {
        t.voluntary = old->voluntary;
        t.involuntary = old->involuntary;
        return true;
    }
    std::snprintf(name, sizeof name, "%d/status", tid);
    if (!read_status_tail(task_dir, name, buf, sizeof buf)) return false;
    return field_after(buf, "\nvoluntary_ctxt_switches:", t.voluntary) &&
           field_after(buf, "\nnonvoluntary_ctxt_switches:", t.involuntary);
}

// Inserts r into the n largest totals kept in top, largest first; equal
// totals keep their reading order.
void keep_largest(QzProcTop& top, int n, const QzProcRate& r) {
    int at = top.count;
    while (at > 0 && top.procs[at - 1].total() < r.total()) --at;
    if (at >= n) return;
    const int last = std::min(top.count, n - 1);
    for (int i = last; i > at; --i) top.procs[i] = top.procs[i - 1];
    top.procs[at] = r;
    if (top.count < n) ++top.count;
}

// The ids of one directory, listed without opendir's allocation.
template <typename F>
void for_each_id(int dir, std::vector<char>& buf, F&& f) {
    for (;;) {
        const ssize_t n = getdents64(dir, buf.data(), buf.size());
        if (n <= 0) return;
        for (ssize_t off = 0; off < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buf.data() + off);
            off += d->d_reclen;
            std::int32_t id = 0;
            if (parse_id(d->d_name, id)) f(id);
        }
    }
}

}  // namespace

bool QzProcSwitches::sample(double now, int n, QzProcTop& out) {
    out = QzProcTop{};
    n = std::clamp(n, 1, kQzTopMax);
    if (procs_dents_.empty()) procs_dents_.resize(kDentsSize);
    if (task_dents_.empty()) task_dents_.resize(kDentsSize);
    const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return false;
    Table& cur = *cur_;
    const Table& prev = *prev_;
    cur.procs.clear();
    cur.threads.clear();
    cur.now = now;
    cur.boot = boot_now ? boot_now() : clock_boot();
    const bool rates = have_prev_;
    const double dt = rates ? now - prev.now : 0;
    out.interval = rates && dt > 0 ? dt : 0;

    for_each_id(root_fd, procs_dents_, [&](std::int32_t pid) {
        char name[32];
        std::snprintf(name, sizeof name, "%d/task", pid);
        const int task_fd = openat(root_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (task_fd < 0) {
            ++out.unreadable;
            return;
        }
        const Proc* old = rates ? find_proc(prev, pid) : nullptr;
        Proc p{pid, static_cast<std::uint32_t>(cur.threads.size()), 0, {}};
        std::uint64_t dv = 0, di = 0;  // since the previous reading
        std::uint64_t wv = 0, wi = 0;  // whole counts of threads first seen
        for_each_id(task_fd, task_dents_, [&](std::int32_t tid) {
            const Thread* ot = old ? find_thread(prev, *old, tid) : nullptr;
            Thread t{tid, 0, 0, 0, 0};
            if (!read_thread(task_fd, tid, ot, t)) return;
            cur.threads.push_back(t);
            ++p.count;
            if (ot && t.voluntary >= ot->voluntary && t.involuntary >= ot->involuntary) {
                dv += t.voluntary - ot->voluntary;
                di += t.involuntary - ot->involuntary;
            } else {
                wv += t.voluntary;
                wi += t.involuntary;
            }
        });
        close(task_fd);
        if (p.count == 0) {
            ++out.unreadable;
            return;
        }
        Thread* first = cur.threads.data() + p.first;
        std::sort(first, first + p.count,
                  [](const Thread& x, const Thread& y) { return x.tid < y.tid; });
        if (old) {
            std::memcpy(p.comm, old->comm, sizeof p.comm);
            dv += wv;
            di += wi;
        } else {
            read_comm(root_fd, pid, p.comm);
            // Whole counts only for a process that started in the interval.
            if (rates && started_since(root_fd, pid, prev.boot)) {
                dv = wv;
                di = wi;
            }
        }
        cur.procs.push_back(p);
        ++out.processes;
        out.threads += static_cast<std::int32_t>(p.count);
        if (out.interval <= 0) return;
        QzProcRate r;
        r.pid = pid;
        std::memcpy(r.comm, p.comm, sizeof r.comm);
        r.voluntary = static_cast<double>(dv) / out.interval;
        r.involuntary = static_cast<double>(di) / out.interval;
        out.sum_rate += r.total();
        if (r.total() > 0) keep_largest(out, n, r);
    });
    // Names can change (prctl, exec): the culprits get their current one.
    for (int i = 0; i < out.count; ++i) read_comm(root_fd, out.procs[i].pid, out.procs[i].comm);
    close(root_fd);

    if (!std::is_sorted(cur.procs.begin(), cur.procs.end(),
                        [](const Proc& x, const Proc& y) { return x.pid < y.pid; })) {
        std::sort(cur.procs.begin(), cur.procs.end(),
                  [](const Proc& x, const Proc& y) { return x.pid < y.pid; });
    }
    std::swap(cur_, prev_);
    have_prev_ = true;
    return true;
}
