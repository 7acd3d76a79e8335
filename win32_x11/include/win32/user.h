// Win32 user calls: window classes and windows, the message queue, painting,
// keyboard and mouse input, and waiting for input.
//
// On X11 a top-level window is one X window and the window manager owns the
// decorations, so a window's outer size is its client size.
#pragma once

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Types ----

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Milliseconds in 32 bits, wrapping after about 49.7 days; subtract two times as DWORDs
    // instead of comparing them.
    DWORD time;
    // In screen coordinates, whereas the position in a mouse-move or button message's lParam is
    // relative to the client area.
    POINT pt;
} MSG, *LPMSG;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    // The area to repaint, in client coordinates.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWNDCLASSEXW {
    // Callers set this to sizeof(WNDCLASSEXW) before registering the class.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW;

typedef struct tagCREATESTRUCTW {
    // Carries the last argument of CreateWindowExW. A window procedure receives this structure
    // through lParam in WM_NCCREATE and WM_CREATE, the usual moment to store an object pointer
    // under GWLP_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height precedes width and y precedes x, the reverse of CreateWindowExW's parameters, so
    // positional initialisers are easily swapped.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW;

// ---- Resource and parameter helpers ----

#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
// A 16-bit number dressed as a string pointer: callees must recognise the small value and not read
// through it.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_HAND MAKEINTRESOURCEW(32649)

#define WHEEL_DELTA 120
// HIWORD is unsigned, so the cast restores the sign: a wParam of 0xFF880000 gives 0xFF88, which
// becomes -120, one notch towards the user.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))

// ---- Window messages ----

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_SETTEXT 0x000C
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Makes GetMessageW return zero and so ends the loop; it belongs to the thread's queue and reaches
// no window procedure.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
// Arrives before WM_CREATE, and returning FALSE stops the creation. WM_NCDESTROY is its
// counterpart after WM_DESTROY, the place to release per-window data.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
// Keys pressed with Alt held come as the SYS variants, so a handler for WM_KEYDOWN alone misses
// them.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112
// Shares its value with WM_MOUSEMOVE, as WM_KEYFIRST does with WM_KEYDOWN: it marks the start of a
// filter range and cannot be a separate case in a switch.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Takes the place of the second WM_LBUTTONDOWN, and only for classes registered with CS_DBLCLKS.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3
#define WM_USER 0x0400

// Win32 uses the low four bits of a WM_SYSCOMMAND wParam itself, so mask with 0xFFF0 before
// comparing.
#define SC_CLOSE 0xF060
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// Key message lparam bits, as seen from HIWORD(lparam).
#define KF_EXTENDED 0x0100
// Against the full lParam these shift up by 16: KF_ALTDOWN is bit 29, KF_REPEAT bit 30 and KF_UP
// bit 31.
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// ---- Virtual keys ----

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// Key messages carry the side-neutral codes for Shift, Control and Alt; the left and right codes
// from VK_LSHIFT on serve key-state queries. Letters and digits need no macro, their codes being
// the ASCII capitals and digits.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// The numbered OEM keys yield different characters on different keyboard layouts, so text should
// come from WM_CHAR and not from these codes.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// ---- Window, class and positioning styles ----

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// Includes the WS_BORDER bit. A caption is present only if (style & WS_CAPTION) == WS_CAPTION; a
// nonzero result may be just a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// The smallest int, a marker and not a coordinate: test for it before doing arithmetic on a
// position or size.
#define CW_USEDEFAULT ((int)0x80000000)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// The NO flags switch things off, so flags of 0 apply position, size and stacking order together.
// To move only, pass SWP_NOSIZE | SWP_NOZORDER.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

// These four are markers for the insert-after argument of SetWindowPos, not real windows. HWND_TOP
// equals a null handle, so null there means the top.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// Negative indexes name built-in slots; from zero upwards an index is a byte offset into the
// cbWndExtra space.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWLP_USERDATA (-21)

// ---- Mouse key flags, queue status, waiting ----

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_TOUCH 0x0800
#define QS_POINTER 0x1000
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT | QS_TOUCH | QS_POINTER)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
// QS_ALLEVENTS plus QS_SENDMESSAGE: 0x1CBF | 0x0040 = 0x1CFF. QS_ALLPOSTMESSAGE is in neither.
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
// Lets the wait return for input already seen but still queued. Without it, a message that was
// peeked at and left there does not end the wait.
#define MWMO_INPUTAVAILABLE 0x0004

#ifndef INFINITE
// kernel.h defines the same five names without guards. If it is included after this header, the
// redefinition is valid only while both definitions match token for token, so change them
// together.
#define INFINITE 0xFFFFFFFF
#endif
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000L
#endif
#ifndef WAIT_ABANDONED_0
#define WAIT_ABANDONED_0 0x00000080L
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258L
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#endif

// ---- System metrics ----

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43

