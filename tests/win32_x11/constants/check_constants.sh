#!/bin/sh
# Compares the values of the constants and macro expressions listed in
# *.txt beside this script (one per line, # starts a comment) between the
# real Windows headers (mingw-w64) and our win32_x11/include. Each entry
# becomes `extern "C" const long long k_N = (long long)(ENTRY);` in one
# source, compiled to assembly by both compilers; the values are read back
# from the .quad data. Exit 1 lists every entry that differs or that only
# one side (or neither) defines.
#
# Environment: MINGW_CXX (default x86_64-w64-mingw32-g++-posix), CXX (g++),
# CONSTANTS_DIR (the lists, default: here), OURS_INCLUDE (default:
# win32_x11/include of this checkout).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
mingw=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
cxx=${CXX:-g++}
lists=${CONSTANTS_DIR:-$here}
ours=${OURS_INCLUDE:-$root/win32_x11/include}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

# One entry per line, comments and blanks dropped, first occurrence kept.
cat "$lists"/*.txt | sed 's/#.*//; s/^[[:space:]]*//; s/[[:space:]]*$//' |
    awk 'NF && !seen[$0]++' > "$tmp/entries"
if [ ! -s "$tmp/entries" ]; then
    echo "check_constants: no entries in $lists/*.txt" >&2
    exit 1
fi

{
    echo '#include <windows.h>'
    echo '#include <windowsx.h>'
    awk '{ printf "extern \"C\" const long long k_%d = (long long)(%s);\n", NR, $0 }' "$tmp/entries"
} > "$tmp/table.cpp"

# Compiles the table with one compiler; entries that do not compile are
# dropped (and so reported missing) and the rest compiled again.
compile() {  # side compiler flags...
    side=$1
    shift
    cp "$tmp/table.cpp" "$tmp/$side.cpp"
    for attempt in 1 2 3 4 5; do
        if "$@" -std=c++20 -O2 -S -fmax-errors=0 -o "$tmp/$side.s" "$tmp/$side.cpp" \
            2> "$tmp/$side.err"; then
            return 0
        fi
        bad=$(sed -n "s|^$tmp/$side.cpp:\([0-9][0-9]*\):.*error.*|\1|p" "$tmp/$side.err" | sort -un)
        if [ -z "$bad" ]; then
            echo "check_constants: $side compile failed:" >&2
            cat "$tmp/$side.err" >&2
            return 1
        fi
        for line in $bad; do
            sed -i "${line}s|.*|// dropped|" "$tmp/$side.cpp"
        done
    done
    echo "check_constants: $side compile keeps failing:" >&2
    cat "$tmp/$side.err" >&2
    return 1
}

# "N value" for every k_N the assembly defines.
values() {
    awk '
        /^k_[0-9]+:/ { n = substr($1, 3, length($1) - 3); next }
        n != "" && $1 == ".quad" { print n, $2; n = ""; next }
        n != "" && ($1 == ".zero" || $1 == ".space") { print n, 0; n = ""; next }
        n != "" && $1 !~ /^\./ { n = "" }
    ' "$1" | sort -n
}

compile windows "$mingw" || exit 1
compile ours "$cxx" -I "$ours" || exit 1
values "$tmp/windows.s" > "$tmp/windows.values"
values "$tmp/ours.s" > "$tmp/ours.values"

status=0
total=0
n=0
while IFS= read -r entry; do
    n=$((n + 1))
    total=$((total + 1))
    win=$(awk -v n="$n" '$1 == n { print $2 }' "$tmp/windows.values")
    our=$(awk -v n="$n" '$1 == n { print $2 }' "$tmp/ours.values")
    if [ -z "$win" ] && [ -z "$our" ]; then
        echo "MISSING on both sides: $entry"
        status=1
    elif [ -z "$win" ]; then
        echo "MISSING in the Windows headers: $entry (ours: $our)"
        status=1
    elif [ -z "$our" ]; then
        echo "MISSING in win32_x11: $entry (Windows: $win)"
        status=1
    elif [ "$win" != "$our" ]; then
        echo "DIFFERS: $entry: Windows $win, ours $our"
        status=1
    fi
done < "$tmp/entries"
if [ "$status" -eq 0 ]; then
    echo "check_constants: all $total entries agree"
fi
exit "$status"
