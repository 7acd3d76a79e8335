// The Xlib subset that the toolkit and the application are written against,
// with Xlib's names, member order and constant values. Every member or
// argument that Xlib declares as a long is 32 bits wide here; `Visual` and
// `XFontStruct` have no ext_data, `XWindowAttributes` has no screen. The
// screen macros of Xlib are the QZX functions below. Carried out on Win32 by
// xlib_win32/; no system Xlib header or library is involved.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Scalar types ---- */

typedef uint32_t XID;
typedef uint32_t Window;
typedef uint32_t Pixmap;
typedef uint32_t Drawable;
typedef uint32_t Font;
typedef uint32_t Atom;
typedef uint32_t Colormap;
typedef uint32_t Cursor;
typedef uint32_t KeySym;
typedef uint32_t VisualID;
typedef uint32_t Time;
typedef int32_t Bool;
typedef int32_t Status;
typedef char* XPointer;

typedef struct _XDisplay Display;  // opaque; its first member is the Visual
typedef struct _XGC* GC;           // opaque

/* ---- Records ---- */

typedef struct {
    VisualID visualid;
    int c_class;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    int bits_per_rgb;
    int map_entries;
} Visual;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
} XAnyEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int keycode;
    Bool same_screen;
} XKeyEvent;
typedef XKeyEvent XKeyPressedEvent;
typedef XKeyEvent XKeyReleasedEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int button;
    Bool same_screen;
} XButtonEvent;
typedef XButtonEvent XButtonPressedEvent;
typedef XButtonEvent XButtonReleasedEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    char is_hint;
    Bool same_screen;
} XMotionEvent;
typedef XMotionEvent XPointerMovedEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    int mode;
    int detail;
    Bool same_screen;
    Bool focus;
    unsigned int state;
} XCrossingEvent;
typedef XCrossingEvent XLeaveWindowEvent;  // no EnterNotify is generated

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    int x, y;
    int width, height;
    int count;
} XExposeEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window event;
    Window window;
    int x, y;
    int width, height;
    int border_width;
    Window above;
    Bool override_redirect;
} XConfigureEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    union {
        char b[20];
        int16_t s[10];
        int32_t l[5];
    } data;
} XClientMessageEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window owner;
    Window requestor;
    Atom selection;
    Atom target;
    Atom property;
    Time time;
} XSelectionRequestEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window requestor;
    Atom selection;
    Atom target;
    Atom property;  // None: the owner refused
    Time time;
} XSelectionEvent;

typedef struct {
    int type;
    uint32_t serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom selection;
    Time time;
} XSelectionClearEvent;

typedef union _XEvent {
    int type;
    XAnyEvent xany;
    XKeyEvent xkey;
    XButtonEvent xbutton;
    XMotionEvent xmotion;
    XCrossingEvent xcrossing;
    XExposeEvent xexpose;
    XConfigureEvent xconfigure;
    XClientMessageEvent xclient;
    XSelectionRequestEvent xselectionrequest;
    XSelectionEvent xselection;
    XSelectionClearEvent xselectionclear;
    int32_t pad[24];
} XEvent;

typedef struct {
    int function;
    uint32_t plane_mask;
    uint32_t foreground;
    uint32_t background;
    int line_width;
    int line_style;
    int cap_style;
    int join_style;
    int fill_style;
    int fill_rule;
    int arc_mode;
    Pixmap tile;
    Pixmap stipple;
    int ts_x_origin;
    int ts_y_origin;
    Font font;
    int subwindow_mode;
    Bool graphics_exposures;
    int clip_x_origin;
    int clip_y_origin;
    Pixmap clip_mask;
    int dash_offset;
    char dashes;
} XGCValues;

typedef struct {
    uint32_t pixel;
    uint16_t red, green, blue;
    char flags;
    char pad;
} XColor;

typedef struct {
    int32_t lbearing;
    int32_t rbearing;
    int32_t width;
    int32_t ascent;
    int32_t descent;
    uint32_t attributes;
} XCharStruct;

typedef struct {
    Atom name;
    uint32_t card32;
} XFontProp;

typedef struct {
    Font fid;
    unsigned int direction;
    unsigned int min_char_or_byte2;
    unsigned int max_char_or_byte2;
    unsigned int min_byte1;
    unsigned int max_byte1;
    Bool all_chars_exist;
    unsigned int default_char;
    int n_properties;
    XFontProp* properties;
    XCharStruct min_bounds;
    XCharStruct max_bounds;
    XCharStruct* per_char;
    int ascent;
    int descent;
} XFontStruct;

