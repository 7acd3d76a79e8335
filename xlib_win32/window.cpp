// Drawables and windows: the id registry, the off-screen DIB buffer behind
// every window and pixmap, and the window calls.
//
// Every window is double-buffered: drawing lands in a 32-bit top-down DIB
// section selected into a memory DC, and reaches the screen only through
// present() (flush, map, repaint). Ids are indices into g_drawables plus 1;
// records are only appended until XCloseDisplay.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace xlib_win32 {

namespace {

// Shared by CreateWindowExW and outer_size. The two must agree, or the frame added by outer_size
// would not match the real one and the client area would differ from the buffer size.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// Client size to whole-window size: AdjustWindowRect grows the rectangle outwards, so left and top
// may turn negative and the size has to be taken as a difference. FALSE means no menu bar.
SIZE outer_size(int width, int height) {
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, kWindowStyle, FALSE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Null for pixmaps and for destroyed windows too: XDestroyWindow clears the handle but leaves the
// record in the registry.
DrawableImpl* lookup_native(Window w) {
    DrawableImpl* d = lookup(w);
    return d && d->window_handle ? d : nullptr;
}

}  // namespace

// Carries WS_VISIBLE over because writing GWL_STYLE replaces the whole style, and a shown window
// would otherwise lose the bit. SWP_FRAMECHANGED makes Windows recompute the frame for the new
// style. The size is that of the primary monitor.
void go_fullscreen(DrawableImpl& d) {
    LONG_PTR visible = GetWindowLongPtrW(d.window_handle, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongPtrW(d.window_handle, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP) | visible);
    SetWindowPos(d.window_handle, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN), SWP_FRAMECHANGED);
}

// Id 1 is g_drawables[0], and 0 is never valid. The registry keeps ownership of the record
// returned. Destroyed windows are still found here, so callers that need a live HWND use
// lookup_native.
DrawableImpl* lookup(Drawable id) {
    if (id == 0 || id > g_drawables.size()) return nullptr;
    return g_drawables[id - 1].get();
}

// For callers that touch pixels. A drawable marked buffer_on_first_use gets its DIB here; the mark
// is cleared before the attempt, so a failed allocation is not retried and later calls return
// null.
DrawableImpl* lookup_buffer(Drawable id) {
    DrawableImpl* d = lookup(id);
    if (d && d->buffer_on_first_use) {
        d->buffer_on_first_use = false;
        // Without a buffer the drawable draws nothing, and says so by its size.
        if (!make_dib(*d, d->width, d->height)) d->width = d->height = 0;
    }
    return d && d->pixels ? d : nullptr;
}

namespace {

// Equal edges count as contained, so an exact duplicate of a listed rectangle is dropped by
// note_changed.
bool contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// With changed_all set the list has no meaning: present() copies the whole buffer and
// note_changed() stops adding to it.
void changed_everything(DrawableImpl& d) {
    d.presented = false;
    d.changed_all = true;
    d.changed_count = 0;
}

}  // namespace

