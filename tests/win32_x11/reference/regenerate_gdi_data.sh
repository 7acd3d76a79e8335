#!/bin/sh
# Rebuilds tests/win32_x11/data/gdi_reference.txt: compiles gdi_dump.cpp with
# mingw-w64 against the real Windows headers and runs it under Wine in a
# private prefix. Needs x86_64-w64-mingw32-g++-posix and wine; Wine may want
# an X display, so one private Xvfb is started when DISPLAY is unset.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
x86_64-w64-mingw32-g++-posix -std=c++17 -O1 -static -o "$work/gdi_dump.exe" "$here/gdi_dump.cpp" -lgdi32
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :${GDI_XVFB_DISPLAY:-41} -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:${GDI_XVFB_DISPLAY:-41}
    sleep 1
fi
export WINEPREFIX="${WINEPREFIX:-$work/prefix}" WINEDEBUG=-all
wine "$work/gdi_dump.exe" 'Z:\'"$(echo "$work" | tr / '\\')"'\out.txt' >/dev/null 2>&1
mkdir -p "$here/../data"
tr -d '\r' < "$work/out.txt" > "$here/../data/gdi_reference.txt"
echo "wrote $here/../data/gdi_reference.txt"
