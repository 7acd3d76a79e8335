// The graph's model and drawing with values of any kind: series values and
// bars from the whole double range (NaN and the infinities included), views
// and value ranges likewise, then zooms, keys, presses, drags and the
// pointer in the X coordinate range, and a draw. A zoom with a finite
// factor and anchor always leaves a view within the data.
#include <cmath>
#include <cstdlib>

#include "fuzz_display.h"
#include "fuzz_input.h"
#include "toolkit/graph.h"

namespace {

const KeySym kKeys[] = {XK_r, XK_Home, XK_plus, XK_minus, XK_Left, XK_Right, XK_a};

int coordinate(fuzz::Input& in) {
    return static_cast<int>(in.take<std::int16_t>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    fuzz::Canvas& c = fuzz::canvas();
    XGraph g(c.dpy, 0, c.win, c.gc, c.dpy ? &c.styles : nullptr, 20, 100, 920, 380);
    g.series.clear();
    const int count = static_cast<int>(in.below(4));
    for (int k = 0; k < count; ++k) {
        XGraph::Series s;
        s.kind = static_cast<std::int32_t>(in.below(3));
        const std::uint32_t n = in.below(80);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (s.kind == 0)
                s.values.push_back(in.number());
            else
                s.bars.push_back({in.number(), in.number(), in.number(), in.number()});
        }
        g.series.push_back(s);
    }
    g.auto_range = in.flag();
    g.y_min = in.number();
    g.y_max = in.number();
    if (in.flag()) g.view_start = in.number();
    if (in.flag()) g.view_span = in.number();
    g.focused = true;
    while (!in.empty()) {
        switch (in.below(6)) {
            case 0: {
                const double factor = in.number(), anchor = in.number();
                g.zoom_at(factor, anchor);
                const int n = g.item_count();
                if (n >= 1 && std::isfinite(factor) && std::isfinite(anchor) &&
                    !(std::isfinite(g.view_start) && g.view_start >= 0 && g.view_start <= n))
                    std::abort();
                break;
            }
            case 1:
                g.on_key(kKeys[in.below(std::size(kKeys))]);
                break;
            case 2:
                g.on_button_press(coordinate(in), coordinate(in), in.below(6));
                break;
            case 3:
                g.on_motion(coordinate(in), coordinate(in));
                break;
            case 4:
                g.on_button_release(in.below(6));
                break;
            default:
                if (c.dpy) g.draw();
                break;
        }
    }
    if (c.dpy) {
        g.draw();
        fuzz::drain(c);
    }
    return 0;
}
