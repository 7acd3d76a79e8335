// Test fixtures for the process-wide drawing settings: a design record and
// active theme restored after each test, rounding switched on or off.
#pragma once

#include <cstdlib>

#include "portable_env.h"

#include "common/themes.h"
#include "toolkit/design/design.h"

namespace toolkit_test {

class DesignGuard {
  public:
    DesignGuard() : saved_(xf::design_ref()), theme_(qz_theme_active_ref()) {
        testsupport::unset_env("QUARTZEL_ROUNDED");
    }
    ~DesignGuard() {
        xf::design_ref() = saved_;
        qz_theme_active_ref() = theme_;
    }
    DesignGuard(const DesignGuard&) = delete;
    DesignGuard& operator=(const DesignGuard&) = delete;

    // The polished look of a theme, or the plain look of none.
    static void rounded(bool on) {
        xf::design_ref() = xf::Design{};
        xf::design_ref().enabled = on;
    }
    // Activates the theme and applies its design, as the option parser does.
    static void theme(const char* key) {
        const QzTheme* t = qz_theme_find(key);
        qz_theme_active_ref() = t;
        xf::design_ref() = xf::Design{};
        qz_apply_design(t);
    }

  private:
    xf::Design saved_;
    const QzTheme* theme_;
};

}  // namespace toolkit_test
