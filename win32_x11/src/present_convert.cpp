// Pixel layouts other than 32-bit x RGB: 16-bit (5-6-5), 30-bit (10-10-10),
// 8-bit (3-3-2) TrueColor and any other TrueColor visual whose pixels are
// 8, 16 or 32 bits. Each channel keeps its top bits; a channel wider than
// 8 bits repeats its high bits below, so white stays white.
//
// Relies on the visual's masks (X11 protocol, section 8: Visuals) and the
// pixmap format of its depth. PseudoColor and the other colormap classes
// are not handled: a screen without any TrueColor visual is refused.
#include "present_convert.h"

#include <bit>

namespace w32x {
namespace {

// Bits per pixel of a depth's pixmap format, 0 if the server has none.
uint8_t bits_per_pixel(const xcb_setup_t* setup, uint8_t depth) {
    xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup);
    for (; f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth) return f.data->bits_per_pixel;
    }
    return 0;
}

bool layout_of(const xcb_setup_t* setup, uint8_t depth, const xcb_visualtype_t& v,
               PixelLayout* out) {
    uint8_t bpp = bits_per_pixel(setup, depth);
    if (bpp != 8 && bpp != 16 && bpp != 32) return false;
    PixelLayout l;
    l.bytes_per_pixel = bpp / 8;
    l.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const uint32_t masks[3] = {v.red_mask, v.green_mask, v.blue_mask};
    for (int i = 0; i < 3; ++i) {
        if (!masks[i]) return false;
        l.shift[i] = static_cast<uint8_t>(std::countr_zero(masks[i]));
        l.bits[i] = static_cast<uint8_t>(std::popcount(masks[i]));
    }
    l.native =
        !l.msb_first && bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    *out = l;
    return true;
}

uint32_t channel(uint32_t c8, uint8_t bits) {
    if (bits <= 8) return c8 >> (8 - bits);
    uint32_t v = c8 << (bits - 8);
    return v | (v >> 8);  // repeat the high bits below
}

}  // namespace

bool choose_visual(xcb_connection_t* c, const xcb_screen_t* s, xcb_visualid_t* visual,
                   uint8_t* depth, PixelLayout* layout) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    bool found = false;
    xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s);
    for (; d.rem; xcb_depth_next(&d)) {
        xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data);
        for (; v.rem; xcb_visualtype_next(&v)) {
            if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
            bool root = v.data->visual_id == s->root_visual;
            // The root's visual always wins; among the others the deepest.
            if (found && !root && d.data->depth <= *depth) continue;
            PixelLayout l;
            if (!layout_of(setup, d.data->depth, *v.data, &l)) continue;
            *visual = v.data->visual_id;
            *depth = d.data->depth;
            *layout = l;
            found = true;
            if (root) return true;
        }
    }
    return found;
}

uint32_t converted_row_bytes(const PixelLayout& l, int width) {
    return (static_cast<uint32_t>(width) * l.bytes_per_pixel + 3) & ~3u;
}

void convert_row(const PixelLayout& l, const uint32_t* src, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x) {
        uint32_t p = src[x];
        uint32_t v = channel((p >> 16) & 0xFF, l.bits[0]) << l.shift[0] |
                     channel((p >> 8) & 0xFF, l.bits[1]) << l.shift[1] |
                     channel(p & 0xFF, l.bits[2]) << l.shift[2];
        for (int k = 0; k < l.bytes_per_pixel; ++k) {
            int byte = l.msb_first ? l.bytes_per_pixel - 1 - k : k;
            *dst++ = static_cast<uint8_t>(v >> (8 * byte));
        }
    }
}

}  // namespace w32x
