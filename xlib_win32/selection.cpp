// Window properties and selections: the property store of the program's
// own windows, and CLIPBOARD on the Windows clipboard (CF_UNICODETEXT).
//
// Windows wants clipboard data at once, X owners answer requests later: so
// taking CLIPBOARD sends the new owner one SelectionRequest for
// UTF8_STRING into a property of its own window, and the owner's answer
// (XChangeProperty, then XSendEvent of the SelectionNotify) is what goes
// onto the clipboard. A conversion reads the clipboard at once and answers
// with its SelectionNotify in the queue, as a server would. Limits: no
// SelectionClear when another program takes the clipboard; other
// selections only keep their owner. Start reading at XSetSelectionOwner.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace xlib_win32 {

namespace {

// One stored property value. `data` holds raw bytes whatever the format, so the element count is
// data.size() / (format / 8): 12 bytes at format 32 are 3 elements. XChangeProperty admits only
// formats 8, 16 and 32, which keeps that divisor from being zero.
struct Property {
    Atom type = None;
    int format = 8;
    std::vector<unsigned char> data;
};

// Guarded by g_mu, as all layer state.
std::map<std::pair<Window, Atom>, Property> g_properties;
// An owner of None may be stored here; it reads back the same as a selection that has no entry.
std::map<Atom, Window> g_selection_owners;

// Interns on first use and finds the same number afterwards. XInternAtom takes g_mu again, which
// callers here already hold; that works because the mutex is recursive.
Atom atom(const char* name) {
    return XInternAtom(g_display, name, False);
}

// The property that carries a new owner's text to the clipboard.
Atom transfer_atom() {
    return atom("_QZ_CLIPBOARD_TEXT");
}

// Returns the clipboard's text as UTF-8. `ok` separates an empty text (true, empty string) from a
// clipboard that can't be opened or holds no text (false).
std::string text_from_clipboard(HWND hwnd, bool* ok) {
    std::string out;
    *ok = false;
    if (!OpenClipboard(hwnd)) return out;
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const auto* w = h ? static_cast<const wchar_t*>(GlobalLock(h)) : nullptr;
    if (w) {
        // The size of the block bounds the search for the terminator, so a text without one is not
        // read past its end.
        const int n = static_cast<int>(wcsnlen(w, GlobalSize(h) / sizeof(wchar_t)));
        // The first call measures, the second converts. The explicit length leaves the terminator
        // out of the count, and an empty text skips the call, which fails on a length of 0.
        const int bytes =
            n ? WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr) : 0;
        out.resize(static_cast<size_t>(std::max(bytes, 0)));
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, w, n, out.data(), bytes, nullptr, nullptr);
        // The handle stays the clipboard's property: it is unlocked but not freed, and not used
        // after CloseClipboard.
        GlobalUnlock(h);
        *ok = true;
    }
    CloseClipboard();
    return out;
}

// Replaces the clipboard's content with this text. The block is filled before the clipboard is
// opened, so a failed allocation or opening leaves the old content in place.
void text_to_clipboard(HWND hwnd, const std::vector<unsigned char>& utf8) {
    const char* s = reinterpret_cast<const char*>(utf8.data());
    const int len = static_cast<int>(utf8.size());
    const int n = len ? MultiByteToWideChar(CP_UTF8, 0, s, len, nullptr, 0) : 0;
    // The extra character, zeroed by GMEM_ZEROINIT, is the terminator: "hi" converts to n = 2 and
    // gets 3 wide characters, 6 bytes.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                            (static_cast<SIZE_T>(std::max(n, 0)) + 1) * sizeof(wchar_t));
    if (!h) return;
    auto* w = static_cast<wchar_t*>(GlobalLock(h));
    if (w && n > 0) MultiByteToWideChar(CP_UTF8, 0, s, len, w, n);
    GlobalUnlock(h);
    if (!OpenClipboard(hwnd)) {
        GlobalFree(h);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);  // else the system's now
    CloseClipboard();
}

HWND hwnd_of(Window w) {
    DrawableImpl* d = lookup(w);
    return d ? d->window_handle : nullptr;
}