// Rectangles may overlap (a crosshair's two lines stay two thin copies, not
// the box around them); one already covered adds nothing, one that covers
// listed ones replaces them. When the list is full, the new one joins the
// listed one whose bounds it grows least: a frame that changed more than
// sixteen separate small areas copies a little more than them, not the
// whole buffer.
void note_changed(DrawableImpl& d, RECT r) {
    // Clipping to the buffer keeps the later blits inside it. Coordinates are half-open: right and
    // bottom lie one past the last pixel.
    r = RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, d.width),
             std::min<LONG>(r.bottom, d.height)};
    // Returns before presented is touched, so drawing wholly outside the buffer causes no copy to
    // the screen.
    if (r.left >= r.right || r.top >= r.bottom) return;
    d.presented = false;
    if (d.changed_all) return;
    // Removal moves the last entry into the gap, so i stays put to test the entry that just
    // arrived. With three entries and r covering entry 0, entry 2 moves to slot 0, the count drops
    // to 2, and slot 0 is tested again.
    for (int i = 0; i < d.changed_count;) {
        if (contains(d.changed[i], r)) return;
        if (contains(r, d.changed[i])) {
            d.changed[i] = d.changed[--d.changed_count];
            continue;
        }
        ++i;
    }
    if (d.changed_count == DrawableImpl::kChangedMax) {
        auto area = [](const RECT& a) {
            return int64_t(a.right - a.left) * int64_t(a.bottom - a.top);
        };
        auto bounds = [](const RECT& a, const RECT& b) {
            return RECT{std::min(a.left, b.left), std::min(a.top, b.top),
                        std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
        };
        int best = 0;
        // -1 means no candidate yet. Real growth is never negative, because the bounds contain the
        // listed rectangle: joining 0..10 by 0..10 with 10..20 by 0..10 grows the area from 100 to
        // 200, a growth of 100. Ties keep the earlier entry.
        int64_t best_growth = -1;
        for (int i = 0; i < d.changed_count; ++i) {
            const int64_t growth = area(bounds(d.changed[i], r)) - area(d.changed[i]);
            if (best_growth < 0 || growth < best_growth) {
                best = i;
                best_growth = growth;
            }
        }
        const RECT joined = bounds(d.changed[best], r);
        // The chosen entry leaves the list before the recursive call, so that call finds a free
        // slot and cannot recurse again. Going through note_changed once more also drops entries
        // that the joined rectangle now covers.
        d.changed[best] = d.changed[--d.changed_count];
        note_changed(d, joined);
        return;
    }
    d.changed[d.changed_count++] = r;
}

// Records what a drawing call may have touched; null bounds mean anywhere in the drawable. With a
// clip mask the exact pixels are not worked out and the full bounds are taken. An empty clip list
// with has_clip_rects set records nothing.
void note_drawn(DrawableImpl& d, const _XGC& gc, const RECT* bounds) {
    const RECT all = {0, 0, d.width, d.height};
    const RECT b = bounds ? *bounds : all;
    if (gc.clip_mask || !gc.has_clip_rects) {
        if (bounds) {
            note_changed(d, b);
        } else {
            changed_everything(d);
        }
        return;
    }
    for (const XRectangle& c : gc.clip_rects) {
        // The sum is taken in 64 bits so that adding the origin cannot overflow before the clamp.
        const LONG x = clamp_coord(int64_t(c.x) + gc.clip_x_origin);
        const LONG y = clamp_coord(int64_t(c.y) + gc.clip_y_origin);
        // Intersects the clip rectangle with the bounds: clip x 5, origin 10 and width 20 give
        // 15..35, which bounds of 0..30 cut to 15..30. Disjoint rectangles come out with left >=
        // right, and note_changed drops them.
        note_changed(
            d, RECT{std::max<LONG>(x, b.left), std::max<LONG>(y, b.top),
                    std::min<LONG>(x + c.width, b.right), std::min<LONG>(y + c.height, b.bottom)});
    }
}

// Overwrites the handles in d without freeing them, so d must hold no buffer on entry. On failure
// d is unchanged and nothing leaks. Pixels are not set to the background; callers do that. At 32
// bits a row has no padding, so row y starts at pixels + y * width.
bool make_dib(DrawableImpl& d, int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: row 0 is the top row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(bitmap);
        return false;
    }
    SelectObject(dc, bitmap);
    d.memory_dc = dc;
    // dc_state describes the memory DC, so it is reset or replaced wherever memory_dc changes.
    d.dc_state = DcState{};
    d.bitmap = bitmap;
    d.pixels = static_cast<uint32_t*>(bits);
    changed_everything(d);
    d.width = width;
    d.height = height;
    return true;
}

// The DC goes first, because a bitmap cannot be deleted while it is selected into one. The null
// checks make a second call harmless.
void free_dib(DrawableImpl& d) {
    if (d.memory_dc) DeleteDC(d.memory_dc);
    if (d.bitmap) DeleteObject(d.bitmap);
    d.memory_dc = nullptr;
    d.dc_state = DcState{};
    d.bitmap = nullptr;
    d.pixels = nullptr;
    d.width = 0;
    d.height = 0;
}

