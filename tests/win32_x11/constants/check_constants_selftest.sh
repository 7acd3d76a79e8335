#!/bin/sh
# Shows that check_constants.sh catches faults: against a fake header with
# one wrong value, one missing name and a name nobody defines it must
# fail and name exactly those three entries, and it must pass the entries that agree.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir "$tmp/lists" "$tmp/include"
printf 'FW_BOLD\nCP_UTF8\nERROR_SUCCESS\nNO_SUCH_CONSTANT_ANYWHERE\nFW_THIN\nRGB(1, 2, 3)\n' > "$tmp/lists/a.txt"
cat > "$tmp/include/windows.h" <<'H'
#define FW_BOLD 701
#define CP_UTF8 65001
#define ERROR_SUCCESS 0L
#define RGB(r, g, b) ((r) | ((g) << 8) | ((b) << 16))
H
: > "$tmp/include/windowsx.h"
if CONSTANTS_DIR="$tmp/lists" OURS_INCLUDE="$tmp/include" sh "$here/check_constants.sh" \
    > "$tmp/out" 2>&1; then
    echo "selftest: the checker passed a wrong value"
    cat "$tmp/out"
    exit 1
fi
cat "$tmp/out"
grep -q '^DIFFERS: FW_BOLD: Windows 700, ours 701$' "$tmp/out"
grep -q '^MISSING on both sides: NO_SUCH_CONSTANT_ANYWHERE$' "$tmp/out"
grep -q '^MISSING in win32_x11: FW_THIN (Windows: 100)$' "$tmp/out"
if grep -q 'CP_UTF8\|ERROR_SUCCESS\|RGB' "$tmp/out"; then
    echo "selftest: agreeing entries were reported"
    exit 1
fi
echo "selftest: ok"
