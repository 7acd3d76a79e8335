// FillRect, SetPixelV and GetPixel: the calls that write their own colour
// and ignore the DC's raster operation and pen.
//
// FillRect covers the rectangle up to, not including, its right and bottom
// edges. A rectangle with swapped corners still leaves out the edge it was
// given second: from (10, 10) to (4, 4) fills columns and rows 5 to 10, as
// GDI does. SetPixelV writes its colour whatever the raster operation.
#include "raster_ops.h"

using namespace w32x;

int WINAPI FillRect(HDC h, const RECT* r, HBRUSH hb) {
    DcObj* dc = as_dc(h);
    auto* brush = static_cast<BrushObj*>(as_object(hb, ObjKind::brush));
    if (!dc || !r || !brush) return 0;
    if (brush->style == BS_NULL) return 1;
    int64_t x0 = r->left, x1 = r->right, y0 = r->top, y1 = r->bottom;
    if (x0 > x1) x0 = r->right + int64_t(1), x1 = r->left + int64_t(1);
    if (y0 > y1) y0 = r->bottom + int64_t(1), y1 = r->top + int64_t(1);
    pixman_region32_t shape;
    region_init_box(&shape, x0, y0, x1, y1);
    paint_region(*dc, &shape, R2_COPYPEN, pixel_of(brush->color));
    pixman_region32_fini(&shape);
    return 1;
}

BOOL WINAPI SetPixelV(HDC h, int x, int y, COLORREF c) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    Surface s = dc_surface(*dc);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return FALSE;
    if (dc->has_clip && !pixman_region32_contains_point(&dc->clip, x, y, nullptr)) return FALSE;
    s.pixels[ptrdiff_t(y) * s.stride + x] = pixel_of(c);
    dc_touch(*dc, RECT{x, y, x + 1, y + 1});
    return TRUE;
}

COLORREF WINAPI GetPixel(HDC h, int x, int y) {
    DcObj* dc = as_dc(h);
    if (!dc) return CLR_INVALID;
    Surface s = dc_surface(*dc);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
    if (dc->has_clip && !pixman_region32_contains_point(&dc->clip, x, y, nullptr))
        return CLR_INVALID;
    return colorref_of(s.pixels[ptrdiff_t(y) * s.stride + x]);
}
