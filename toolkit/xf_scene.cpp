// The retained copy of the window that answers an Expose without a redraw.
//
// immediate (0): nothing is retained. dirty (1): an Expose repairs only the
// exposed rectangle from the copy. retained (2): an Expose puts back the
// whole copy. A change of the window's size invalidates the copy; the next
// full frame captures one of the new size. The Expose count is not looked
// at. The pixmap is replaced only on a size change and never freed at exit.
// A frame that redrew only some rectangles refreshes only those in the copy,
// and not at once: the window keeps its pixels between frames, so they are
// noted and copied when the copy is next looked at (an Expose, or anyone
// reading the record). A pointer motion then costs no copy at all, where a
// copy of its narrow rectangles touched one cold row of the pixmap per
// pixel of their height. A whole capture waits the same way, pixmap and
// all: a window that is never exposed again never fills a window-sized
// copy (2.5 MB at 960x680).
#include <algorithm>

#include "toolkit/design/design.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace xf {

namespace {

RetainedScene& scene_record() {
    static RetainedScene scene;
    return scene;
}

// What frames changed since the copy was last brought up to date: the
// whole window, at the size and depth it had then, or some rectangles.
struct Pending {
    Display* dpy = nullptr;
    bool whole = false;
    int width = 0, height = 0, depth = 0;
    Damage rects;
};

Pending& pending() {
    static Pending p;
    return p;
}

bool viewable_attributes(Display* dpy, Window win, XWindowAttributes& wa) {
    wa = XWindowAttributes{};
    return XGetWindowAttributes(dpy, win, &wa) != 0;
}

// The window's size from its geometry, which needs no word with the server
// (the attributes carry the window's place on the screen, which costs a
// round trip); false when the window is gone.
bool window_size(Display* dpy, Window win, int& w, int& h) {
    unsigned uw = 0, uh = 0;
    if (!XGetGeometry(dpy, win, nullptr, nullptr, nullptr, &uw, &uh, nullptr, nullptr))
        return false;
    w = static_cast<int>(uw);
    h = static_cast<int>(uh);
    return true;
}

void copy_from_scene(Display* dpy, Window win, int x, int y, int w, int h) {
    const RetainedScene& s = scene_record();
    GC gc = QZXDefaultGC(dpy, QZXDefaultScreen(dpy));
    XCopyArea(dpy, s.pixmap, win, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), x,
              y);
}

// The whole window into the copy, made anew at the size the capture saw;
// a window of another size now (or gone) leaves the copy invalid.
void take_whole(const Pending& p) {
    RetainedScene& s = scene_record();
    s.valid = false;
    int w = 0, h = 0;
    if (!window_size(p.dpy, s.window, w, h) || w != p.width || h != p.height) return;
    if (!s.pixmap || s.width != w || s.height != h) {
        if (s.pixmap) XFreePixmap(p.dpy, s.pixmap);
        s.width = w;
        s.height = h;
        s.pixmap = XCreatePixmap(p.dpy, s.window, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), static_cast<unsigned>(p.depth));
        if (!s.pixmap) return;
    }
    GC gc = QZXDefaultGC(p.dpy, QZXDefaultScreen(p.dpy));
    XCopyArea(p.dpy, s.window, s.pixmap, gc, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h), 0, 0);
    s.valid = true;
}

// Copies what frames changed since the last time into the copy; a window
// of another size (or gone) makes the copy invalid instead.
void bring_up_to_date() {
    Pending& p = pending();
    if (p.whole) {
        p.whole = false;
        p.rects.count = 0;
        take_whole(p);
        return;
    }
    if (p.rects.count == 0) return;
    RetainedScene& s = scene_record();
    int w = 0, h = 0;
    if (!s.valid || !s.pixmap || !window_size(p.dpy, s.window, w, h) || w != s.width ||
        h != s.height) {
        s.valid = false;
    } else {
        GC gc = QZXDefaultGC(p.dpy, QZXDefaultScreen(p.dpy));
        for (int i = 0; i < p.rects.count; ++i) {
            const XRectangle& r = p.rects.rects[i];
            XCopyArea(p.dpy, s.window, s.pixmap, gc, r.x, r.y, r.width, r.height, r.x, r.y);
        }
    }
    p.rects.count = 0;
}

}  // namespace

RetainedScene& retained_scene() {
    bring_up_to_date();
    return scene_record();
}

void capture_scene(Display* dpy, Window win) {
    RetainedScene& s = scene_record();
    if (render_mode_state() == kRenderImmediate || !s.exposed) return;
    XWindowAttributes wa;
    if (!viewable_attributes(dpy, win, wa) || wa.map_state != IsViewable) return;
    if (wa.width <= 0 || wa.height <= 0) return;
    if (win != s.window) {
        s.valid = false;
        s.window = win;
    }
    Pending& p = pending();
    p.dpy = dpy;
    p.whole = true;
    p.width = wa.width;
    p.height = wa.height;
    p.depth = wa.depth;
    p.rects.count = 0;
}

void capture_scene_damage(Display* dpy, Window win, const Damage& damage) {
    RetainedScene& s = scene_record();
    if (render_mode_state() == kRenderImmediate || !s.exposed) return;
    // A whole capture that still waits covers this frame too; a valid copy
    // made of a viewable window only has to follow the buffer.
    int w = 0, h = 0;
    Pending& p = pending();
    if (p.whole && win == s.window && window_size(dpy, win, w, h) && w == p.width && h == p.height)
        return;
    if (!s.valid || !s.pixmap || win != s.window || !window_size(dpy, win, w, h) || w != s.width ||
        h != s.height) {
        capture_scene(dpy, win);
        return;
    }
    p.dpy = dpy;
    for (int i = 0; i < damage.count; ++i) {
        const XRectangle& r = damage.rects[i];
        damage_add(p.rects, r.x, r.y, r.x + r.width, r.y + r.height);
    }
}

bool restore_scene(Display* dpy, Window win, int x, int y, int w, int h) {
    RetainedScene& s = retained_scene();  // brought up to date
    s.exposed = true;
    const std::int32_t mode = render_mode_state();
    if (mode == kRenderImmediate || !s.valid || !s.pixmap || win != s.window) return false;
    int width = 0, height = 0;
    if (!window_size(dpy, win, width, height)) return false;
    if (width != s.width || height != s.height) {
        s.valid = false;
        return false;
    }
    if (mode == kRenderDirty && w > 0 && h > 0) {
        const int left = std::max(x, 0);
        const int top = std::max(y, 0);
        const int right =
            static_cast<int>(std::min<long long>(static_cast<long long>(x) + w, s.width));
        const int bottom =
            static_cast<int>(std::min<long long>(static_cast<long long>(y) + h, s.height));
        if (right > left && bottom > top)
            copy_from_scene(dpy, win, left, top, right - left, bottom - top);
    } else {
        copy_from_scene(dpy, win, 0, 0, s.width, s.height);
    }
    XFlush(dpy);
    return true;
}

}  // namespace xf
