// Captures a window through the Xlib subset and writes it as a PNG file.
#pragma once

#include <string>

#include "xlib/xlib.h"

// --- Window capture ---

// Reads the window back (its current size; width and height only when its
// attributes cannot be read), retrying up to three times while it is solid
// black, and writes it with qz_write_png_rgb. Takes the display lock for
// each read itself and sleeps without it, so the window can be drawn
// meanwhile. go_on, when given, is asked before each display call; false
// abandons the capture. err is written only on failure.
bool qz_screenshot_window(Display*, Window, int width, int height, const std::string& path,
                          std::string& err, bool (*go_on)() = nullptr);

// The top-left width x height of an image as a PNG file, each row converted
// straight into the file (qz_write_png_rows).
bool qz_write_png_image(const std::string& path, XImage*, int width, int height, std::string& err);
