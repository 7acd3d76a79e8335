// Client-side images: XImage records around caller memory, and the copies
// between images and drawable buffers.
//
// Reading back and the unclipped XPutImage are plain row copies out of and
// into the off-screen DIB (no window-system round trip, so they work for
// unmapped windows too); only a clipped XPutImage goes through a temporary
// DIB and a BitBlt through the GC's clip region.
//
// Image records and the pixel block of the last XGetImage are kept for
// reuse when destroyed, so a warm read-modify-put cycle (the toolkit's card
// blending) allocates nothing. A block is reused only when XDestroyImage
// sees the very pointer XGetImage handed out.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal.h"

using namespace xlib_win32;

namespace {

// A pixel block XGetImage made.
struct Block {
    char* data = nullptr;
    size_t capacity = 0;
};

// Larger blocks go back to the heap rather than being held for the process.
constexpr size_t kKeepLimit = size_t(16) << 20;
constexpr int kSpareImages = 2;

// Touched only under g_mu.
XImage* g_spare_images[kSpareImages] = {};
int g_spare_count = 0;
Block g_spare_block;  // free for the next XGetImage
Block g_lent_block;   // handed out by the last XGetImage, still in use

XImage* new_image_record() {
    if (g_spare_count > 0) {
        XImage* img = g_spare_images[--g_spare_count];
        std::memset(img, 0, sizeof(XImage));
        return img;
    }
    auto* img = static_cast<XImage*>(std::calloc(1, sizeof(XImage)));
    if (!img) throw std::bad_alloc();
    return img;
}

void release_image_record(XImage* img) {
    if (g_spare_count < kSpareImages) {
        g_spare_images[g_spare_count++] = img;
    } else {
        std::free(img);
    }
}

// A block of at least `bytes` for XGetImage, the spare one when it is large
// enough; null when the heap refuses.
char* take_block(size_t bytes) {
    if (g_spare_block.data && g_spare_block.capacity < bytes) {
        std::free(g_spare_block.data);
        g_spare_block = {};
    }
    Block b = g_spare_block;
    g_spare_block = {};
    if (!b.data) b = {static_cast<char*>(std::malloc(bytes)), bytes};
    if (b.data) g_lent_block = b;
    return b.data;
}

void release_data(char* data) {
    if (data && data == g_lent_block.data) {
        if (!g_spare_block.data && g_lent_block.capacity <= kKeepLimit) {
            g_spare_block = g_lent_block;
        } else {
            std::free(data);
        }
        g_lent_block = {};
        return;
    }
    std::free(data);
}

void set_format(XImage& img) {
    img.byte_order = LSBFirst;
    img.bitmap_bit_order = LSBFirst;
    img.bitmap_unit = 32;
    img.red_mask = 0xFF0000;
    img.green_mask = 0xFF00;
    img.blue_mask = 0xFF;
}

bool inside(const XImage* img, int x, int y) {
    return img && img->data && x >= 0 && y >= 0 && x < img->width && y < img->height;
}

// Pixel (x, y) of the image; 0 outside. Callers have checked img->data.
uint32_t source_pixel(XImage* img, int x, int y) {
    return XGetPixel(img, x, y);
}

// Copies n 32-bit words with their top byte cleared. Four at a time, so
// that the compiler keeps it at memcpy speed without aliasing checks.
void copy_masked(const char* src, uint32_t* dst, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t w[4];
        std::memcpy(w, src + 4 * static_cast<size_t>(i), sizeof w);
        for (uint32_t& v : w) v &= 0xFFFFFF;
        std::memcpy(dst + i, w, sizeof w);
    }
    for (; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, src + 4 * static_cast<size_t>(i), 4);
        dst[i] = v & 0xFFFFFF;
    }
}

// A source row of the image into dst[0..n): a masked word copy when the row
// lies in a 32-bit image, pixel by pixel otherwise.
void read_row(XImage* img, int sx, int sy, int n, uint32_t* dst) {
    bool whole =
        img->bits_per_pixel != 1 && sy >= 0 && sy < img->height && sx >= 0 && sx + n <= img->width;
    if (!whole) {
        for (int i = 0; i < n; ++i) dst[i] = source_pixel(img, sx + i, sy);
        return;
    }
    copy_masked(img->data + static_cast<size_t>(sy) * img->bytes_per_line + 4 * sx, dst, n);
}

// A narrow box (a column, w <= 4 words a row) word by word, each word
// masked, without a call per row: rows in_stride bytes and out_stride
// words apart. Images and buffers copy both ways through it.
void copy_narrow(const char* in, size_t in_stride, uint32_t* out, size_t out_stride, int w, int h,
                 uint32_t mask) {
    for (int y = 0; y < h; ++y, in += in_stride, out += out_stride) {
        for (int i = 0; i < w; ++i) {
            uint32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            out[i] = v & mask;
        }
    }
}

