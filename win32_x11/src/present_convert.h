// The server's pixel layout for window images, and the conversion of our
// 0x00RRGGBB buffer rows into it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace w32x {

struct PixelLayout {
    bool native = false;            // 0x00RRGGBB words as they are: no conversion
    uint8_t bytes_per_pixel = 4;    // 1, 2 or 4
    bool msb_first = false;         // the server's image byte order
    uint8_t shift[3] = {16, 8, 0};  // red, green, blue
    uint8_t bits[3] = {8, 8, 8};
};

// The TrueColor visual our windows use: the root's when it is TrueColor,
// else the deepest TrueColor visual of the screen. False when the screen
// has none, or none in a pixel size we can write.
bool choose_visual(xcb_connection_t*, const xcb_screen_t*, xcb_visualid_t* visual, uint8_t* depth,
                   PixelLayout*);

// Bytes of one converted row, padded to 32 bits as every server pads them.
uint32_t converted_row_bytes(const PixelLayout&, int width);
void convert_row(const PixelLayout&, const uint32_t* src, int width, uint8_t* dst);

}  // namespace w32x
