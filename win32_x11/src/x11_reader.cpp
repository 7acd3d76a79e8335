// A reader thread that routes the server's events as soon as they arrive,
// whether or not the owning thread is waiting at that moment.
//
// Why: the keyboard map can change for the moment of one key (xdotool binds
// a spare keycode, presses it and unbinds it); the map must be read while
// that binding exists, so the XKB MapNotify is handled at once rather than
// when the program next looks at its queue. The owners still translate
// their events themselves. Stopped and joined at exit, before the statics it
// uses are destroyed; ends by itself when the server goes away.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "message_queue.h"
#include "x11_connection.h"

namespace w32x {
namespace {

std::thread* g_reader = nullptr;
std::atomic<bool> g_stop{false};
int g_stop_fd = -1;

void read_loop(int xfd) {
    while (!g_stop.load()) {
        pollfd fds[2] = {{xfd, POLLIN, 0}, {g_stop_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (g_stop.load()) break;
        route_events();
        if (!x11()) break;  // the server is gone; every queue has WM_QUIT
    }
}

void stop_reader() {
    if (!g_reader) return;
    g_stop.store(true);
    uint64_t one = 1;
    ssize_t n = write(g_stop_fd, &one, sizeof one);
    (void)n;
    g_reader->join();
}

}  // namespace

void x11_start_reader(xcb_connection_t* c) {
    g_stop_fd = eventfd(0, EFD_CLOEXEC);
    if (g_stop_fd < 0) return;
    g_reader = new std::thread(read_loop, xcb_get_file_descriptor(c));
    std::atexit(stop_reader);
}

}  // namespace w32x
