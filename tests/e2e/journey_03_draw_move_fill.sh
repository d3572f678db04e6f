#!/usr/bin/env bash
# Drawing on a blank page with the tool palette: a rectangle, an ellipse (from the shape button's
# flyout) and a three-anchor pen path; the rectangle dragged 50 points to the right and given a
# red fill through the control strip's fill list and colour picker; the fill and the move undone
# through Edit › Undo and done again through Edit › Redo; File › Save. Judged by the saved project
# read back: three paths where they were drawn, the rectangle moved and red, the pen path open
# with three anchors.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

outline=30,30,30      # a drawn path's default stroke
handle=40,120,230     # the outline of a selection handle
chosen=30,56,87       # a chosen palette button's face over the palette's opaque ground
grey=200,200,200      # the colour a solid fill starts from
red=255,0,0

# The palette's buttons lie 44 pixels apart below the line under the ribbon, whose height follows
# what the control strip shows: the line is looked for down the window's left edge.
palette_line() {
    convert "$WORK/shot.ppm" -crop 1x140+5+60 +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 == 62 && $5 == 62 && $6 == 71 { print $2 + 60; exit }'
}
tool_y() { echo $(($(palette_line) + 35 + 44 * $1)); }
# Clicks the k-th button of the palette (0 = Selection) and waits for its face to show it chosen.
choose_tool() {
    shot
    press_at 28 "$(tool_y "$1")"
    wait_until "palette button $1 to show chosen" tool_chosen "$1"
}
tool_chosen() {
    local y
    shot && y=$(tool_y "$1") && [ -n "$y" ] && WAIT_SEEN=$(px "$WORK/shot.ppm" 10 "$y") && [ "$WAIT_SEEN" = "$chosen" ]
}
# The screen point of a page point; the page does not move when the ribbon grows.
at() { on_page "$1" "$2"; }
# The pixel of a selection handle's top edge for the corner at page point x y.
handle_px() {
    local sx sy
    read -r sx sy <<<"$(at "$1" "$2")"
    echo "$((sx - 2)) $((sy - 4))"
}

start_app
wait_window 'Pagera'

step "choose the Blank Canvas template on the start screen"
wait_pixel 865 452 252,252,252  # the template's blank thumbnail
press_at 865 452
wait_pixel 640 400 255,255,255
find_page
[ "$PAGE_W" -ge 610 ] && [ "$PAGE_W" -le 614 ] || fail "the page is $PAGE_W pixels wide, not a Letter page at 100 %"

step "draw a rectangle with the shape button"
choose_tool 3
layers=$(window_left 430 $((PAGE_X + PAGE_W)))  # the Layers window, its title along y 430
canvas_drag $(at 80 80) $(at 230 180)
wait_pixel $(at 79 130) "$outline"
# The outline shows while the drag is still drawn; the rectangle is made once the release is
# taken, and only then does the control strip show the selection's rows, which moves the palette
# down. Layers listing it (its first row's label box, below the label's text) is the sign.
wait_pixel $((layers + 40)) 466 23,37,52

step "draw an ellipse, chosen from the shape button's flyout"
# The secondary click opens the flyout: Ellipse, Rectangle, Polygon, Star. Should it not show,
# the pointer leaves and comes back, and the click is given again, at the button's place as a
# fresh look finds it.
for attempt in 1 2 3; do
    shot
    shape_y=$(tool_y 3)
    point_at 28 "$shape_y"
    xdotool click 3
    wait_until -q -t 5 "the shape flyout" pixel_is 60 "$shape_y" 20,20,20 && break
    echo "the secondary click on the shape button was not seen (attempt $attempt)" >&2
    point_at 200 "$shape_y"
    wait_until -q -t 5 "the button without hover" pixel_is 28 "$shape_y" 28,44,62 not || true
done
wait_pixel 60 "$shape_y" 20,20,20
press_at 77 "$shape_y"
wait_pixel 120 "$shape_y" 46,46,48  # the flyout closed on the choice: the canvas shows again
canvas_drag $(at 80 300) $(at 230 380)
wait_pixel $(at 80 340) "$outline"

