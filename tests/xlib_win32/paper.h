// Drawing on a fresh sheet: a white pixmap with a fresh GC whose foreground
// is black, read back after the drawing. The drawing tests and the recorded
// scene start from the same state this way on Linux and on Windows.
#pragma once

#include "xlib/xlib.h"

namespace paper {

constexpr unsigned long kPaper = 0xFFFFFF;

template <class Draw>
XImage* draw_on_paper(Display* d, int size, Draw&& draw) {
    const auto side = static_cast<unsigned>(size);
    const Pixmap p = XCreatePixmap(d, QZXRootWindow(d, 0), side, side, 24);
    GC gc = XCreateGC(d, p, 0, nullptr);
    XSetForeground(d, gc, kPaper);
    XFillRectangle(d, p, gc, 0, 0, side, side);
    XSetForeground(d, gc, 0);
    draw(d, p, gc);
    XImage* img = XGetImage(d, p, 0, 0, side, side, AllPlanes, ZPixmap);
    XFreeGC(d, gc);
    XFreePixmap(d, p);
    return img;
}

}  // namespace paper
