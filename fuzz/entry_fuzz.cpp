// The text entry's editing from any series of texts, keys and pointer
// input, with any input filters: positions always stay within the text, a
// length limit holds, digits-only text holds only digits, and the scroll
// is never negative. With a display, every state is drawn as well.
#include <climits>
#include <cstdlib>
#include <string>

#include "fuzz_display.h"
#include "fuzz_input.h"
#include "toolkit/entry.h"

namespace {

const KeySym kKeys[] = {XK_Return,    XK_KP_Enter, XK_Left, XK_Right, XK_Home,  XK_End,
                        XK_BackSpace, XK_Delete,   XK_a,    XK_0,     XK_space, XK_Tab};

int coordinate(fuzz::Input& in) {
    return static_cast<int>(in.take<std::int16_t>());
}

void check(const GtkEntry& e) {
    const long long len = static_cast<long long>(e.text.size());
    if (e.cursor < 0 || e.cursor > len || e.anchor < 0 || e.anchor > len) std::abort();
    if (e.max_len > 0 && len > e.max_len) std::abort();
    if (e.digits_only)
        for (char ch : e.text)
            if (ch < '0' || ch > '9') std::abort();
    if (e.scroll < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    fuzz::Canvas& c = fuzz::canvas();
    GtkEntry e(c.dpy, 0, c.win, c.gc, c.dpy ? &c.styles : nullptr, 105, 545, 60, 34);
    e.max_len = static_cast<std::int32_t>(in.below(40));
    e.digits_only = in.flag();
    e.case_mode = static_cast<std::int32_t>(in.below(3));
    e.password = in.flag();
    e.align = static_cast<std::int32_t>(in.below(3));
    e.select_on_click = in.flag();
    e.focused = true;
    e.set_text(in.text(64));
    check(e);
    while (!in.empty()) {
        switch (in.below(6)) {
            case 0:
                e.set_text(in.text(200));
                break;
            case 1: {
                const std::string typed = in.text(200);
                e.on_key(kKeys[in.below(std::size(kKeys))], typed.c_str());
                break;
            }
            case 2:
                e.on_button_press(coordinate(in), coordinate(in), in.below(4));
                break;
            case 3:
                e.on_motion(coordinate(in), coordinate(in));
                break;
            case 4:
                e.on_button_release(coordinate(in), coordinate(in), in.below(4));
                break;
            default:
                if (c.dpy) e.draw();
                break;
        }
        check(e);
    }
    if (c.dpy) {
        e.draw();
        fuzz::drain(c);
    }
    return 0;
}
