// OpenClipboard, SetClipboardData, GetClipboardData and the rest for text
// (CF_UNICODETEXT) over the X CLIPBOARD selection (ICCCM 2).
//
// Setting text makes a hidden window of ours the selection's owner; its
// SelectionRequests (TARGETS, UTF8_STRING, STRING) are answered from a copy
// of the text on the routing thread, so another client can paste while our
// program is busy. Getting text while another client owns the selection
// asks for UTF8_STRING and waits for its SelectionNotify, which the reader
// thread routes. Limits: no INCR transfers either way (text larger than one
// request is refused); the ownership time is CurrentTime, not the time of
// the user's key (ICCCM 2.1 prefers the latter).
#include "clipboard.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "x11_connection.h"

namespace w32x {
namespace {

// How long a paste waits for the owner's answer (ICCCM 2.4: owners may be
// slow, or gone).
constexpr auto kReplyWait = std::chrono::seconds(2);

struct Atoms {
    xcb_atom_t clipboard = 0, targets = 0, utf8 = 0, transfer = 0, incr = 0;
};

std::mutex g_mu;
std::condition_variable g_cv;
xcb_window_t g_window = 0;  // the owner and requestor of ours
Atoms g_atoms;
std::string g_text;  // UTF-8 we serve while g_owner
bool g_owner = false;
bool g_open = false;      // between OpenClipboard and CloseClipboard
HGLOBAL g_set = nullptr;  // the last SetClipboardData handle, ours now
HGLOBAL g_got = nullptr;  // the last GetClipboardData answer
bool g_replied = false;   // the SelectionNotify of the pending paste came
xcb_atom_t g_reply_property = 0;

// The hidden window, made on first use; 0 without a server.
xcb_window_t clipboard_window(X11* x) {
    if (g_window) return g_window;
    g_atoms.clipboard = intern_atom(x->c, "CLIPBOARD");
    g_atoms.targets = intern_atom(x->c, "TARGETS");
    g_atoms.utf8 = x->utf8_string;
    g_atoms.transfer = intern_atom(x->c, "_W32X_CLIPBOARD");
    g_atoms.incr = intern_atom(x->c, "INCR");
    xcb_window_t w = xcb_generate_id(x->c);
    xcb_create_window(x->c, 0, w, x->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    g_window = w;
    return w;
}

std::string utf8_of(const WCHAR* s, size_t n) {
    std::string out;
    if (n == 0) return out;
    int bytes =
        WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return out;
    out.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
    return out;
}

// A new CF_UNICODETEXT block with the text and its terminating zero.
HGLOBAL wide_block(const std::string& utf8) {
    int n = utf8.empty() ? 0
                         : MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, 0);
    if (n < 0) n = 0;
    HGLOBAL h = GlobalAlloc(GHND, (static_cast<SIZE_T>(n) + 1) * sizeof(WCHAR));
    auto* w = static_cast<WCHAR*>(GlobalLock(h));
    if (w && n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w, n);
    GlobalUnlock(h);
    return h;
}

std::string latin1_of(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
        } else {
            if ((c & 0xC0) == 0xC0) out += '?';  // one per character, not per byte
        }
    }
    return out;
}

// ICCCM 2.2: the answer goes into the requestor's property, then a
// SelectionNotify says whether it is there (property None: refused).
void answer(X11* x, const xcb_selection_request_event_t& r) {
    xcb_atom_t property = r.property ? r.property : r.target;  // obsolete requestors
    std::string text;
    bool owner;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        owner = g_owner && r.owner == g_window;
        text = g_text;
    }
    bool given = false;
    if (owner && r.target == g_atoms.targets) {
        xcb_atom_t list[] = {g_atoms.targets, g_atoms.utf8, XCB_ATOM_STRING};
        xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                            3, list);
        given = true;
    } else if (owner && (r.target == g_atoms.utf8 || r.target == XCB_ATOM_STRING)) {
        if (r.target == XCB_ATOM_STRING) text = latin1_of(text);
        if (text.size() + 64 <= x->max_request_bytes) {
            xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                                static_cast<uint32_t>(text.size()), text.data());
            given = true;
        }
    }
    xcb_selection_notify_event_t n = {};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = given ? property : XCB_NONE;
    xcb_send_event(x->c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&n));
    xcb_flush(x->c);
}

// Makes our window the owner of CLIPBOARD with `text` (called unlocked).
bool take_ownership(X11* x, std::string text) {
    xcb_window_t w;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        w = clipboard_window(x);
        g_text = std::move(text);
        g_owner = true;
    }
    xcb_set_selection_owner(x->c, w, g_atoms.clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
        x->c, xcb_get_selection_owner(x->c, g_atoms.clipboard), nullptr);
    bool ok = r && r->owner == w;
    std::free(r);
    std::lock_guard<std::mutex> lock(g_mu);
    g_owner = ok;
    return ok;
}