bool has_clip(const _XGC* gc) {
    return gc && (gc->clip_mask != 0 || gc->has_clip_rects);
}

// Rows of the image straight into [x0, x1) x [y0, y1) of the buffer (cut to
// it), the image's (src_x, src_y) landing on (dest_x, dest_y).
void put_rows(DrawableImpl& target, XImage* img, int src_x, int src_y, int dest_x, int dest_y,
              int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, target.width);
    y1 = std::min(y1, target.height);
    const int n = x1 - x0, sx = src_x + (x0 - dest_x), sy = src_y + (y0 - dest_y);
    if (n > 0 && n <= 4 && y0 < y1 && img->bits_per_pixel != 1 && sx >= 0 && sx + n <= img->width &&
        sy >= 0 && sy + (y1 - y0) <= img->height) {
        copy_narrow(img->data + static_cast<size_t>(sy) * img->bytes_per_line + 4 * sx,
                    static_cast<size_t>(img->bytes_per_line),
                    target.pixels + static_cast<size_t>(y0) * target.width + x0,
                    static_cast<size_t>(target.width), n, y1 - y0, 0xFFFFFF);
        note_changed(target, RECT{x0, y0, x1, y1});
        return;
    }
    for (int y = y0; y < y1 && x0 < x1; ++y) {
        uint32_t* row = target.pixels + static_cast<size_t>(y) * target.width;
        read_row(img, src_x + (x0 - dest_x), src_y + (y - dest_y), x1 - x0, row + x0);
    }
    note_changed(target, RECT{x0, y0, x1, y1});
}

int put_clipped(DrawableImpl& target, _XGC& gc, XImage* img, int src_x, int src_y, int dest_x,
                int dest_y, int width, int height) {
    if (!gc.clip_mask) {
        // Clip rectangles: each one's part of the image is copied like an
        // unclipped put (the function plays no part in either), without a
        // buffer in between. Overlapping rectangles copy the same pixels.
        for (const XRectangle& c : gc.clip_rects) {
            const int cx = clamp_coord(int64_t(c.x) + gc.clip_x_origin);
            const int cy = clamp_coord(int64_t(c.y) + gc.clip_y_origin);
            put_rows(target, img, src_x, src_y, dest_x, dest_y, std::max(cx, dest_x),
                     std::max(cy, dest_y), std::min(cx + int(c.width), dest_x + width),
                     std::min(cy + int(c.height), dest_y + height));
        }
        return 1;
    }
    DrawableImpl temp;
    if (!make_dib(temp, width, height)) return 0;
    for (int i = 0; i < height; ++i) {
        read_row(img, src_x, src_y + i, width, temp.pixels + static_cast<size_t>(i) * width);
    }
    {
        Applied applied = apply_gc(target, gc, Fill::kHollow);
        BitBlt(target.memory_dc, dest_x, dest_y, width, height, temp.memory_dc, 0, 0, SRCCOPY);
    }
    const RECT bounds = {dest_x, dest_y, dest_x + width, dest_y + height};
    note_drawn(target, gc, &bounds);
    free_dib(temp);
    return 1;
}

// w x h pixels of the buffer from (x, y) into out, rows stride words
// apart; the part outside the buffer is 0. Each word is written once (no
// clearing first), which keeps a full read at memcpy speed.
void copy_out(const DrawableImpl& src, int x, int y, int w, int h, uint32_t* out, size_t stride) {
    x = clamp_coord(x);
    y = clamp_coord(y);
    int x0 = std::clamp(x, 0, src.width), x1 = std::clamp(x + w, 0, src.width);
    x1 = std::max(x0, x1);
    // A box wholly inside the buffer, the usual case, needs no zeros: a
    // narrow one (a column) is copied word by word, without a call per row.
    const int y0 = std::clamp(y, 0, src.height), y1 = std::clamp(y + h, 0, src.height);
    const bool whole = x0 == x && x1 == x + w && y0 == y && y1 == y + h;
    if (whole && w <= 4) {
        copy_narrow(
            reinterpret_cast<const char*>(src.pixels + static_cast<size_t>(y) * src.width + x),
            static_cast<size_t>(src.width) * 4, out, stride, w, h, 0xFFFFFFFF);
        return;
    }
    for (int j = 0; j < h; ++j, out += stride) {
        int sy = y + j;
        if (sy < 0 || sy >= src.height || x0 == x1) {
            std::memset(out, 0, static_cast<size_t>(w) * 4);
            continue;
        }
        if (x0 > x) std::memset(out, 0, static_cast<size_t>(x0 - x) * 4);
        std::memcpy(out + (x0 - x), src.pixels + static_cast<size_t>(sy) * src.width + x0,
                    static_cast<size_t>(x1 - x0) * 4);
        if (x + w > x1) std::memset(out + (x1 - x), 0, static_cast<size_t>(x + w - x1) * 4);
    }
}

}  // namespace

