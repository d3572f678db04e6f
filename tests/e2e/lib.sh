# Helpers for end-to-end tests: a private Xvfb display and pixel probes.
# Sourced by the test scripts; not a test itself.

start_xvfb() {
    local n
    for n in $(seq 90 190); do
        [ -e "/tmp/.X${n}-lock" ] && continue
        Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 1 50); do
            if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null || true
    done
    echo "could not start Xvfb" >&2
    return 1
}

# "r,g,b" of one pixel of a PNG.
px() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:
}

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/stderr.log" ] && { echo "--- program stderr:" >&2; cat "$WORK/stderr.log" >&2; }
    exit 1
}
