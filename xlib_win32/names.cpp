// Colours, atoms and keyboard symbols: the services of the subset that need
// no drawing.
//
// The screen is true colour, so a colour is its own pixel value. Atoms are
// numbered from 100 in interning order, with no predefined atoms, and
// survive XCloseDisplay. A key event's KeySym and text are read back from
// the side table that the window procedure fills (g_key_records).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace xlib_win32 {

namespace {

// Atoms (under g_mu); never cleared.
std::map<std::string, Atom> g_atoms;
std::map<Atom, std::string> g_atom_names;
Atom g_next_atom = 100;

struct NamedPixel {
    const char* name;
    uint32_t pixel;
};

const NamedPixel kNamedColors[] = {
    {"black", 0x000000}, {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x00FF00},
    {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},   {"magenta", 0xFF00FF},
    {"gray", 0x808080},  {"grey", 0x808080},   {"orange", 0xFFA500}, {"purple", 0x800080},
};

struct NamedKeysym {
    const char* name;
    KeySym keysym;
};

// XStringToKeysym's names (exact, case-sensitive).
const NamedKeysym kKeysymNames[] = {
    {"BackSpace", XK_BackSpace},
    {"Tab", XK_Tab},
    {"Return", XK_Return},
    {"Escape", XK_Escape},
    {"Delete", XK_Delete},
    {"Home", XK_Home},
    {"Left", XK_Left},
    {"Up", XK_Up},
    {"Right", XK_Right},
    {"Down", XK_Down},
    {"Page_Up", XK_Page_Up},
    {"Page_Down", XK_Page_Down},
    {"End", XK_End},
    {"Insert", XK_Insert},
    {"space", XK_space},
};

// XKeysymToString's names: the table above without "space", which prints as
// the character itself.
const char* keysym_name(KeySym k) {
    for (const NamedKeysym& n : kKeysymNames) {
        if (n.keysym == k && k != XK_space) return n.name;
    }
    return nullptr;
}

void set_channels(XColor& c, uint32_t pixel) {
    c.pixel = pixel;
    c.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
    c.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
    c.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
}

// The record of a key event, null when the event is not a key event of
// ours or too old to have one.
const KeyRecord* key_record(uint32_t serial) {
    const KeyRecord& r = g_key_records[serial % kKeyRecords];
    return serial != 0 && r.serial == serial ? &r : nullptr;
}

KeySym stored_keysym(uint32_t serial) {
    const KeyRecord* r = key_record(serial);
    return r ? r->keysym : NoSymbol;
}

}  // namespace

}  // namespace xlib_win32

using namespace xlib_win32;

extern "C" {

Status XAllocColor(Display*, Colormap, XColor* c) {
    if (!c) return 0;
    c->pixel = static_cast<uint32_t>((c->red >> 8) << 16 | (c->green >> 8) << 8 | (c->blue >> 8));
    return 1;
}

Status XQueryColor(Display*, Colormap, XColor* c) {
    if (!c) return 0;
    uint32_t pixel = c->pixel;
    set_channels(*c, pixel & 0xFFFFFF);
    c->pixel = pixel;
    return 1;
}

Status XAllocNamedColor(Display*, Colormap, const char* name, XColor* screen_def,
                        XColor* exact_def) {
    const char* key = name ? name : "";
    const NamedPixel* found = nullptr;
    for (const NamedPixel& n : kNamedColors) {
        if (std::strcmp(n.name, key) == 0) found = &n;
    }
    for (XColor* c : {screen_def, exact_def}) {
        if (!c) continue;
        set_channels(*c, found ? found->pixel : 0);
    }
    return found ? 1 : 0;
}

Atom XInternAtom(Display*, const char* name, Bool only_if_exists) {
    if (!name) return None;
    Lock lock(g_mu);
    auto it = g_atoms.find(name);
    if (it != g_atoms.end()) return it->second;
    if (only_if_exists) return None;
    Atom a = g_next_atom++;
    g_atoms.emplace(name, a);
    g_atom_names.emplace(a, name);
    return a;
}

char* XGetAtomName(Display*, Atom atom) {
    Lock lock(g_mu);
    auto it = g_atom_names.find(atom);
    if (it == g_atom_names.end()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(it->second.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
    return copy;
}

KeySym XStringToKeysym(const char* s) {
    if (!s || !*s) return NoSymbol;
    if (s[1] == '\0') return static_cast<unsigned char>(s[0]);
    for (const NamedKeysym& n : kKeysymNames) {
        if (std::strcmp(n.name, s) == 0) return n.keysym;
    }
    return NoSymbol;
}

const char* XKeysymToString(KeySym keysym) {
    thread_local std::string result;
    if (keysym >= 32 && keysym <= 126) {
        result.assign(1, static_cast<char>(keysym));
    } else if (const char* name = keysym_name(keysym)) {
        result = name;
    } else if (keysym >= XK_F1 && keysym <= XK_F35) {
        char name[8];
        std::snprintf(name, sizeof name, "F%u", static_cast<unsigned>(keysym - 0xFFBD));
        result = name;
    } else {
        return nullptr;
    }
    return result.c_str();
}

int XLookupString(XKeyEvent* event, char* buffer, int bytes_buffer, KeySym* keysym,
                  XComposeStatus*) {
    if (!event) return 0;
    Lock lock(g_mu);
    if (keysym) *keysym = stored_keysym(event->serial);
    const KeyRecord* r = key_record(static_cast<uint32_t>(event->serial));
    if (!r || !buffer || bytes_buffer <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(bytes_buffer), static_cast<size_t>(r->length));
    std::memcpy(buffer, r->text, n);
    return static_cast<int>(n);
}

KeySym XLookupKeysym(XKeyEvent* event, int) {
    if (!event) return NoSymbol;
    Lock lock(g_mu);
    return stored_keysym(event->serial);
}

}  // extern "C"
