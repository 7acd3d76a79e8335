#!/bin/sh
# Configures and builds into $BUILD_DIR (default: build). HOPMETER_SANITIZE
# selects a sanitizer build (address or thread); HOPMETER_WERROR=ON makes
# every compiler warning an error. TARGET builds that one target instead of
# everything; further arguments go to the configure step (-D...).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DHOPMETER_SANITIZE="${HOPMETER_SANITIZE:-}" -DHOPMETER_WERROR="${HOPMETER_WERROR:-OFF}" \
    "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" ${TARGET:+--target "$TARGET"}
