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
// Drawn text, clamped to the byte count Xlib takes.
void widget_draw_string(const WidgetCommon&, int x, int y, std::string_view);
