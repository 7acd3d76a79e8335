// Regions and clipping on pixman's 32-bit regions: CreateRectRgn,
// SetRectRgn, ExtCreateRegion, CombineRgn, GetRgnBox and SelectClipRgn.
//
// ExtCreateRegion takes rectangle data without a transform (or with the
// identity) only; its empty rectangles add nothing.
//
// A DC keeps its own copy of the clip region in surface coordinates, as
// SelectClipRgn copies the region on Windows; the caller may delete its
// region right after selecting it.
#include "gdi_objects.h"

#include "coord_limit.h"
#include "region_ops.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace w32x {
namespace {

void destroy_region(GdiObject* o) {
    auto* r = static_cast<RegionObj*>(o);
    pixman_region32_fini(&r->region);
    delete r;
}

RegionObj* as_region(HRGN h) {
    return static_cast<RegionObj*>(as_object(h, ObjKind::region));
}

RegionObj* new_region() {
    auto* r = new RegionObj;
    r->kind = ObjKind::region;
    r->destroy = destroy_region;
    return r;
}

bool identity(const XFORM& f) {
    return f.eM11 == 1 && f.eM12 == 0 && f.eM21 == 0 && f.eM22 == 1 && f.eDx == 0 && f.eDy == 0;
}

// Windows orders the corners itself (CreateRectRgn documentation).
void init_rect(pixman_region32_t& region, int left, int top, int right, int bottom) {
    left = int(clamp_coord(left)), top = int(clamp_coord(top));
    right = int(clamp_coord(right)), bottom = int(clamp_coord(bottom));
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    pixman_region32_init_rect(&region, left, top, unsigned(right - left), unsigned(bottom - top));
}

// A short list of rectangles cut into bands: in each band of rows that no
// rectangle's top or bottom crosses, the spans of the rectangles covering it,
// sorted and merged. pixman builds a region from banded boxes in one pass,
// but for boxes that overlap in rows without sharing a band it builds a
// region per band and unites them, allocating for each; a frame's clip is a
// few such rectangles side by side (the damage). Quadratic in the count, so
// longer lists go to pixman as they are.
constexpr size_t kBandedMax = 64;

void cut_into_bands(const std::vector<pixman_box32_t>& in, std::vector<pixman_box32_t>& out) {
    thread_local std::vector<int32_t> ys;
    thread_local std::vector<pixman_box32_t> band;
    ys.clear();
    for (const pixman_box32_t& b : in) {
        ys.push_back(b.y1);
        ys.push_back(b.y2);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    out.clear();
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int32_t y1 = ys[k], y2 = ys[k + 1];
        band.clear();
        for (const pixman_box32_t& b : in)
            if (b.y1 <= y1 && b.y2 >= y2) band.push_back({b.x1, y1, b.x2, y2});
        std::sort(band.begin(), band.end(),
                  [](const pixman_box32_t& a, const pixman_box32_t& b) { return a.x1 < b.x1; });
        const size_t first = out.size();
        for (const pixman_box32_t& b : band) {
            if (out.size() > first && b.x1 <= out.back().x2) {
                out.back().x2 = std::max(out.back().x2, b.x2);
            } else {
                out.push_back(b);
            }
        }
    }
}

}  // namespace

int region_type(const pixman_region32_t& r) {
    int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&r));
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace w32x

using namespace w32x;

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    RegionObj* r = new_region();
    init_rect(r->region, left, top, right, bottom);
    return static_cast<HRGN>(register_object(r));
}

BOOL WINAPI SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
    RegionObj* r = as_region(h);
    if (!r) return FALSE;
    // In place: a clip that moves from call to call makes no new object.
    pixman_region32_fini(&r->region);
    init_rect(r->region, left, top, right, bottom);
    return TRUE;
}

HRGN WINAPI ExtCreateRegion(const XFORM* xform, DWORD bytes, const RGNDATA* data) {
    if ((xform && !identity(*xform)) || !data || bytes < sizeof(RGNDATAHEADER)) return nullptr;
    const RGNDATAHEADER& h = data->rdh;
    if (h.iType != RDH_RECTANGLES || h.dwSize < sizeof(RGNDATAHEADER) || h.dwSize > bytes ||
        (bytes - h.dwSize) / sizeof(RECT) < h.nCount)
        return nullptr;
    const char* at = reinterpret_cast<const char*>(data) + h.dwSize;
    thread_local std::vector<pixman_box32_t> boxes;
    boxes.clear();
    for (DWORD i = 0; i < h.nCount; ++i) {
        RECT rc;
        std::memcpy(&rc, at + i * sizeof(RECT), sizeof rc);
        const pixman_box32_t b = {int(clamp_coord(rc.left)), int(clamp_coord(rc.top)),
                                  int(clamp_coord(rc.right)), int(clamp_coord(rc.bottom))};
        if (b.x1 < b.x2 && b.y1 < b.y2) boxes.push_back(b);
    }
    thread_local std::vector<pixman_box32_t> banded;
    const std::vector<pixman_box32_t>* from = &boxes;
    if (boxes.size() > 1 && boxes.size() <= kBandedMax) {
        cut_into_bands(boxes, banded);
        from = &banded;
    }
    RegionObj* r = new_region();
    if (!pixman_region32_init_rects(&r->region, from->data(), int(from->size()))) {
        pixman_region32_fini(&r->region);
        delete r;
        return nullptr;
    }
    return static_cast<HRGN>(register_object(r));
}

int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    RegionObj* d = as_region(dest);
    RegionObj* a = as_region(src1);
    RegionObj* b = mode == RGN_COPY ? a : as_region(src2);
    if (!d || !a || !b) return ERROR;
    pixman_region32_t* out = &d->region;
    pixman_bool_t ok = 1;
    switch (mode) {
        case RGN_AND:
            ok = pixman_region32_intersect(out, &a->region, &b->region);
            break;
        case RGN_OR:
            ok = pixman_region32_union(out, &a->region, &b->region);
            break;
        case RGN_DIFF:
            ok = pixman_region32_subtract(out, &a->region, &b->region);
            break;
        case RGN_COPY:
            ok = pixman_region32_copy(out, &a->region);
            break;
        case RGN_XOR: {
            pixman_region32_t ab, ba;
            pixman_region32_init(&ab);
            pixman_region32_init(&ba);
            ok = pixman_region32_subtract(&ab, &a->region, &b->region) &&
                 pixman_region32_subtract(&ba, &b->region, &a->region) &&
                 pixman_region32_union(out, &ab, &ba);
            pixman_region32_fini(&ab);
            pixman_region32_fini(&ba);
            break;
        }
        default:
            return ERROR;
    }
    return ok ? region_type(*out) : ERROR;
}

int WINAPI GetRgnBox(HRGN h, LPRECT box) {
    RegionObj* r = as_region(h);
    if (!r || !box) return ERROR;
    const pixman_box32_t* e = pixman_region32_extents(&r->region);
    *box = {e->x1, e->y1, e->x2, e->y2};
    if (e->x1 >= e->x2 || e->y1 >= e->y2) *box = {0, 0, 0, 0};
    return region_type(r->region);
}

int WINAPI SelectClipRgn(HDC h, HRGN rgn) {
    DcObj* dc = as_dc(h);
    if (!dc) return ERROR;
    dc->visible_valid = false;
    if (!rgn) {
        dc->has_clip = false;
        pixman_region32_clear(&dc->clip);
        return SIMPLEREGION;
    }
    RegionObj* r = as_region(rgn);
    if (!r || !pixman_region32_copy(&dc->clip, &r->region)) return ERROR;
    dc->has_clip = true;
    return region_type(dc->clip);
}
