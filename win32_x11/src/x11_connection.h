// The one process-wide XCB connection behind every window call.
#pragma once

#include <xcb/xcb.h>

#include <sys/types.h>

#include <cstdint>

#include "present_convert.h"

namespace w32x {

struct X11 {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t root = 0;
    xcb_visualid_t visual = 0;  // our windows' visual and depth: TrueColor
    uint8_t depth = 0;
    xcb_colormap_t colormap = 0;  // for a visual other than the root's, else 0
    PixelLayout layout;           // its pixels
    bool shm = false;             // MIT-SHM offered
    uint32_t max_request_bytes = 0;
    xcb_gcontext_t gc = 0;  // for image uploads; no graphics exposures
    xcb_atom_t wm_protocols = 0;
    xcb_atom_t wm_delete_window = 0;
    xcb_atom_t net_wm_name = 0;
    xcb_atom_t utf8_string = 0;
    xcb_atom_t net_active_window = 0;
    xcb_atom_t net_wm_pid = 0;
    xcb_atom_t net_wm_state = 0;
    xcb_atom_t net_wm_state_fullscreen = 0;
};

// Opened from $DISPLAY on first use; null without a server or once it is gone.
X11* x11();
// The atom of a name, interned with a round trip; 0 on failure.
xcb_atom_t intern_atom(xcb_connection_t*, const char* name);
// Reports a broken connection once (every queue then receives WM_QUIT).
bool x11_check_lost();

// Starts the thread that routes events as they arrive (x11_reader.cpp).
void x11_start_reader(xcb_connection_t*);
// Whether that thread takes the events; without it the threads that look at
// their queues take them.
bool x11_reader_running();
// Whether waiting threads watch the socket themselves (the reader then
// wakes only for what comes while none of them waits).
bool x11_owners_watch_socket();
// Adds the socket to a waiting thread's epoll set, ahead of the reader;
// false when it is not to be watched there.
bool x11_watch_socket(int set);
// A waiter found the socket readable but nothing to take: the reader waits
// for it in XCB.
void x11_reader_take_over();
// Returns once the server has carried out the calling thread's requests so
// far and every event it sent before that is routed (tests that look at
// the queue right after a change on the server). The thread needs a window.
void x11_route_barrier();
// Whether an event is a barrier's marker (the reader takes it).
bool x11_take_barrier(const xcb_generic_event_t&);
// For tests that watch the reader: its thread id (0 before it runs) and
// how often it came back from waiting on the connection.
struct ReaderStats {
    pid_t tid = 0;
    uint64_t wakeups = 0;
};
ReaderStats x11_reader_stats();

// Tests: new windows present without MIT-SHM while false.
void x11_set_shm_allowed(bool);
bool x11_shm_allowed();

}  // namespace w32x
