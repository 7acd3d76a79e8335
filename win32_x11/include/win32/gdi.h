// Win32 GDI calls: device contexts, bitmaps, pens, brushes, regions and
// drawing into 32-bit device-independent bitmaps.
//
// Drawing is aliased and follows Windows' pixel rules: lines leave out their
// end point, closed shapes leave out their right and bottom edges.
#pragma once

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Types ----

typedef struct tagBITMAPINFOHEADER {
    // Win32 callers set this to the header's own size: one DWORD, two LONGs, two WORDs and six
    // more 32-bit fields, 40 bytes.
    DWORD biSize;
    LONG biWidth;
    // The sign gives the row order: positive means the bottom row comes first in memory, negative
    // the top row. A height of -480 is 480 rows stored top down.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

// Blue comes first in memory, so a pixel read as a little-endian 32-bit word is 0x00RRGGBB, while
// a COLORREF is 0x00BBGGRR. Pure red is 0x00FF0000 here but 0x000000FF from RGB(255, 0, 0), so red
// and blue must be swapped between the two.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a table of variable length: sizeof counts one entry, and a longer table needs
    // room allocated behind it.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

// ---- Colours ----

#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
// For RGB(0x11, 0x22, 0x33), which is 0x00332211, the WORD cast leaves 0x2211 and the shift then
// yields 0x22.
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))
// RGB leaves the top byte zero, so no colour it builds, not even white (0x00FFFFFF), equals this.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL

// ---- Bitmaps ----

#define BI_RGB 0L
#define DIB_RGB_COLORS 0

// ---- Stock objects ----

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// ---- Pens and brushes ----

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs four fields, each read through its own mask. PS_GEOMETRIC | PS_JOIN_MITER |
// PS_ENDCAP_FLAT | PS_DASH is 0x00012201, and this mask leaves 1, PS_DASH.
#define PS_STYLE_MASK 0x0000000F
// Zero, like PS_JOIN_ROUND and PS_COSMETIC: it cannot be tested as a bit, only by comparing the
// masked field.
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// ---- Raster operations ----

#define R2_BLACK 1
// Each R2 code less one is a truth table whose bit number is 2 * pen + destination. R2_XORPEN
// gives 6, binary 0110: set where exactly one of the two is set.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// The third byte is a truth table with bit number 4 * pattern + 2 * source + destination; 0xCC is
// set wherever the source is. These are for BitBlt and are not interchangeable with the R2 codes.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// ---- Regions ----

#define ERROR 0
// An empty region is a nonzero result; only ERROR is zero. A plain truth test therefore tells
// failure from success, not empty from filled.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The first source less the second, so unlike AND, OR and XOR the order of the sources matters.
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    // The rectangles start here and run past the declared end. Three of them take 3 * 16 = 48
    // bytes after the 32-byte header, so the block needs 80.
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

// Maps x to eM11 * x + eM21 * y + eDx and y to eM12 * x + eM22 * y + eDy.
typedef struct tagXFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
} XFORM, *PXFORM, *LPXFORM;

// ---- Text background modes ----

#define TRANSPARENT 1
#define OPAQUE 2

// ---- Device contexts and objects ----

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
HDC WINAPI CreateCompatibleDC(HDC);
BOOL WINAPI DeleteDC(HDC);
// Returns the object it displaces; callers keep that and select it back before deleting their own.
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ);
BOOL WINAPI DeleteObject(HGDIOBJ);
HGDIOBJ WINAPI GetStockObject(int);
HPEN WINAPI CreatePen(int, int, COLORREF);
HPEN WINAPI ExtCreatePen(DWORD, DWORD, const LOGBRUSH*, DWORD, const DWORD*);
HBRUSH WINAPI CreateSolidBrush(COLORREF);
BOOL WINAPI GdiFlush(void);

// ---- Device-context state ----

int WINAPI SetROP2(HDC, int);
int WINAPI GetROP2(HDC);
COLORREF WINAPI SetTextColor(HDC, COLORREF);
COLORREF WINAPI SetBkColor(HDC, COLORREF);
int WINAPI SetBkMode(HDC, int);
UINT WINAPI SetTextAlign(HDC, UINT);
BOOL WINAPI MoveToEx(HDC, int, int, LPPOINT);

// ---- Regions and clipping ----

HRGN WINAPI CreateRectRgn(int, int, int, int);
BOOL WINAPI SetRectRgn(HRGN, int, int, int, int);
int WINAPI CombineRgn(HRGN, HRGN, HRGN, int);
HRGN WINAPI ExtCreateRegion(const XFORM*, DWORD, const RGNDATA*);
int WINAPI GetRgnBox(HRGN, LPRECT);
int WINAPI SelectClipRgn(HDC, HRGN);

// ---- Drawing ----

BOOL WINAPI LineTo(HDC, int, int);
BOOL WINAPI Polyline(HDC, const POINT*, int);
BOOL WINAPI Polygon(HDC, const POINT*, int);
BOOL WINAPI Rectangle(HDC, int, int, int, int);
BOOL WINAPI Ellipse(HDC, int, int, int, int);
BOOL WINAPI Arc(HDC, int, int, int, int, int, int, int, int);
BOOL WINAPI Pie(HDC, int, int, int, int, int, int, int, int);
BOOL WINAPI Chord(HDC, int, int, int, int, int, int, int, int);
int WINAPI FillRect(HDC, const RECT*, HBRUSH);
BOOL WINAPI SetPixelV(HDC, int, int, COLORREF);
COLORREF WINAPI GetPixel(HDC, int, int);
BOOL WINAPI BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD);

#ifdef __cplusplus
}
#endif
