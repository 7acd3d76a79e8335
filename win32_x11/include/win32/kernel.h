// Win32 kernel calls (see the sections of windows.h).
#pragma once

#include "base.h"
