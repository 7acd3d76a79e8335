// Basic Win32 types, handles and helper macros.
//
// Widths follow Windows, not the Linux ABI: LONG and DWORD are 32 bits,
// pointer-sized types are pointer-sized. WCHAR is wchar_t so that L""
// literals work on both platforms; here that is UTF-32, so one WCHAR holds
// any code point and no surrogate pairs occur (see README).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BOOL* LPBOOL;
typedef DWORD* LPDWORD;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

#define TRUE 1
#define FALSE 0

// Handles are distinct pointer types, as with STRICT on Windows, so that
// passing the wrong kind is a compile error on both platforms.
#define WIN32_X11_HANDLE(name) \
    struct name##__;           \
    typedef struct name##__* name
typedef void* HANDLE;
typedef void* HGDIOBJ;
WIN32_X11_HANDLE(HWND);
WIN32_X11_HANDLE(HDC);
WIN32_X11_HANDLE(HBITMAP);
WIN32_X11_HANDLE(HPEN);
WIN32_X11_HANDLE(HBRUSH);
WIN32_X11_HANDLE(HRGN);
WIN32_X11_HANDLE(HFONT);
WIN32_X11_HANDLE(HINSTANCE);
WIN32_X11_HANDLE(HICON);
WIN32_X11_HANDLE(HMENU);
WIN32_X11_HANDLE(HKL);
#undef WIN32_X11_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define MAKELONG(a, b)                                                                         \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) \
                                                      << 16))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

#ifdef __cplusplus
}
#endif
