# Sourced: start_xvfb starts a private Xvfb on a free display number and
# exports DISPLAY; stop_xvfb ends it. -noreset: a server that resets when its
# last client leaves drops the connections being opened at that moment.
start_xvfb() {
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
    XVFB_PID=$!
    read -r num <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$num"
}
stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}
