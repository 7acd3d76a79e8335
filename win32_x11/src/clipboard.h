// The Win32 clipboard over the X CLIPBOARD selection: the selection events
// the routing hands over.
#pragma once

#include <xcb/xcb.h>

namespace w32x {

// SelectionRequest, SelectionNotify and SelectionClear for the clipboard's
// window are answered or noted here, on whichever thread routes them; true
// when the event was one of them.
bool clipboard_route(const xcb_generic_event_t&);

}  // namespace w32x
