// A reader thread that routes the server's events as soon as they arrive,
// whether or not the owning thread is waiting at that moment.
//
// Why: the keyboard map can change for the moment of one key (xdotool binds
// a spare keycode, presses it and unbinds it); the map must be read while
// that binding exists, so the XKB MapNotify is handled at once rather than
// when the program next looks at its queue. The owners still translate
// their events themselves.
//
// Who wakes: a thread waiting for its messages watches the socket too, and
// the kernel wakes one waiter per arrival, the waiting threads before the
// reader (exclusive epoll entries, the reader's queued last). So an event
// that comes while its owner waits wakes the owner alone, which routes it
// itself; one that comes while every owner is busy wakes the reader. A
// hand-off from the reader to a waiting owner costs a second wake-up per
// event, which was more than a tenth of a pointer motion's CPU.
//
// Whoever takes events from XCB holds the routing lock from the take to the
// routing, which keeps each window's events in their order. When the
// socket is readable but XCB gives no event (another thread is reading its
// reply, or only a reply came), the reader waits for the next event the XCB
// way, in xcb_wait_for_event: XCB lets one thread at a time read the socket
// and wakes the others when what they wait for is queued, so an event that
// another thread's reply read into XCB's queue is still routed, and the
// reader never polls in vain while that thread is slow to read. (Polling
// the socket level-triggered in that state spun: it stays readable until
// that thread gets to it.) A waiting owner that finds nothing to take hands
// the socket to the reader the same way.
//
// At exit the read side of the socket is shut, which ends the reader's wait
// at once whatever the server does, and the thread is joined before the
// statics it uses are destroyed. Nothing is sent to the server for it: a
// window made for a wake-up event would be one more window for anybody who
// watches the screen's windows come and go. Ends by itself when the server
// goes away.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "message_queue.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {
namespace {

std::thread* g_reader = nullptr;
xcb_connection_t* g_c = nullptr;
std::atomic<bool> g_running{false};
std::atomic<bool> g_stopping{false};
std::atomic<pid_t> g_tid{0};
std::atomic<uint64_t> g_wakeups{0};
// What the reader sleeps on: the socket (an exclusive entry, queued behind
// the waiting threads') and g_take_over. -1 without epoll: the reader then
// always waits in XCB and the owners never route for themselves.
int g_watch = -1;
int g_take_over = -1;
std::atomic<bool> g_shared{false};  // the owners watch the socket too
std::mutex g_watch_mu;              // one re-queueing of the reader's entry at a time

// Route barriers: a marker sent to one of our windows through the server
// comes back behind every event the server sent us before it.
std::atomic<xcb_atom_t> g_barrier_atom{0};
std::atomic<uint32_t> g_barrier_sent{0};
std::mutex g_barrier_mu;
std::condition_variable g_barrier_cv;
uint32_t g_barrier_seen = 0;  // guarded by g_barrier_mu

bool watch_socket(int set, int fd) {
    epoll_event e = {};
    e.events = EPOLLIN | EPOLLEXCLUSIVE;
    e.data.fd = fd;
    return epoll_ctl(set, EPOLL_CTL_ADD, fd, &e) == 0;
}

// Sleeps until the socket is readable (and no waiting owner took the
// wake-up) or an owner hands it over; false when stopping.
bool sleep_on_socket() {
    if (!g_shared.load()) return !g_stopping.load();
    epoll_event events[2];
    int n;
    do {
        n = epoll_wait(g_watch, events, 2, -1);
    } while (n < 0 && errno == EINTR);
    g_wakeups.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        if (events[i].data.fd != g_take_over) continue;
        uint64_t count;
        ssize_t r = read(g_take_over, &count, sizeof count);
        (void)r;
    }
    return n >= 0 && !g_stopping.load();
}

void read_loop() {
    g_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    while (sleep_on_socket() && route_for_reader(g_c)) {
    }
    {
        std::lock_guard<std::mutex> lock(g_barrier_mu);
        g_running.store(false);
    }
    g_barrier_cv.notify_all();
    // Null from XCB without a stop: the server is gone.
    if (!g_stopping.load()) x11_check_lost();
}