// ---- Window classes and windows ----

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW*);
HWND WINAPI CreateWindowExW(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                            HINSTANCE, LPVOID);
BOOL WINAPI DestroyWindow(HWND);
BOOL WINAPI IsWindow(HWND);
BOOL WINAPI IsWindowVisible(HWND);
// Zero is both the failure result and a possible stored value; clear the last error first and
// check it afterwards to tell them apart.
LONG_PTR WINAPI GetWindowLongPtrW(HWND, int);
LONG_PTR WINAPI SetWindowLongPtrW(HWND, int, LONG_PTR);
// Returns whether the window was visible before, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND, int);
BOOL WINAPI UpdateWindow(HWND);
BOOL WINAPI SetWindowPos(HWND, HWND, int, int, int, int, UINT);
BOOL WINAPI SetForegroundWindow(HWND);
BOOL WINAPI SetWindowTextW(HWND, LPCWSTR);
BOOL WINAPI GetWindowRect(HWND, LPRECT);
BOOL WINAPI GetClientRect(HWND, LPRECT);
BOOL WINAPI AdjustWindowRect(LPRECT, DWORD, BOOL);
BOOL WINAPI InvalidateRect(HWND, const RECT*, BOOL);
LRESULT WINAPI DefWindowProcW(HWND, UINT, WPARAM, LPARAM);
int WINAPI GetSystemMetrics(int);
HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR);
HMODULE WINAPI GetModuleHandleW(LPCWSTR);

// ---- Messages ----

BOOL WINAPI PeekMessageW(LPMSG, HWND, UINT, UINT, UINT);
DWORD WINAPI GetMessagePos(void);
// Returns -1 on error, which counts as true: a loop should test for a result greater than zero.
BOOL WINAPI GetMessageW(LPMSG, HWND, UINT, UINT);
// Goes before DispatchMessageW: it posts the WM_CHAR that belongs to a key press and leaves the
// message itself unchanged.
BOOL WINAPI TranslateMessage(const MSG*);
LRESULT WINAPI DispatchMessageW(const MSG*);
// Returns only once the window procedure has handled the message; PostMessageW queues it and
// returns at once.
LRESULT WINAPI SendMessageW(HWND, UINT, WPARAM, LPARAM);
BOOL WINAPI PostMessageW(HWND, UINT, WPARAM, LPARAM);
void WINAPI PostQuitMessage(int);

// ---- Waiting ----

BOOL WINAPI WaitMessage(void);
// A result of WAIT_OBJECT_0 + i names handle i, and WAIT_OBJECT_0 plus the handle count means
// input. With one handle, 0 is the handle and 1 is input.
DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD, const HANDLE*, DWORD, DWORD, DWORD);

// ---- Painting and window device contexts ----

HDC WINAPI GetDC(HWND);
int WINAPI ReleaseDC(HWND, HDC);
// Each call needs a matching EndPaint, and the pair belongs in WM_PAINT only; elsewhere GetDC with
// ReleaseDC is used.
HDC WINAPI BeginPaint(HWND, LPPAINTSTRUCT);
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*);

// ---- Keyboard ----

SHORT WINAPI GetKeyState(int);
BOOL WINAPI GetKeyboardState(BYTE*);
HKL WINAPI GetKeyboardLayout(DWORD);
// A negative result reports a dead key, zero no translation, and a positive one the number of
// characters written.
int WINAPI ToUnicodeEx(UINT, UINT, const BYTE*, LPWSTR, int, UINT, HKL);

// ---- Clipboard (text only: CF_UNICODETEXT) ----

#define CF_UNICODETEXT 13

BOOL WINAPI OpenClipboard(HWND);
BOOL WINAPI CloseClipboard(void);
BOOL WINAPI EmptyClipboard(void);
// Call after OpenClipboard and EmptyClipboard. On success the system owns the memory and the
// caller must not free it; on failure it stays the caller's.
HANDLE WINAPI SetClipboardData(UINT, HANDLE);
// The handle remains the clipboard's: copy the text out before CloseClipboard and do not free it.
HANDLE WINAPI GetClipboardData(UINT);
BOOL WINAPI IsClipboardFormatAvailable(UINT);

// ---- Mouse ----

BOOL WINAPI GetCursorPos(LPPOINT);
BOOL WINAPI ScreenToClient(HWND, LPPOINT);
BOOL WINAPI ClientToScreen(HWND, LPPOINT);
// Sends mouse input to this window even outside its bounds, so a drag sees its button release.
// Losing the capture is announced by WM_CAPTURECHANGED.
HWND WINAPI SetCapture(HWND);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
UINT WINAPI GetDoubleClickTime(void);

#define TME_LEAVE 0x00000002
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000

typedef struct tagTRACKMOUSEEVENT {
    // Set to sizeof(TRACKMOUSEEVENT) before the call. A request is used up by the WM_MOUSELEAVE it
    // produces and must be made again when the pointer returns.
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// TME_LEAVE only: hover tracking is not offered.
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT);

#ifdef __cplusplus
}
#endif
