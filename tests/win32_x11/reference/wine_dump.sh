#!/bin/sh
# wine_dump.sh OUT COMPILER-ARGS...: compiles a dumper with mingw-w64
# against the real Windows headers (-O1 -static and the arguments), runs it
# under Wine with the path of its output file as its argument, and writes
# that output to OUT with Unix line ends. Uses the WINEPREFIX given or a
# private one; starts a private Xvfb when DISPLAY is unset.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$1
shift
work=$(mktemp -d)
. "$root/scripts/xvfb.sh"
trap 'rm -rf "$work"; stop_xvfb' EXIT
x86_64-w64-mingw32-g++-posix -O1 -static -o "$work/dump.exe" "$@"
[ -n "${DISPLAY:-}" ] || start_xvfb
export WINEPREFIX="${WINEPREFIX:-$work/prefix}" WINEDEBUG=-all
wine "$work/dump.exe" 'Z:\'"$(echo "$work" | tr / '\\')"'\out.txt' >/dev/null 2>&1 </dev/null
mkdir -p "$(dirname "$out")"
tr -d '\r' < "$work/out.txt" > "$out"
echo "wrote $out"