# A click of the Pen tool adds an anchor, seen as the blue line the tool draws from the last
# anchor to the pointer: with the pointer 12 points right of the click, the line passes 6 points
# right of it. A click the canvas did not take (the pointer's first on the canvas can be lost on a
# loaded machine) is given again, seconds later, so that the two are no double-click.
pen_anchor() {
    local x=$1 y=$2 attempt
    for attempt in 1 2 3; do
        pointer_to $(at "$x" "$y")
        xdotool click 1
        pointer_to $(at $((x + 12)) "$y")
        wait_until -q -t 5 "the pen's line" pixel_is $(at $((x + 6)) "$y") 255,255,255 not && return 0
        echo "the pen's click at $x $y was not seen (attempt $attempt)" >&2
    done
    fail "the pen tool took no anchor at $x $y"
}

step "draw a pen path of three anchors, finished with Enter"
choose_tool 2
pen_anchor 100 430
pen_anchor 270 480
pen_anchor 120 560
xdotool key Return
# The finished path is selected: its handles show once the Selection tool is chosen.
choose_tool 0
wait_pixel $(handle_px 100 430) "$handle"

step "select the rectangle by its outline with the Selection tool"
press_at $(at 79 130)
wait_pixel $(handle_px 80 80) "$handle"

# The left edge is looked for below the middle handle, which covers it while it is selected.
step "drag the rectangle 50 points to the right"
canvas_drag $(at 155 130) $(at 205 130)
wait_pixel $(handle_px 130 80) "$handle"
wait_pixel $(at 79 150) 255,255,255

step "give the rectangle a solid fill in the control strip's fill list"
inside="$(at 205 130)"
click_at 1025 70
wait_pixel_not 1040 102 17,17,17  # the list's rows over the strip's ground
click_at 1015 115  # "Solid", the list's second row
wait_pixel $inside "$grey"

step "make the fill red in the fill's colour picker"
click_at 1080 70  # the fill's colour button, right of the list
wait_pixel 1230 200 0,100,255  # the picker's hue bar
# A press in the saturation-value square, seen by a frame, then a drag past its top right corner:
# full saturation and value at the hue of the grey, 0.
point_at 1100 150
xdotool mousedown 1
wait_pixel_not $inside "$grey"
point_at 1250 72
wait_pixel $inside "$red"
xdotool mouseup 1
wait_pixel $inside "$red"
press_at 200 650  # a click on the canvas beside the page closes the picker (and selects nothing)
wait_pixel_not 1230 200 0,100,255  # the picker closed: its hue bar is gone (the Stroke window lies under it)

# Each undo takes one step back: the red, the solid fill, then the move.
step "undo the colour (Edit › Undo)"
choose 2 10 1
wait_pixel $inside "$grey"
step "undo the fill"
choose 2 10 1
wait_pixel $inside 255,255,255
step "undo the move"
choose 2 10 1
wait_pixel_not $(at 79 150) 255,255,255
[ "$(px "$WORK/shot.ppm" $(at 129 150))" = 255,255,255 ] || fail "the rectangle is still drawn at its moved place"

step "redo the move (Edit › Redo)"
choose 2 10 2
wait_pixel_not $(at 129 150) 255,255,255
[ "$(px "$WORK/shot.ppm" $(at 79 150))" = 255,255,255 ] || fail "the rectangle is still drawn where it was before the move"
step "redo the fill and its colour"
choose 2 10 2
wait_pixel $inside "$grey"
choose 2 10 2
wait_pixel $inside "$red"

step "save to a new file (File › Save)"
wait_window '• Pagera'
choose 1 10 4 dialog
answer_chooser "$WORK/drawing.pgr"
wait_window 'Pagera — drawing.pgr'

step "read the saved project"
got=$(read_project "$WORK/drawing.pgr")
echo "$got"
want="page 1 objects 3
object 1.1 path 130.0 80.0 280.0 180.0 fill ff0000ff
anchors 1.1 4 closed
object 1.2 path 80.0 300.0 230.0 380.0 fill none
anchors 1.2 4 closed
object 1.3 path 100.0 430.0 270.0 560.0 fill none
anchors 1.3 3 open"
[ "$(echo "$got" | grep -E '^(page|object|anchors) ')" = "$want" ] ||
    fail "the saved page is not the rectangle moved by 50 points and red, the ellipse and the pen path: $got"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
journey_passed
