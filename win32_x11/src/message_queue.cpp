// Thread message queues and the calls that read them: PeekMessageW,
// GetMessageW, PostMessageW, PostQuitMessage, DispatchMessageW.
//
// Order: messages come out in arrival order (Win32 takes posted messages
// before input; nothing here depends on that), then WM_QUIT, then WM_PAINT
// for a window with an update area, which is synthesised and stays until
// BeginPaint validates it.
// Looking at the queue uploads the thread's drawn windows first: that is
// where a frame's drawing reaches the screen (see present_upload.cpp).
#include "message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "input_state.h"
#include "present_surface.h"
#include "window_paint.h"
#include "window_registry.h"
#include "x11_connection.h"

namespace w32x {
namespace {

std::mutex g_queues_mu;
std::vector<std::weak_ptr<ThreadQueue>> g_queues;
std::mutex g_route_mu;  // one router at a time keeps each window's events in order
thread_local std::shared_ptr<ThreadQueue> t_queue;

bool in_filter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// The first window of the thread with something to repaint.
WindowObj* paint_candidate(ThreadQueue& q, HWND hwnd) {
    thread_local std::vector<WindowObj*> ws;
    windows_of(&q, ws);
    std::lock_guard<std::mutex> lock(window_mu());
    for (WindowObj* w : ws) {
        if (hwnd && window_handle(w) != hwnd) continue;
        if (!rect_empty(w->update)) return w;
    }
    return nullptr;
}

// A size the server reported: the buffer follows when the message is taken,
// on the owning thread, so that drawing never races with the resize.
void apply_server_size(const QueuedMsg& m) {
    WindowObj* w = window_from(m.msg.hwnd);
    if (!w) return;
    int width = LOWORD(m.msg.lParam), height = HIWORD(m.msg.lParam);
    if (!present_resize(*w, width, height)) return;
    w->width = width;
    w->height = height;
    if (w->class_style & (CS_HREDRAW | CS_VREDRAW)) window_invalidate(w, nullptr);
}

bool take_message(ThreadQueue& q, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    std::unique_lock<std::mutex> lock(q.mu);
    for (auto it = q.msgs.begin(); it != q.msgs.end(); ++it) {
        if (!in_filter(it->msg, hwnd, lo, hi)) continue;
        QueuedMsg m = *it;
        if (remove) q.msgs.erase(it);
        lock.unlock();
        if (remove) input_on_remove(m);
        if (remove && m.keymap) keyboard_use_for_text(m.keymap);
        if (remove && m.resize) apply_server_size(m);
        if (remove) q.current = CurrentMsg{m.msg.hwnd, m.msg.pt, m.has_origin, m.origin};
        *out = m.msg;
        return true;
    }
    // PeekMessage returns WM_QUIT whatever the message range asks for.
    if (q.quit && !hwnd) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, 0, {0, 0}};
        if (remove) q.quit = false;
        return true;
    }
    lock.unlock();
    if (lo != 0 || hi != 0) {
        if (WM_PAINT < lo || WM_PAINT > hi) return false;
    }
    if (WindowObj* w = paint_candidate(q, hwnd)) {
        *out = MSG{window_handle(w), WM_PAINT, 0, 0, 0, {0, 0}};
        return true;
    }
    return false;
}

}  // namespace

ThreadQueue::~ThreadQueue() {
    if (wake_fd >= 0) close(wake_fd);
    if (wait_set >= 0) close(wait_set);
}

std::shared_ptr<ThreadQueue> current_queue_ptr() {
    if (!t_queue) {
        t_queue = std::make_shared<ThreadQueue>();
        t_queue->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        t_queue->thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(g_queues_mu);
        std::erase_if(g_queues, [](const std::weak_ptr<ThreadQueue>& p) { return p.expired(); });
        g_queues.push_back(t_queue);
    }
    return t_queue;
}

ThreadQueue& current_queue() {
    return *current_queue_ptr();
}

void queue_wake(ThreadQueue& q) {
    if (q.thread == std::this_thread::get_id() || q.wake_fd < 0) return;
    uint64_t one = 1;
    ssize_t n = write(q.wake_fd, &one, sizeof one);
    (void)n;  // a full counter still wakes the reader
}

void queue_post(ThreadQueue& q, const QueuedMsg& m) {
    {
        std::lock_guard<std::mutex> lock(q.mu);
        q.msgs.push_back(m);
        q.fresh = true;
    }
    queue_wake(q);
}

