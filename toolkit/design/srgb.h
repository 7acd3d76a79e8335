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

// The colour as a 0x00RRGGBB pixel, from the low 8 bits of each channel.
constexpr std::uint32_t srgb_pixel(Srgb c) {
    return (static_cast<std::uint32_t>(c.r & 0xFF) << 16) |
           (static_cast<std::uint32_t>(c.g & 0xFF) << 8) | static_cast<std::uint32_t>(c.b & 0xFF);
}
