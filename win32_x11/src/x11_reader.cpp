// A reader thread that routes the server's events as soon as they arrive,
// whether or not the owning thread is waiting at that moment.
//
// Why: the keyboard map can change for the moment of one key (xdotool binds
// a spare keycode, presses it and unbinds it); the map must be read while
// that binding exists, so the XKB MapNotify is handled at once rather than
// when the program next looks at its queue. The owners still translate
// their events themselves.
//
// The reader sleeps in xcb_wait_for_event: XCB lets one thread at a time
// read the socket and wakes the others when what they wait for is queued,
// so a reply another thread waits for is read once, by whichever thread
// holds the socket, and never makes the reader poll in vain. (Watching the
// socket with poll() instead spun while another thread was reading its
// reply: the socket stays readable until that thread gets to it.) The
// reader is the only thread that takes events from XCB, which keeps each
// window's events in their order.
//
// At exit the read side of the socket is shut, which ends XCB's wait at
// once whatever the server does, and the thread is joined before the
// statics it uses are destroyed. Nothing is sent to the server for it: a
// window made for a wake-up event would be one more window for anybody who
// watches the screen's windows come and go. Ends by itself when the server
// goes away.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Route barriers: a marker sent to one of our windows through the server
// comes back behind every event the server sent us before it.
std::atomic<xcb_atom_t> g_barrier_atom{0};
std::atomic<uint32_t> g_barrier_sent{0};
std::mutex g_barrier_mu;
std::condition_variable g_barrier_cv;
uint32_t g_barrier_seen = 0;  // guarded by g_barrier_mu

void read_loop() {
    g_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    while (xcb_generic_event_t* ev = xcb_wait_for_event(g_c)) {
        g_wakeups.fetch_add(1, std::memory_order_relaxed);
        route_read(ev);
    }
    {
        std::lock_guard<std::mutex> lock(g_barrier_mu);
        g_running.store(false);
    }
    g_barrier_cv.notify_all();
    // Null from XCB without a stop: the server is gone.
    if (!g_stopping.load()) x11_check_lost();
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

ReaderStats x11_reader_stats() {
    return ReaderStats{g_tid.load(), g_wakeups.load(std::memory_order_relaxed)};
}

void x11_start_reader(xcb_connection_t* c) {
    g_c = c;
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