// One piece of an XDrawText line: its characters go `delta` pixels after
// where the previous piece ended, in `font` (None: the GC's font; another
// becomes the GC's font from then on).
typedef struct {
    char* chars;
    int nchars;
    int delta;
    Font font;
} XTextItem;

typedef struct _XImage {
    int width, height;
    int xoffset;
    int format;
    char* data;
    int byte_order;
    int bitmap_unit;
    int bitmap_bit_order;
    int bitmap_pad;
    int depth;
    int bytes_per_line;
    int bits_per_pixel;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    XPointer obdata;
    struct funcs {
        struct _XImage* (*create_image)(Display*, Visual*, unsigned int, int, int, char*,
                                        unsigned int, unsigned int, int, int);
        int (*destroy_image)(struct _XImage*);
        uint32_t (*get_pixel)(struct _XImage*, int, int);
        int (*put_pixel)(struct _XImage*, int, int, uint32_t);
        struct _XImage* (*sub_image)(struct _XImage*, int, int, unsigned int, unsigned int);
        int (*add_pixel)(struct _XImage*, int32_t);
    } f;
} XImage;

typedef struct {
    int x, y;
    int width, height;
    int border_width;
    int depth;
    Visual* visual;
    Window root;
    int c_class;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    uint32_t backing_planes;
    uint32_t backing_pixel;
    Bool save_under;
    Colormap colormap;
    Bool map_installed;
    int map_state;
    int32_t all_event_masks;
    int32_t your_event_mask;
    int32_t do_not_propagate_mask;
    Bool override_redirect;
} XWindowAttributes;

typedef struct {
    int16_t x, y;
} XPoint;

typedef struct {
    int16_t x, y;
    uint16_t width, height;
} XRectangle;

typedef struct {
    int32_t flags;
    int x, y;
    int width, height;
    int min_width, min_height;
    int max_width, max_height;
    int width_inc, height_inc;
    struct {
        int x;
        int y;
    } min_aspect, max_aspect;
    int base_width, base_height;
    int win_gravity;
} XSizeHints;

typedef struct {
    XPointer compose_ptr;
    int chars_matched;
} XComposeStatus;

/* ---- Constants (Xlib's values) ---- */

#define None 0L
#define NoSymbol 0L
#define True 1
#define False 0
#define Success 0
#define AllPlanes ((uint32_t)0xFFFFFFFFu)

/* Event types */
#define KeyPress 2
#define KeyRelease 3
#define ButtonPress 4
#define ButtonRelease 5
#define MotionNotify 6
#define LeaveNotify 8
#define Expose 12
#define ConfigureNotify 22
#define SelectionClear 29
#define SelectionRequest 30
#define SelectionNotify 31
#define ClientMessage 33

/* Event masks */
#define NoEventMask 0L
#define KeyPressMask (1L << 0)
#define KeyReleaseMask (1L << 1)
#define ButtonPressMask (1L << 2)
#define ButtonReleaseMask (1L << 3)
#define LeaveWindowMask (1L << 5)
#define PointerMotionMask (1L << 6)
#define ExposureMask (1L << 15)
#define StructureNotifyMask (1L << 17)

/* Modifier and button state bits, buttons */
#define ShiftMask (1 << 0)
#define LockMask (1 << 1)
#define ControlMask (1 << 2)
#define Mod1Mask (1 << 3)
#define Button1Mask (1 << 8)
#define Button2Mask (1 << 9)
#define Button3Mask (1 << 10)
#define Button1 1
#define Button2 2
#define Button3 3
#define Button4 4
#define Button5 5

/* GC value-mask bits */
#define GCFunction (1L << 0)
#define GCPlaneMask (1L << 1)
#define GCForeground (1L << 2)
#define GCBackground (1L << 3)
#define GCLineWidth (1L << 4)
#define GCLineStyle (1L << 5)
#define GCCapStyle (1L << 6)
#define GCJoinStyle (1L << 7)
#define GCFillStyle (1L << 8)
#define GCFillRule (1L << 9)
#define GCTile (1L << 10)
#define GCStipple (1L << 11)
#define GCTileStipXOrigin (1L << 12)
#define GCTileStipYOrigin (1L << 13)
#define GCFont (1L << 14)
#define GCSubwindowMode (1L << 15)
#define GCGraphicsExposures (1L << 16)
#define GCClipXOrigin (1L << 17)
#define GCClipYOrigin (1L << 18)
#define GCClipMask (1L << 19)
#define GCDashOffset (1L << 20)
#define GCDashList (1L << 21)
#define GCArcMode (1L << 22)

