// GtkButton: a push button with a one-line caption that runs a callback
// when clicked with the first pointer button or activated by Return or
// space while focused.
#pragma once

#include <functional>
#include <string>

#include "toolkit/design/srgb.h"
#include "toolkit/widget.h"

struct GtkButton : WidgetCommon {
    bool pressed = false;
    bool highlighted = false;  // a ring just inside the edge
    bool hovered = false;      // the pointer is over it (set by the owner)
    std::int32_t action_id = 0;
    Srgb disabled_rgb = {140, 140, 140};
    std::function<void()> on_click;
    bool action_pending = false;  // latched; never cleared by the button
    std::int32_t action_fired = 0;

    GtkButton(Display*, int screen, Window, GC, SStyle_Manager*, int x, int y, int w, int h);

    // --- Input (window coordinates; true when handled) ---
    bool on_button_press(int x, int y, unsigned int button);
    bool on_button_release(int x, int y, unsigned int button);
    bool on_key(KeySym, const std::string& text);
    void activate();
    // Sets hovered from a pointer position; true when that changed it.
    bool track_pointer(int x, int y);

    // --- Drawing ---
    void draw();
};
