// Win32 gdi calls (see the sections of windows.h).
#pragma once

#include "base.h"