extern "C" {

XImage* XCreateImage(Display*, Visual*, unsigned int depth, int format, int offset, char* data,
                     unsigned int width, unsigned int height, int bitmap_pad, int bytes_per_line) {
    Lock lock(g_mu);
    XImage* img = new_image_record();
    img->width = static_cast<int>(width);
    img->height = static_cast<int>(height);
    img->xoffset = offset;
    img->format = format;
    img->data = data;
    img->depth = static_cast<int>(depth);
    img->bitmap_pad = bitmap_pad ? bitmap_pad : 32;
    set_format(*img);
    if (depth <= 1) {
        img->bits_per_pixel = 1;
        img->bytes_per_line = bytes_per_line ? bytes_per_line : static_cast<int>((width + 7) / 8);
    } else {
        img->bits_per_pixel = 32;
        img->bytes_per_line = bytes_per_line ? bytes_per_line : static_cast<int>(4 * width);
    }
    return img;
}

int XDestroyImage(XImage* img) {
    if (!img) return 0;
    Lock lock(g_mu);
    release_data(img->data);
    release_image_record(img);
    return 1;
}

uint32_t XGetPixel(XImage* img, int x, int y) {
    if (!inside(img, x, y)) return 0;
    const char* row = img->data + static_cast<size_t>(y) * img->bytes_per_line;
    if (img->bits_per_pixel == 1) return (static_cast<unsigned char>(row[x / 8]) >> (x % 8)) & 1u;
    uint32_t word;
    std::memcpy(&word, row + static_cast<size_t>(x) * 4, 4);
    return word & 0xFFFFFF;
}

int XPutPixel(XImage* img, int x, int y, uint32_t pixel) {
    if (!inside(img, x, y)) return 0;
    char* row = img->data + static_cast<size_t>(y) * img->bytes_per_line;
    if (img->bits_per_pixel == 1) {
        auto bit = static_cast<unsigned char>(1u << (x % 8));
        row[x / 8] = static_cast<char>(pixel ? (row[x / 8] | bit) : (row[x / 8] & ~bit));
    } else {
        std::memcpy(row + static_cast<size_t>(x) * 4, &pixel, 4);
    }
    return 1;
}

XImage* XGetImage(Display*, Drawable d, int x, int y, unsigned int width, unsigned int height,
                  uint32_t, int format) {
    Lock lock(g_mu);
    DrawableImpl* src = lookup_buffer(d);
    if (!src || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    size_t bytes = static_cast<size_t>(width) * height * 4;
    char* data = take_block(bytes ? bytes : 4);
    if (!data) return nullptr;
    XImage* img = XCreateImage(nullptr, nullptr, 32, format, 0, data, width, height, 32, 0);
    copy_out(*src, x, y, static_cast<int>(width), static_cast<int>(height),
             reinterpret_cast<uint32_t*>(data), static_cast<size_t>(width));
    return img;
}

XImage* XGetSubImage(Display*, Drawable d, int x, int y, unsigned int width, unsigned int height,
                     uint32_t, int, XImage* dest, int dest_x, int dest_y) {
    Lock lock(g_mu);
    DrawableImpl* src = lookup_buffer(d);
    if (!src || !dest || !dest->data || dest->bits_per_pixel != 32 || dest->bytes_per_line % 4 ||
        reinterpret_cast<uintptr_t>(dest->data) % 4 || dest_x < 0 || dest_y < 0 ||
        width > kMaxImageSide || height > kMaxImageSide || int64_t(dest_x) + width > dest->width ||
        int64_t(dest_y) + height > dest->height)
        return nullptr;
    const size_t stride = static_cast<size_t>(dest->bytes_per_line) / 4;
    copy_out(
        *src, x, y, static_cast<int>(width), static_cast<int>(height),
        reinterpret_cast<uint32_t*>(dest->data) + static_cast<size_t>(dest_y) * stride + dest_x,
        stride);
    return dest;
}

int XPutImage(Display*, Drawable d, GC gc, XImage* img, int src_x, int src_y, int dest_x,
              int dest_y, unsigned int width, unsigned int height) {
    Lock lock(g_mu);
    DrawableImpl* target = lookup_buffer(d);
    if (!target || !img || !img->data) return 0;
    int w = static_cast<int>(std::min(width, 0x7FFFu));
    int h = static_cast<int>(std::min(height, 0x7FFFu));
    src_x = clamp_coord(src_x);
    src_y = clamp_coord(src_y);
    dest_x = clamp_coord(dest_x);
    dest_y = clamp_coord(dest_y);
    _XGC* g = gc_or_default(gc);
    if (has_clip(g)) return put_clipped(*target, *g, img, src_x, src_y, dest_x, dest_y, w, h);
    // Straight into the buffer: the GC's function and colours play no part.
    put_rows(*target, img, src_x, src_y, dest_x, dest_y, dest_x, dest_y, dest_x + w, dest_y + h);
    return 1;
}

}  // extern "C"
