#!/bin/sh
# Compiles the Win32 programs given as arguments unchanged against the real
# Windows headers (mingw-w64) and against win32_x11/include, with warnings
# as errors on both sides. Exit 1 if either side fails.
# Environment: MINGW_CXX, CXX and OURS_INCLUDE as for check_constants.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
mingw=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
cxx=${CXX:-g++}
ours=${OURS_INCLUDE:-$root/win32_x11/include}
status=0
for src in "$@"; do
    if ! "$mingw" -std=c++20 -Wall -Wextra -Werror -fsyntax-only "$src"; then
        echo "compile_both: $src does not build against the Windows headers"
        status=1
    fi
    if ! "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I "$ours" "$src"; then
        echo "compile_both: $src does not build against win32_x11"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "compile_both: $# program(s) build on both sides"
exit "$status"
