// GtkEntry's copy and paste through X's CLIPBOARD selection (ICCCM 2):
// copying takes the selection and keeps the text to answer requests with
// (TARGETS, UTF8_STRING, STRING); pasting asks the owner for UTF8_STRING
// and types what arrives, through the entry's filters. The window's
// property HOPMETER_PASTE carries the text in.
#include <algorithm>
#include <string>

#include "toolkit/entry.h"

namespace {

Atom atom(Display* dpy, const char* name) {
    return XInternAtom(dpy, name, False);
}

}  // namespace

bool GtkEntry::copy_selection(Time time) {
    if (!focused || cursor == anchor || password) return false;
    const int len = static_cast<int>(text.size());
    const int lo = std::max(0, std::min(cursor, anchor));
    const int hi = std::min(len, std::max(cursor, anchor));
    if (hi <= lo) return false;
    clipboard_text = text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
    XSetSelectionOwner(dpy, atom(dpy, "CLIPBOARD"), win, time);
    return true;
}

bool GtkEntry::request_paste(Time time) {
    if (!focused || !editable || !enabled) return false;
    XConvertSelection(dpy, atom(dpy, "CLIPBOARD"), atom(dpy, "UTF8_STRING"),
                      atom(dpy, "HOPMETER_PASTE"), win, time);
    return true;
}

bool GtkEntry::on_selection_request(const XSelectionRequestEvent& r) {
    if (r.owner != win || r.selection != atom(dpy, "CLIPBOARD")) return false;
    const Atom utf8 = atom(dpy, "UTF8_STRING"), targets = atom(dpy, "TARGETS");
    const Atom property = r.property ? r.property : r.target;
    Atom given = None;
    if (r.target == targets) {
        const Atom list[] = {targets, utf8, XA_STRING};
        XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 3);
        given = property;
    } else if (r.target == utf8 || r.target == XA_STRING) {
        // The entry's text is ASCII (printable only), so both are the same bytes.
        XChangeProperty(dpy, r.requestor, property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(clipboard_text.data()),
                        static_cast<int>(clipboard_text.size()));
        given = property;
    }
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = given;
    reply.xselection.time = r.time;
    XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
    return true;
}

bool GtkEntry::on_selection_notify(const XSelectionEvent& s) {
    if (s.requestor != win || s.selection != atom(dpy, "CLIPBOARD") || s.property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, win, s.property, 0, 1024, True, AnyPropertyType, &type, &format, &n,
                       &after, &data);
    std::string pasted;
    if (data && format == 8) pasted.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
    // Only printable characters are typed; line breaks and the like go.
    std::string typed;
    for (char c : pasted)
        if (c >= 0x20 && c <= 0x7E) typed += c;
    return !typed.empty() && on_key(NoSymbol, typed.c_str());
}

void GtkEntry::on_selection_clear(const XSelectionClearEvent& c) {
    if (c.window == win && c.selection == atom(dpy, "CLIPBOARD")) clipboard_text.clear();
}
