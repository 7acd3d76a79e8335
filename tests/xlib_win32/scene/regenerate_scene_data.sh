#!/bin/sh
# Rebuilds tests/xlib_win32/data/xlib_scene.txt (or the file named by the
# argument): scene_dump.cpp and xlib_win32 built with mingw-w64 and run
# under Wine, so that the scene is drawn on Windows' GDI.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
exec sh "$root/tests/win32_x11/reference/wine_dump.sh" "${1:-$here/../data/xlib_scene.txt}" \
    -std=c++20 -I"$root" "$here/scene_dump.cpp" "$root"/xlib_win32/*.cpp -luser32 -lgdi32
