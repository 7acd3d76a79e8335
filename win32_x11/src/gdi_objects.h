// The objects behind GDI handles, shared by the drawing, text and window
// modules of win32_x11.
//
// Every handle names a struct that begins with GdiObject (through the table
// of live handles, gdi_handles.cpp); `kind` says which struct it is and
// `destroy` frees it, so DeleteObject needs no knowledge of the module that
// made the object. A device context draws into
// a Surface: the bitmap selected into a memory DC, or the presentation
// buffer of a window for window DCs (GetDC(hwnd), BeginPaint), which the
// window module uploads to the X server when its thread next waits.
#pragma once

#include <pixman.h>
#include <windows.h>

#include <cstdint>

namespace w32x {

enum class ObjKind : uint32_t { dc, bitmap, pen, brush, region, font };

inline constexpr uint32_t kObjMagic = 0x57333258;  // "W32X"

struct GdiObject {
    uint32_t magic = kObjMagic;
    ObjKind kind;
    bool stock = false;  // stock objects ignore DeleteObject
    void (*destroy)(GdiObject*) = nullptr;
    // Windows lets a program delete an object that is still selected; the
    // object then lives on until the last DC lets go of it.
    int selected = 0;
    // Windows that show a bitmap's pixels as they are (a DC selection for
    // the purpose of deletion, but no DC's).
    int held = 0;
    bool delete_pending = false;
    // Set by register_object; a deleted object keeps its handle value (a
    // DC's SelectObject answers with it) but no longer has a live slot.
    HGDIOBJ handle = nullptr;
    uint32_t slot = 0;
    bool registered = false;  // guarded by the table's mutex
};

// ---- Handles ----

// Null for anything that is not a live object (of that kind), including
// deleted handles and values that were never made by us; safe to call with
// any value, from any thread, without a lock.
GdiObject* as_any_object(HGDIOBJ);
GdiObject* as_object(HGDIOBJ, ObjKind);
// Makes `obj` a live handle (its kind and destroy must be set already).
HGDIOBJ register_object(GdiObject* obj);
// Ends obj's handle (once; later calls do nothing); the object stays.
void unregister_object(GdiObject* obj);
// Removes `obj` from the live handles and calls its destroy function.
void destroy_object(GdiObject* obj);

// 0x00RRGGBB words; `pixels` is the top row and row y starts at
// pixels + y * stride (in pixels). The stride is negative for bottom-up DIB
// sections (a positive height), whose top row is the last one in memory.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Pixel memory: a MIT-SHM segment the server has attached (uploaded with
// ShmPutImage, no copy through the socket), or the heap.
struct PixelMemory {
    uint32_t* pixels = nullptr;
    int shmid = -1;
    uint32_t shmseg = 0;  // 0: heap memory, uploaded with PutImage
    size_t bytes = 0;
};

struct BitmapObj : GdiObject {
    Surface surface;
    PixelMemory memory;  // large DIB sections; small ones own surface.pixels (calloc)
};

struct PenObj : GdiObject {
    UINT style = 0;  // PS_ style bits as given (type, end cap, join)
    int width = 1;
    COLORREF color = 0;
    bool geometric = false;  // wide or ExtCreatePen(PS_GEOMETRIC): drawn as an area
};

struct BrushObj : GdiObject {
    UINT style = 0;  // BS_SOLID or BS_NULL
    COLORREF color = 0;
};

struct RegionObj : GdiObject {
    pixman_region32_t region;
};

struct FontImpl;  // owned by the text module
struct FontObj : GdiObject {
    FontImpl* impl = nullptr;
};

// Areas changed since the last upload: a few rectangles, which may overlap.
// One already covered adds nothing, one that covers listed ones replaces
// them, one whose bounds with a listed one are no larger than the two joins
// it; when the list is full a new one joins the one whose bounds it grows
// least. So a frame that changes a few separate areas (widgets, a
// crosshair's two lines) uploads those, not the box around them.
struct DirtyRects {
    static constexpr int kMax = 16;
    RECT r[kMax];
    int count = 0;

    void add(RECT);
    void clear() { count = 0; }
    bool empty() const { return count == 0; }
};

// A window's presentation buffer, owned by the window module. Drawing into a
// window DC adds the touched area to `dirty`; the window module uploads it
// and clears `dirty` when the owning thread next looks at its queue.
//
// A program that copies a whole DIB section of the window's size into the
// window (a double-buffered program presenting its frame) makes the window
// show that bitmap's pixels as they are, with no buffer of its own: `shown`
// holds the bitmap, and later copies from it only mark what they cover.
// Anything else drawn into the window gives it its own pixels again. Its
// own buffer is made when first needed (new pixels white).
struct WindowSurface {
    Surface surface;  // pixels null: none made yet
    DirtyRects dirty;
    PixelMemory own;
    BitmapObj* shown = nullptr;
};

struct DcObj : GdiObject {
    BitmapObj* bitmap = nullptr;      // memory DC: the selected bitmap
    WindowSurface* window = nullptr;  // window DC: the window's buffer
    HWND hwnd = nullptr;
    PenObj* pen = nullptr;
    BrushObj* brush = nullptr;
    FontObj* font = nullptr;  // null: the default font
    bool has_clip = false;    // false: the whole surface
    pixman_region32_t clip;   // in surface coordinates
    int rop2 = 13;            // R2_COPYPEN
    COLORREF text_color = 0;
    COLORREF bk_color = 0xffffff;
    int bk_mode = 2;          // OPAQUE
    UINT text_align = 0;      // TA_LEFT | TA_TOP
    POINT pos = {0, 0};       // MoveToEx's current position
    bool is_screen = false;   // GetDC(NULL): draws nowhere
    bool window_own = false;  // a CS_OWNDC window's: DestroyWindow deletes it
    // The surface cut by the clip region, kept between calls (the drawing
    // module's cache). It is rebuilt when the surface, has_clip or the clip
    // region's rectangles change, so code that sets `clip` itself need not
    // know about it.
    pixman_region32_t visible;
    Surface visible_of;
    bool visible_valid = false;
    bool visible_clipped = false;
    pixman_box32_t visible_clip_extents = {0, 0, 0, 0};
    const void* visible_clip_data = nullptr;
};

// ---- Device contexts ----

// Where a DC's drawing goes; an empty Surface when it has none. A window DC's
// window gets pixels of its own first.
Surface dc_surface(const DcObj&);

// Bitmaps that windows show (window module): the hold keeps a deleted
// bitmap alive until the last window lets go.
void bitmap_hold(BitmapObj*);
void bitmap_release(BitmapObj*);

// Records that `r` (surface coordinates) changed; for window DCs this
// schedules the upload. Clipped to the surface by the callee.
void dc_touch(DcObj&, const RECT& r);

// A live DC, or null.
DcObj* as_dc(HDC);

// For the window module: a DC drawing into `surface` with the default pen,
// brush, font and no clip; delete it with DeleteDC or dc_release.
HDC dc_create_for_window(HWND, WindowSurface* surface);
void dc_release(HDC);

// GetDC(NULL) and ReleaseDC(NULL, dc): the screen DC has no pixels of its
// own; it exists so that CreateDIBSection and CreateCompatibleDC get a DC.
HDC screen_dc_get();
BOOL screen_dc_release(HDC);

}  // namespace w32x
