// GDI handles: the table of live objects, stock objects, DIB sections, pens,
// brushes and device contexts, and selecting objects into DCs.
//
// Every handle names a GdiObject through the table of live handles
// (gdi_handles.cpp), which checks any value before it is used, so a stale or
// made-up handle fails like on Windows instead of crashing. Deleting a
// selected object ends its handle at once and its life when no DC holds it
// (Windows accepts the call too).
// Limits: DIB sections are 32 bits per pixel only; brushes are solid or null.
#include "gdi_objects.h"

#include "present_surface.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace w32x {
namespace {

// Selection counts and pending deletions; objects may be shared by DCs of
// several threads, as on Windows.
std::mutex g_select_mu;

struct StockObjects {
    BrushObj brushes[6];  // WHITE_BRUSH .. NULL_BRUSH
    PenObj pens[3];       // WHITE_PEN, BLACK_PEN, NULL_PEN
    FontObj font;         // SYSTEM_FONT and DEFAULT_GUI_FONT: the text module's default
    BitmapObj bitmap;     // the 1 x 1 bitmap of a new memory DC
    uint32_t bitmap_pixel = 0;
};

void init_stock(StockObjects& s) {
    const COLORREF greys[5] = {0xffffff, 0xc0c0c0, 0x808080, 0x404040, 0};
    for (int i = 0; i < 6; ++i) {
        s.brushes[i].kind = ObjKind::brush;
        s.brushes[i].stock = true;
        s.brushes[i].style = i == NULL_BRUSH ? BS_NULL : BS_SOLID;
        s.brushes[i].color = i < 5 ? greys[i] : 0;
    }
    const COLORREF pen_colors[3] = {0xffffff, 0, 0};
    for (int i = 0; i < 3; ++i) {
        s.pens[i].kind = ObjKind::pen;
        s.pens[i].stock = true;
        s.pens[i].style = i == 2 ? PS_NULL : PS_SOLID;
        s.pens[i].color = pen_colors[i];
    }
    s.font.kind = ObjKind::font;
    s.font.stock = true;
    s.bitmap.kind = ObjKind::bitmap;
    s.bitmap.stock = true;
    s.bitmap.surface = {&s.bitmap_pixel, 1, 1, 1};
}

void register_stock(StockObjects& s) {
    for (BrushObj& b : s.brushes) register_object(&b);
    for (PenObj& p : s.pens) register_object(&p);
    register_object(&s.font);
    register_object(&s.bitmap);
}

StockObjects& stock() {
    static StockObjects& s = *[] {
        auto* v = new StockObjects;  // never destroyed: its handles stay live
        init_stock(*v);
        register_stock(*v);
        return v;
    }();
    return s;
}

void destroy_bitmap(GdiObject* o) {
    auto* b = static_cast<BitmapObj*>(o);
    const Surface& s = b->surface;
    if (b->memory.pixels)
        pixel_memory_free(b->memory);
    else
        std::free(s.stride < 0 ? s.pixels + ptrdiff_t(s.height - 1) * s.stride : s.pixels);
    delete b;
}
void destroy_pen(GdiObject* o) {
    delete static_cast<PenObj*>(o);
}
void destroy_brush(GdiObject* o) {
    delete static_cast<BrushObj*>(o);
}
void destroy_dc(GdiObject* o) {
    auto* dc = static_cast<DcObj*>(o);
    pixman_region32_fini(&dc->clip);
    pixman_region32_fini(&dc->visible);
    delete dc;
}

// A selected object may have been deleted meanwhile; the last DC to let go
// of it finishes the deletion. Returns the object to destroy, if any; the
// caller holds g_select_mu and destroys it after letting go.
GdiObject* unselect_locked(GdiObject* o) {
    if (!o || o->stock) return nullptr;
    return --o->selected == 0 && o->held == 0 && o->delete_pending ? o : nullptr;
}

// A bitmap may be selected into one DC at a time; other objects into many.
enum class Selection { shared, exclusive };

// Puts `o` into `slot`; an exclusive selection refuses (false) an object
// that is selected elsewhere already.
template <class T>
bool select_into(T*& slot, T* o, Selection how = Selection::shared) {
    GdiObject* gone;
    {
        std::lock_guard lock(g_select_mu);
        if (how == Selection::exclusive && o && !o->stock && o->selected > 0) return false;
        if (o && !o->stock) ++o->selected;
        T* old = slot;
        slot = o;
        gone = unselect_locked(old);
    }
    if (gone) destroy_object(gone);
    return true;
}

DcObj* new_dc() {
    auto* dc = new DcObj;
    dc->kind = ObjKind::dc;
    dc->destroy = destroy_dc;
    pixman_region32_init(&dc->clip);
    pixman_region32_init(&dc->visible);
    dc->pen = &stock().pens[BLACK_PEN - WHITE_PEN];
    dc->brush = &stock().brushes[WHITE_BRUSH];
    return dc;
}

void delete_dc(DcObj* dc) {
    GdiObject* slots[4] = {dc->bitmap, dc->pen, dc->brush, dc->font};
    dc->bitmap = nullptr;
    dc->pen = nullptr;
    dc->brush = nullptr;
    dc->font = nullptr;
    for (GdiObject* o : slots) {
        GdiObject* gone;
        {
            std::lock_guard lock(g_select_mu);
            gone = unselect_locked(o);
        }
        if (gone) destroy_object(gone);
    }
    destroy_object(dc);
}

// Pixel memory for a DIB section; null when the size is unusable.
// DIB sections this large (a small window's worth) get shareable memory.
constexpr size_t kShareablePixels = 16 * 1024;

uint32_t* alloc_pixels(LONG width, LONG height) {
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000) return nullptr;
    size_t bytes = size_t(width) * size_t(height) * 4;
    return static_cast<uint32_t*>(std::calloc(1, bytes));
}

}  // namespace