void queue_push_raw(ThreadQueue& q, const xcb_generic_event_t& ev, KeymapRef keymap) {
    {
        std::lock_guard<std::mutex> lock(q.mu);
        q.raw.push_back(RoutedEvent{ev, std::move(keymap)});
    }
    queue_wake(q);
}

void queues_post_quit_all() {
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        std::lock_guard<std::mutex> lock(g_queues_mu);
        for (auto& p : g_queues) {
            if (auto q = p.lock()) all.push_back(q);
        }
    }
    for (auto& q : all) {
        {
            std::lock_guard<std::mutex> lock(q->mu);
            q->quit = true;
            q->quit_code = 0;
            q->fresh = true;
        }
        queue_wake(*q);
    }
}

namespace {

// Routes ev and whatever XCB queued behind it; the caller holds g_route_mu.
void route_from(X11* x, xcb_generic_event_t* ev) {
    for (; ev; ev = x ? xcb_poll_for_queued_event(x->c) : nullptr) {
        if (!x11_take_barrier(*ev)) route_one(*ev);
        std::free(ev);
    }
}

}  // namespace

bool route_for_reader(xcb_connection_t* c) {
    X11* x = x11();
    std::lock_guard<std::mutex> lock(g_route_mu);
    xcb_generic_event_t* ev = xcb_poll_for_event(c);
    // Nothing to take now: another thread reads the socket, or only a reply
    // came. XCB hands over the next event, whoever reads it.
    if (!ev) ev = xcb_wait_for_event(c);
    if (!ev) return false;
    route_from(x, ev);
    return true;
}

Arrived route_arrived() {
    X11* x = x11();
    if (!x) return Arrived::routed;
    std::unique_lock<std::mutex> lock(g_route_mu, std::try_to_lock);
    if (!lock.owns_lock()) return Arrived::reader_takes;
    xcb_generic_event_t* ev = xcb_poll_for_event(x->c);
    if (!ev) return Arrived::nothing;
    route_from(x, ev);
    return Arrived::routed;
}

void route_events() {
    X11* x = x11();
    if (!x) return;
    if (x11_reader_running()) {
        // What another call read into XCB's queue meanwhile (a flush reads
        // what has come); without a read of the socket.
        std::unique_lock<std::mutex> lock(g_route_mu, std::try_to_lock);
        if (lock.owns_lock()) route_from(x, xcb_poll_for_queued_event(x->c));
    } else {
        std::lock_guard<std::mutex> lock(g_route_mu);
        route_from(x, xcb_poll_for_event(x->c));
    }
    x11_check_lost();
}

void translate_pending(ThreadQueue& q) {
    for (;;) {
        RoutedEvent ev;
        {
            std::lock_guard<std::mutex> lock(q.mu);
            if (q.raw.empty()) return;
            ev = std::move(q.raw.front());
            q.raw.pop_front();
        }
        translate_event(q, ev);
    }
}

bool queue_has_input(ThreadQueue& q) {
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (!q.msgs.empty() || q.quit) return true;
    }
    return paint_candidate(q, nullptr) != nullptr;
}

}  // namespace w32x

using namespace w32x;

extern "C" {

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
    if (!msg) return FALSE;
    ThreadQueue& q = current_queue();
    {
        std::lock_guard<std::mutex> lock(q.mu);
        q.fresh = false;
    }
    present_thread_windows(q);
    route_events();
    translate_pending(q);
    return take_message(q, msg, hwnd, lo, hi, (flags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
    if (!msg) return -1;
    while (!PeekMessageW(msg, hwnd, lo, hi, PM_REMOVE)) WaitMessage();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        WindowObj* w = window_from(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        q = current_queue_ptr();
    }
    QueuedMsg m;
    m.msg = MSG{hwnd, message, wp, lp, 0, {0, 0}};
    queue_post(*q, m);
    return TRUE;
}

void WINAPI PostQuitMessage(int code) {
    ThreadQueue& q = current_queue();
    std::lock_guard<std::mutex> lock(q.mu);
    q.quit = true;
    q.quit_code = code;
    q.fresh = true;
}

DWORD WINAPI GetMessagePos(void) {
    const POINT pt = current_queue().current.pt;
    return static_cast<DWORD>(static_cast<uint16_t>(pt.x)) |
           (static_cast<DWORD>(static_cast<uint16_t>(pt.y)) << 16);
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    WindowObj* w = window_from(msg->hwnd);
    if (!w) return 0;
    return window_call(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    return window_call(window_from(hwnd), message, wp, lp);
}

}  // extern "C"