// The new buffer is complete before the old one is freed, so a failed allocation leaves the
// drawable as it was. The overlap keeps its place at the top left: going from 100x80 to 120x60
// copies 60 rows of 100 pixels, and columns 100 to 119 show the background.
void resize_dib(DrawableImpl& d, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (width == d.width && height == d.height) return;
    DrawableImpl fresh;
    if (!make_dib(fresh, width, height)) return;
    std::fill_n(fresh.pixels, static_cast<size_t>(width) * height, d.background);
    if (d.pixels) {
        int rows = std::min(height, d.height);
        int cols = std::min(width, d.width);
        for (int y = 0; y < rows; ++y) {
            std::copy_n(d.pixels + static_cast<size_t>(y) * d.width, cols,
                        fresh.pixels + static_cast<size_t>(y) * width);
        }
    }
    free_dib(d);
    // Only the buffer's own fields move across; the window handle, event mask, background and
    // mapped state of d stay.
    d.memory_dc = fresh.memory_dc;
    d.dc_state = fresh.dc_state;
    d.bitmap = fresh.bitmap;
    d.pixels = fresh.pixels;
    d.width = fresh.width;
    d.height = fresh.height;
    // Rectangles listed for the old size no longer describe the new buffer, so the whole of it is
    // due for copying.
    changed_everything(d);
}

namespace {

// Four words a store, so that the compiler keeps a row at memset speed.
void set_row(uint32_t* row, int n, uint32_t pixel) {
    const uint32_t four[4] = {pixel, pixel, pixel, pixel};
    int i = 0;
    // For n = 10, two stores write pixels 0 to 7 and the loop below writes 8 and 9.
    for (; i + 4 <= n; i += 4) std::memcpy(row + i, four, sizeof four);
    for (; i < n; ++i) row[i] = pixel;
}

}  // namespace

// x1 and y1 are exclusive. Returns false when nothing was written. It does not record the change,
// so the caller must, as fill_pixels does.
bool set_pixels(DrawableImpl& d, int x0, int y0, int x1, int y1, uint32_t pixel) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, d.width);
    y1 = std::min(y1, d.height);
    if (!d.pixels || x0 >= x1 || y0 >= y1) return false;
    for (int y = y0; y < y1; ++y)
        set_row(d.pixels + static_cast<size_t>(y) * d.width + x0, x1 - x0, pixel);
    return true;
}

void fill_pixels(DrawableImpl& d, int x0, int y0, int x1, int y1, uint32_t pixel) {
    if (set_pixels(d, x0, y0, x1, y1, pixel))
        note_changed(d, RECT{std::max(x0, 0), std::max(y0, 0), std::min(x1, d.width),
                             std::min(y1, d.height)});
}

// Unmapped windows are skipped but stay unpresented; XMapWindow copies them itself. A window whose
// copy fails also stays unpresented and is tried again at the next requested flush.
void present_flushed() {
    if (!g_flush_requested) return;
    g_flush_requested = false;
    for (auto& d : g_drawables) {
        if (d->is_window && d->mapped && !d->presented) present(*d);
    }
}

void present(DrawableImpl& d) {
    if (!d.window_handle || !d.memory_dc) return;
    HDC dc = GetDC(d.window_handle);
    if (!dc) return;
    bool ok = true;
    if (d.changed_all) {
        ok = BitBlt(dc, 0, 0, d.width, d.height, d.memory_dc, 0, 0, SRCCOPY) != FALSE;
    } else {
        for (int i = 0; i < d.changed_count; ++i) {
            const RECT& r = d.changed[i];
            // BitBlt stands before ok in the condition, so one failed copy does not short-circuit
            // the remaining ones.
            ok = BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, d.memory_dc, r.left,
                        r.top, SRCCOPY) != FALSE &&
                 ok;
        }
    }
    ReleaseDC(d.window_handle, dc);
    // The change list survives a failure, so the next present() repeats every copy.
    if (!ok) return;
    d.presented = true;
    d.changed_all = false;
    d.changed_count = 0;
}

}  // namespace xlib_win32

