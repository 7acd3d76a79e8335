// The common widget fields' constructor.
#include "toolkit/widget.h"

WidgetCommon::WidgetCommon(Display* d, int scr, Window w_, GC g, SStyle_Manager* m, int x, int y,
                           int w, int h, const char* type, const char* txt)
    : dpy(d),
      screen(scr),
      win(w_),
      gc(g),
      manager(m),
      x0(x),
      y0(y),
      x1(x + w),
      y1(y + h),
      type_name(type),
      text(txt) {}