// ---- Handles ----

GdiObject* as_object(HGDIOBJ h, ObjKind kind) {
    GdiObject* o = as_any_object(h);
    return o && o->kind == kind ? o : nullptr;
}

void destroy_object(GdiObject* obj) {
    unregister_object(obj);
    obj->magic = 0;
    if (obj->destroy) obj->destroy(obj);
}

// ---- Device contexts ----

DcObj* as_dc(HDC h) {
    return static_cast<DcObj*>(as_object(h, ObjKind::dc));
}

Surface dc_surface(const DcObj& dc) {
    if (dc.window) {
        if (dc.window->shown || !dc.window->surface.pixels) present_own_pixels(*dc.window);
        return dc.window->surface;
    }
    if (dc.bitmap && !dc.bitmap->stock) return dc.bitmap->surface;
    return Surface{};
}

void bitmap_hold(BitmapObj* b) {
    std::lock_guard lock(g_select_mu);
    ++b->held;
}

void bitmap_release(BitmapObj* b) {
    bool gone;
    {
        std::lock_guard lock(g_select_mu);
        gone = --b->held == 0 && b->selected == 0 && b->delete_pending;
    }
    if (gone) destroy_object(b);
}

namespace {

bool contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

RECT bounds_of(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

long long area_of(const RECT& a) {
    return static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
}

}  // namespace

void DirtyRects::add(RECT n) {
    if (n.left >= n.right || n.top >= n.bottom) return;
    for (int i = 0; i < count;) {
        if (contains(r[i], n)) return;
        if (contains(n, r[i])) {
            r[i] = r[--count];
            continue;
        }
        ++i;
    }
    // Two whose bounds hold no more pixels than both (a moved box overlapping
    // its old place, rows stacked) go up as one request.
    for (int i = 0; i < count; ++i) {
        const RECT joined = bounds_of(r[i], n);
        if (area_of(joined) <= area_of(r[i]) + area_of(n)) {
            r[i] = r[--count];
            add(joined);
            return;
        }
    }
    if (count < kMax) {
        r[count++] = n;
        return;
    }
    int best = 0;
    long long best_growth = -1;
    for (int i = 0; i < count; ++i) {
        const long long growth = area_of(bounds_of(r[i], n)) - area_of(r[i]);
        if (best_growth < 0 || growth < best_growth) {
            best = i;
            best_growth = growth;
        }
    }
    const RECT grown = bounds_of(r[best], n);
    r[best] = r[--count];
    add(grown);
}

void dc_touch(DcObj& dc, const RECT& r) {
    if (!dc.window) return;
    const Surface& s = dc.window->surface;
    RECT c = {r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top, r.right > s.width ? s.width : r.right,
              r.bottom > s.height ? s.height : r.bottom};
    dc.window->dirty.add(c);
}

HDC dc_create_for_window(HWND hwnd, WindowSurface* surface) {
    DcObj* dc = new_dc();
    dc->hwnd = hwnd;
    dc->window = surface;
    return static_cast<HDC>(register_object(dc));
}

void dc_release(HDC h) {
    if (DcObj* dc = as_dc(h)) delete_dc(dc);
}

HDC screen_dc_get() {
    DcObj* dc = new_dc();
    dc->is_screen = true;
    return static_cast<HDC>(register_object(dc));
}

BOOL screen_dc_release(HDC h) {
    DcObj* dc = as_dc(h);
    if (!dc || !dc->is_screen) return FALSE;
    delete_dc(dc);
    return TRUE;
}

}  // namespace w32x

