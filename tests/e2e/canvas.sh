#!/usr/bin/env bash
# The canvas under the pointer: the shape button of the tool palette and a drag draw a rectangle
# where the pointer went; a drag out of the top ruler leaves a guide, marked on the left ruler;
# the Type tool places text, and its "-" types a hyphen instead of zooming out.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
. "$(dirname "$0")/lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/empty.pgr" empty || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/empty.pgr"
wait_window 'Pagera — empty.pgr'
shot="$WORK/shot.ppm"
# The page's corner at (371, 111), right of the tool palette and the left ruler, below the ribbon
# (its control strip one row high while nothing is selected) and the top ruler.
wait_pixel 677 422 255,255,255

# The shape button (the fourth of the palette), then a drag on the page.
selected=30,56,87  # a chosen palette button's face (over the palette's opaque ground)
xdotool mousemove --window "$wid" 28 238 click 1
wait_pixel 10 238 "$selected"
canvas_drag 450 200 650 350
outline=30,30,30
wait_pixel 450 275 "$outline"  # the left edge, half way down
for p in "650 300" "550 350"; do
    got=$(px "$shot" $p)
    [ "$got" = "$outline" ] || fail "rectangle pixel at $p is $got"
done
got=$(px "$shot" 550 275)
[ "$got" = "255,255,255" ] || fail "the rectangle is filled: $got inside"

# A guide dragged out of the top ruler down to y 520: its mark on the left ruler. With the new
# rectangle selected the control strip takes two rows, and the ruler lies at y 113 to 135.
canvas_drag 600 124 600 520
pointer_to 560 400  # off the mark (and clear of the Wrap window over the ruler): the pointer's own marks are drawn over the guide's
wait_pixel 60 520 0,180,200

# The Type tool (sixth button, lower by the strip's second row), a click on the page and "Hi-".
page_edge=$(px "$shot" 371 600)
xdotool mousemove --window "$wid" 28 369 click 1
# The tool turns the ribbon to its Text tab with the point-text toolbar, and the palette moves
# with the ribbon's height: the chosen face is looked for along the palette's edge.
chosen_face() {
    shot && WAIT_SEEN=$(convert "$shot" -crop 1x160+10+280 +repage -depth 8 txt:- | grep -c "($selected)") &&
        [ "$WAIT_SEEN" -ge 10 ]
}
wait_until "the Type tool to show chosen" chosen_face
pointer_to 450 620
xdotool click 1
wait_pixel 450 640 40,120,230  # the new text's caret
xdotool type --delay 60 "Hi-"
wait_until "the typed text to show" dark_over 60 440 580 120 60
[ "$(px "$shot" 371 600)" = "$page_edge" ] && [ "$(px "$shot" 373 600)" = "255,255,255" ] ||
    fail "the page moved: the hyphen zoomed"
wait_pixel 60 520 0,180,200  # the guide stays where it was
echo "canvas test passed"