/* GC functions */
#define GXclear 0x0
#define GXand 0x1
#define GXandReverse 0x2
#define GXcopy 0x3
#define GXandInverted 0x4
#define GXnoop 0x5
#define GXxor 0x6
#define GXor 0x7
#define GXnor 0x8
#define GXequiv 0x9
#define GXinvert 0xa
#define GXorReverse 0xb
#define GXcopyInverted 0xc
#define GXorInverted 0xd
#define GXnand 0xe
#define GXset 0xf

/* Line styles, caps, joins, arc modes */
#define LineSolid 0
#define LineOnOffDash 1
#define LineDoubleDash 2
#define CapNotLast 0
#define CapButt 1
#define CapRound 2
#define CapProjecting 3
#define JoinMiter 0
#define JoinRound 1
#define JoinBevel 2
#define ArcChord 0
#define ArcPieSlice 1

/* Polygon shapes, clip ordering */
#define Complex 0
#define Nonconvex 1
#define Convex 2
#define Unsorted 0
#define YSorted 1
#define YXSorted 2
#define YXBanded 3

/* Drawing and images */
#define CoordModeOrigin 0
#define CoordModePrevious 1
#define XYBitmap 0
#define XYPixmap 1
#define ZPixmap 2
#define LSBFirst 0
#define MSBFirst 1

/* Windows and visuals */
#define IsUnmapped 0
#define IsUnviewable 1
#define IsViewable 2
#define StaticGray 0
#define GrayScale 1
#define StaticColor 2
#define PseudoColor 3
#define TrueColor 4
#define DirectColor 5

/* Crossing modes and details */
#define NotifyNormal 0
#define NotifyGrab 1
#define NotifyUngrab 2
#define NotifyAncestor 0
#define NotifyVirtual 1
#define NotifyInferior 2
#define NotifyNonlinear 3
#define NotifyNonlinearVirtual 4

/* Properties and selections */
#define CurrentTime 0L
#define AnyPropertyType 0L
#define XA_PRIMARY ((Atom)1)
#define XA_ATOM ((Atom)4)
#define XA_STRING ((Atom)31)
#define PropModeReplace 0
#define PropModePrepend 1
#define PropModeAppend 2

/* Colour flags */
#define DoRed (1 << 0)
#define DoGreen (1 << 1)
#define DoBlue (1 << 2)

/* The layer has no connection descriptor to wait on; see QZXWaitForInput. */
#define ConnectionNumber(dpy) (-1)

/* ---- Keyboard symbols ---- */

#define XK_BackSpace 0xff08
#define XK_Tab 0xff09
#define XK_Return 0xff0d
#define XK_Escape 0xff1b
#define XK_Delete 0xffff
#define XK_Home 0xff50
#define XK_Left 0xff51
#define XK_Up 0xff52
#define XK_Right 0xff53
#define XK_Down 0xff54
#define XK_Prior 0xff55
#define XK_Page_Up 0xff55
#define XK_Next 0xff56
#define XK_Page_Down 0xff56
#define XK_End 0xff57
#define XK_Insert 0xff63
#define XK_ISO_Left_Tab 0xfe20
#define XK_Shift_L 0xffe1
#define XK_Shift_R 0xffe2
#define XK_Control_L 0xffe3
#define XK_Control_R 0xffe4
#define XK_Caps_Lock 0xffe5
#define XK_Alt_L 0xffe9
#define XK_Alt_R 0xffea

#define XK_KP_Enter 0xff8d
#define XK_KP_Multiply 0xffaa
#define XK_KP_Add 0xffab
#define XK_KP_Subtract 0xffad
#define XK_KP_Decimal 0xffae
#define XK_KP_Divide 0xffaf
#define XK_KP_0 0xffb0
#define XK_KP_1 0xffb1
#define XK_KP_2 0xffb2
#define XK_KP_3 0xffb3
#define XK_KP_4 0xffb4
#define XK_KP_5 0xffb5
#define XK_KP_6 0xffb6
#define XK_KP_7 0xffb7
#define XK_KP_8 0xffb8
#define XK_KP_9 0xffb9

