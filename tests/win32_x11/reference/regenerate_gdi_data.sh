#!/bin/sh
# Rebuilds tests/win32_x11/data/gdi_reference.txt (or the file named by the
# argument): gdi_dump.cpp built with mingw-w64 and run under Wine.
here=$(cd "$(dirname "$0")" && pwd)
exec sh "$here/wine_dump.sh" "${1:-$here/../data/gdi_reference.txt}" -std=c++17 \
    "$here/gdi_dump.cpp" -lgdi32