using namespace xlib_win32;

extern "C" {

// Parent, border width and border colour are ignored: every window is a top-level one. A null
// display opens the default one on demand. Returns 0 on failure, with the buffer released.
Window XCreateSimpleWindow(Display* display, Window, int x, int y, unsigned int width,
                           unsigned int height, unsigned int, uint32_t, uint32_t background) {
    Lock lock(g_mu);
    if (!display && !XOpenDisplay(nullptr)) return 0;
    if (!g_display) return 0;
    auto rec = std::make_unique<DrawableImpl>();
    rec->is_window = true;
    rec->depth = 32;
    rec->background = background;
    if (!make_dib(*rec, clamp_extent(width), clamp_extent(height))) return 0;
    fill_pixels(*rec, 0, 0, rec->width, rec->height, background);

    SIZE outer = outer_size(rec->width, rec->height);
    // Messages sent during creation arrive before the record is registered and GWLP_USERDATA is
    // set, so a window procedure reads id 0 for them.
    HWND hwnd = CreateWindowExW(0, kWindowClass, L"Quartzel", kWindowStyle, x, y, outer.cx,
                                outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        free_dib(*rec);
        return 0;
    }
    rec->window_handle = hwnd;
    g_drawables.push_back(std::move(rec));
    // Taken after the push, so the size is the new record's index plus 1.
    Window id = static_cast<Window>(g_drawables.size());
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(id));
    return id;
}

// The record and its buffer stay, which keeps other ids stable and lets size queries still answer.
// Destroying the same window twice returns 1 and does nothing more.
int XDestroyWindow(Display*, Window w) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup(w);
    if (!d) return 0;
    if (d->window_handle) DestroyWindow(d->window_handle);
    d->window_handle = nullptr;
    d->mapped = false;
    return 1;
}

int XMapWindow(Display*, Window w) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup_native(w);
    if (!d) return 0;
    d->mapped = true;
    ShowWindow(d->window_handle, SW_SHOWNORMAL);
    UpdateWindow(d->window_handle);
    // A window not yet presented still carries changed_all from make_dib, so its first copy is the
    // whole buffer, including anything drawn before mapping.
    present(*d);
    return 1;
}

int XUnmapWindow(Display*, Window w) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup_native(w);
    if (!d) return 0;
    // Drawing still lands in the buffer while the window is hidden; present_flushed just leaves it
    // alone.
    d->mapped = false;
    ShowWindow(d->window_handle, SW_HIDE);
    return 1;
}

int XStoreName(Display*, Window w, const char* name) {
    Lock lock(g_mu);
    if (DrawableImpl* d = lookup_native(w)) SetWindowTextW(d->window_handle, widen(name).c_str());
    return 1;
}

int XSelectInput(Display*, Window w, int32_t event_mask) {
    Lock lock(g_mu);
    // Replaces the earlier mask rather than adding to it.
    if (DrawableImpl* d = lookup(w)) d->event_mask = event_mask;
    return 1;
}

// Only the first protocol is kept, as close_atom; further entries are ignored. Returns 1 even when
// nothing was stored.
Status XSetWMProtocols(Display*, Window w, Atom* protocols, int count) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup(w);
    if (d && protocols && count > 0) d->close_atom = protocols[0];
    return 1;
}

void XSetWMNormalHints(Display*, Window, XSizeHints*) {}

// Leaves existing pixels alone. The colour is used by later clears and for the area a resize adds.
int XSetWindowBackground(Display*, Window w, uint32_t background) {
    Lock lock(g_mu);
    if (DrawableImpl* d = lookup(w)) d->background = background;
    return 1;
}