#define XK_F1 0xffbe
#define XK_F2 0xffbf
#define XK_F3 0xffc0
#define XK_F4 0xffc1
#define XK_F5 0xffc2
#define XK_F6 0xffc3
#define XK_F7 0xffc4
#define XK_F8 0xffc5
#define XK_F9 0xffc6
#define XK_F10 0xffc7
#define XK_F11 0xffc8
#define XK_F12 0xffc9
#define XK_F13 0xffca
#define XK_F14 0xffcb
#define XK_F15 0xffcc
#define XK_F16 0xffcd
#define XK_F17 0xffce
#define XK_F18 0xffcf
#define XK_F19 0xffd0
#define XK_F20 0xffd1
#define XK_F21 0xffd2
#define XK_F22 0xffd3
#define XK_F23 0xffd4
#define XK_F24 0xffd5
#define XK_F35 0xffe0

/* Latin-1: the keysym of a printable ASCII character is its code. */
#define XK_space 0x0020
#define XK_exclam 0x0021
#define XK_quotedbl 0x0022
#define XK_numbersign 0x0023
#define XK_dollar 0x0024
#define XK_percent 0x0025
#define XK_ampersand 0x0026
#define XK_apostrophe 0x0027
#define XK_parenleft 0x0028
#define XK_parenright 0x0029
#define XK_asterisk 0x002a
#define XK_plus 0x002b
#define XK_comma 0x002c
#define XK_minus 0x002d
#define XK_period 0x002e
#define XK_slash 0x002f
#define XK_0 0x0030
#define XK_1 0x0031
#define XK_2 0x0032
#define XK_3 0x0033
#define XK_4 0x0034
#define XK_5 0x0035
#define XK_6 0x0036
#define XK_7 0x0037
#define XK_8 0x0038
#define XK_9 0x0039
#define XK_colon 0x003a
#define XK_semicolon 0x003b
#define XK_less 0x003c
#define XK_equal 0x003d
#define XK_greater 0x003e
#define XK_question 0x003f
#define XK_at 0x0040
#define XK_A 0x0041
#define XK_B 0x0042
#define XK_C 0x0043
#define XK_D 0x0044
#define XK_E 0x0045
#define XK_F 0x0046
#define XK_G 0x0047
#define XK_H 0x0048
#define XK_I 0x0049
#define XK_J 0x004a
#define XK_K 0x004b
#define XK_L 0x004c
#define XK_M 0x004d
#define XK_N 0x004e
#define XK_O 0x004f
#define XK_P 0x0050
#define XK_Q 0x0051
#define XK_R 0x0052
#define XK_S 0x0053
#define XK_T 0x0054
#define XK_U 0x0055
#define XK_V 0x0056
#define XK_W 0x0057
#define XK_X 0x0058
#define XK_Y 0x0059
#define XK_Z 0x005a
#define XK_bracketleft 0x005b
#define XK_backslash 0x005c
#define XK_bracketright 0x005d
#define XK_asciicircum 0x005e
#define XK_underscore 0x005f
#define XK_grave 0x0060
#define XK_a 0x0061
#define XK_b 0x0062
#define XK_c 0x0063
#define XK_d 0x0064
#define XK_e 0x0065
#define XK_f 0x0066
#define XK_g 0x0067
#define XK_h 0x0068
#define XK_i 0x0069
#define XK_j 0x006a
#define XK_k 0x006b
#define XK_l 0x006c
#define XK_m 0x006d
#define XK_n 0x006e
#define XK_o 0x006f
#define XK_p 0x0070
#define XK_q 0x0071
#define XK_r 0x0072
#define XK_s 0x0073
#define XK_t 0x0074
#define XK_u 0x0075
#define XK_v 0x0076
#define XK_w 0x0077
#define XK_x 0x0078
#define XK_y 0x0079
#define XK_z 0x007a
#define XK_braceleft 0x007b
#define XK_bar 0x007c
#define XK_braceright 0x007d
#define XK_asciitilde 0x007e

/* ---- Display, screen, lock and flushing ---- */

Status XInitThreads(void);
Display* XOpenDisplay(const char*);  // null when the platform has no screen
int XCloseDisplay(Display*);
int XLockDisplay(Display*);
int XUnlockDisplay(Display*);
int XFlush(Display*);
int XSync(Display*, Bool discard);
uint32_t XNextRequest(Display*);
Bool XQueryExtension(Display*, const char*, int* major_opcode, int* first_event, int* first_error);
int XFree(void*);

