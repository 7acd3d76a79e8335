// GtkEntry: a single-line text field with caret, selection, horizontal
// scrolling, input filters and a password mask. Positions are byte indices
// into text.
#pragma once

#include <functional>
#include <string>

#include "toolkit/design/srgb.h"
#include "toolkit/widget.h"

struct GtkEntry : WidgetCommon {
    std::string placeholder = "Type here...";
    std::int32_t cursor = 0;
    std::int32_t anchor = 0;   // the selection lies between anchor and cursor
    std::int32_t scroll = 0;   // pixels hidden to the left
    std::int32_t max_len = 0;  // bytes; 0 or less: unlimited
    bool editable = true;
    bool password = false;
    bool reveal = false;
    // The values of align and case_mode by name; the fields stay ints.
    enum Align : std::int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };
    enum CaseMode : std::int32_t { kAsTyped = 0, kUpperCase = 1, kLowerCase = 2 };
    std::int32_t align = kAlignLeft;  // above kAlignCentre: right as well
    std::int32_t case_mode = kAsTyped;
    bool digits_only = false;
    bool hide_selection = false;
    bool select_on_click = false;
    bool selecting = false;
    bool caret_on = true;
    bool invalid = false;  // the owner marks text it cannot use
    Srgb bg_rgb;
    Srgb disabled_bg_rgb;
    Srgb focus_rgb;
    Srgb selection_rgb;
    Srgb placeholder_rgb;
    Srgb disabled_fg_rgb;
    Srgb caret_rgb;
    Srgb invalid_rgb;
    std::function<void()> on_change;
    std::function<void()> on_enter;

    GtkEntry(Display*, int screen, Window, GC, SStyle_Manager*, int x, int y, int w, int h);

    // --- Text and positions ---
    void set_text(std::string);  // through the input filters
    int char_x(int i) const;     // width of the first i bytes
    void delete_selection();
    void ensure_cursor_visible();

    // --- Input (window coordinates; true when handled) ---
    bool on_button_press(int x, int y, unsigned int button);
    bool on_motion(int x, int y);
    bool on_button_release(int x, int y, unsigned int button);
    // modifiers: the event's state bits (ShiftMask extends the selection,
    // ControlMask with A selects all).
    bool on_key(KeySym, const char* text, unsigned int modifiers = 0);

    // --- Clipboard (entry_clipboard.cpp): X's CLIPBOARD selection ---
    std::string clipboard_text;  // what this entry serves while it owns CLIPBOARD
    // Ctrl+C: the selected text becomes the clipboard's; false without one.
    bool copy_selection(Time);
    // Ctrl+V: asks for the clipboard's text; it arrives as a SelectionNotify.
    bool request_paste(Time);
    bool on_selection_request(const XSelectionRequestEvent&);
    bool on_selection_notify(const XSelectionEvent&);
    void on_selection_clear(const XSelectionClearEvent&);

    // --- Drawing ---
    void draw();

    // --- Layout shared by drawing and pointer placement ---
    int text_inset() const;
    int text_origin() const;
    int caret_from_x(int x) const;
};
