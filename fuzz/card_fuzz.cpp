// The card renderer on specs of any values: sizes, radius, border, shadow
// offset and blur from the whole int range, opacity from the whole double
// range. The rendering has the size its margin says, an opaque rendering
// carries no alpha.
// Renderings larger than four million pixels are only measured.
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "toolkit/card.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    xf::CardSpec s;
    const bool wide = in.flag();
    s.w = wide ? in.take<std::int32_t>() : static_cast<std::int32_t>(in.below(200));
    s.h = wide ? in.take<std::int32_t>() : static_cast<std::int32_t>(in.below(200));
    s.radius = in.take<std::int32_t>();
    s.border_width = in.take<std::int32_t>();
    s.shadow_dy = in.take<std::int32_t>();
    s.shadow_blur = in.take<std::int32_t>();
    s.shadow = in.number();
    s.top = {in.take<std::int32_t>(), in.take<std::int32_t>(), in.take<std::int32_t>()};
    s.bottom = {in.take<std::int32_t>(), in.take<std::int32_t>(), in.take<std::int32_t>()};
    s.border_rgb = {in.take<std::int32_t>(), in.take<std::int32_t>(), in.take<std::int32_t>()};
    s.backdrop = {in.take<std::int32_t>(), in.take<std::int32_t>(), in.take<std::int32_t>()};
    const long long m = xf::card_margin(s);
    if (m < 2 || m > 3 * xf::kCardMaxSide) std::abort();
    const bool too_large = s.w > xf::kCardMaxSide || s.h > xf::kCardMaxSide;
    const long long ew = too_large ? 0 : (s.w > 0 ? s.w : 0) + 2 * m;
    const long long eh = too_large ? 0 : (s.h > 0 ? s.h : 0) + 2 * m;
    if (ew * eh > (1 << 22)) return 0;
    int w = -1, h = -1;
    const std::vector<std::uint32_t> rgba = xf::render_card_rgba(s, w, h);
    if (w != ew || h != eh || rgba.size() != static_cast<std::size_t>(ew * eh)) std::abort();
    const std::vector<std::uint32_t> opaque = xf::render_card(s, w, h);
    if (w != ew || h != eh || opaque.size() != rgba.size()) std::abort();
    for (std::uint32_t p : opaque)
        if ((p >> 24) != 0) std::abort();
    return 0;
}