/* The screen macros of Xlib, as functions. */
int QZXDefaultScreen(Display*);
Window QZXRootWindow(Display*, int screen);
uint32_t QZXBlackPixel(Display*, int screen);
uint32_t QZXWhitePixel(Display*, int screen);
int QZXDefaultDepth(Display*, int screen);
Visual* QZXDefaultVisual(Display*, int screen);
GC QZXDefaultGC(Display*, int screen);
Colormap QZXDefaultColormap(Display*, int screen);
int QZXDisplayWidth(Display*, int screen);
int QZXDisplayHeight(Display*, int screen);

/* The wait for input that select() on ConnectionNumber gives with Xlib: waits
   up to timeout_ms milliseconds (a negative value: without limit) for
   window-system input for the calling thread. Returns 1 when input is
   waiting or events are already queued (at once in that case), 0 when the
   time ran out, -1 without a display or when the wait fails. Holds no lock
   while it waits. */
int QZXWaitForInput(Display*, int timeout_ms);
/* Nonzero once the window system has gone away under the display (the X
   server closed on Linux): the close request the loop then receives was not
   the user's. Stays set after XCloseDisplay. */
int QZXDisplayLost(Display*);

/* ---- Windows ---- */

Window XCreateSimpleWindow(Display*, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border_width, uint32_t border,
                           uint32_t background);
int XDestroyWindow(Display*, Window);
int XMapWindow(Display*, Window);
int XUnmapWindow(Display*, Window);
int XStoreName(Display*, Window, const char*);
int XSelectInput(Display*, Window, int32_t event_mask);
Status XSetWMProtocols(Display*, Window, Atom* protocols, int count);
void XSetWMNormalHints(Display*, Window, XSizeHints*);
/* Properties are kept for the program's own windows. Format 32 data are
   32-bit values (our Atom), not Xlib's longs. _NET_WM_STATE has an effect:
   _NET_WM_STATE_FULLSCREEN in it, set before the window maps, makes the
   window cover the screen. */
int XChangeProperty(Display*, Window, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int nelements);
int XGetWindowProperty(Display*, Window, Atom property, long long_offset, long long_length,
                       Bool del, Atom req_type, Atom* actual_type, int* actual_format,
                       unsigned long* nitems, unsigned long* bytes_after, unsigned char** prop);
int XDeleteProperty(Display*, Window, Atom property);

/* ---- Selections ----
   CLIPBOARD is the system clipboard, text only (UTF8_STRING, STRING,
   TARGETS). Taking it sends the new owner one SelectionRequest for
   UTF8_STRING, whose answer (the property and the SelectionNotify sent to
   the requestor) puts the text on the clipboard at once; no further
   requests or SelectionClear follow. XConvertSelection answers at once
   with a SelectionNotify. Other selections only keep their owner. */
int XSetSelectionOwner(Display*, Atom selection, Window owner, Time);
Window XGetSelectionOwner(Display*, Atom selection);
int XConvertSelection(Display*, Atom selection, Atom target, Atom property, Window requestor, Time);
Status XSendEvent(Display*, Window, Bool propagate, int32_t event_mask, XEvent*);
Status XGetWindowAttributes(Display*, Window, XWindowAttributes*);
Status XGetGeometry(Display*, Drawable, Window* root, int* x, int* y, unsigned int* width,
                    unsigned int* height, unsigned int* border_width, unsigned int* depth);
int XClearWindow(Display*, Window);
int XClearArea(Display*, Window, int x, int y, unsigned int width, unsigned int height,
               Bool exposures);
int XResizeWindow(Display*, Window, unsigned int width, unsigned int height);
int XMoveWindow(Display*, Window, int x, int y);
int XMoveResizeWindow(Display*, Window, int x, int y, unsigned int width, unsigned int height);
int XRaiseWindow(Display*, Window);
int XSetWindowBackground(Display*, Window, uint32_t background_pixel);

/* ---- Events ---- */

int XPending(Display*);
int XNextEvent(Display*, XEvent*);
int XPeekEvent(Display*, XEvent*);
Bool XCheckTypedEvent(Display*, int event_type, XEvent*);
Bool XCheckMaskEvent(Display*, int32_t event_mask, XEvent*);
int XLookupString(XKeyEvent*, char* buffer, int bytes_buffer, KeySym*, XComposeStatus*);
KeySym XLookupKeysym(XKeyEvent*, int index);

/* ---- Pixmaps and graphics contexts ---- */

Pixmap XCreatePixmap(Display*, Drawable, unsigned int width, unsigned int height,
                     unsigned int depth);
Pixmap XCreateBitmapFromData(Display*, Drawable, const char* data, unsigned int width,
                             unsigned int height);
