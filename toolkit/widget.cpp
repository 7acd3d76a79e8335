// The common widget fields' constructor and the record of the drawn look.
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

bool widget_look_changed(const WidgetCommon& w) {
    const WidgetCommon::Drawn& d = w.drawn;
    return w.look_changed || !d.valid || d.visible != w.visible || d.enabled != w.enabled ||
           d.focused != w.focused || d.text != w.text || d.style_name != w.style_name;
}

void widget_look_drawn(WidgetCommon& w) {
    WidgetCommon::Drawn& d = w.drawn;
    d.valid = true;
    d.visible = w.visible;
    d.enabled = w.enabled;
    d.focused = w.focused;
    // Assignments reuse the strings' buffers: no allocation while the texts
    // keep their lengths.
    d.text = w.text;
    d.style_name = w.style_name;
    w.look_changed = false;
}
