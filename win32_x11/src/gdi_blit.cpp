// BitBlt between device contexts: SRCCOPY and the other raster operations
// that combine only source and destination.
//
// The copied area is the destination rectangle cut by the destination's
// surface and clip region and by the source surface's bounds; pixels whose
// source lies outside the source surface are left alone. A copy within one
// surface goes through a scratch copy of the source block when the two
// areas overlap, so every direction of overlap reads the old pixels.
// A plain copy into a window DC marks only the pixels it changed: a program
// that repaints its window from its own buffer (WM_PAINT) or presents the
// same pixels again uploads nothing.
// Limits: no pattern raster operations (they need a brush origin).
#include "present_surface.h"
#include "raster_ops.h"
#include "window_registry.h"

#include <cstring>
#include <vector>

namespace w32x {
namespace {

using BlitRow = void (*)(uint32_t* dst, const uint32_t* src, int n);

void blit_copy(uint32_t* d, const uint32_t* s, int n) {
    std::memmove(d, s, size_t(n) * 4);
}
void blit_notcopy(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = ~s[i] & 0xffffff;
}
void blit_and(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] &= s[i];
}
void blit_or(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] |= s[i];
}
void blit_xor(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] ^= s[i];
}
void blit_dstinvert(uint32_t* d, const uint32_t*, int n) {
    for (int i = 0; i < n; ++i) d[i] = ~d[i] & 0xffffff;
}
void blit_black(uint32_t* d, const uint32_t*, int n) {
    std::memset(d, 0, size_t(n) * 4);
}
void blit_white(uint32_t* d, const uint32_t*, int n) {
    for (int i = 0; i < n; ++i) d[i] = 0xffffff;
}

struct BlitEntry {
    DWORD rop;
    BlitRow row;
    bool uses_source;
};

constexpr BlitEntry kBlits[] = {
    {SRCCOPY, blit_copy, true},     {NOTSRCCOPY, blit_notcopy, true},
    {SRCAND, blit_and, true},       {SRCPAINT, blit_or, true},
    {SRCINVERT, blit_xor, true},    {DSTINVERT, blit_dstinvert, false},
    {BLACKNESS, blit_black, false}, {WHITENESS, blit_white, false},
};

const BlitEntry* find_blit(DWORD rop) {
    for (const BlitEntry& e : kBlits)
        if (e.rop == rop) return &e;
    return nullptr;
}

// The destination area to write, in destination coordinates.
bool blit_area(DcObj& dst, int x, int y, int w, int h, const Surface* src, int dx_src, int dy_src,
               pixman_region32_t* area) {
    const pixman_region32_t* visible = dc_visible(dst);
    pixman_region32_init(area);
    if (!visible) return false;
    pixman_region32_copy(area, const_cast<pixman_region32_t*>(visible));
    pixman_region32_t r;
    region_init_box(&r, x, y, int64_t(x) + w, int64_t(y) + h);
    pixman_region32_intersect(area, area, &r);
    pixman_region32_fini(&r);
    if (src) {
        // Source surface bounds, moved into destination coordinates.
        region_init_box(&r, -int64_t(dx_src), -int64_t(dy_src), int64_t(src->width) - dx_src,
                        int64_t(src->height) - dy_src);
        pixman_region32_intersect(area, area, &r);
        pixman_region32_fini(&r);
    }
    return pixman_region32_not_empty(area);
}

void blit_boxes(const Surface& d, const Surface& s, const pixman_region32_t& area, int dx_src,
                int dy_src, BlitRow row) {
    int n = 0;
    const pixman_box32_t* boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(&area), &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int y = b.y1; y < b.y2; ++y) {
            uint32_t* dp = d.pixels + ptrdiff_t(y) * d.stride + b.x1;
            const uint32_t* sp =
                s.pixels ? s.pixels + ptrdiff_t(y + dy_src) * s.stride + (b.x1 + dx_src) : nullptr;
            row(dp, sp, b.x2 - b.x1);
        }
    }
}

// SRCCOPY that returns the bounds of the pixels it changed (empty when
// none did).
RECT copy_changed(const Surface& d, const Surface& s, const pixman_region32_t& area, int dx_src,
                  int dy_src) {
    RECT changed = {0, 0, 0, 0};
    int n = 0;
    const pixman_box32_t* boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(&area), &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        const int w = b.x2 - b.x1;
        for (int y = b.y1; y < b.y2; ++y) {
            uint32_t* dp = d.pixels + ptrdiff_t(y) * d.stride + b.x1;
            const uint32_t* sp = s.pixels + ptrdiff_t(y + dy_src) * s.stride + (b.x1 + dx_src);
            if (std::memcmp(dp, sp, size_t(w) * 4) == 0) continue;
            int first = 0, last = w;
            while (dp[first] == sp[first]) ++first;
            while (dp[last - 1] == sp[last - 1]) --last;
            std::memcpy(dp + first, sp + first, size_t(last - first) * 4);
            rect_union(changed, RECT{b.x1 + first, y, b.x1 + last, y + 1});
        }
    }
    return changed;
}