using namespace w32x;

// ---- Device contexts and objects ----

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE,
                                DWORD) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB ||
        h.biPlanes != 1 || h.biHeight == INT32_MIN)
        return nullptr;
    // A positive height asks for a bottom-up bitmap: the first row in memory
    // is the bottom one.
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // A window-sized, top-down bitmap may become what a window shows; in a
    // shared segment its upload is not copied through the socket.
    PixelMemory memory;
    if (h.biHeight < 0 && h.biWidth > 0 && h.biWidth <= 0x8000 && height <= 0x8000 &&
        size_t(h.biWidth) * size_t(height) >= kShareablePixels)
        memory = pixel_memory_alloc(h.biWidth, height, true);
    uint32_t* pixels = memory.pixels ? memory.pixels : alloc_pixels(h.biWidth, height);
    if (!pixels) return nullptr;
    auto* b = new BitmapObj;
    b->memory = memory;
    b->kind = ObjKind::bitmap;
    b->destroy = destroy_bitmap;
    if (h.biHeight < 0)
        b->surface = {pixels, int(h.biWidth), int(height), int(h.biWidth)};
    else
        b->surface = {pixels + size_t(height - 1) * size_t(h.biWidth), int(h.biWidth), int(height),
                      -int(h.biWidth)};
    if (bits) *bits = pixels;
    return static_cast<HBITMAP>(register_object(b));
}

HDC WINAPI CreateCompatibleDC(HDC) {
    DcObj* dc = new_dc();
    dc->bitmap = &stock().bitmap;
    return static_cast<HDC>(register_object(dc));
}

BOOL WINAPI DeleteDC(HDC h) {
    DcObj* dc = as_dc(h);
    if (!dc || dc->window_own) return FALSE;
    delete_dc(dc);
    return TRUE;
}

namespace {

// Selecting what a slot holds already changes nothing (no lock, no counts):
// drawing code selects the same pen and brush call after call.
template <class T>
HGDIOBJ select_shared(T*& slot, T* o, HGDIOBJ old) {
    if (slot != o) select_into(slot, o);
    return old;
}

}  // namespace

HGDIOBJ WINAPI SelectObject(HDC h, HGDIOBJ obj) {
    DcObj* dc = as_dc(h);
    GdiObject* o = dc ? as_any_object(obj) : nullptr;
    if (!o) return nullptr;
    switch (o->kind) {
        case ObjKind::pen:
            return select_shared(dc->pen, static_cast<PenObj*>(o), dc->pen->handle);
        case ObjKind::brush:
            return select_shared(dc->brush, static_cast<BrushObj*>(o), dc->brush->handle);
        case ObjKind::font: {
            HGDIOBJ old = dc->font ? dc->font->handle : stock().font.handle;
            return select_shared(dc->font, o->stock ? nullptr : static_cast<FontObj*>(o), old);
        }
        case ObjKind::bitmap: {
            // Only memory DCs take bitmaps, and a bitmap lives in one DC at a time.
            if (dc->window || dc->is_screen || !dc->bitmap) return nullptr;
            auto* b = static_cast<BitmapObj*>(o);
            if (b == dc->bitmap) return b->handle;
            HGDIOBJ old = dc->bitmap->handle;
            return select_into(dc->bitmap, b, Selection::exclusive) ? old : nullptr;
        }
        case ObjKind::region:
            // Selecting a region sets the clip and answers with the region's type.
            return reinterpret_cast<HGDIOBJ>(uintptr_t(SelectClipRgn(h, static_cast<HRGN>(obj))));
        case ObjKind::dc:
            break;
    }
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ h) {
    GdiObject* o = as_any_object(h);
    if (!o || o->kind == ObjKind::dc) return FALSE;
    if (o->stock) return TRUE;
    {
        std::lock_guard lock(g_select_mu);
        if (o->selected > 0 || o->held > 0) {
            // Dead to callers now; the last DC or window to let go destroys it.
            o->delete_pending = true;
            unregister_object(o);
            return TRUE;
        }
    }
    destroy_object(o);
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int index) {
    StockObjects& s = stock();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return s.brushes[index].handle;
    if (index >= WHITE_PEN && index <= NULL_PEN) return s.pens[index - WHITE_PEN].handle;
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return s.font.handle;
    return nullptr;
}

