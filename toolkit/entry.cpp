// GtkEntry: the editing rules on the text model, caret placement from the
// pointer, scrolling and drawing character by character.
//
// Every position is a byte index kept within 0..length after each
// operation, so deleting and measuring never look beyond the end. A prefix
// is as wide as its bytes drawn one by one, which is how draw() shows them
// (8 pixels per byte without a font): each byte's width comes from the
// width cache, so measuring is linear in the text and the cache holds at
// most one entry per byte value, however long the text. Drawing each byte
// at its prefix width keeps the caret, the selection and the click
// placement consistent with what is shown. The caret does not blink. Bytes
// are edited one at a time: multi-byte characters are not kept whole.
#include "toolkit/entry.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include "common/themes.h"
#include "toolkit/design/design.h"
#include "toolkit/xf.h"

namespace {

Srgb theme_or(QzRgb8 QzTheme::*field, Srgb fallback) {
    const QzTheme* t = qz_theme_active_ref();
    if (!t) return fallback;
    const QzRgb8 c = t->*field;
    return {c.r, c.g, c.b};
}

bool printable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

char apply_case(char c, int mode) {
    if (mode == GtkEntry::kUpperCase && c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (mode == GtkEntry::kLowerCase && c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

int length_of(const std::string& s) {
    return s.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(s.size());
}

XFontStruct* entry_font(const GtkEntry& e) {
    return e.manager ? e.manager->resolve(e.style_name).font : nullptr;
}

int byte_width(XFontStruct* font, char c) {
    return xf::text_width_cached(font, std::string_view(&c, 1));
}

// The widths of all prefixes of the text, 0 to length bytes, in one pass.
// The buffer is reused: no allocation once it has grown.
const std::vector<int>& prefix_widths(const GtkEntry& e) {
    static std::vector<int> widths;
    XFontStruct* font = entry_font(e);
    widths.resize(e.text.size() + 1);
    long long sum = 0;
    widths[0] = 0;
    for (std::size_t i = 0; i < e.text.size(); ++i) {
        sum = std::min<long long>(sum + byte_width(font, e.text[i]), INT_MAX);
        widths[i + 1] = static_cast<int>(sum);
    }
    return widths;
}

}  // namespace

GtkEntry::GtkEntry(Display* d, int scr, Window w_, GC g, SStyle_Manager* m, int x, int y, int w,
                   int h)
    : WidgetCommon(d, scr, w_, g, m, x, y, w, h, "GtkEntry", "Sample text"),
      cursor(length_of(text)),
      anchor(length_of(text)),
      bg_rgb(theme_or(&QzTheme::bg, {255, 255, 255})),
      disabled_bg_rgb(theme_or(&QzTheme::panel, {235, 235, 235})),
      focus_rgb(theme_or(&QzTheme::accent, {60, 120, 200})),
      selection_rgb(theme_or(&QzTheme::highlight, {180, 205, 245})),
      placeholder_rgb(theme_or(&QzTheme::muted, {150, 150, 150})),
      disabled_fg_rgb(theme_or(&QzTheme::muted, {140, 140, 140})),
      caret_rgb(theme_or(&QzTheme::fg, {20, 20, 20})),
      invalid_rgb(theme_or(&QzTheme::red, {200, 40, 40})) {}

void GtkEntry::set_text(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (digits_only && (c < '0' || c > '9')) continue;
        out.push_back(apply_case(c, case_mode));
    }
    if (max_len > 0 && static_cast<std::size_t>(max_len) < out.size()) {
        out.resize(static_cast<std::size_t>(max_len));
    }
    text = std::move(out);
    cursor = anchor = length_of(text);
    scroll = 0;
    ensure_cursor_visible();
    mark_changed();
}

int GtkEntry::char_x(int i) const {
    if (i <= 0) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(i), text.size());
    XFontStruct* font = entry_font(*this);
    long long sum = 0;
    for (std::size_t k = 0; k < n; ++k) sum += byte_width(font, text[k]);
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

void GtkEntry::delete_selection() {
    const int len = length_of(text);
    const int lo = std::clamp(std::min(cursor, anchor), 0, len);
    const int hi = std::clamp(std::max(cursor, anchor), 0, len);
    text.erase(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    cursor = anchor = lo;
}

int GtkEntry::text_inset() const {
    if (!xf::rounded_enabled()) return 8;
    const xf::Design& d = xf::design_ref();
    return xf::round_half_away(std::min(std::max(d.radius_base, 0), 40) * d.text_pad_scale);
}

void GtkEntry::ensure_cursor_visible() {
    const int area = (x1 - x0) - 2 * text_inset();
    const int cx = char_x(cursor);
    if (cx - scroll > area) scroll = cx - area;
    if (cx < scroll) scroll = cx;
    if (scroll < 0) scroll = 0;
}

int GtkEntry::text_origin() const {
    const int pad = text_inset();
    int tx = x0 + pad;
    if (align > kAlignLeft && !text.empty()) {
        const int free = (x1 - x0) - 2 * pad - char_x(length_of(text));
        if (free > 0) tx += align == kAlignCentre ? free >> 1 : free;
    }
    return tx;
}

int GtkEntry::caret_from_x(int x) const {
    const long long target = static_cast<long long>(x) - text_origin() + scroll;
    int best = 0;
    long long best_d = LLONG_MAX;
    const int len = length_of(text);
    const std::vector<int>& widths = prefix_widths(*this);
    // Strictly nearer wins, so a tie keeps the lower position.
    for (int i = 0; i <= len; ++i) {
        const long long d = std::llabs(widths[static_cast<std::size_t>(i)] - target);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

bool GtkEntry::on_button_press(int x, int y, unsigned int button) {
    if (!visible ||
        !xf::rounded_contains(x, y, x0, y0, x1, y1, xf::radius_for(x1 - x0, y1 - y0, 0)) ||
        !enabled || button != 1) {
        return false;
    }
    focused = true;
    caret_on = true;
    if (select_on_click) {
        anchor = 0;
        cursor = length_of(text);
    } else {
        cursor = anchor = caret_from_x(x);
    }
    selecting = true;
    ensure_cursor_visible();
    mark_changed();
    return true;
}

bool GtkEntry::on_motion(int x, int) {
    if (!selecting) return false;
    cursor = caret_from_x(x);
    ensure_cursor_visible();
    mark_changed();
    return true;
}

bool GtkEntry::on_button_release(int, int, unsigned int button) {
    if (button != 1 || !selecting) return false;
    selecting = false;
    return true;
}

namespace {

// Caret movement: none of these edits the text or runs on_change. With
// extend the anchor stays, so the selection grows or shrinks from it.
void move_left(GtkEntry& e, bool extend) {
    if (extend) {
        if (e.cursor > 0) --e.cursor;
    } else if (e.cursor != e.anchor) {
        e.cursor = e.anchor = std::min(e.cursor, e.anchor);
    } else if (e.cursor > 0) {
        e.anchor = --e.cursor;
    }
}
void move_right(GtkEntry& e, bool extend) {
    if (extend) {
        if (e.cursor < length_of(e.text)) ++e.cursor;
    } else if (e.cursor != e.anchor) {
        e.cursor = e.anchor = std::max(e.cursor, e.anchor);
    } else if (e.cursor < length_of(e.text)) {
        e.anchor = ++e.cursor;
    }
}
void move_home(GtkEntry& e, bool extend) {
    e.cursor = 0;
    if (!extend) e.anchor = e.cursor;
}
void move_end(GtkEntry& e, bool extend) {
    e.cursor = length_of(e.text);
    if (!extend) e.anchor = e.cursor;
}

struct Movement {
    KeySym keysym;
    void (*move)(GtkEntry&, bool extend);
};
constexpr Movement kMovements[] = {
    {XK_Left, move_left}, {XK_Right, move_right}, {XK_Home, move_home}, {XK_End, move_end}};

// Each returns whether the text changed.
bool back_space(GtkEntry& e) {
    if (e.cursor != e.anchor) {
        e.delete_selection();
        return true;
    }
    if (e.cursor <= 0) return false;
    e.text.erase(static_cast<std::size_t>(e.cursor - 1), 1);
    e.cursor = e.anchor = e.cursor - 1;
    return true;
}

bool delete_forward(GtkEntry& e) {
    if (e.cursor != e.anchor) {
        e.delete_selection();
        return true;
    }
    if (e.cursor >= length_of(e.text)) return false;
    e.text.erase(static_cast<std::size_t>(e.cursor), 1);
    e.anchor = e.cursor;
    return true;
}

bool type_text(GtkEntry& e, const char* typed) {
    bool changed = false;
    if (e.cursor != e.anchor) {
        e.delete_selection();
        changed = true;
    }
    for (const char* p = typed; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!printable(c)) continue;
        if (e.digits_only && (c < '0' || c > '9')) continue;
        if (e.max_len > 0 && length_of(e.text) >= e.max_len) break;
        e.text.insert(static_cast<std::size_t>(e.cursor), 1, apply_case(*p, e.case_mode));
        ++e.cursor;
        changed = true;
    }
    e.anchor = e.cursor;
    return changed;
}

}  // namespace

bool GtkEntry::on_key(KeySym keysym, const char* typed, unsigned int modifiers) {
    if (!focused || !enabled) return false;
    if (!typed) typed = "";
    // Caret, selection or text may change below.
    mark_changed();
    // The owner may have replaced text without moving the positions.
    cursor = std::clamp(cursor, 0, length_of(text));
    anchor = std::clamp(anchor, 0, length_of(text));
    caret_on = true;
    // XK_KP_Enter differs from XK_Return only in bit 7.
    if ((keysym & ~KeySym{0x80}) == XK_Return) {
        if (on_enter) on_enter();
        return true;
    }
    if ((modifiers & ControlMask) && (keysym == XK_a || keysym == XK_A)) {
        anchor = 0;
        cursor = length_of(text);
        ensure_cursor_visible();
        return true;
    }
    for (const Movement& m : kMovements) {
        if (m.keysym != keysym) continue;
        m.move(*this, (modifiers & ShiftMask) != 0);
        ensure_cursor_visible();
        return true;
    }
    if (!editable) return false;
    bool changed;
    if (keysym == XK_BackSpace) {
        changed = back_space(*this);
    } else if (keysym == XK_Delete) {
        changed = delete_forward(*this);
    } else if (printable(static_cast<unsigned char>(typed[0]))) {
        changed = type_text(*this, typed);
    } else {
        return false;
    }
    if (changed) {
        ensure_cursor_visible();
        if (on_change) on_change();
    }
    return true;
}

void GtkEntry::draw() {
    if (!visible) return;
    const SStyle style = widget_style(*this);
    SStyle back = style;
    back.bg_rgb = enabled ? bg_rgb : disabled_bg_rgb;
    back.bg = widget_color(*this, back.bg_rgb);
    back.has_rgb = true;
    const xf::RoundedFill filled = xf::fill_rounded_rect(dpy, win, gc, back, x0, y0, x1, y1);
    SStyle outline = style;
    if (focused || invalid) {
        // Unusable text outranks the focus: the mark must show while typing.
        outline.border_rgb = invalid ? invalid_rgb : focus_rgb;
        outline.border = widget_color(*this, outline.border_rgb);
        outline.has_rgb = true;
        outline.border_width = 2;
    }
    xf::draw_rounded_outline(dpy, win, gc, outline, x0, y0, x1, y1, filled);
    // Scrolled text, the selection and the caret stay inside the border.
    widget_clip_inside(*this, 2);

    const int tx = text_origin();
    const int len = length_of(text);
    if (cursor != anchor && (focused || !hide_selection)) {
        const int lo = tx + char_x(std::min(cursor, anchor)) - scroll;
        const int hi = tx + char_x(std::max(cursor, anchor)) - scroll;
        if (hi > lo && y1 - y0 > 8) {
            XSetForeground(dpy, gc, widget_color(*this, selection_rgb));
            XFillRectangle(dpy, win, gc, lo, y0 + 4, static_cast<unsigned>(hi - lo),
                           static_cast<unsigned>(y1 - y0 - 8));
        }
    }
    const int rise = style.font ? style.font->ascent - style.font->descent : 10;
    const int baseline = y0 + (rise + (y1 - y0)) / 2;
    if (style.font && len > 0) {
        XSetFont(dpy, gc, style.font->fid);
        XSetForeground(dpy, gc, enabled ? style.fg : widget_color(*this, disabled_fg_rgb));
        const bool masked = password && !reveal;
        const std::vector<int>& widths = prefix_widths(*this);
        int left_w = 0;
        for (int i = 0; i < len; ++i) {
            const int right_w = widths[static_cast<std::size_t>(i) + 1];
            const int cx = tx + left_w - scroll;
            const int right = cx + (right_w - left_w);
            if (right > x0 + 3 && cx < x1 - 3) {
                const char c = masked ? '*' : text[static_cast<std::size_t>(i)];
                XDrawString(dpy, win, gc, cx, baseline, &c, 1);
            }
            left_w = right_w;
        }
    }
    if (text.empty() && !placeholder.empty() && style.font) {
        XSetFont(dpy, gc, style.font->fid);
        XSetForeground(dpy, gc, widget_color(*this, placeholder_rgb));
        widget_draw_string(*this, tx, baseline, placeholder);
    }
    if (focused && enabled && caret_on) {
        const int cx = tx + char_x(cursor) - scroll;
        XSetForeground(dpy, gc, widget_color(*this, caret_rgb));
        XDrawLine(dpy, win, gc, cx, y0 + 5, cx, y1 - 5);
    }
    widget_clip_none(*this);
    XFlush(dpy);
}
