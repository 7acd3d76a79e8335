// A window to draw into for the widget harnesses, on the display DISPLAY
// names; without one the harnesses fuzz the models only.
#pragma once

#include <cstdlib>

#include "toolkit/style.h"
#include "xlib/xlib.h"

namespace fuzz {

struct Canvas {
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    SStyle_Manager styles;
};

// Made on first use; dpy stays null without a display.
inline Canvas& canvas() {
    static Canvas c = [] {
        Canvas k;
        if (!std::getenv("DISPLAY")) return k;
        k.dpy = XOpenDisplay(nullptr);
        if (!k.dpy) return k;
        k.win = XCreateSimpleWindow(k.dpy, QZXRootWindow(k.dpy, 0), 0, 0, 960, 680, 0, 0, 0xFFFFFF);
        XMapWindow(k.dpy, k.win);
        k.gc = XCreateGC(k.dpy, k.win, 0, nullptr);
        k.styles.dpy = k.dpy;
        k.styles.win = k.win;
        k.styles.gc = k.gc;
        k.styles.add_style_ex("default", {225, 225, 225}, {120, 120, 120}, {60, 60, 60},
                              {20, 20, 20}, 6, 1, "-misc-fixed-medium-r-normal--13-*");
        k.styles.current = 0;
        // Fonts, windows and GCs go with the display, before the leak check.
        std::atexit([] { XCloseDisplay(canvas().dpy); });
        return k;
    }();
    return c;
}

// Keeps the window's event queue from growing across runs.
inline void drain(Canvas& c) {
    if (!c.dpy) return;
    XEvent e;
    while (XPending(c.dpy) > 0) XNextEvent(c.dpy, &e);
}

}  // namespace fuzz
