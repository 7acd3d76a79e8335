// Opens the process-wide XCB connection on first use and keeps what every
// window module needs from it: the screen, the atoms, MIT-SHM and the
// maximum request size.
//
// A server that takes the connection but never answers would hold
// xcb_connect, and with it the program, for ever: the connect runs on a
// thread of its own and is given up after kConnectTimeout, which then counts
// as no server.
//
// Relies on: libxcb (thread-safe), xcb-shm. The keyboard module sets up XKB
// on the same connection. Limits: one screen (the default one); a lost
// server is never reconnected, every later call fails as without a server;
// only the connection set-up has a time limit, not the requests after it.
#include "x11_connection.h"

#include <xcb/shm.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "keyboard_xkb.h"
#include "message_queue.h"

namespace w32x {
namespace {

X11 g_x11;
std::once_flag g_open_once;
std::atomic<bool> g_lost{false};
std::atomic<bool> g_open{false};
std::atomic<bool> g_ready{false};  // open and the reader started: x11()'s quick way
std::atomic<bool> g_shm_allowed{true};

// Long enough for a server behind a slow forwarded link.
constexpr std::chrono::seconds kConnectTimeout{10};

// One connect attempt, shared with its thread; the thread cleans up after
// an attempt that was given up.
struct Attempt {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    xcb_connection_t* c = nullptr;
    int screen_no = 0;
};

// xcb_connect(nullptr, screen_no) within kConnectTimeout; null after it.
xcb_connection_t* connect_in_time(int* screen_no) {
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread([attempt] {
            int screen = 0;
            xcb_connection_t* c = xcb_connect(nullptr, &screen);
            std::lock_guard<std::mutex> lock(attempt->mu);
            if (attempt->abandoned) {
                if (c) xcb_disconnect(c);
                return;
            }
            attempt->c = c;
            attempt->screen_no = screen;
            attempt->done = true;
            attempt->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return xcb_connect(nullptr, screen_no);  // no thread to spare: wait as before
    }
    std::unique_lock<std::mutex> lock(attempt->mu);
    if (!attempt->cv.wait_for(lock, kConnectTimeout, [&] { return attempt->done; })) {
        attempt->abandoned = true;
        return nullptr;
    }
    *screen_no = attempt->screen_no;
    return attempt->c;
}

bool query_shm(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present) return false;
    xcb_shm_query_version_reply_t* v =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    bool ok = v != nullptr;
    std::free(v);
    return ok;
}

struct AtomRequest {
    xcb_atom_t* atom;
    const char* name;
};

// All requests first, then the replies: one round trip instead of one each.
template <size_t N>
void intern_atoms(xcb_connection_t* c, const AtomRequest (&atoms)[N]) {
    xcb_intern_atom_cookie_t cookies[N];
    for (size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(c, 0, std::strlen(atoms[i].name), atoms[i].name);
    for (size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
        *atoms[i].atom = r ? r->atom : 0;
        std::free(r);
    }
}

void open_connection() {
    if (!std::getenv("DISPLAY")) return;
    int screen_no = 0;
    xcb_connection_t* c = connect_in_time(&screen_no);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_no && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    X11& x = g_x11;
    if (!choose_visual(c, it.data, &x.visual, &x.depth, &x.layout)) {
        // FIXME: colormap visuals only (no TrueColor at all): our windows
        // could show nothing, so such a server counts as none.
        xcb_disconnect(c);
        return;
    }
    x.c = c;
    x.screen = it.data;
    x.root = it.data->root;
    if (x.visual != it.data->root_visual) {
        // A window of another visual than its parent's needs a colormap
        // of that visual (X11 protocol, CreateWindow).
        x.colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, x.colormap, x.root, x.visual);
    }
    x.shm = query_shm(c);
    x.max_request_bytes = xcb_get_maximum_request_length(c) * 4u;
    const AtomRequest atoms[] = {{&x.wm_protocols, "WM_PROTOCOLS"},
                                 {&x.wm_delete_window, "WM_DELETE_WINDOW"},
                                 {&x.net_wm_name, "_NET_WM_NAME"},
                                 {&x.utf8_string, "UTF8_STRING"},
                                 {&x.net_active_window, "_NET_ACTIVE_WINDOW"},
                                 {&x.net_wm_pid, "_NET_WM_PID"},
                                 {&x.net_wm_state, "_NET_WM_STATE"},
                                 {&x.net_wm_state_fullscreen, "_NET_WM_STATE_FULLSCREEN"}};
    intern_atoms(c, atoms);
    // A GC serves drawables of its own depth only: for a visual deeper or
    // shallower than the root's, it is made on a pixmap of that depth.
    xcb_drawable_t gc_drawable = x.root;
    if (x.depth != it.data->root_depth) {
        gc_drawable = xcb_generate_id(c);
        xcb_create_pixmap(c, x.depth, gc_drawable, x.root, 1, 1);
    }
    x.gc = xcb_generate_id(c);
    uint32_t no_exposures = 0;
    xcb_create_gc(c, x.gc, gc_drawable, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    if (gc_drawable != x.root) xcb_free_pixmap(c, gc_drawable);
    keyboard_connect(c);
    g_open.store(true, std::memory_order_release);
    x11_start_reader(c);
    g_ready.store(true, std::memory_order_release);
}

}  // namespace

xcb_atom_t intern_atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

X11* x11() {
    // Asked for by nearly every call: once set up, without the once-flag.
    if (g_ready.load(std::memory_order_acquire) && !g_lost.load(std::memory_order_acquire))
        return &g_x11;
    std::call_once(g_open_once, open_connection);
    if (!g_open.load(std::memory_order_acquire) || g_lost.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return &g_x11;
}

bool x11_check_lost() {
    if (!g_open.load(std::memory_order_acquire)) return false;
    if (g_lost.load(std::memory_order_acquire)) return true;
    if (!xcb_connection_has_error(g_x11.c)) return false;
    // The connection stays allocated: other threads may still be inside
    // XCB calls on it, which fail harmlessly on a broken connection.
    if (!g_lost.exchange(true)) queues_post_quit_all();
    return true;
}

void x11_set_shm_allowed(bool allowed) {
    g_shm_allowed.store(allowed);
}
bool x11_shm_allowed() {
    return g_shm_allowed.load();
}

}  // namespace w32x
