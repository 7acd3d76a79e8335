// GtkLabel: mnemonic stripping, word wrapping and aligned drawing.
//
// Nothing is kept between draws: the style is resolved, the lines wrapped
// and every width measured (through the width cache) at each draw. Text
// wider than the label is not clipped; lines below the bottom edge are not
// drawn. Without a font only the selection highlight is drawn.
#include "toolkit/label.h"

#include <algorithm>

#include "common/themes.h"
#include "toolkit/xf.h"

namespace {

std::string strip_mnemonics(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size()) {
            // "&&" is a literal ampersand; "&x" marks x, which stays.
            out.push_back(text[++i]);
        }
    }
    return out;
}

std::vector<std::string> split_blanks(const std::string& s) {
    std::vector<std::string> words(1);
    for (char c : s) {
        if (c == ' ') {
            words.emplace_back();
        } else {
            words.back().push_back(c);
        }
    }
    return words;
}

Srgb theme_muted_or(Srgb fallback) {
    const QzTheme* t = qz_theme_active_ref();
    return t ? Srgb{t->muted.r, t->muted.g, t->muted.b} : fallback;
}

}  // namespace

GtkLabel::GtkLabel(Display* d, int scr, Window w_, GC g, SStyle_Manager* m, int x, int y, int w,
                   int h)
    : WidgetCommon(d, scr, w_, g, m, x, y, w, h, "GtkLabel", "Label"),
      disabled_rgb(theme_muted_or({140, 140, 140})) {}

void GtkLabel::set_text(const std::string& t) {
    text = t;
    sel_start = -1;
    sel_end = -1;
}

std::vector<std::string> GtkLabel::wrap_lines(const SStyle& style) const {
    const std::string shown = mnemonics ? strip_mnemonics(text) : text;
    if (!wrap) return {shown};
    const int area = (x1 - x0) - 2 * xf::text_pad(xf::font_height(style.font));
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : split_blanks(shown)) {
        if (line.empty()) {
            line = word;
            continue;
        }
        const std::string candidate = line + " " + word;
        if (xf::text_width_cached(style.font, candidate) <= area) {
            line = candidate;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    lines.push_back(line);
    return lines;
}

void GtkLabel::draw() {
    if (!visible) return;
    SStyle style = widget_style(*this);
    if (!enabled) {
        style.fg = widget_color(*this, disabled_rgb);
        style.fg_rgb = disabled_rgb;
        style.has_rgb = true;
    }
    const std::vector<std::string> lines = wrap_lines(style);
    const int fh = xf::font_height(style.font);
    const int pad = xf::text_pad(fh);
    const int lh = style.font ? fh + 2 : 14;
    const int n = static_cast<int>(lines.size());
    const int yt = y0 + xf::trunc_to_int((y1 - y0 - static_cast<double>(lh) * n) * valign);
    for (int i = 0; i < n; ++i) {
        const int top = yt + lh * i;
        if (top + lh > y1) break;
        const int tw = xf::text_width_cached(style.font, lines[i]);
        const int left = std::max(
            x0 + xf::trunc_to_int(static_cast<double>(x1 - x0 - 2 * pad - tw) * halign) + pad,
            x0 + pad);
        if (selectable && n == 1 && sel_start >= 0 && sel_start < sel_end &&
            static_cast<std::size_t>(sel_start) < text.size()) {
            const std::string prefix = text.substr(0, static_cast<std::size_t>(sel_start));
            const std::string part = text.substr(static_cast<std::size_t>(sel_start),
                                                 static_cast<std::size_t>(sel_end - sel_start));
            const int pw = xf::text_width_cached(style.font, part);
            if (pw > 0 && lh > 2) {
                XSetForeground(dpy, gc, widget_color(*this, selection_rgb));
                XFillRectangle(dpy, win, gc, left + xf::text_width_cached(style.font, prefix),
                               top + 1, static_cast<unsigned>(pw), static_cast<unsigned>(lh - 2));
            }
        }
        if (style.font && !lines[i].empty()) {
            XSetFont(dpy, gc, style.font->fid);
            XSetForeground(dpy, gc, style.fg);
            widget_draw_string(*this, left, top + style.font->ascent, lines[i]);
        }
    }
    XFlush(dpy);
}
