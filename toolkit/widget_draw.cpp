// The small steps every widget draws with: its style, its colours and its
// strings. Kept apart from the fields so that the model code links without
// the display layer.
#include <algorithm>

#include "toolkit/widget.h"
#include "toolkit/xf.h"

SStyle widget_style(WidgetCommon& w) {
    return w.manager ? w.manager->resolve(w.style_name) : SStyle{};
}

uint32_t widget_color(const WidgetCommon& w, Srgb c) {
    Display* dpy = w.manager ? w.manager->dpy : w.dpy;
    const int screen = w.manager ? w.manager->screen : w.screen;
    return xf::alloc_color_cached(dpy, screen, c.r, c.g, c.b);
}

void widget_draw_string(const WidgetCommon& w, int x, int y, std::string_view s) {
    const int n = s.size() > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(s.size());
    XDrawString(w.dpy, w.win, w.gc, x, y, s.data(), n);
}

void widget_clip_to(const WidgetCommon& w, int x0, int y0, int x1, int y1) {
    // Within a frame that redraws only its damage, the damage stays the
    // outer limit: nothing may be drawn where the frame did not clear.
    static XRectangle rects[xf::Damage::kMaxRects];
    const xf::Damage* damage = xf::frame_damage();
    const XRectangle whole = {-32768, -32768, 65535, 65535};
    const int n = damage ? damage->count : 1;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const XRectangle& d = damage ? damage->rects[i] : whole;
        const int lx = std::max(x0, int{d.x});
        const int ly = std::max(y0, int{d.y});
        const int hx = std::min(x1, d.x + int{d.width});
        const int hy = std::min(y1, d.y + int{d.height});
        if (hx <= lx || hy <= ly) continue;
        rects[kept++] = {static_cast<short>(std::clamp(lx, -32768, 32767)),
                         static_cast<short>(std::clamp(ly, -32768, 32767)),
                         static_cast<unsigned short>(std::min(hx - lx, 65535)),
                         static_cast<unsigned short>(std::min(hy - ly, 65535))};
    }
    XSetClipRectangles(w.dpy, w.gc, 0, 0, rects, kept, Unsorted);
}

void widget_clip_inside(const WidgetCommon& w, int inset) {
    widget_clip_to(w, w.x0 + inset, w.y0 + inset, w.x1 - inset, w.y1 - inset);
}

void widget_clip_none(const WidgetCommon& w) {
    const xf::Damage* damage = xf::frame_damage();
    if (damage) {
        XSetClipRectangles(w.dpy, w.gc, 0, 0, const_cast<XRectangle*>(damage->rects), damage->count,
                           Unsorted);
    } else {
        XSetClipMask(w.dpy, w.gc, None);
    }
}
