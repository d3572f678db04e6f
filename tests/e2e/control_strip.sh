#!/usr/bin/env bash
# The object panels in the real window, on a page with a red rectangle and a blue ellipse: the
# control strip's fill list turns the rectangle's fill to none and then to a linear gradient from
# light grey to dark slate, seen on screen; its stroke switch and typed width give it a 7 point
# stroke, the Stroke window's "Dotted" dots it and the Wrap window's "Box" puts it in the body's
# box-wrap list. With the ellipse added by Shift-click the object ribbon's "Align left" lines up
# their left edges. File › Save writes all of it.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
. "$HERE/menu_lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/shapes.pgr" shapes || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/shapes.pgr"
wait_window 'Pagera — shapes.pgr'

# At 100 % the page's origin lies at (371, 111): the rectangle spans x 431..611, y 311..451.
wait_pixel 521 381 255,0,0
selected=15,135,250  # a toggle that is on

# A click selects the rectangle: the Wrap window (first placed at (660, 110)) shows it wrapped
# along its outline, its "Full" button (x 718..749, y 158..178) on.
click_at 521 381
wait_pixel 745 168 "$selected"

# The strip's fill list ("fill_kind", x 992..1062 on the first row) opens below itself; its rows
# "None" and "Linear" lie at y 96 and 134.
# The list is open once the strip's ground under it (17,17,17) gives way to the list's rows.
pick_fill() {
    click_at 1025 70
    wait_until "the fill list to open" pixel_is 1040 102 17,17,17 not
    click_at 1015 "$1"
}
pick_fill 96
wait_pixel 521 381 255,255,255  # no fill: the page shows through
pick_fill 134
wait_pixel 1080 70 200,200,200  # the gradient's start colour on the strip's first colour button
shot
read -r r0 g0 b0 <<<"$(px "$WORK/shot.ppm" 436 381 | tr , ' ')"
read -r r1 g1 b1 <<<"$(px "$WORK/shot.ppm" 606 381 | tr , ' ')"
[ "$r0" -gt 170 ] && [ "$g0" -gt 170 ] || fail "the gradient's left end is $r0,$g0,$b0, not light grey"
[ "$r1" -lt 80 ] && [ "$b1" -gt "$((r1 + 10))" ] || fail "the gradient's right end is $r1,$g1,$b1, not dark slate"

# The stroke's "None" switch (x 1189..1228) turns the stroke on: the width field and the cap,
# join and arrowhead lists wrap onto the strip's second row.
click_at 1208 70
wait_pixel 130 95 35,69,109  # the cap list
# A click on the width field (x 8..70, y 85..105) types into it; the Stroke window's thickness
# slider shows the new width once it is taken, its grab 50 right of the window's edge. The
# window stands right of the page (whose right edge is at x 983), its title along y 120.
stroke=$(window_left 120 984)
typed=
for _ in 1 2 3; do
    click_at 38 95
    wait_pixel 38 88 42,83,135
    xdotool key ctrl+a
    xdotool type --delay 60 7
    xdotool key Return
    wait_until -q -t 10 "the stroke to take the typed width" pixel_is $((stroke + 50)) 241 61,133,224 && { typed=1; break; }
done
[ -n "$typed" ] || fail "the typed stroke width did not reach the Stroke window's slider"

# The Stroke window's style buttons (y 279..299) read "Solid", "Dashed" and "Dotted" from its
# left edge: "Dotted" takes over from "Solid", whose left end (20 right of the window's edge) then
# shows a button's plain face while Dotted's, just left of its word, shows the "on" colour.
shot
styles=$(screen words "$WORK/shot.ppm" 281 297 $((stroke + 1)) 1270)
[ "$(echo "$styles" | grep -c .)" = 3 ] || fail "the Stroke window shows no three style buttons (words: $styles)"
set -- $(echo "$styles" | sed -n 3p)
click_at $((($1 + $2) / 2)) 289
wait_pixel $((stroke + 20)) 283 35,69,109
[ "$(px "$WORK/shot.ppm" $(($1 - 2)) 283)" = "$selected" ] || fail "Dotted does not show on"
# The Wrap window's "Box" (x 758..789).
click_at 773 168
wait_pixel 760 162 "$selected"

# Shift-click adds the ellipse: the object ribbon opens at the right and the page is framed again
# (origin (266, 136)); the ellipse's centre comes to (726, 596).
xdotool mousemove --window "$wid" 831 571 keydown shift click 1 keyup shift
wait_pixel 726 596 0,0,255
# The Stroke window lies over the ribbon's first icons: its title's arrow folds it away.
click_at $((stroke + 12)) 120
wait_pixel 1086 131 156,156,156  # the "Align left" glyph
click_at 1090 131
wait_pixel 335 596 0,0,255  # the ellipse's left edge now at the rectangle's (x 326)
[ "$(px "$WORK/shot.ppm" 726 596)" = 255,255,255 ] || fail "the ellipse is still at its old place"
[ "$(px "$WORK/shot.ppm" 323 596)" != 0,0,255 ] || fail "the ellipse passed the rectangle's left edge"

wait_window '• Pagera — shapes.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — shapes.pgr'
"$PY" - "$WORK/shapes.pgr" <<'EOF' || fail "the saved file does not hold the edits"
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    page = json.loads(z.read("document.json"))["pages"][0]
rect, ellipse = (o["Path"] for o in page["objects"])
problems = []
fill = rect["fill"] or {}
if "Linear" not in fill:
    problems.append(f"rectangle fill {fill}")
if not rect["stroke_on"] or abs(rect["stroke_width"] - 7) > 1e-9:
    problems.append(f"rectangle stroke {rect['stroke_on']} {rect['stroke_width']}")
dash = rect["dash"] or []
if len(dash) < 2 or dash[0] > 0.1 * dash[1]:
    problems.append(f"rectangle dash {dash}")
if page["body_wrap_box"] != [rect["seq"]]:
    problems.append(f"box wrap list {page['body_wrap_box']}")
left = lambda p: min(a["point"]["x"] for a in p["anchors"])
if abs(left(ellipse) - left(rect)) > 1e-3:
    problems.append(f"left edges {left(rect)} and {left(ellipse)}")
if problems:
    sys.exit("; ".join(problems))
EOF

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "object panels test passed"
