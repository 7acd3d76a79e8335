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

void widget_clip_inside(const WidgetCommon& w, int inset) {
    XRectangle r;
    r.x = static_cast<short>(std::clamp(w.x0 + inset, -32768, 32767));
    r.y = static_cast<short>(std::clamp(w.y0 + inset, -32768, 32767));
    r.width = static_cast<unsigned short>(std::clamp(w.x1 - w.x0 - 2 * inset, 0, 65535));
    r.height = static_cast<unsigned short>(std::clamp(w.y1 - w.y0 - 2 * inset, 0, 65535));
    XSetClipRectangles(w.dpy, w.gc, 0, 0, &r, 1, Unsorted);
}

void widget_clip_none(const WidgetCommon& w) {
    XSetClipMask(w.dpy, w.gc, None);
}
