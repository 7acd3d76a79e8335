// Registry of live windows: validates HWNDs, maps X ids to records, and
// lists a thread's windows for presentation.
//
// Records are never freed: a handle or a window DC that outlives its window
// then still points at valid memory whose `destroyed` flag says so.
#include "window_registry.h"

#include <algorithm>
#include <unordered_map>

namespace w32x {
namespace {

std::mutex g_mu;
// Never destroyed: a process may end through exit() with windows alive, and
// the event reader and exit handlers may still look windows up.
std::unordered_map<xcb_window_t, WindowObj*>& g_by_xid =
    *new std::unordered_map<xcb_window_t, WindowObj*>;
std::vector<WindowObj*>& g_live = *new std::vector<WindowObj*>;
std::vector<std::unique_ptr<WindowObj>> g_retired;

}  // namespace

std::mutex& window_mu() {
    return g_mu;
}

HWND window_handle(WindowObj* w) {
    return reinterpret_cast<HWND>(w);
}

WindowObj* window_from(HWND h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = std::find(g_live.begin(), g_live.end(), reinterpret_cast<WindowObj*>(h));
    return it == g_live.end() ? nullptr : *it;
}

WindowObj* window_by_xid(xcb_window_t xid) {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_by_xid.find(xid);
    return it == g_by_xid.end() ? nullptr : it->second;
}

void window_register(WindowObj* w) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_live.push_back(w);
    g_by_xid[w->xid] = w;
}

void window_retire(WindowObj* w) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_live.erase(std::remove(g_live.begin(), g_live.end(), w), g_live.end());
    g_by_xid.erase(w->xid);
    w->destroyed = true;
    g_retired.emplace_back(w);
}

void windows_of(const ThreadQueue* q, std::vector<WindowObj*>& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(g_mu);
    for (WindowObj* w : g_live) {
        if (w->queue.get() == q) out.push_back(w);
    }
}

LRESULT window_call(WindowObj* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || !w->proc) return 0;
    return w->proc(window_handle(w), msg, wp, lp);
}

bool rect_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void rect_union(RECT& into, const RECT& r) {
    if (rect_empty(r)) return;
    if (rect_empty(into)) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

RECT rect_clip(const RECT& r, int width, int height) {
    RECT c = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
              std::min<LONG>(r.bottom, height)};
    if (rect_empty(c)) c = {0, 0, 0, 0};
    return c;
}

}  // namespace w32x
