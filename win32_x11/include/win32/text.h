// Win32 text calls: fonts, text metrics and extents, drawing text, and the
// UTF-8 conversions.
//
// WCHAR is wchar_t (UTF-32 here): one WCHAR per code point; see base.h.
#pragma once

#include "base.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Font description ----

#define LF_FACESIZE 32

// Weights run from 0 to 1000 in Win32; zero leaves the choice to the font mapper.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define FF_DONTCARE 0x00
// Families use the high four bits and pitches the low two, so both share one byte: FF_MODERN |
// FIXED_PITCH is 0x31.
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

typedef struct tagLOGFONTW {
    // Positive asks for a cell height, negative for a character height without internal leading,
    // and zero for a default.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, counterclockwise: 900 makes text run upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminator counts, which leaves 31 characters for the name.
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *LPLOGFONTW;

// ---- Fonts ----

HFONT WINAPI CreateFontW(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD, LPCWSTR);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW*);

// ---- Metrics and extents ----

// Windows' quirk: this bit set means variable pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

typedef struct tagTEXTMETRICW {
    // Equals tmAscent + tmDescent; internal leading lies inside it, external leading does not.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    // The low four bits hold TMPF flags, the high four an FF family; these low bits do not mean
    // what they do in lfPitchAndFamily.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

BOOL WINAPI GetTextMetricsW(HDC, LPTEXTMETRICW);
BOOL WINAPI GetTextExtentPoint32W(HDC, LPCWSTR, int, LPSIZE);

// ---- Drawing ----

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, as TA_BASELINE (24) contains TA_BOTTOM (8). Compare the whole masked
// field: testing bit 2 alone takes centred text for right-aligned.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

BOOL WINAPI TextOutW(HDC, int, int, LPCWSTR, int);

// ---- Character conversion ----

#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// A source length of -1 means zero-terminated, and the count returned then includes the
// terminator. An output size of 0 only asks for the size needed.
int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR, int, LPWSTR, int);
// With CP_UTF8, Win32 requires the last two arguments to be null.
int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR, int, LPSTR, int, LPCSTR, LPBOOL);

#ifdef __cplusplus
}
#endif
