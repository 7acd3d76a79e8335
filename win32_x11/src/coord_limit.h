// The one coordinate limit of the drawing code: GDI addresses 27 bits, so
// every caller coordinate is cut to +-2^27 before any arithmetic, and sums of
// a coordinate and a size (at most 2^28 apart) always fit pixman's ints.
#pragma once

#include <cstdint>

namespace w32x {

constexpr int64_t kCoordLimit = int64_t(1) << 27;

inline int64_t clamp_coord(int64_t v) {
    return v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v;
}

}  // namespace w32x
