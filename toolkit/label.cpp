// GtkLabel: mnemonic stripping, word wrapping and aligned drawing.
//
// Nothing of the label is kept between draws: the style is resolved, the
// lines wrapped and every width measured (through the width cache) at each
// draw, in buffers of this file reused from draw to draw. A line that fits
// only without the padding uses the padding's room; text wider than the
// label is cut at its edges; lines below the bottom edge are not drawn.
// Without a font only the selection highlight is drawn.
#include "toolkit/label.h"

#include <algorithm>

#include "common/themes.h"
#include "toolkit/xf.h"
#include "toolkit/xf_inspect.h"

namespace {

// A line of the shown text as [begin, end) byte offsets.
struct Span {
    std::size_t begin;
    std::size_t end;
};

// Kept across draws so that a warm draw allocates nothing: the text as
// shown (mnemonics stripped) and its lines.
std::string g_shown;
std::vector<Span> g_lines;

void strip_mnemonics(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size()) {
            // "&&" is a literal ampersand; "&x" marks x, which stays.
            out.push_back(text[++i]);
        }
    }
}

// Words are split at every single blank (so runs of blanks give empty
// words) and joined back with one blank: a line is always a contiguous
// piece of the shown text, so a candidate line is measured in place.
void wrap_spans(std::string_view shown, XFontStruct* font, int area, std::vector<Span>& lines) {
    lines.clear();
    Span line{0, 0};
    std::size_t word_begin = 0;
    for (std::size_t i = 0; i <= shown.size(); ++i) {
        if (i < shown.size() && shown[i] != ' ') continue;
        const Span word{word_begin, i};
        word_begin = i + 1;
        if (line.begin == line.end) {
            line = word;
        } else if (xf::text_width_cached(font, shown.substr(line.begin, word.end - line.begin)) <=
                   area) {
            line.end = word.end;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    lines.push_back(line);
}

// The shown text and its lines for the label under the style.
std::string_view lay_out(const GtkLabel& l, const SStyle& style, std::string& shown_buf,
                         std::vector<Span>& lines) {
    std::string_view shown = l.text;
    if (l.mnemonics) {
        strip_mnemonics(l.text, shown_buf);
        shown = shown_buf;
    }
    if (!l.wrap) {
        lines.assign(1, Span{0, shown.size()});
        return shown;
    }
    const int area = (l.x1 - l.x0) - 2 * xf::text_pad(xf::font_height(style.font));
    wrap_spans(shown, style.font, area, lines);
    return shown;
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
    // A new text is seen by comparison; a cleared selection is not.
    if (sel_start != -1 || sel_end != -1) mark_changed();
    text = t;
    sel_start = -1;
    sel_end = -1;
}

std::vector<std::string> GtkLabel::wrap_lines(const SStyle& style) const {
    std::string buf;
    std::vector<Span> spans;
    const std::string_view shown = lay_out(*this, style, buf, spans);
    std::vector<std::string> lines;
    for (const Span& sp : spans) lines.emplace_back(shown.substr(sp.begin, sp.end - sp.begin));
    return lines;
}

namespace {

// Where line i of the laid-out label goes: its top, left edge and width.
struct LinePlace {
    int top, left, width;
};

// The left edge of a line tw pixels wide. A line that fits the label only
// without the padding gets the padding's room (centred in what is left)
// rather than being cut.
int line_left(const GtkLabel& l, int pad, int tw) {
    const int room = l.x1 - l.x0;
    const int line_pad = tw > room - 2 * pad && tw <= room ? (room - tw) / 2 : pad;
    return std::max(l.x0 +
                        xf::trunc_to_int(static_cast<double>(room - 2 * line_pad - tw) * l.halign) +
                        line_pad,
                    l.x0 + line_pad);
}

int line_height(const SStyle& style) {
    return style.font ? xf::font_height(style.font) + 2 : 14;
}

int first_line_top(const GtkLabel& l, int lh, int n) {
    return l.y0 + xf::trunc_to_int((l.y1 - l.y0 - static_cast<double>(lh) * n) * l.valign);
}

// Through the label's own record where its one line changes from sample to
// sample; through the shared cache while caching is off or undecided, for
// wrapped lines and without a font.
int line_text_width(const GtkLabel& l, XFontStruct* font, std::string_view line) {
    if (!font || l.wrap || xf::no_cache() != 0) return xf::text_width_cached(font, line);
    GtkLabel::LineWidth& kept = l.line_width;
    if (!kept.valid || kept.font != font->fid || kept.text != line) {
        kept.width = xf::text_width_by_advances(font, line);
        kept.text.assign(line);
        kept.font = font->fid;
        kept.valid = true;
    }
    return kept.width;
}

struct LabelLayout {
    std::string_view shown;
    int lh, yt, n;

    LinePlace place(const GtkLabel& l, const SStyle& style, int pad, int i) const {
        const std::string_view line =
            shown.substr(g_lines[i].begin, g_lines[i].end - g_lines[i].begin);
        const int tw = line_text_width(l, style.font, line);
        return {yt + lh * i, line_left(l, pad, tw), tw};
    }
};

LabelLayout layout_for(const GtkLabel& l, const SStyle& style) {
    const std::string_view shown = lay_out(l, style, g_shown, g_lines);
    const int lh = line_height(style);
    const int n = static_cast<int>(g_lines.size());
    return {shown, lh, first_line_top(l, lh, n), n};
}

}  // namespace

bool label_ink(GtkLabel& l, int margin, int& x0, int& y0, int& x1, int& y1) {
    const SStyle style = widget_style(l);
    // A selection is measured on the text itself, not on the lines shown.
    if (!l.visible || !style.font || (l.selectable && l.sel_start >= 0)) return false;
    const LabelLayout lay = layout_for(l, style);
    const int pad = xf::text_pad(xf::font_height(style.font));
    x0 = y0 = 1 << 30;
    x1 = y1 = -(1 << 30);
    for (int i = 0; i < lay.n; ++i) {
        const LinePlace at = lay.place(l, style, pad, i);
        if (at.top + lay.lh > l.y1) break;
        if (at.width <= 0) continue;
        x0 = std::min(x0, at.left - margin);
        x1 = std::max(x1, at.left + at.width + margin);
        y0 = std::min(y0, at.top - margin);
        y1 = std::max(y1, at.top + lay.lh + margin);
    }
    // What the label draws is cut to its rectangle.
    x0 = std::max(x0, l.x0);
    y0 = std::max(y0, l.y0);
    x1 = std::min(x1, l.x1);
    y1 = std::min(y1, l.y1);
    if (x0 >= x1 || y0 >= y1) x0 = x1 = l.x0, y0 = y1 = l.y0;
    return true;
}

namespace {

// The shown texts now and as last drawn, for label_text_changes.
std::string g_now_shown;
std::string g_was_shown;

// Two texts on one line that start at the same left edge, measured as
// pieces: without kerning a piece's pixels depend on what precedes it only
// through its pen position.
struct TextPair {
    XFontStruct* font;
    const int* advances;
    std::string_view now, was;

    int width(std::string_view s, std::size_t begin, std::size_t end) const {
        if (end <= begin) return 0;
        if (!advances) return xf::text_width_uncached(font, s.substr(begin, end - begin));
        int w = 0;
        for (std::size_t i = begin; i < end; ++i) w += advances[static_cast<unsigned char>(s[i])];
        return w;
    }
    std::size_t next_difference(std::size_t from, std::size_t end) const {
        while (from < end && now[from] == was[from]) ++from;
        return from;
    }
    std::size_t next_agreement(std::size_t from, std::size_t end) const {
        while (from < end && now[from] != was[from]) ++from;
        return from;
    }
};

// Equal bytes fewer than this between two runs of changed ones join them:
// a box per run would only add clip rectangles.
constexpr std::size_t kJoinGap = 4;

}  // namespace

int label_text_changes(GtkLabel& l, int margin, XRectangle* out, int max) {
    const WidgetCommon::Drawn& d = l.drawn;
    if (max <= 0 || l.look_changed || !d.valid || !l.visible || !d.visible ||
        d.enabled != l.enabled || d.focused != l.focused || d.style_name != l.style_name ||
        l.wrap || (l.selectable && l.sel_start >= 0))
        return -1;
    const SStyle style = widget_style(l);
    if (!style.font) return -1;
    TextPair t{style.font, nullptr, l.text, d.text};
    if (l.mnemonics) {
        strip_mnemonics(l.text, g_now_shown);
        strip_mnemonics(d.text, g_was_shown);
        t.now = g_now_shown;
        t.was = g_was_shown;
    }
    // Bytes beyond ASCII may be parts of one character, which cannot be
    // measured apart; a NUL ends what is drawn; a very long line is left
    // to the ink.
    if (!xf::plain_ascii(t.now) || !xf::plain_ascii(t.was)) return -1;
    t.advances = xf::ascii_advances(style.font);
    const int pad = xf::text_pad(xf::font_height(style.font));
    const int w_now = t.width(t.now, 0, t.now.size());
    const int w_was = t.width(t.was, 0, t.was.size());
    const int left = line_left(l, pad, w_now);
    const int lh = line_height(style);
    const int top = first_line_top(l, lh, 1);
    if (left != line_left(l, pad, w_was) || top + lh > l.y1) return -1;
    int n = 0;
    // Pixels [a, b) from the left edge, with the margin, cut to the label.
    auto add = [&](int a, int b) {
        const int x0 = std::max(left + a - margin, l.x0), x1 = std::min(left + b + margin, l.x1);
        const int y0 = std::max(top - margin, l.y0), y1 = std::min(top + lh + margin, l.y1);
        if (x0 >= x1 || y0 >= y1) return;
        out[n++] = {static_cast<short>(x0), static_cast<short>(y0),
                    static_cast<unsigned short>(x1 - x0), static_cast<unsigned short>(y1 - y0)};
    };
    const std::size_t shorter = std::min(t.now.size(), t.was.size());
    std::size_t i = t.next_difference(0, shorter);
    if (i == shorter && t.now.size() == t.was.size()) return 0;
    int x = t.width(t.now, 0, i);  // the same in both texts
    if (t.now.size() != t.was.size()) {
        // One changed piece between the common ends; what follows it stays
        // in place only when both texts are equally wide.
        std::size_t same_end = 0;
        while (same_end < shorter - i &&
               t.now[t.now.size() - 1 - same_end] == t.was[t.was.size() - 1 - same_end])
            ++same_end;
        add(x, w_now == w_was ? w_now - t.width(t.now, t.now.size() - same_end, t.now.size())
                              : std::max(w_now, w_was));
        return n;
    }
    const std::size_t end = t.now.size();
    while (i < end) {
        std::size_t j = t.next_agreement(i, end);
        // Join the runs that follow closely; the last box takes everything
        // that is left.
        for (std::size_t k; j < end && (k = t.next_difference(j, end)) < end &&
                            (k - j < kJoinGap || n == max - 1);)
            j = t.next_agreement(k, end);
        const int piece_now = t.width(t.now, i, j), piece_was = t.width(t.was, i, j);
        if (piece_now != piece_was) {
            // Everything after the piece moved.
            add(x, std::max(w_now, w_was));
            return n;
        }
        add(x, x + piece_now);
        const std::size_t k = t.next_difference(j, end);
        x += piece_now + t.width(t.now, j, k);
        i = k;
    }
    return n;
}

void GtkLabel::draw() {
    if (!visible) return;
    SStyle style = widget_style(*this);
    if (!enabled) {
        style.fg = widget_color(*this, disabled_rgb);
        style.fg_rgb = disabled_rgb;
        style.has_rgb = true;
    }
    const LabelLayout lay = layout_for(*this, style);
    const std::string_view shown = lay.shown;
    const int fh = xf::font_height(style.font);
    const int pad = xf::text_pad(fh);
    const int lh = lay.lh;
    const int n = lay.n;
    // A text longer than the label ends at its edge instead of running over
    // its neighbour.
    widget_clip_inside(*this, 0);
    for (int i = 0; i < n; ++i) {
        const LinePlace at = lay.place(*this, style, pad, i);
        const int top = at.top;
        if (top + lh > y1) break;
        const std::string_view line =
            shown.substr(g_lines[i].begin, g_lines[i].end - g_lines[i].begin);
        const int left = at.left;
        if (selectable && n == 1 && sel_start >= 0 && sel_start < sel_end &&
            static_cast<std::size_t>(sel_start) < text.size()) {
            const std::string_view all = text;
            const std::string_view prefix = all.substr(0, static_cast<std::size_t>(sel_start));
            const std::string_view part = all.substr(static_cast<std::size_t>(sel_start),
                                                     static_cast<std::size_t>(sel_end - sel_start));
            const int pw = xf::text_width_cached(style.font, part);
            if (pw > 0 && lh > 2) {
                XSetForeground(dpy, gc, widget_color(*this, selection_rgb));
                XFillRectangle(dpy, win, gc, left + xf::text_width_cached(style.font, prefix),
                               top + 1, static_cast<unsigned>(pw), static_cast<unsigned>(lh - 2));
            }
        }
        if (style.font && !line.empty()) {
            XSetFont(dpy, gc, style.font->fid);
            XSetForeground(dpy, gc, style.fg);
            widget_draw_string(*this, left, top + style.font->ascent, line);
        }
    }
    widget_clip_none(*this);
    XFlush(dpy);
}
