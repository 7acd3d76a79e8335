// Srgb: the toolkit's colour value.
#pragma once

#include <cstdint>

// Three integer channels meant as 0..255. No range test on store: every
// consumer uses the low 8 bits of each channel.
struct Srgb {
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
};
