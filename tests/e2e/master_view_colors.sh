#!/usr/bin/env bash
# The master bar and the View ribbon in the real window, on a page of two squares: Page › New
# Empty Master shows the master bar above the canvas; its "Header" adds a header frame and "Done"
# brings the page back. A guide dragged out of the top ruler is saved; the View ribbon's "Guides"
# hides it on screen and "Clear guides" removes it, so the next save holds none, while the master
# keeps its header frame. Format › Document Colors… keeps the red square's fill colour, and a click
# on its chip paints the blue square red.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin

. "$HERE/menu_lib.sh"

# The saved project's first master's frames as "role x y width", then "guides:" and the first
# page's guides' places.
saved() {
    "$PY" - "$WORK/two.pgr" <<'PYEOF'
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    doc = json.loads(z.read("document.json"))
for m in doc.get("masters", [])[:1]:
    for o in m["page"]["objects"]:
        p = o.get("Paragraph")
        if p:
            print(p["frame"]["role"], p["xform"][4], p["xform"][5], p["frame"]["kind"]["Box"]["width"])
print("colors:" + ",".join(f"{c:08x}" for c in doc.get("doc_colors", [])))
print("fills:" + ",".join(json.dumps(o["Path"]["fill"], sort_keys=True) for o in doc["pages"][0]["objects"]))
print("guides:" + ",".join(str(g["pos"]) for g in doc["pages"][0]["guides"]))
PYEOF
}

"$MAKE_PROJECT" "$WORK/two.pgr" two || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/two.pgr"
wait_window 'Pagera — two.pgr'
find_page
read -r red_x red_y <<<"$(on_page 175 225)"  # the red square's middle
wait_pixel "$red_x" "$red_y" 255,0,0
selected=15,135,250
PAGE=5  # File Edit Format View Page …

# ---- The master bar ----------------------------------------------------------------------------
# New Empty Master: the bar's row shows between the ribbon and the top ruler, its "Default"
# variant (x 250..297) chosen, then "Header" (x 521..575) and "Done" (x 934..975).
choose $PAGE 7 3
wait_pixel 255 100 "$selected"
click_at 548 107
for _ in $(seq 1 50); do
    shot && [ "$(px "$WORK/shot.ppm" 525 100)" = "$selected" ] && break
    sleep 0.2
done
[ "$(px "$WORK/shot.ppm" 525 100)" = "$selected" ] || fail "Header did not turn on"
click_at 950 103
wait_pixel "$red_x" "$red_y" 255,0,0  # the page is back
[ "$(px "$WORK/shot.ppm" 255 100)" != "$selected" ] || fail "the master bar is still shown"

# ---- A guide, saved ----------------------------------------------------------------------------
# Out of the top ruler (y 89 to 111 under the strip's one row) down to y 500: its mark on the
# left ruler.
canvas_drag 600 100 600 500
pointer_to 500 400
wait_pixel 60 500 0,180,200
choose 1 10 4  # Save
wait_window 'Pagera — two.pgr'
got=$(saved)
echo "$got" | grep -qx 'Header 36.0 36.0 540.0' || fail "the master holds no header frame at (36, 36), 540 wide: $got"
[ "$(echo "$got" | grep -c '^guides:[0-9.]*$')" = 1 ] && [ "$(echo "$got" | tail -1)" != guides: ] ||
    fail "the saved page does not hold the one guide: $got"

# ---- The View ribbon: "Guides" off hides the guide, "Clear guides" removes it ------------------
click_at 154 36  # the View tab
words=
for _ in $(seq 1 50); do
    shot && words=$(screen words "$WORK/shot.ppm" 60 80 0 1280) && [ "$(echo "$words" | grep -c .)" -ge 4 ] && break
    sleep 0.2
done
[ "$(echo "$words" | grep -c .)" -ge 4 ] || fail "the View ribbon shows no controls (words: $words)"
guide_at() { [ "$(px "$WORK/shot.ppm" 200 500)" = 21,117,129 ]; }  # the guide across the pasteboard
shot
guide_at || fail "the guide is not shown across the pasteboard: $(px "$WORK/shot.ppm" 200 500)"
set -- $(echo "$words" | sed -n 2p)  # "Guides", right of its checkbox
click_at $(($1 - 16)) 70
for _ in $(seq 1 50); do shot && ! guide_at && break; sleep 0.2; done
! guide_at || fail "Guides off left the guide on screen"
set -- $(echo "$words" | sed -n 4p)  # "Clear guides"
click_at $((($1 + $2) / 2)) 70
wait_window '• Pagera — two.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — two.pgr'
got=$(saved)
[ "$(echo "$got" | tail -1)" = guides: ] || fail "the saved page still holds guides: $got"
echo "$got" | grep -qx 'Header 36.0 36.0 540.0' || fail "the master lost its header frame: $got"

# ---- Document Colors ---------------------------------------------------------------------------
# Layers (from y 420, right of the page; its rows from 5 to 225 right of its left edge) lists the
# blue square and then the red one; Format's list holds 25 rows, Document Colors… the 19th. The
# window opens at (60, 60), its "+ Add the selection's fill colour" at (172, 103) while it is
# empty; the colour's chip then stands at (79, 100).
click_at 28 36  # back to the Object tab, whose control strip shows the selection's fill
layers=$(window_left 430 $((PAGE_X + PAGE_W)))  # its title along y 430
rows=$(menu_rows $((layers + 5)) $((layers + 225)) 2 440)
row_y() { echo "$rows" | sed -n "$1p" | awk '{ print int(($1 + $2) / 2) }'; }
choose 3 25 19
# The button's label reads as one long word (the ruler's numbers behind it are short ones).
add_label() { screen words "$WORK/shot.ppm" 95 111 64 280 | awk '$2 - $1 >= 150' | grep -c .; }
for _ in $(seq 1 50); do
    shot && [ "$(add_label)" -ge 1 ] && break
    sleep 0.2
done
[ "$(add_label)" -ge 1 ] || fail "the Document Colors window did not open"
click_at $((layers + 70)) "$(row_y 2)"  # the red square
point_at 1200 700
wait_pixel 1081 70 255,0,0  # the strip's fill colour: the square is selected
click_at 172 103
wait_pixel 79 100 255,0,0
click_at $((layers + 70)) "$(row_y 1)"  # the blue square
point_at 1200 700
wait_pixel 1081 70 0,0,255
click_at 79 100
point_at 1200 700
wait_pixel 1081 70 255,0,0
choose 1 10 4  # Save
wait_window 'Pagera — two.pgr'
got=$(saved)
red='{"Solid": {"a": 1.0, "h": 0.0, "s": 1.0, "v": 1.0}}'
echo "$got" | grep -qx 'colors:ff0000ff' || fail "the document colours are not the one red: $got"
echo "$got" | grep -qxF "fills:$red,$red" || fail "the blue square was not painted red: $got"

[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "master bar, View ribbon and Document Colors test passed"
