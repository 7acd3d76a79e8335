// Process-wide design record, rounded switch and render mode.
//
// Each setting is a function-local static behind an accessor, so every
// drawing routine reads it without being handed it. They are written on the
// main thread during option parsing, before any window or worker exists, and
// only read afterwards; only the render mode's first-use initialisation
// needs the language's thread-safe static initialisation. Relies on getenv
// alone.
#include "toolkit/design/design.h"

#include <cstdlib>
#include <cstring>

namespace xf {

namespace {

struct ModeName {
    const char* name;
    std::int32_t mode;
};

constexpr ModeName kModeNames[] = {
    {"immediate", kRenderImmediate},
    {"dirty", kRenderDirty},
    {"retained", kRenderRetained},
};

}  // namespace

Design& design_ref() {
    static Design design;
    return design;
}

bool rounded_vetoed_by_env() {
    // Exact, case-sensitive values only: "OFF", "no" or "" leave rounding on.
    const char* v = std::getenv("QUARTZEL_ROUNDED");
    return v != nullptr && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0);
}

bool rounded_enabled() {
    return design_ref().enabled && !rounded_vetoed_by_env();
}

std::int32_t render_mode_from_name(const char* name) {
    if (name == nullptr) return kRenderRetained;
    for (const ModeName& m : kModeNames) {
        if (std::strcmp(name, m.name) == 0) return m.mode;
    }
    return kRenderRetained;
}

std::int32_t& render_mode_state() {
    static std::int32_t mode = render_mode_from_name(std::getenv("QUARTZEL_RENDER_MODE"));
    return mode;
}

}  // namespace xf
