// State and helpers shared by the units of the Xlib layer on Win32. Private
// to xlib_win32/: the toolkit and the application see xlib/xlib.h alone.
#pragma once

// <windows.h> before xlib.h: Xlib's mask macros would otherwise rewrite
// names inside the Windows headers.
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "event_queue.h"
#include "xlib/xlib.h"

// The display; callers see only its leading Visual.
struct _XDisplay {
    Visual visual;
    GC default_gc;
    int32_t request_count;
    EventQueue queue;
};

// The GDI regions of a GC's latest clip rectangles, kept from one drawing
// call to the next: a frame draws many times under one clip, and a widget
// may switch between two (its own and the frame's). A copy starts empty.
struct ClipRegionCache {
    struct Entry {
        HRGN region = nullptr;
        uint64_t stamp = 0;  // new for every set of rectangles the region is made of
        int32_t x_origin = 0, y_origin = 0;
        std::vector<XRectangle> rects;
    };
    Entry entries[2];
    int newest = 0;
    ClipRegionCache() = default;
    ClipRegionCache(const ClipRegionCache&) {}
    ClipRegionCache& operator=(const ClipRegionCache&) {
        forget();
        return *this;
    }
    ~ClipRegionCache() { forget(); }
    void forget() {
        for (Entry& e : entries) {
            if (e.region) DeleteObject(e.region);
            e.region = nullptr;
        }
    }
};

// A graphics context; at most one of clip_mask and clip_rects is in force.
struct _XGC {
    uint32_t foreground = 0;
    uint32_t background = 0xFFFFFF;
    int32_t line_width = 1;
    int line_style = LineSolid;
    int cap_style = CapButt;
    int join_style = JoinMiter;
    int function = GXcopy;
    int arc_mode = ArcPieSlice;
    Font font = 0;
    Pixmap clip_mask = 0;
    int32_t clip_x_origin = 0;
    int32_t clip_y_origin = 0;
    std::vector<XRectangle> clip_rects;
    bool has_clip_rects = false;
    ClipRegionCache clip_cache;
};