int XFreePixmap(Display*, Pixmap);
GC XCreateGC(Display*, Drawable, uint32_t valuemask, XGCValues*);
int XChangeGC(Display*, GC, uint32_t valuemask, XGCValues*);
int XFreeGC(Display*, GC);
int XSetForeground(Display*, GC, uint32_t);
int XSetBackground(Display*, GC, uint32_t);
int XSetFunction(Display*, GC, int);
int XSetFont(Display*, GC, Font);
int XSetLineAttributes(Display*, GC, unsigned int line_width, int line_style, int cap_style,
                       int join_style);
int XSetClipMask(Display*, GC, Pixmap);
int XSetClipOrigin(Display*, GC, int, int);
int XSetClipRectangles(Display*, GC, int clip_x_origin, int clip_y_origin, XRectangle*, int n,
                       int ordering);

/* ---- Drawing ---- */

int XDrawPoint(Display*, Drawable, GC, int x, int y);
int XDrawPoints(Display*, Drawable, GC, XPoint*, int npoints, int mode);
int XDrawLine(Display*, Drawable, GC, int x1, int y1, int x2, int y2);
int XDrawLines(Display*, Drawable, GC, XPoint*, int npoints, int mode);
int XDrawRectangle(Display*, Drawable, GC, int x, int y, unsigned int width, unsigned int height);
int XDrawRectangles(Display*, Drawable, GC, XRectangle*, int n);
int XFillRectangle(Display*, Drawable, GC, int x, int y, unsigned int width, unsigned int height);
int XFillRectangles(Display*, Drawable, GC, XRectangle*, int n);
int XDrawArc(Display*, Drawable, GC, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2);
int XFillArc(Display*, Drawable, GC, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2);
int XFillPolygon(Display*, Drawable, GC, XPoint*, int npoints, int shape, int mode);
int XCopyArea(Display*, Drawable src, Drawable dest, GC, int src_x, int src_y, unsigned int width,
              unsigned int height, int dest_x, int dest_y);

/* ---- Fonts and text ---- */

XFontStruct* XLoadQueryFont(Display*, const char* name);
int XFreeFont(Display*, XFontStruct*);
int XTextWidth(XFontStruct*, const char*, int count);
int XDrawString(Display*, Drawable, GC, int x, int y, const char*, int length);
int XDrawImageString(Display*, Drawable, GC, int x, int y, const char*, int length);
int XDrawText(Display*, Drawable, GC, int x, int y, XTextItem* items, int nitems);

/* ---- Colours, atoms and keyboard symbols ---- */

Status XAllocColor(Display*, Colormap, XColor*);
Status XQueryColor(Display*, Colormap, XColor*);
Status XAllocNamedColor(Display*, Colormap, const char* name, XColor* screen_def,
                        XColor* exact_def);
Atom XInternAtom(Display*, const char* name, Bool only_if_exists);
char* XGetAtomName(Display*, Atom);
KeySym XStringToKeysym(const char*);
const char* XKeysymToString(KeySym);

/* ---- Images ---- */

XImage* XCreateImage(Display*, Visual*, unsigned int depth, int format, int offset, char* data,
                     unsigned int width, unsigned int height, int bitmap_pad, int bytes_per_line);
int XDestroyImage(XImage*);
uint32_t XGetPixel(XImage*, int x, int y);
int XPutPixel(XImage*, int x, int y, uint32_t pixel);
int XPutImage(Display*, Drawable, GC, XImage*, int src_x, int src_y, int dest_x, int dest_y,
              unsigned int width, unsigned int height);
XImage* XGetImage(Display*, Drawable, int x, int y, unsigned int width, unsigned int height,
                  uint32_t plane_mask, int format);
/* Into dest_image at (dest_x, dest_y), which a 32-bit image must hold
   whole; dest_image, or null when it cannot. */
XImage* XGetSubImage(Display*, Drawable, int x, int y, unsigned int width, unsigned int height,
                     uint32_t plane_mask, int format, XImage* dest_image, int dest_x, int dest_y);

/* ---- Child processes (Win32 bookkeeping for Unix-style parents) ---- */

/* handle is the Win32 process handle; the registry owns it from here on. */
int qz_win32_register_child(int pid, void* handle);
int qz_win32_child_exited(int pid, int* status);  // pid, 0 while running, -1
int qz_win32_kill_child(int pid);                 // 0 terminated, -1 otherwise

#ifdef __cplusplus
}
#endif
