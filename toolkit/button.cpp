// GtkButton: hit testing on the rounded shape, press/release/key handling
// and the polished background with a centred caption.
//
// A press dragged off the button and released elsewhere cancels the click.
// The focus is taken by the first accepted press and only the owner takes
// it away. The caption is shortened with an ellipsis when it does not fit.
#include "toolkit/button.h"

#include <algorithm>

#include "toolkit/xf.h"

namespace {

std::string g_caption;  // the shown caption, kept across draws

int floor_half(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

void ring(const WidgetCommon& w, uint32_t pixel, int inset) {
    const int rw = std::max(w.x1 - w.x0 - 2 * inset, 0);
    const int rh = std::max(w.y1 - w.y0 - 2 * inset, 0);
    XSetForeground(w.dpy, w.gc, pixel);
    XDrawRectangle(w.dpy, w.win, w.gc, w.x0 + inset, w.y0 + inset, static_cast<unsigned>(rw),
                   static_cast<unsigned>(rh));
}

bool hit(const GtkButton& b, int x, int y) {
    return xf::rounded_contains(x, y, b.x0, b.y0, b.x1, b.y1,
                                xf::radius_for(b.x1 - b.x0, b.y1 - b.y0, 0));
}

}  // namespace

GtkButton::GtkButton(Display* d, int scr, Window w_, GC g, SStyle_Manager* m, int x, int y, int w,
                     int h)
    : WidgetCommon(d, scr, w_, g, m, x, y, w, h, "GtkButton", "Button") {}

void GtkButton::activate() {
    if (action_id != 0) {
        action_pending = true;
        action_fired = action_id;
    }
    if (on_click) on_click();
}

bool GtkButton::on_button_press(int x, int y, unsigned int button) {
    if (!visible || !hit(*this, x, y)) return false;
    if (!enabled || button != 1) return false;
    focused = true;
    pressed = true;
    mark_changed();
    return true;
}

bool GtkButton::on_button_release(int x, int y, unsigned int button) {
    if (!pressed || button != 1) return false;
    pressed = false;
    mark_changed();
    if (!visible || !hit(*this, x, y)) return true;
    activate();
    return true;
}

bool GtkButton::track_pointer(int x, int y) {
    const bool over = visible && enabled && hit(*this, x, y);
    if (over == hovered) return false;
    hovered = over;
    mark_changed();
    return true;
}

bool GtkButton::on_key(KeySym keysym, const std::string&) {
    if (!focused || !enabled) return false;
    if (keysym != XK_Return && keysym != XK_space) return false;
    activate();
    return true;
}

void GtkButton::draw() {
    if (!visible) return;
    SStyle style = widget_style(*this);
    if (!enabled) {
        style.fg = widget_color(*this, disabled_rgb);
        style.fg_rgb = disabled_rgb;
        style.has_rgb = true;
    }
    if (pressed) {
        std::swap(style.bg, style.bg_pressed);
        style.bg_rgb = style.bg_pressed_rgb;
    } else if (hovered && enabled) {
        // A step toward the caption colour reads as lit on light and dark
        // styles alike.
        style.bg_rgb = xf::mix(style.bg_rgb, style.fg_rgb, 0.15);
        style.bg = widget_color(*this, style.bg_rgb);
        style.has_rgb = true;
    }
    xf::draw_polished_control(dpy, win, gc, style, x0, y0, x1, y1);
    if (highlighted) ring(*this, style.border, 1);
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (style.font && !text.empty()) {
        const int pad = xf::text_pad(xf::font_height(style.font));
        xf::fit_text_into(style, text, w - 2 * pad, g_caption);
        const std::string& shown = g_caption;
        if (!shown.empty()) {
            XSetFont(dpy, gc, style.font->fid);
            XSetForeground(dpy, gc, style.fg);
            const int tw = xf::text_width_cached(style.font, shown);
            const int free = w - tw;
            int x = x0 + free / 2;
            if (free < 0 || free / 2 < pad) x = x0 + pad;
            const int rx = x1 - pad - tw;
            if (rx >= x0 + pad && rx < x) x = rx;
            const int y = y0 + floor_half(h + style.font->ascent - style.font->descent);
            widget_draw_string(*this, x, y, shown);
        }
    }
    if (focused) ring(*this, style.border, 3);
    XFlush(dpy);
}
