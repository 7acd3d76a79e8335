// Region helpers shared by the drawing modules.
#pragma once

#include <pixman.h>

namespace w32x {

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int region_type(const pixman_region32_t&);

}  // namespace w32x