// Queues the answer to a conversion. A property of None tells the requestor that it was refused.
void queue_selection_notify(Window requestor, Atom selection, Atom target, Atom property,
                            Time time) {
    XEvent e = {};
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = requestor;
    e.xselection.selection = selection;
    e.xselection.target = target;
    e.xselection.property = property;
    e.xselection.time = time;
    enqueue(e);
}

// Latin-1 for STRING; other characters become '?'.
std::string latin1_of(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // Lead bytes C2 and C3 cover U+0080 to U+00FF: C3 A9 gives (3 << 6) | 0x29 = 0xE9. The
            // index steps over the second byte here.
            out += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
        } else if ((c & 0xC0) == 0xC0) {
            // Only a lead byte writes the '?'. Continuation bytes match no branch and vanish, so
            // the three bytes E2 82 AC become a single '?'.
            out += '?';
        }
    }
    return out;
}

}  // namespace

}  // namespace xlib_win32

using namespace xlib_win32;

extern "C" {

// Stores or extends a property. The result is 1 even when the arguments are refused and nothing is
// stored.
int XChangeProperty(Display*, Window w, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int nelements) {
    Lock lock(g_mu);
    DrawableImpl* d = lookup(w);
    if (!d || (format != 8 && format != 16 && format != 32) || nelements < 0) return 1;
    if (!data && nelements > 0) return 1;
    const size_t bytes = static_cast<size_t>(nelements) * static_cast<size_t>(format / 8);
    Property& p = g_properties[{w, property}];
    // Appending or prepending to data of another type or format starts afresh, so one property
    // never mixes element sizes. The clearing comes before `at` is taken, since it invalidates
    // iterators.
    if (mode == PropModeReplace || p.type != type || p.format != format) p.data.clear();
    p.type = type;
    p.format = format;
    const auto at = mode == PropModePrepend ? p.data.begin() : p.data.end();
    p.data.insert(at, data, data + bytes);
    if (property == atom("_NET_WM_STATE") && format == 32 && d->window_handle) {
        const Atom full = atom("_NET_WM_STATE_FULLSCREEN");
        const Atom* atoms = reinterpret_cast<const Atom*>(p.data.data());
        const size_t n = p.data.size() / sizeof(Atom);
        // The whole stored list is searched, not just the new elements, so an append that leaves
        // the atom in the list calls go_fullscreen again.
        if (std::find(atoms, atoms + n, full) != atoms + n) go_fullscreen(*d);
    }
    return 1;
}

int XGetWindowProperty(Display*, Window w, Atom property, long offset, long length, Bool del,
                       Atom req_type, Atom* actual_type, int* actual_format, unsigned long* nitems,
                       unsigned long* bytes_after, unsigned char** prop) {
    Lock lock(g_mu);
    // The outputs are cleared first, so a missing property reads as type None with no data, and
    // still returns Success.
    if (actual_type) *actual_type = None;
    if (actual_format) *actual_format = 0;
    if (nitems) *nitems = 0;
    if (bytes_after) *bytes_after = 0;
    if (prop) *prop = nullptr;
    auto it = g_properties.find({w, property});
    if (it == g_properties.end()) return Success;
    const Property& p = it->second;
    if (actual_type) *actual_type = p.type;
    if (actual_format) *actual_format = p.format;
    // On a type mismatch the caller learns the real type, format and full size, but gets no data,
    // and the property stays even if `del` is set.
    if (req_type != AnyPropertyType && req_type != p.type) {
        if (bytes_after) *bytes_after = p.data.size();
        return Success;
    }
    // Offsets and lengths count 32-bit units, as in the protocol.
    const size_t start = std::min(p.data.size(), static_cast<size_t>(std::max(offset, 0L)) * 4);
    // `start` is already capped at the size, so the subtraction can't wrap. With 10 bytes, offset
    // 1 and length 1, start = 4, take = 4 and 2 bytes remain after.
    const size_t take =
        std::min(p.data.size() - start, static_cast<size_t>(std::max(length, 0L)) * 4);
    const size_t unit = static_cast<size_t>(p.format / 8);
    if (nitems) *nitems = take / unit;
    if (bytes_after) *bytes_after = p.data.size() - start - take;
    if (prop) {
        // One byte more, zero, as Xlib gives: the text can be read as a string.
        auto* out = static_cast<unsigned char*>(std::calloc(take + 1, 1));
        if (out && take) std::memcpy(out, p.data.data() + start, take);
        *prop = out;
    }
    // A partial read keeps the property, so that the rest can still be fetched. `p` refers into
    // the erased entry and must not be used after this.
    if (del && start + take == p.data.size()) g_properties.erase(it);
    return Success;
}

int XDeleteProperty(Display*, Window w, Atom property) {
    Lock lock(g_mu);
    g_properties.erase({w, property});
    return 1;
}

int XSetSelectionOwner(Display*, Atom selection, Window owner, Time time) {
    Lock lock(g_mu);
    if (!g_display) return 1;
    g_selection_owners[selection] = owner;
    if (selection != atom("CLIPBOARD") || !owner || !lookup(owner)) return 1;
    XEvent e = {};
    XSelectionRequestEvent& r = e.xselectionrequest;
    r.type = SelectionRequest;
    r.owner = owner;
    // The owner is its own requestor, and the property is the transfer atom: XSendEvent recognises
    // the answer by these two.
    r.requestor = owner;
    r.selection = selection;
    r.target = atom("UTF8_STRING");
    r.property = transfer_atom();
    r.time = time;
    enqueue(e);
    return 1;
}

Window XGetSelectionOwner(Display*, Atom selection) {
    Lock lock(g_mu);
    auto it = g_selection_owners.find(selection);
    return it == g_selection_owners.end() ? None : it->second;
}

// A live requestor gets a SelectionNotify whether or not the conversion succeeds. The property is
// stored before the event is queued, so it is there when the event is read.
int XConvertSelection(Display*, Atom selection, Atom target, Atom property, Window requestor,
                      Time time) {
    Lock lock(g_mu);
    if (!g_display || !lookup(requestor)) return 1;
    Atom given = None;
    const Atom utf8 = atom("UTF8_STRING"), targets = atom("TARGETS");
    if (property && selection == atom("CLIPBOARD")) {
        if (target == targets) {
            const Atom list[] = {targets, utf8, XA_STRING};
            XChangeProperty(g_display, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 3);
            given = property;
        } else if (target == utf8 || target == XA_STRING) {
            bool ok = false;
            std::string text = text_from_clipboard(hwnd_of(requestor), &ok);
            if (target == XA_STRING) text = latin1_of(text);
            // An empty clipboard text still counts as a success and stores an empty property.
            if (ok) {
                XChangeProperty(g_display, requestor, property, target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                given = property;
            }
        }
    }
    queue_selection_notify(requestor, selection, target, given, time);
    return 1;
}

Status XSendEvent(Display*, Window w, Bool, int32_t, XEvent* event) {
    Lock lock(g_mu);
    if (!g_display || !event || !lookup(w)) return 0;
    const XSelectionEvent& s = event->xselection;
    // The type is tested first, because the selection fields mean something only for a
    // SelectionNotify. A matching answer is consumed here and does not reach the queue.
    if (event->type == SelectionNotify && s.selection == atom("CLIPBOARD") &&
        s.requestor == XGetSelectionOwner(g_display, s.selection) &&
        s.property == transfer_atom()) {
        // The owner's answer to the request its ownership sent.
        auto it = g_properties.find({s.requestor, s.property});
        if (it != g_properties.end()) {
            text_to_clipboard(hwnd_of(s.requestor), it->second.data);
            g_properties.erase(it);
        }
        return 1;
    }
    XEvent copy = *event;
    enqueue(copy);
    // The flag is set on the queued event itself, which relies on enqueue leaving it at the back
    // and on g_mu being held throughout.
    g_display->queue.back().xany.send_event = 1;
    return 1;
}

}  // extern "C"
