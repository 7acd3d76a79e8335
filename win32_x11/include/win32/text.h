// Win32 text calls (see the sections of windows.h).
#pragma once

#include "base.h"
