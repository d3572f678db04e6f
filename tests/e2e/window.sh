#!/usr/bin/env bash
# Starts the real program under Xvfb with software GL, checks that its window
# shows the page under the menu bar, then closes it as a window manager would.
set -euo pipefail
BIN=$1
CLOSE=$2
WORK=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
# Leaks inside the GL and X libraries are not ours to fix; the unit tests check ours.
export ASAN_OPTIONS=detect_leaks=0
"$BIN" 2>"$WORK/stderr.log" &
APP_PID=$!

wid=
for _ in $(seq 1 300); do
    kill -0 "$APP_PID" 2>/dev/null || fail "the program exited during start-up"
    wid=$(xdotool search --name '^Pagera$' 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.2
done
[ -n "$wid" ] || fail "no window titled Pagera"

xprop -id "$wid" WM_CLASS | grep -q '"pagera", "pagera"' || fail "window class is $(xprop -id "$wid" WM_CLASS)"
xdotool search --class '^pagera$' | grep -qx "$wid" || fail "window not found by class"
geometry=$(xdotool getwindowgeometry "$wid")
echo "$geometry" | grep -q 'Geometry: 1280x800' || fail "unexpected size: $geometry"

white=255,255,255
base=46,46,48
shot="$WORK/shot.png"
for _ in $(seq 1 300); do
    import -window "$wid" "$shot" 2>/dev/null && [ "$(px "$shot" 640 400)" = "$white" ] && break
    sleep 0.2
done

# The Letter page (612 × 792) is centred: x 334..946, y 4..796.
for p in "640 400" "340 30" "940 780" "335 795"; do
    got=$(px "$shot" $p)
    [ "$got" = "$white" ] || fail "page pixel at $p is $got"
done
for p in "320 400" "960 400" "10 790" "1270 790" "640 798"; do
    got=$(px "$shot" $p)
    [ "$got" = "$base" ] || fail "background pixel at $p is $got"
done
# The menu bar covers the top edge, over page and background alike, and has
# light text in it.
for p in "640 6" "100 6" "1200 6"; do
    got=$(px "$shot" $p)
    [ "$got" != "$white" ] && [ "$got" != "$base" ] || fail "menu bar pixel at $p is $got"
done
bright=$(convert "$shot" -crop 420x18+0+0 +repage -colorspace gray -format '%[fx:int(255*maxima+.5)]' info:)
[ "$bright" -gt 180 ] || fail "no menu titles drawn in the menu bar (brightest $bright)"

"$CLOSE" "$wid"
for _ in $(seq 1 100); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not exit after the close request"
set +e
wait "$APP_PID"
status=$?
set -e
APP_PID=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "window test passed"