bool open_watch(xcb_connection_t* c) {
    g_watch = epoll_create1(EPOLL_CLOEXEC);
    g_take_over = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event e = {};
    e.events = EPOLLIN;
    e.data.fd = g_take_over;
    if (g_watch >= 0 && g_take_over >= 0 &&
        epoll_ctl(g_watch, EPOLL_CTL_ADD, g_take_over, &e) == 0 &&
        watch_socket(g_watch, xcb_get_file_descriptor(c))) {
        g_shared.store(true);
        return true;
    }
    // Without exclusive entries (an old kernel) every waiter would wake.
    if (g_watch >= 0) close(g_watch);
    if (g_take_over >= 0) close(g_take_over);
    g_watch = g_take_over = -1;
    return false;
}

void stop_reader() {
    if (!g_reader) return;
    g_stopping.store(true);
    shutdown(xcb_get_file_descriptor(g_c), SHUT_RD);
    g_reader->join();
}

}  // namespace

bool x11_reader_running() {
    return g_running.load();
}

bool x11_take_barrier(const xcb_generic_event_t& ev) {
    if ((ev.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(ev);
    const xcb_atom_t atom = g_barrier_atom.load();
    if (!atom || e.type != atom) return false;
    {
        std::lock_guard<std::mutex> lock(g_barrier_mu);
        if (e.data.data32[0] > g_barrier_seen) g_barrier_seen = e.data.data32[0];
    }
    g_barrier_cv.notify_all();
    return true;
}

void x11_route_barrier() {
    X11* x = x11();
    if (!x) return;
    thread_local std::vector<WindowObj*> windows;
    windows_of(&current_queue(), windows);
    if (!x11_reader_running() || windows.empty()) {
        // Nothing else routes, or no window of this thread's can get events.
        std::free(xcb_get_input_focus_reply(x->c, xcb_get_input_focus(x->c), nullptr));
        route_events();
        return;
    }
    if (!g_barrier_atom.load()) g_barrier_atom.store(intern_atom(x->c, "_W32X_ROUTE_BARRIER"));
    const uint32_t n = g_barrier_sent.fetch_add(1) + 1;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = windows.front()->xid;
    ev.type = g_barrier_atom.load();
    ev.data.data32[0] = n;
    xcb_send_event(x->c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(x->c);
    std::unique_lock<std::mutex> lock(g_barrier_mu);
    g_barrier_cv.wait(lock, [n] { return g_barrier_seen >= n || !g_running.load(); });
}

bool x11_owners_watch_socket() {
    return g_shared.load() && x11_reader_running();
}

bool x11_watch_socket(int set) {
    if (!x11_owners_watch_socket()) return false;
    const int fd = xcb_get_file_descriptor(g_c);
    if (!watch_socket(set, fd)) return false;
    // The new entry went behind the reader's: put the reader's last again.
    std::lock_guard<std::mutex> lock(g_watch_mu);
    epoll_ctl(g_watch, EPOLL_CTL_DEL, fd, nullptr);
    if (watch_socket(g_watch, fd)) return true;
    // The reader lost its entry: from now on it waits in XCB alone.
    g_shared.store(false);
    x11_reader_take_over();
    return false;
}

void x11_reader_take_over() {
    if (g_take_over < 0) return;
    uint64_t one = 1;
    ssize_t n = write(g_take_over, &one, sizeof one);
    (void)n;
}

ReaderStats x11_reader_stats() {
    return ReaderStats{g_tid.load(), g_wakeups.load(std::memory_order_relaxed)};
}

void x11_start_reader(xcb_connection_t* c) {
    g_c = c;
    open_watch(c);
    g_running.store(true);
    try {
        g_reader = new std::thread(read_loop);
    } catch (const std::system_error&) {
        g_running.store(false);  // no thread to spare: the owners read for themselves
        return;
    }
    std::atexit(stop_reader);
}

}  // namespace w32x
