// Process-wide drawing settings, fixed during start-up and read afterwards:
// the design record, the rounded switch and the render mode.
#pragma once

#include <cstdint>

#include "toolkit/design/srgb.h"

namespace xf {

// --- Design record (written once by qz_apply_design) ---

// The initial values are the plain look: polished drawing off.
struct Design {
    bool enabled = false;
    double radius_scale_large = 1.1;
    double radius_scale_small = 0.5;
    double text_pad_scale = 0.9;
    std::int32_t radius_base = 16;
    std::int32_t card_border = 1;
    std::int32_t shadow_dy = 6;
    std::int32_t shadow_blur = 16;
    double shadow_alpha = 0.45;
    double highlight_mix = 0.07;
    double shade_mix = 0.05;
    Srgb backdrop = {13, 17, 23};
};

Design& design_ref();

// --- Rounded switch ---

// The design's enabled flag, vetoed by QUARTZEL_ROUNDED=0 or =off (read on
// every call).
bool rounded_enabled();
bool rounded_vetoed_by_env();

// --- Render mode ---

// The values of render_mode_state(), which stays a plain int.
enum RenderMode : std::int32_t { kRenderImmediate = 0, kRenderDirty = 1, kRenderRetained = 2 };

// First call takes the mode from QUARTZEL_RENDER_MODE (thread-safe once).
std::int32_t& render_mode_state();
// "immediate", "dirty", "retained" -> 0, 1, 2; anything else or null -> 2.
std::int32_t render_mode_from_name(const char*);

}  // namespace xf