// A copy of a window-sized DIB section into its window, to the same place:
// a whole one makes the window show the bitmap itself (see WindowSurface),
// and once it does, copies from it only mark what they cover. False when
// the copy is an ordinary one.
bool present_directly(DcObj& dst, const DcObj* src, DWORD rop, int x, int y, int w, int h, int sx,
                      int sy) {
    WindowSurface* ws = dst.window;
    if (!ws || rop != SRCCOPY || !src || !src->bitmap || src->bitmap->stock || sx != x || sy != y)
        return false;
    BitmapObj& b = *src->bitmap;
    const Surface& bs = b.surface;
    if (bs.width != ws->surface.width || bs.height != ws->surface.height || bs.stride != bs.width)
        return false;
    if (ws->shown == &b && !dst.has_clip) {
        // A frame's present: marking the rectangle needs no region.
        dc_touch(dst, RECT{int(clamp_coord(x)), int(clamp_coord(y)),
                           int(clamp_coord(int64_t(x) + w)), int(clamp_coord(int64_t(y) + h))});
        return true;
    }
    pixman_region32_t area;
    region_init_box(&area, x, y, int64_t(x) + w, int64_t(y) + h);
    pixman_region32_t all;
    pixman_region32_init_rect(&all, 0, 0, unsigned(bs.width), unsigned(bs.height));
    pixman_region32_intersect(&area, &area, &all);
    if (dst.has_clip) pixman_region32_intersect(&area, &area, &dst.clip);
    const bool whole = pixman_region32_equal(&area, &all);
    const pixman_box32_t e = *pixman_region32_extents(&area);
    const bool any = pixman_region32_not_empty(&area);
    pixman_region32_fini(&area);
    pixman_region32_fini(&all);
    if (ws->shown == &b) {
        if (any) dc_touch(dst, RECT{e.x1, e.y1, e.x2, e.y2});
        return true;
    }
    if (!whole) return false;
    present_show_bitmap(*ws, b);
    return true;
}

}  // namespace
}  // namespace w32x

using namespace w32x;

BOOL WINAPI BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, DWORD rop) {
    DcObj* dst = as_dc(hdst);
    const BlitEntry* op = find_blit(rop);
    if (!dst || !op) return FALSE;
    DcObj* src = op->uses_source ? as_dc(hsrc) : nullptr;
    if (op->uses_source && !src) return FALSE;
    if (w <= 0 || h <= 0) return TRUE;
    if (present_directly(*dst, src, rop, x, y, w, h, sx, sy)) return TRUE;
    Surface ds = dc_surface(*dst);
    Surface ss = src ? dc_surface(*src) : Surface{};
    if (src && !ss.pixels) return TRUE;
    int dx_src = int(clamp_coord(int64_t(sx) - x)), dy_src = int(clamp_coord(int64_t(sy) - y));
    pixman_region32_t area;
    if (!blit_area(*dst, x, y, w, h, src ? &ss : nullptr, dx_src, dy_src, &area)) {
        pixman_region32_fini(&area);
        return TRUE;
    }
    if (dst->window && op->rop == SRCCOPY && ss.pixels != ds.pixels) {
        const RECT changed = copy_changed(ds, ss, area, dx_src, dy_src);
        if (!rect_empty(changed)) dc_touch(*dst, changed);
        pixman_region32_fini(&area);
        return TRUE;
    }
    if (src && ss.pixels == ds.pixels) {
        // One surface: read the old pixels from a scratch copy of the block.
        const pixman_box32_t* e = pixman_region32_extents(&area);
        int bw = e->x2 - e->x1, bh = e->y2 - e->y1;
        thread_local std::vector<uint32_t> scratch;
        scratch.resize(size_t(bw) * size_t(bh));
        for (int r = 0; r < bh; ++r)
            std::memcpy(&scratch[size_t(r) * size_t(bw)],
                        ss.pixels + ptrdiff_t(e->y1 + r + dy_src) * ss.stride + (e->x1 + dx_src),
                        size_t(bw) * 4);
        Surface tmp = {scratch.data(), bw, bh, bw};
        blit_boxes(ds, tmp, area, -e->x1, -e->y1, op->row);
    } else {
        blit_boxes(ds, ss, area, dx_src, dy_src, op->row);
    }
    const pixman_box32_t* e = pixman_region32_extents(&area);
    dc_touch(*dst, RECT{e->x1, e->y1, e->x2, e->y2});
    pixman_region32_fini(&area);
    return TRUE;
}
