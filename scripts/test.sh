#!/bin/sh
# The test command: installs what is missing, builds, starts a private Xvfb
# for the display tests and runs the whole suite. Extra arguments go to ctest.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$here/deps.sh"
BUILD_DIR=$build HOPMETER_WERROR=${HOPMETER_WERROR:-ON} "$here/build.sh"

# Sanitizer builds: fontconfig's configuration parser leaks a few hundred
# bytes per process (the stock Debian configuration too), which the
# suppression file names; the end-to-end tests compare standard error
# exactly, so LeakSanitizer must not add its statistics of suppressed leaks.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# What the programs keep between runs (the font matches) stays in the build.
export XDG_CACHE_HOME="$build/test-cache"

. "$here/xvfb.sh"
start_xvfb
trap stop_xvfb EXIT INT TERM
cd "$build"
ctest --output-on-failure -j "${JOBS:-2}" "$@"