namespace xlib_win32 {

// The one coordinate limit of this layer: GDI addresses 27 bits, so caller
// coordinates are cut to +-2^27 and extents to 2^27 before any arithmetic,
// and origin + extent never overflows an int. (The Win32 layer below keeps
// the same limit on its side; neither may include the other's headers.)
constexpr int64_t kCoordLimit = int64_t(1) << 27;
inline int clamp_coord(int64_t v) {
    return static_cast<int>(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v);
}
inline int clamp_extent(unsigned int v) {
    return static_cast<int>(v > kCoordLimit ? kCoordLimit : v);
}
// The largest side of a pixmap or an image this layer makes or reads.
constexpr unsigned int kMaxImageSide = 0x7FFF;

// ---- Records ----

// What the drawing calls last left in a drawable's memory DC: the next call
// sets only what differs from it. Only Applied changes these in the DC for
// good (others put back what they change), so the record stays true
// whichever GC drew last. Null handles, CLR_INVALID and kUnknown mean not
// known: set on the next call.
struct DcState {
    static constexpr uint64_t kNoClip = 0;
    static constexpr uint64_t kUnknown = ~uint64_t(0);
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    COLORREF text = CLR_INVALID;
    COLORREF bk = CLR_INVALID;
    int bk_mode = 0;
    int rop = 0;
    UINT align = ~0u;
    uint64_t clip = kUnknown;  // the stamp of the clip region selected, or kNoClip
};

struct DrawableImpl {
    bool is_window = false;
    bool is_root = false;
    // The buffer, of width x height, is made when something first draws on
    // or reads the drawable (the root's: most programs never touch it).
    bool buffer_on_first_use = false;
    HWND window_handle = nullptr;
    HDC memory_dc = nullptr;
    DcState dc_state;  // of memory_dc; reset whenever it is made anew
    HBITMAP bitmap = nullptr;
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    uint32_t background = 0;
    int32_t event_mask = 0;
    Atom close_atom = 0;
    bool mapped = false;
    // A WM_MOUSELEAVE is asked for (TrackMouseEvent lasts until one comes).
    bool tracking_leave = false;
    // What the native window does not show yet: nothing (presented), a few
    // rectangles, or the whole buffer. Every widget flushes after its draw;
    // only the first flush after a change copies, and only what changed.
    bool presented = false;
    bool changed_all = true;
    static constexpr int kChangedMax = 16;
    int changed_count = 0;
    RECT changed[kChangedMax] = {};
};

struct FontImpl {
    HFONT font;
    XFontStruct* info;
};

// ---- Layer state (touched only while g_mu is held) ----

using Lock = std::lock_guard<std::recursive_mutex>;

extern std::recursive_mutex g_mu;
extern Display* g_display;
extern std::vector<std::unique_ptr<DrawableImpl>> g_drawables;
extern uint32_t g_serial;
extern bool g_display_lost;  // the window system went away (WM_QUIT seen); survives XCloseDisplay
extern bool g_flush_requested;  // XFlush since the last present_flushed
// The KeySym and text of recent key events, by event serial: the latest
// kKeyRecords events have a slot each, so the table never grows.
struct KeyRecord {
    uint32_t serial = 0;  // 0: empty
    KeySym keysym = NoSymbol;
    uint8_t length = 0;  // bytes of text
    char text[31] = {};
};
constexpr uint32_t kKeyRecords = 4096;
extern KeyRecord g_key_records[kKeyRecords];
extern std::vector<std::unique_ptr<_XGC>> g_gcs;
extern std::map<Font, FontImpl> g_fonts;
extern Font g_next_font;

extern const wchar_t kWindowClass[];

// ---- Drawables and their buffers ----

DrawableImpl* lookup(Drawable);
// Null unless it has pixels. Callers that write say what they wrote with
// note_changed or note_drawn.
DrawableImpl* lookup_buffer(Drawable);
// The rectangle [left, right) x [top, bottom) of the buffer was written.
void note_changed(DrawableImpl&, RECT);
// A call drew through gc within bounds (null: anywhere): what its clip
// rectangles let through, else the bounds, else the whole buffer.
void note_drawn(DrawableImpl&, const _XGC&, const RECT* bounds = nullptr);
bool make_dib(DrawableImpl&, int width, int height);
void resize_dib(DrawableImpl&, int width, int height);
void free_dib(DrawableImpl&);
// Fills [x0, x1) x [y0, y1), cut to the buffer, and notes it changed.
void fill_pixels(DrawableImpl&, int x0, int y0, int x1, int y1, uint32_t pixel);
// The same without the note (the caller notes what it wrote); false when
// nothing of it lies in the buffer.
bool set_pixels(DrawableImpl&, int x0, int y0, int x1, int y1, uint32_t pixel);
void present(DrawableImpl&);  // whole buffer to the native window
void present_flushed();       // what XFlush asked for: changed, mapped windows
// A captionless popup covering the screen, as Windows programs go full
// screen; its WM_SIZE resizes the buffer and tells the program.
void go_fullscreen(DrawableImpl&);

// ---- Arcs too large for GDI (arc_split.cpp) ----

// Boxes up to this side (and within this distance of the origin) go to
// GDI's Ellipse, Arc, Pie and Chord; GDI implementations fail on larger
// ones (Wine's crashes from about 3 million pixels).
constexpr int kGdiArcLimit = 1 << 15;

// The points of an ellipse arc (centre, radii, start and end angle in
// radians, counter-clockwise for a growing angle) that matter inside
// `view`: a polyline along the arc whose segment i..i+1 may show in the view
// exactly when shows[i]; the points of the other segments lie outside it
// (they are kept, so that a fill can still close its outline).
void split_arc(double cx, double cy, double rx, double ry, double a1, double a2, const RECT& view,
               std::vector<POINT>& points, std::vector<bool>& shows);
// Cuts a closed polygon to `view` (Sutherland-Hodgman), in place.
void clip_polygon(std::vector<POINT>& points, const RECT& view);

// ---- Events ----

uint32_t state_mask();
void enqueue(XEvent&);
void pump_messages();
LRESULT CALLBACK wnd_proc(HWND, UINT, WPARAM, LPARAM);
void store_key(uint32_t serial, KeySym, const std::string& text, bool press);

// ---- Graphics contexts ----

_XGC* live_gc(GC);        // null when not a registered GC
_XGC* gc_or_default(GC);  // null GC means the display's default
void close_gcs();
COLORREF colorref(uint32_t pixel);
// Before a pen, brush or font is deleted: no memory DC keeps it selected.
void forget_selected(HGDIOBJ);

// Puts a GC's state (pen, brush, text colours, font, clip region, raster
// operation) into a drawable's memory context for one drawing call. What the
// context holds already (see DcState) is not set again, and nothing is undone
// afterwards: the next call sets what it needs.
class Applied {
  public:
    Applied(DrawableImpl&, _XGC&, bool hollow);
    ~Applied();
    Applied(const Applied&) = delete;
    Applied& operator=(const Applied&) = delete;
    HBRUSH brush() const { return brush_; }
    // Text drawn from its baseline's left end.
    void align_baseline();

  private:
    HBRUSH brush_ = nullptr;
    HRGN region_ = nullptr;  // owned (a clip mask's); null when the GC's kept region is used
    HDC dc_ = nullptr;
    DcState& state_;
};

enum class Fill : bool { kBrush = false, kHollow = true };
inline Applied apply_gc(DrawableImpl& d, _XGC& gc, Fill fill) {
    return Applied(d, gc, fill == Fill::kHollow);
}

// ---- Fonts ----

std::wstring widen(const char*);
HFONT native_font(Font);  // null when not registered
void close_fonts();

}  // namespace xlib_win32