// Position is the outer frame's corner on the screen, while width and height are those of the
// buffer. A destroyed window still answers, at 0,0 and unmapped.
Status XGetWindowAttributes(Display*, Window w, XWindowAttributes* out) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup(w);
    if (!d || !out) return 0;
    *out = XWindowAttributes{};
    if (d->window_handle) {
        RECT r = {};
        if (GetWindowRect(d->window_handle, &r)) {
            out->x = r.left;
            out->y = r.top;
        }
    }
    out->width = d->width;
    out->height = d->height;
    out->depth = d->depth;
    out->visual = g_display ? &g_display->visual : nullptr;
    out->root = 1;
    out->colormap = 1;
    out->map_state = d->mapped ? IsViewable : IsUnmapped;
    out->all_event_masks = d->event_mask;
    out->your_event_mask = d->event_mask;
    return 1;
}

// Works for pixmaps and windows alike, and reports the origin as 0,0 even for a moved window. Each
// output pointer may be null. Plain lookup is enough, so asking for the size does not create a
// deferred buffer.
Status XGetGeometry(Display*, Drawable id, Window* root, int* x, int* y, unsigned int* width,
                    unsigned int* height, unsigned int* border_width, unsigned int* depth) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup(id);
    if (!d) return 0;
    if (root) *root = 1;
    if (x) *x = 0;
    if (y) *y = 0;
    if (width) *width = static_cast<unsigned int>(d->width);
    if (height) *height = static_cast<unsigned int>(d->height);
    if (border_width) *border_width = 0;
    if (depth) *depth = static_cast<unsigned int>(d->depth);
    return 1;
}

int XClearWindow(Display*, Window w) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup_buffer(w);
    if (!d) return 0;
    // Changes the buffer only; the screen follows at the next present().
    fill_pixels(*d, 0, 0, d->width, d->height, d->background);
    return 1;
}

int XClearArea(Display*, Window w, int x, int y, unsigned int width, unsigned int height,
               Bool exposures) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup_buffer(w);
    if (!d) return 0;
    // Unlike X, a zero width or height clears nothing.
    int x0 = clamp_coord(x), y0 = clamp_coord(y);
    fill_pixels(*d, x0, y0, x0 + clamp_extent(width), y0 + clamp_extent(height), d->background);
    // The event carries the caller's own x and y, not the clamped ones, and is queued even when
    // the cleared area was empty or off the buffer.
    if (exposures) {
        XEvent e = {};
        e.xexpose.type = Expose;
        e.xexpose.window = w;
        e.xexpose.x = x;
        e.xexpose.y = y;
        e.xexpose.width = clamp_extent(width);
        e.xexpose.height = clamp_extent(height);
        enqueue(e);
    }
    return 1;
}

int XResizeWindow(Display*, Window w, unsigned int width, unsigned int height) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup_native(w);
    if (!d) return 0;
    SIZE outer = outer_size(clamp_extent(width), clamp_extent(height));
    // WM_SIZE arrives inside this call and resizes the buffer already.
    SetWindowPos(d->window_handle, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
    // Returns at once if the buffer already has this size; otherwise the buffer takes the
    // requested size, whatever client area Windows granted.
    resize_dib(*d, clamp_extent(width), clamp_extent(height));
    return 1;
}

int XMoveWindow(Display*, Window w, int x, int y) {
    Lock lock(g_mu);
    if (DrawableImpl* d = lookup_native(w)) {
        // x and y place the outer frame, not the client area.
        SetWindowPos(d->window_handle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return 1;
}

int XMoveResizeWindow(Display* display, Window w, int x, int y, unsigned int width,
                      unsigned int height) {
    // The calls below lock g_mu again on the same thread, so it has to stay a recursive mutex.
    Lock lock(g_mu);
    XMoveWindow(display, w, x, y);
    return XResizeWindow(display, w, width, height);
}

int XRaiseWindow(Display*, Window w) {
    Lock lock(g_mu);
    if (DrawableImpl* d = lookup_native(w)) {
        SetWindowPos(d->window_handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // Windows may refuse to hand over the foreground; the result is ignored, and the window
        // has still been raised by the call above.
        SetForegroundWindow(d->window_handle);
    }
    return 1;
}

}  // extern "C"