// The owner's text as UTF-8; false when there is none or no answer came.
bool fetch_text(X11* x, std::string& out) {
    xcb_window_t w;
    {
        std::unique_lock<std::mutex> lock(g_mu);
        w = clipboard_window(x);
        g_replied = false;
    }
    xcb_delete_property(x->c, w, g_atoms.transfer);
    xcb_convert_selection(x->c, w, g_atoms.clipboard, g_atoms.utf8, g_atoms.transfer,
                          XCB_CURRENT_TIME);
    xcb_flush(x->c);
    {
        std::unique_lock<std::mutex> lock(g_mu);
        if (!g_cv.wait_for(lock, kReplyWait, [] { return g_replied; })) return false;
        if (g_reply_property == XCB_NONE) return false;
    }
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        x->c,
        xcb_get_property(x->c, 1, w, g_atoms.transfer, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         x->max_request_bytes / 4),
        nullptr);
    if (!p) return false;
    bool ok = p->type != g_atoms.incr && p->format == 8;
    if (ok) {
        out.assign(static_cast<const char*>(xcb_get_property_value(p)),
                   static_cast<size_t>(xcb_get_property_value_length(p)));
    }
    std::free(p);
    return ok;
}

// Whether the server still names our window the owner: another client may
// have taken the selection before its SelectionClear reached the routing
// thread, and a paste must then ask that client, not serve our old text.
bool still_owner(X11* x) {
    xcb_window_t w;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        w = g_window;
    }
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
        x->c, xcb_get_selection_owner(x->c, g_atoms.clipboard), nullptr);
    const bool ours = r && r->owner == w;
    std::free(r);
    return ours;
}

void release_handles() {
    if (g_set) GlobalFree(g_set);
    if (g_got) GlobalFree(g_got);
    g_set = g_got = nullptr;
}

}  // namespace

bool clipboard_route(const xcb_generic_event_t& ev) {
    uint8_t type = ev.response_type & 0x7f;
    if (type != XCB_SELECTION_REQUEST && type != XCB_SELECTION_NOTIFY &&
        type != XCB_SELECTION_CLEAR)
        return false;
    X11* x = x11();
    if (!x) return true;
    if (type == XCB_SELECTION_REQUEST) {
        answer(x, reinterpret_cast<const xcb_selection_request_event_t&>(ev));
        return true;
    }
    std::lock_guard<std::mutex> lock(g_mu);
    if (type == XCB_SELECTION_CLEAR) {
        const auto& e = reinterpret_cast<const xcb_selection_clear_event_t&>(ev);
        if (e.owner == g_window && e.selection == g_atoms.clipboard) {
            g_owner = false;  // another client took it
            g_text.clear();
        }
        return true;
    }
    const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(ev);
    if (e.requestor == g_window) {
        g_replied = true;
        g_reply_property = e.property;
        g_cv.notify_all();
    }
    return true;
}

}  // namespace w32x

using namespace w32x;

extern "C" {

// The clipboard is one per process here, not per window station; a second
// OpenClipboard before CloseClipboard fails, as on Windows.
BOOL WINAPI OpenClipboard(HWND) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_open) return FALSE;
    g_open = true;
    return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_open) return FALSE;
    g_open = false;
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    X11* x = x11();
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (!g_open) return FALSE;
        release_handles();
    }
    // Owning it with nothing: other clients' pastes are refused.
    return x && take_ownership(x, std::string()) ? TRUE : FALSE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
    X11* x = x11();
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (!g_open || format != CF_UNICODETEXT || !data || !x) return nullptr;
        const auto* w = static_cast<const WCHAR*>(GlobalLock(data));
        size_t max = GlobalSize(data) / sizeof(WCHAR), n = 0;
        while (w && n < max && w[n]) ++n;
        text = utf8_of(w, n);
        GlobalUnlock(data);
        if (g_set && g_set != data) GlobalFree(g_set);
        g_set = data;  // the system's now: freed when the clipboard is emptied
    }
    return take_ownership(x, std::move(text)) ? data : nullptr;
}

HANDLE WINAPI GetClipboardData(UINT format) {
    X11* x = x11();
    std::string text;
    bool owner;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (!g_open || format != CF_UNICODETEXT || !x) return nullptr;
        owner = g_owner;
        if (owner) text = g_text;
    }
    if (owner && !still_owner(x)) owner = false;
    if (!owner && !fetch_text(x, text)) return nullptr;
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_got) GlobalFree(g_got);
    g_got = wide_block(text);
    return g_got;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    if (format != CF_UNICODETEXT || !OpenClipboard(nullptr)) return FALSE;
    BOOL has = GetClipboardData(CF_UNICODETEXT) != nullptr;
    CloseClipboard();
    return has;
}

}  // extern "C"
