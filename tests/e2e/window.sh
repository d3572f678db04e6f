#!/usr/bin/env bash
# Starts the real program under Xvfb with software GL and checks its window: title, class,
# size, icon, one window only, the empty Letter page among the panels; then closes it as a
# window manager would: without unsaved changes the program ends at once with status 0.
set -euo pipefail
BIN=$1
CLOSE=$2
. "$(dirname "$0")/lib.sh"
e2e_begin

start_app
wait_window Pagera

xprop -id "$wid" WM_CLASS | grep -q '"pagera", "pagera"' || fail "window class is $(xprop -id "$wid" WM_CLASS)"
[ "$(xdotool search --class '^pagera$' | wc -l)" -eq 1 ] || fail "not exactly one window of class pagera"
xdotool search --class '^pagera$' | grep -qx "$wid" || fail "window not found by class"
geometry=$(xdotool getwindowgeometry "$wid")
echo "$geometry" | grep -q 'Geometry: 1280x800' || fail "unexpected size: $geometry"
icon=$(xprop -id "$wid" -f _NET_WM_ICON 32c ' = $0 $1\n' _NET_WM_ICON)
[ "$icon" = "_NET_WM_ICON(CARDINAL) = 256 256" ] || fail "no 256 x 256 icon: $icon"

white=255,255,255
base=46,46,48
# The program starts on the start screen; its close button leads to the editor.
leave_start_screen
# Near the page's corner: the first frames may still frame the page for another window size.
wait_pixel 677 422 "$white"
wait_pixel 376 119 "$white"
shot="$WORK/shot.ppm"

# The Letter page (612 × 792) is centred across the canvas's work area, which lies right of the
# 52-point tool palette and the 22-point ruler, below the menu bar, the ribbon (its tabs and body)
# (its control strip one row high) and the top ruler, and above the status bar and the pages
# panel: x 371..983, from y 111 down
# past the canvas's bottom edge.
for p in "677 422" "376 119" "976 700" "651 710"; do
    got=$(px "$shot" $p)
    [ "$got" = "$white" ] || fail "page pixel at $p is $got"
done
for p in "340 400" "100 700" "990 380" "1200 600"; do
    got=$(px "$shot" $p)
    [ "$got" = "$base" ] || fail "background pixel at $p is $got"
done
# Panels cover the rest: the menu bar at the top, the tool palette on the left, the pages panel
# at the bottom.
for p in "640 6" "100 6" "1200 6" "20 400" "640 795"; do
    got=$(px "$shot" $p)
    [ "$got" != "$white" ] && [ "$got" != "$base" ] || fail "panel pixel at $p is $got"
done
bright=$(convert "$shot" -crop 420x18+0+0 +repage -colorspace gray -format '%[fx:int(255*maxima+.5)]' info:)
[ "$bright" -gt 180 ] || fail "no menu titles drawn in the menu bar (brightest $bright)"
# Nothing was written: no project was named.
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "window test passed"
