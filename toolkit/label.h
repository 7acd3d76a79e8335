// GtkLabel: one text, optionally word-wrapped, aligned in a fixed rectangle.
// Paints no background; does not take input.
#pragma once

#include <string>
#include <vector>

#include "toolkit/design/srgb.h"
#include "toolkit/widget.h"

struct GtkLabel : WidgetCommon {
    double halign = 0.0;
    double valign = 0.5;
    bool wrap = false;
    bool selectable = false;
    bool mnemonics = true;
    std::int32_t sel_start = -1;  // bytes of text; -1: no selection
    std::int32_t sel_end = -1;
    Srgb disabled_rgb;
    Srgb selection_rgb = {160, 190, 230};
    // The width of the one line of an unwrapped label as last measured: a
    // text that changes at every sample is measured once per change, not
    // kept in the shared width cache, which would grow by an entry (an
    // allocation) at each.
    struct LineWidth {
        Font font = 0;
        bool valid = false;
        std::string text;
        int width = 0;
    };
    mutable LineWidth line_width;

    GtkLabel(Display*, int screen, Window, GC, SStyle_Manager*, int x, int y, int w, int h);

    // --- Text ---
    void set_text(const std::string&);  // clears the selection
    std::vector<std::string> wrap_lines(const SStyle&) const;

    // --- Drawing ---
    void draw();
};

// Where the label's draw can set pixels: around each drawn line's text,
// with margin pixels more on every side, cut to the label's rectangle (an
// empty box at its corner when no text is drawn). False when that is not
// known this way (no font, or a selection to highlight).
bool label_ink(GtkLabel&, int margin, int& x0, int& y0, int& x1, int& y1);

// Where the label's draw changes pixels when its text alone changed since
// its last draw: a box around each changed piece of its line (runs of
// changed characters, joined when close, at most max), with margin pixels
// more on every side, cut to the label's rectangle. Returns how many, or -1
// when that is not known this way (anything but the text changed, wrapped
// or selected text, no font, text beyond ASCII, a line that moves).
int label_text_changes(GtkLabel&, int margin, XRectangle* out, int max);
