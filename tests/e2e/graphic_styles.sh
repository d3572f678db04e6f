#!/usr/bin/env bash
# Graphic styles in the real window, on a page with a red square and a smaller blue square:
# View › Graphic Styles, the red square selected (through Layers) and "+ New from Selection"
# make the style "Style"; with the blue square selected a click on the style's button paints it
# red. File › Save then writes the style and a red, tagged second square.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin

. "$HERE/menu_lib.sh"

"$MAKE_PROJECT" "$WORK/panels.pgr" panels || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/panels.pgr"
wait_window 'Pagera — panels.pgr'

red=255,0,0
blue=0,0,255
# The page is found on the screen; the canvas keeps it there when the ribbon changes its tab. The
# blue square's middle is at page point (400, 150).
find_page
read -r blue_x blue_y <<<"$(on_page 400 150)"
wait_pixel "$blue_x" "$blue_y" "$blue"

# Layers (from y 420, right of the page) lists the objects from the top one down: the table, the
# blue square, the red square. Its rows lie from 5 to 225 right of its left edge.
layers=$(window_left 430 $((PAGE_X + PAGE_W)))  # its title along y 430
rows=$(menu_rows $((layers + 5)) $((layers + 225)) 3 440)
row_y() { echo "$rows" | sed -n "$1p" | awk '{ print int(($1 + $2) / 2) }'; }
# Selected, a row's label stands on the selection colour (just left of the label, 25 right of the
# window's edge); the table's row keeps the window's ground.
mark_x=$((layers + 25))
selected_row() {  # n, the other path's row m
    shot && [ "$(px "$WORK/shot.ppm" $mark_x "$(row_y "$1")")" != "$(px "$WORK/shot.ppm" $mark_x "$(row_y 1)")" ] &&
        [ "$(px "$WORK/shot.ppm" $mark_x "$(row_y "$2")")" = "$(px "$WORK/shot.ppm" $mark_x "$(row_y 1)")" ]
}
select_row() {  # n m
    for _ in $(seq 1 10); do
        click_at $((layers + 70)) "$(row_y "$1")"
        wait_until -q -t 5 "row $1 of Layers to show selected" selected_row "$1" "$2" && return 0
    done
    fail "the row $1 of Layers did not show selected"
}
# The window opens at (60, 60); while its list is empty its first row (y 95 to 111) holds the
# name field and "+ New from Selection", which reads as one word right of x 312.
choose 4 22 11  # View › Graphic Styles
button_words() { shot && screen words "$WORK/shot.ppm" 95 111 312 468; }
for _ in $(seq 1 100); do [ "$(button_words | grep -c .)" -ge 1 ] && break; sleep 0.2; done
words=$(button_words)
[ "$(echo "$words" | grep -c .)" -ge 1 ] || fail "the Graphic Styles window did not open (words: $words)"
set -- $(echo "$words" | head -1)
button_x=$((($1 + $2) / 2))

# With the red square selected the button makes the style, whose row comes first: its swatch
# (x 68 to 88, y 93 to 113) shows the red fill, its name button "Style" stands right of it.
select_row 3 2
made=
for _ in $(seq 1 5); do
    click_at "$button_x" 103
    wait_until -q -t 8 "a red swatch" pixel_is 78 103 "$red" && { made=1; break; }
done
[ -n "$made" ] || fail "no red swatch after \"+ New from Selection\""
style_word=
for _ in $(seq 1 50); do
    shot && style_word=$(screen words "$WORK/shot.ppm" 95 111 92 300 | head -1) && [ -n "$style_word" ] && break
    sleep 0.2
done
[ -n "$style_word" ] || fail "the new style shows no name button"

# The blue square selected, a click on the style's button paints it red.
select_row 2 3
set -- $style_word
click_at $((($1 + $2) / 2)) 103
point_at 1200 700
# With a path selected the Wrap window (from 660, 110) lies over the square: a click on its title's
# arrow folds it away, and the page shows again beside the square (page point 329, 150).
read -r gap_x gap_y <<<"$(on_page 329 150)"
folded=
for _ in $(seq 1 20); do
    click_at 672 120
    wait_until -q -t 8 "the Wrap window to fold" pixel_is "$gap_x" "$gap_y" 255,255,255 && { folded=1; break; }
done
[ -n "$folded" ] || fail "the Wrap window did not fold"
point_at 1200 700
wait_pixel "$blue_x" "$blue_y" "$red"

# ---- The saved project ---------------------------------------------------------------------------
choose 1 10 4  # File › Save
wait_window 'Pagera — panels.pgr'
"$PY" - "$WORK/panels.pgr" <<'PYEOF' || fail "the saved project does not hold the style"
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    doc = json.loads(z.read("document.json"))
objects = doc["pages"][0]["objects"]
red = {"Solid": {"h": 0.0, "s": 1.0, "v": 1.0, "a": 1.0}}
styles = doc["gstyles"]
assert [s["name"] for s in styles] == ["Style"], styles
assert styles[0]["fill"] == red, styles[0]["fill"]
for i in (0, 1):
    path = objects[i]["Path"]
    assert path["fill"] == red, (i, path["fill"])
    assert path["gstyle"] == "Style", (i, path.get("gstyle"))
PYEOF
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "graphic styles test passed"
