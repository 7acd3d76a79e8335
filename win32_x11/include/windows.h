// The Win32 interface as implemented on Linux by win32_x11: only what the
// Xlib layer calls, with Win32's names, signatures and constant values, so
// that code written for Win32 compiles unchanged here and on Windows.
//
// Start reading at win32/base.h; each header below covers one service.
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/text.h"
#include "win32/user.h"
