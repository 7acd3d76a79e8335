// The one display: opening and closing it, the screen queries, the layer's
// recursive lock, flushing and the wait for input. Also holds the layer's
// state block that the other units share.
//
// Relies on USER32 for the screen metrics, the window class and the message
// wait. Start reading at XOpenDisplay.
#include "internal.h"

namespace xlib_win32 {

std::recursive_mutex g_mu;
Display* g_display = nullptr;
std::vector<std::unique_ptr<DrawableImpl>> g_drawables;
uint32_t g_serial = 0;
bool g_display_lost = false;
bool g_flush_requested = false;
KeyRecord g_key_records[kKeyRecords];
std::vector<std::unique_ptr<_XGC>> g_gcs;
std::map<Font, FontImpl> g_fonts;
Font g_next_font = 1;

const wchar_t kWindowClass[] = L"QuartzelXWin32";

namespace {

void register_window_class() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // CS_OWNDC: each frame's present takes the window's one DC instead of
    // making and freeing a DC.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = wnd_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kWindowClass;
    // A second registration fails with "class exists", which is fine.
    RegisterClassExW(&wc);
}

}  // namespace

}  // namespace xlib_win32

using namespace xlib_win32;

extern "C" {

Status XInitThreads(void) {
    return 1;
}

Display* XOpenDisplay(const char*) {
    Lock lock(g_mu);
    if (g_display) return g_display;
    // Windows always has a desktop; our Linux Win32 reports a 0-wide screen
    // when no X server can be reached, and the caller must be able to say so.
    int screen_w = GetSystemMetrics(SM_CXSCREEN);
    int screen_h = GetSystemMetrics(SM_CYSCREEN);
    if (screen_w <= 0) return nullptr;

    auto* display = new _XDisplay{};
    display->visual = Visual{33, TrueColor, 0xFF0000, 0xFF00, 0xFF, 8, 256};
    g_display = display;

    auto root = std::make_unique<DrawableImpl>();
    root->is_root = true;
    root->depth = 32;
    // A screen-sized buffer that nothing may ever use: made on first use.
    root->width = screen_w;
    root->height = screen_h;
    root->buffer_on_first_use = true;
    g_drawables.push_back(std::move(root));

    register_window_class();
    display->default_gc = XCreateGC(display, 1, 0, nullptr);
    return display;
}

int XCloseDisplay(Display*) {
    Lock lock(g_mu);
    for (auto& d : g_drawables) {
        if (d->window_handle) DestroyWindow(d->window_handle);
        d->window_handle = nullptr;
        free_dib(*d);
    }
    g_drawables.clear();
    close_fonts();
    close_gcs();
    delete g_display;
    g_display = nullptr;
    return 0;
}

int XLockDisplay(Display*) {
    g_mu.lock();
    return 0;
}

int XUnlockDisplay(Display*) {
    g_mu.unlock();
    return 0;
}

int XFlush(Display*) {
    Lock lock(g_mu);
    if (g_display) ++g_display->request_count;
    // Every widget flushes after its draw; the copies wait until the thread
    // next looks at its events, so a frame costs one copy per window. The
    // screen shows the buffer no later than before: the window system
    // uploads a window when its thread looks at the queue.
    g_flush_requested = true;
    GdiFlush();
    return 0;
}

int XSync(Display* display, Bool discard) {
    {
        Lock lock(g_mu);
        pump_messages();
        if (discard && g_display) g_display->queue.clear();
    }
    return XFlush(display);
}

// Under the lock, unlike the other pure calls: XFlush writes the same
// counter, possibly from another thread.
uint32_t XNextRequest(Display* display) {
    if (!display) return 0;
    Lock lock(g_mu);
    return static_cast<uint32_t>(++display->request_count);
}

Bool XQueryExtension(Display*, const char*, int* major_opcode, int* first_event, int* first_error) {
    for (int* out : {major_opcode, first_event, first_error}) {
        if (out) *out = 0;
    }
    return 0;
}

int XFree(void* data) {
    free(data);
    return 1;
}

int QZXDefaultScreen(Display*) {
    return 0;
}
Window QZXRootWindow(Display*, int) {
    return 1;
}
uint32_t QZXBlackPixel(Display*, int) {
    return 0;
}
uint32_t QZXWhitePixel(Display*, int) {
    return 0xFFFFFF;
}
int QZXDefaultDepth(Display*, int) {
    return 32;
}
Visual* QZXDefaultVisual(Display* display, int) {
    return display ? &display->visual : nullptr;
}
GC QZXDefaultGC(Display* display, int) {
    return display ? display->default_gc : nullptr;
}
Colormap QZXDefaultColormap(Display*, int) {
    return 1;
}
int QZXDisplayWidth(Display*, int) {
    return GetSystemMetrics(SM_CXSCREEN);
}
int QZXDisplayHeight(Display*, int) {
    return GetSystemMetrics(SM_CYSCREEN);
}

int QZXWaitForInput(Display*, int timeout_ms) {
    {
        Lock lock(g_mu);
        if (!g_display) return -1;
        if (!g_display->queue.empty()) return 1;
    }
    // Without g_mu: the background worker's XLockDisplay must not wait for
    // us. MWMO_INPUTAVAILABLE makes input that is already waiting (but was
    // seen by an earlier peek) end the wait too, which plain
    // MsgWaitForMultipleObjects would sleep through.
    DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    DWORD r = MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r == WAIT_TIMEOUT) return 0;
    return r == WAIT_OBJECT_0 ? 1 : -1;
}

int QZXDisplayLost(Display*) {
    Lock lock(g_mu);
    return g_display_lost ? 1 : 0;
}

}  // extern "C"
