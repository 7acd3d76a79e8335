// A window's presentation buffer and its upload to the X window.
#pragma once

namespace w32x {

struct WindowObj;
struct ThreadQueue;

// Gives the window a width x height buffer, keeping the pixels that overlap
// the old one; new pixels are white. False (buffer unchanged) on failure.
bool present_resize(WindowObj&, int width, int height);
void present_release(WindowObj&);
// Uploads what was drawn or lost since the last upload.
void present_upload(WindowObj&);
void present_thread_windows(ThreadQueue&);

}  // namespace w32x
