// Win32 user calls (see the sections of windows.h).
#pragma once

#include "base.h"
