#!/bin/sh
# Builds hopmeter alone (no tests, no benchmarks; its own build directory,
# build-run) and starts it on the user's display. Without a display it runs
# on a private Xvfb with --screenshot and says where the picture is.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD_DIR:-$root/build-run}
"$here/deps.sh"
BUILD_DIR=$build BUILD_TYPE=${BUILD_TYPE:-Release} TARGET=hopmeter "$here/build.sh" \
    -DHOPMETER_BUILD_TESTS=OFF -DHOPMETER_BUILD_BENCH=OFF
if [ -n "${DISPLAY:-}" ]; then
    exec "$build/app/hopmeter" "$@"
fi
. "$here/xvfb.sh"
start_xvfb
trap stop_xvfb EXIT INT TERM
shot=${SCREENSHOT:-$root/hopmeter-screenshot.png}
"$build/app/hopmeter" --screenshot "$shot" "$@"
echo "no display: ran hopmeter on a virtual X server; its picture is $shot"
