// A window's presentation buffer and its upload to the X window.
#pragma once

#include <cstdint>

#include "gdi_objects.h"

namespace w32x {

struct WindowObj;
struct ThreadQueue;

// width x height pixels, zero; a MIT-SHM segment when `shareable` and the
// server takes the window buffer's layout, else the heap. Pixels null on
// failure.
PixelMemory pixel_memory_alloc(int width, int height, bool shareable);
void pixel_memory_free(PixelMemory&);

// Gives the window a width x height buffer, keeping the pixels that overlap
// the old one; new pixels are white. False (buffer unchanged) on failure.
bool present_resize(WindowObj&, int width, int height);
void present_release(WindowObj&);
// The window shows b's pixels as they are from now on (b has the window's
// size and rows without gaps); what differs from before is marked for upload.
void present_show_bitmap(WindowSurface&, BitmapObj& b);
// Before drawing into the window itself: a buffer of its own, holding what
// it shows. False when none can be made.
bool present_own_pixels(WindowSurface&);
// The segment the window's pixels live in; 0 for heap memory.
uint32_t present_segment(const WindowSurface&);
// Uploads what was drawn or lost since the last upload.
void present_upload(WindowObj&);
void present_thread_windows(ThreadQueue&);

}  // namespace w32x
