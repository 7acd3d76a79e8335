// The fields every widget class begins with, in this order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/style.h"
#include "xlib/xlib.h"

struct WidgetCommon {
    Display* dpy;
    std::int32_t screen;
    Window win;
    GC gc;
    SStyle_Manager* manager;  // not owned
    std::int32_t x0, y0;
    std::int32_t x1, y1;  // x + width, y + height
    std::string type_name;
    std::string text;
    std::string style_name;  // empty: the manager's current style
    bool visible = true;
    bool enabled = true;
    bool focused = false;

    // --- Damage ---
    // True until the widget's current look has been drawn. Anything that
    // changes the look and is not one of the fields above (a value, a
    // series, the view, the pressed or hover state, the styles) calls
    // mark_changed(); the fields above are compared with their drawn values.
    bool look_changed = true;
    void mark_changed() { look_changed = true; }
    struct Drawn {
        bool valid = false;
        bool visible = false;
        bool enabled = false;
        bool focused = false;
        std::string text;
        std::string style_name;
    } drawn;

    WidgetCommon(Display*, int screen, Window, GC, SStyle_Manager*, int x, int y, int w, int h,
                 const char* type_name, const char* text);
};

// --- Shared by the widget units ---

// The manager's style of that name (the built-in empty style without a
// manager).
SStyle widget_style(WidgetCommon&);
// A colour allocated on the manager's display and screen (the widget's own
// without a manager).
uint32_t widget_color(const WidgetCommon&, Srgb);
// Whether the widget looks different from its last draw: marked changed, or
// one of the common fields differs from the drawn one.
bool widget_look_changed(const WidgetCommon&);
// The widget's current look is on the window now.
void widget_look_drawn(WidgetCommon&);
// Limits the widget's later drawing to [x0, x1) x [y0, y1), or to its
// rectangle less inset pixels on every side, within the damage of the frame
// being drawn; widget_clip_none goes back to the frame's own limit (the GC
// is shared).
void widget_clip_to(const WidgetCommon&, int x0, int y0, int x1, int y1);
void widget_clip_inside(const WidgetCommon&, int inset);
void widget_clip_none(const WidgetCommon&);
// Drawn text, clamped to the byte count Xlib takes.
void widget_draw_string(const WidgetCommon&, int x, int y, std::string_view);
