// WaitMessage and MsgWaitForMultipleObjectsEx: sleeping until the thread
// has input.
//
// Win32's rule: without MWMO_INPUTAVAILABLE only input that arrived since
// the thread last looked at its queue ends the wait; with it, any input
// already waiting does. Input here is a posted or translated message, a quit
// or a pending paint. The wait polls the thread's own eventfd, which other
// threads write when they post to it or route X events to it: the reader
// thread routes every event, including those another thread's reply read
// into XCB's queue. Only without the reader does the wait poll the X
// connection too. Only the queue's own mutex is taken, briefly; the wait
// holds nothing another thread needs.
//
// Limits: waiting on object handles is not supported (nCount must be 0).
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <windows.h>
#include <xcb/xcb.h>

#include <chrono>
#include <climits>

#include "message_queue.h"
#include "x11_connection.h"

namespace w32x {
namespace {

using Clock = std::chrono::steady_clock;

// Which input ends a wait: only what arrived since the thread last looked
// at its queue, or also what was already waiting (MWMO_INPUTAVAILABLE).
enum class WakeOn { new_input, any_input };

bool ready(ThreadQueue& q, WakeOn wake) {
    if (wake == WakeOn::new_input) {
        std::lock_guard<std::mutex> lock(q.mu);
        if (!q.fresh) return false;
    }
    return queue_has_input(q);
}

// One read takes an eventfd's whole count.
void drain(int fd) {
    uint64_t n;
    ssize_t r = read(fd, &n, sizeof n);
    (void)r;
}

// The thread's epoll set of its eventfd and the X socket, made on first
// use; -1 when the socket is not watched there.
int wait_set(ThreadQueue& q) {
    if (q.wait_set == -1) {
        q.wait_set = -2;
        int set = epoll_create1(EPOLL_CLOEXEC);
        epoll_event e = {};
        e.events = EPOLLIN;
        e.data.fd = q.wake_fd;
        if (set >= 0 && epoll_ctl(set, EPOLL_CTL_ADD, q.wake_fd, &e) == 0 &&
            x11_watch_socket(set)) {
            q.wait_set = set;
        } else if (set >= 0) {
            close(set);
        }
    }
    return q.wait_set >= 0 && x11_owners_watch_socket() ? q.wait_set : -1;
}

// Sleeps on the eventfd and the socket; true when the socket woke us.
bool sleep_on_set(int set, int wake_fd, int timeout) {
    epoll_event events[2];
    int n = epoll_wait(set, events, 2, timeout);
    bool socket = false;
    for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake_fd)
            drain(wake_fd);
        else
            socket = true;
    }
    return socket;
}

// True when input came, false when the time ran out.
bool wait_input(DWORD ms, WakeOn wake) {
    ThreadQueue& q = current_queue();
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    bool watch_socket = true;
    for (;;) {
        route_events();
        translate_pending(q);
        if (ready(q, wake)) return true;
        int timeout = -1;
        if (ms != INFINITE) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            timeout = left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
        }
        const int set = watch_socket && x11_reader_running() ? wait_set(q) : -1;
        if (set >= 0) {
            if (!sleep_on_set(set, q.wake_fd, timeout)) continue;
            // A socket that stays readable while somebody else reads it
            // would wake us again at once: wait for the reader instead,
            // which is told to wait for what comes when it is not at it.
            const Arrived got = route_arrived();
            if (got == Arrived::nothing) x11_reader_take_over();
            watch_socket = got == Arrived::routed;
            continue;
        }
        watch_socket = true;
        // With the reader running it alone reads the connection then, and
        // wakes us through the eventfd.
        X11* x = x11_reader_running() ? nullptr : x11();
        pollfd fds[2] = {{q.wake_fd, POLLIN, 0},
                         {x ? xcb_get_file_descriptor(x->c) : -1, POLLIN, 0}};
        poll(fds, x ? 2 : 1, timeout);
        if (fds[0].revents & POLLIN) drain(q.wake_fd);
    }
}

}  // namespace
}  // namespace w32x

using namespace w32x;

extern "C" {

BOOL WINAPI WaitMessage(void) {
    wait_input(INFINITE, WakeOn::new_input);
    return TRUE;
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE*, DWORD ms, DWORD wake_mask,
                                         DWORD flags) {
    if (count != 0) return WAIT_FAILED;
    if ((wake_mask & QS_ALLINPUT) == 0) {
        // Nothing to wake for: a plain sleep.
        if (ms == INFINITE) return WAIT_FAILED;
        usleep(static_cast<useconds_t>(ms) * 1000);
        return WAIT_TIMEOUT;
    }
    WakeOn wake = (flags & MWMO_INPUTAVAILABLE) != 0 ? WakeOn::any_input : WakeOn::new_input;
    return wait_input(ms, wake) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

}  // extern "C"
