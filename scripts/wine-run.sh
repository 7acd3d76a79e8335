#!/bin/sh
# Runs one Windows program under Wine for the tests (CMake's cross-compiling
# emulator, and the end-to-end tests' wrapper around hopmeter.exe). Wine
# starts helper processes that outlive the program; they must not inherit
# the caller's pipes, or a reader waiting for end of file would wait for
# ever. So the program writes into files, standard output is followed
# from its file as it grows and standard error is passed on at the end.
# SIGINT and SIGTERM are passed on to the program. The prefix is the
# caller's WINEPREFIX (.ci/check-wine makes a private one, and keeps one
# Wine server booted on a display for the whole run: a server that this
# script started without DISPLAY would serve no window to any X server).
set -u
export WINEDEBUG=-all
dir=$(mktemp -d "${TMPDIR:-/tmp}/hopmeter-wine-XXXXXX") || exit 125
trap 'rm -rf "$dir"' EXIT
: >"$dir/out"
wine "$@" >"$dir/out" 2>"$dir/err" </dev/null &
pid=$!
trap 'kill -INT $pid 2>/dev/null' INT
trap 'kill -TERM $pid 2>/dev/null' TERM
tail -n +1 -s 0.05 --pid=$pid -f "$dir/out" &
follower=$!
# wait returns early when a trapped signal arrives; wait again until the
# program has really ended.
status=0
while :; do
    wait $pid
    status=$?
    kill -0 $pid 2>/dev/null || break
done
wait $follower
cat "$dir/err" >&2
exit $status
