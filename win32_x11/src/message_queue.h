// Per-thread message queues: what PeekMessageW takes from and what the
// waits look at. X events are routed here by window owner and translated
// into messages on the owning thread.
#pragma once

#include <windows.h>
#include <xcb/xcb.h>

#include <memory>
#include <mutex>
#include <thread>

#include "keyboard_xkb.h"
#include "reusing_fifo.h"

namespace w32x {

// A message with what its removal does to the keyboard state.
struct QueuedMsg {
    MSG msg = {};
    uint16_t xstate = 0;      // X modifier and button state before the event
    bool has_xstate = false;  // sync the modifier keys from xstate on removal
    UINT vk_side = 0;         // VK_LSHIFT and friends for key messages
    bool resize = false;      // WM_SIZE from the server: resize the buffer first
    KeymapRef keymap;         // key messages: the keymap the key was pressed under
    // Input from X: where the window's client area was on the root when the
    // event happened (the event's root point less its window point).
    bool has_origin = false;
    POINT origin = {0, 0};
};

// The message the thread removed last, for GetMessagePos and for the
// coordinate conversions made while it is handled.
struct CurrentMsg {
    HWND hwnd = nullptr;
    POINT pt = {0, 0};
    bool has_origin = false;  // cleared when the window is configured meanwhile
    POINT origin = {0, 0};
};

// An X event routed to its window's thread, with the keymap in force when
// it was read (key events only).
struct RoutedEvent {
    xcb_generic_event_t ev;
    KeymapRef keymap;
};

struct ThreadQueue {
    std::mutex mu;
    ReusingFifo<RoutedEvent> raw;  // routed, not yet translated
    ReusingFifo<QueuedMsg> msgs;   // posted and translated, arrival order
    bool quit = false;
    int quit_code = 0;
    bool fresh = false;  // a message arrived since the thread last looked
    int wake_fd = -1;    // eventfd, written when another thread adds input
    int wait_set = -1;   // epoll: wake_fd and the X socket; -2 when none can be made
    std::thread::id thread;
    CurrentMsg current;  // owner thread only
    ~ThreadQueue();
};

// The calling thread's queue, made on first use.
ThreadQueue& current_queue();
std::shared_ptr<ThreadQueue> current_queue_ptr();

// Adding input; wakes the owner when it is another thread.
void queue_post(ThreadQueue&, const QueuedMsg&);
void queue_push_raw(ThreadQueue&, const xcb_generic_event_t&, KeymapRef);
void queue_wake(ThreadQueue&);
void queues_post_quit_all();

// Each routes events to the queue of the thread that owns their window.
// The reader's, once the socket is readable or the socket was handed to
// it: waits in XCB for an event when none can be read now; false when the
// connection is gone.
bool route_for_reader(xcb_connection_t*);
// A waiting thread's, once the socket is readable: routed; the reader is
// taking events at the moment; or nothing could be taken (another thread
// reads the socket, or only a reply came).
enum class Arrived { routed, reader_takes, nothing };
Arrived route_arrived();
// Every look at the queue: without the reader, reads every event XCB has
// (socket and its own queue); with it, takes what XCB has already queued.
// Notes a lost connection.
void route_events();
// Translates the calling thread's routed events into messages.
void translate_pending(ThreadQueue&);
// Whether the thread has a message to give (a posted, translated, quit or
// paint message).
bool queue_has_input(ThreadQueue&);

// Routing and translation of one event (message_translate.cpp).
void route_one(const xcb_generic_event_t&);
void translate_event(ThreadQueue&, const RoutedEvent&);
// The window an event is for, 0 for none.
xcb_window_t event_window(const xcb_generic_event_t&);

}  // namespace w32x