namespace {

enum class PenType { cosmetic, geometric };

HPEN make_pen(UINT style, int width, COLORREF color, PenType type) {
    auto* p = new PenObj;
    p->kind = ObjKind::pen;
    p->destroy = destroy_pen;
    p->style = style;
    p->width = width;
    p->color = color & 0xffffff;
    p->geometric = type == PenType::geometric;
    return static_cast<HPEN>(register_object(p));
}

}  // namespace

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    UINT type = UINT(style) & PS_STYLE_MASK;
    if (type > PS_INSIDEFRAME) return nullptr;
    if (width < 0) width = 0;
    // Windows draws pens wider than one pixel solid, with round caps and
    // joins (CreatePen documentation); width 0 means one pixel.
    if (width > 1)
        return make_pen(PS_GEOMETRIC | (type == PS_NULL ? PS_NULL : PS_SOLID), width, color,
                        PenType::geometric);
    return make_pen(type, 1, color, PenType::cosmetic);
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD n_style,
                         const DWORD* user_style) {
    DWORD type = style & PS_STYLE_MASK;
    DWORD cap = style & PS_ENDCAP_MASK;
    DWORD join = style & PS_JOIN_MASK;
    bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (!brush || (style & PS_TYPE_MASK) > PS_GEOMETRIC || cap > PS_ENDCAP_FLAT ||
        join > PS_JOIN_MITER || (style & ~0xfff0fU) != 0)
        return nullptr;
    // User styles, alternate dots and inside-frame pens are not drawn here.
    if (type == PS_USERSTYLE || type == PS_ALTERNATE || type == PS_INSIDEFRAME ||
        type > PS_ALTERNATE || n_style != 0 || user_style)
        return nullptr;
    if (brush->lbStyle == BS_NULL)
        type = PS_NULL;
    else if (brush->lbStyle != BS_SOLID)
        return nullptr;
    if (!geometric) {
        // Cosmetic pens are one pixel wide and have no caps or joins.
        if (width != 1 || cap != 0 || join != 0) return nullptr;
        return make_pen(type, 1, brush->lbColor, PenType::cosmetic);
    }
    if (width > 0x10000) return nullptr;
    if (width == 0) width = 1;
    return make_pen(PS_GEOMETRIC | type | cap | join, int(width), brush->lbColor,
                    PenType::geometric);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto* b = new BrushObj;
    b->kind = ObjKind::brush;
    b->destroy = destroy_brush;
    b->style = BS_SOLID;
    b->color = color & 0xffffff;
    return static_cast<HBRUSH>(register_object(b));
}

// Drawing is synchronous, so there is never a batch to flush.
BOOL WINAPI GdiFlush(void) {
    return TRUE;
}

// ---- Device-context state ----

int WINAPI SetROP2(HDC h, int mode) {
    DcObj* dc = as_dc(h);
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = dc->rop2;
    dc->rop2 = mode;
    return old;
}

int WINAPI GetROP2(HDC h) {
    DcObj* dc = as_dc(h);
    return dc ? dc->rop2 : 0;
}

COLORREF WINAPI SetTextColor(HDC h, COLORREF c) {
    DcObj* dc = as_dc(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->text_color;
    dc->text_color = c & 0xffffff;
    return old;
}

COLORREF WINAPI SetBkColor(HDC h, COLORREF c) {
    DcObj* dc = as_dc(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bk_color;
    dc->bk_color = c & 0xffffff;
    return old;
}

int WINAPI SetBkMode(HDC h, int mode) {
    DcObj* dc = as_dc(h);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bk_mode;
    dc->bk_mode = mode;
    return old;
}

UINT WINAPI SetTextAlign(HDC h, UINT align) {
    DcObj* dc = as_dc(h);
    if (!dc) return GDI_ERROR;
    UINT old = dc->text_align;
    dc->text_align = align;
    return old;
}

BOOL WINAPI MoveToEx(HDC h, int x, int y, LPPOINT old) {
    DcObj* dc = as_dc(h);
    if (!dc) return FALSE;
    if (old) *old = dc->pos;
    dc->pos = {x, y};
    return TRUE;
}
