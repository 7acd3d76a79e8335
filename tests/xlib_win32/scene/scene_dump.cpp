// Writes every group of xlib_scene.h as text, in the format of the GDI
// reference data: "case NAME 0 WIDTH HEIGHT", then HEIGHT rows of WIDTH hex
// pixels. Built with mingw-w64 against the real Windows headers and run
// under Wine by regenerate_scene_data.sh, so that the committed data shows
// what xlib_win32 draws on Windows' GDI.
#include <cstdio>

#include "xlib_scene.h"

int main(int argc, char** argv) {
    FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out) return 1;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int status = 0;
    for (const xlib_scene::Group& g : xlib_scene::kGroups) {
        XImage* img = xlib_scene::draw_group(d, g);
        if (!img) {
            status = 1;
            continue;
        }
        std::fprintf(out, "case %s 0 %d %d\n", g.name, xlib_scene::kSize, xlib_scene::kSize);
        for (int y = 0; y < xlib_scene::kSize; ++y)
            for (int x = 0; x < xlib_scene::kSize; ++x)
                std::fprintf(out, "%06lx%c", (unsigned long)(XGetPixel(img, x, y) & 0xFFFFFF),
                             x + 1 < xlib_scene::kSize ? ' ' : '\n');
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    if (out != stdout) std::fclose(out);
    return status;
}
