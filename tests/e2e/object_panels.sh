#!/usr/bin/env bash
# The table ribbon, Layers and Swatches in the real window, on a page with a red square, a
# smaller blue square and a table of three rows on top: a click on the table's row in Layers
# selects it and brings up the Table ribbon, whose "+Row" adds a row; View › Swatches, "+ Fill"
# with the red square selected (through Layers) keeps its red, and a click on that swatch with the
# blue square selected paints it red. File › Save then writes a table of four rows, the
# swatch "Fill" and a red second square.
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
click_at $((layers + 70)) "$(row_y 1)"
# The table selected: the ribbon shows the Table tab and its row of controls, "+Row" among them.
words=""
for _ in $(seq 1 100); do
    shot && words=$(screen words "$WORK/shot.ppm" 60 80 420 1280) && [ "$(echo "$words" | grep -c .)" -ge 4 ] && break
    sleep 0.2
done
[ "$(echo "$words" | grep -c .)" -ge 4 ] || fail "the table ribbon shows no structure buttons (words: $words)"
# The table's extent downwards: the last pixel along page x 159 (inside its first column) from
# page y 386 to 606 that is not the page's white, its lines or its selection outline.
table_bottom() {
    shot || return 1
    "$PY" - "$WORK/shot.ppm" "$PAGE_X" "$PAGE_Y" <<'PYEOF'
import sys
data = open(sys.argv[1], "rb").read()
x0, y0 = int(sys.argv[2]), int(sys.argv[3])
magic, w, h, maxval, px = data.split(maxsplit=4)
w = int(w)
last = 0
for y in range(y0 + 386, min(y0 + 606, int(h))):
    i = (y * w + x0 + 159) * 3
    if sum(px[i:i + 3]) < 740:
        last = y
print(last)
PYEOF
}
before=$(table_bottom)
# The first word right of the new-table controls is "+Row"; the table grows by a row, more than
# 15 downwards.
set -- $(echo "$words" | head -1)
click_at $((($1 + $2) / 2)) 70
now=$before
for _ in $(seq 1 100); do
    now=$(table_bottom)
    [ "$now" -gt $((before + 15)) ] && break
    sleep 0.2
done
[ "$now" -gt $((before + 15)) ] || fail "+Row did not grow the table (bottom at $before, then $now)"

# ---- Swatches: the red square's fill kept and given to the blue square ------------------------
choose 4 22 10  # View › Swatches
click_at $((layers + 70)) "$(row_y 3)"  # the red square
# The window opens at (60, 60); while it is empty its first row holds "+ Fill" and "+ Stroke".
for _ in $(seq 1 100); do
    shot && [ "$(screen words "$WORK/shot.ppm" 95 111 64 190 | grep -c .)" -ge 2 ] && break
    sleep 0.2
done
[ "$(screen words "$WORK/shot.ppm" 95 111 64 190 | grep -c .)" -ge 2 ] || fail "the Swatches window did not open"
click_at 88 103  # "+ Fill"
# The swatch's chip (x 68 to 94, y 89 to 115) shows the red.
wait_pixel 81 102 "$red"
click_at $((layers + 70)) "$(row_y 2)"  # the blue square
# Selected, its row's label stands on the selection colour (just left of the label, 25 right of
# the window's edge); the table's row keeps the window's ground.
mark_x=$((layers + 25))
selected_row() {
    shot && [ "$(px "$WORK/shot.ppm" $mark_x "$(row_y 2)")" != "$(px "$WORK/shot.ppm" $mark_x "$(row_y 1)")" ] &&
        [ "$(px "$WORK/shot.ppm" $mark_x "$(row_y 3)")" = "$(px "$WORK/shot.ppm" $mark_x "$(row_y 1)")" ]
}
for _ in $(seq 1 100); do selected_row && break; sleep 0.2; done
selected_row || fail "the blue square's row did not show selected"
click_at 81 102  # the swatch
point_at 1200 700
# The Wrap window now lies over the selected square: the control strip's fill colour shows it red.
wait_pixel 1081 70 "$red"

# ---- The saved project ---------------------------------------------------------------------------
choose 1 10 4  # File › Save
wait_window 'Pagera — panels.pgr'
"$PY" - "$WORK/panels.pgr" <<'PYEOF' || fail "the saved project does not hold the edits"
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    doc = json.loads(z.read("document.json"))
objects = doc["pages"][0]["objects"]
red = {"Solid": {"h": 0.0, "s": 1.0, "v": 1.0, "a": 1.0}}
table = objects[2]["Table"]
assert len(table["cells"]) == 4, f"the table has {len(table['cells'])} rows"
assert all(len(row) == 2 for row in table["cells"]), "the table's rows lost their cells"
assert [s["name"] for s in doc["swatches"]] == ["Fill"], doc["swatches"]
assert doc["swatches"][0]["fill"] == red, doc["swatches"][0]["fill"]
assert objects[1]["Path"]["fill"] == red, objects[1]["Path"]["fill"]
PYEOF
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "object panels test passed"
