#!/usr/bin/env bash
# The Object and Page menus driven as a user drives them, on a page of two squares opened through
# PAGERA_OPEN: Edit › Select All, Object › Group and File › Save leave one group of the two
# squares in the saved file; Page › New Empty Master puts an empty master in the page's place,
# Escape brings the page back, and File › Save stores "Master 1" with the project.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin

. "$HERE/menu_lib.sh"

# What page 0 of a saved project holds: one line per object, its kind and, for a group, the
# kinds of its children; then "masters:" and the masters' names.
saved() {
    "$PY" - "$1" <<'EOF'
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    doc = json.loads(z.read("document.json"))
def kind(o):
    k = o.get("kind", o)
    if isinstance(k, dict) and len(k) == 1:
        name, body = next(iter(k.items()))
    else:
        name, body = str(k), o
    kids = body.get("children") if isinstance(body, dict) else None
    return name + ("(" + ",".join(kind(c) for c in kids) + ")" if kids is not None else "")
for o in doc["pages"][0]["objects"]:
    print(kind(o))
print("masters:" + ",".join(m["name"] for m in doc.get("masters", [])))
EOF
}

"$MAKE_PROJECT" "$WORK/two.pgr" two || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/two.pgr"
wait_window 'Pagera — two.pgr'
# The page found on the screen: the red square's middle, then the blue one's.
find_page
read -r red_x red_y <<<"$(on_page 175 225)"
read -r blue_x blue_y <<<"$(on_page 375 225)"
wait_pixel "$red_x" "$red_y" 255,0,0
wait_pixel "$blue_x" "$blue_y" 0,0,255
[ "$(saved "$WORK/two.pgr" | head -2 | tr '\n' ' ')" = "Path Path " ] || fail "the project does not hold two paths"

# The bar without a table in reach: File Edit Format View Page Object Text Help.
OBJECT=6
PAGE=5

# ---- Edit › Select All, Object › Group, File › Save --------------------------------------------
choose 2 10 8  # Select All
choose $OBJECT 12 1  # Group: the list runs past the screen's foot, its first rows suffice
wait_window '• Pagera — two.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — two.pgr'
got=$(saved "$WORK/two.pgr")
[ "$(echo "$got" | head -1)" = "Group(Path,Path)" ] && [ "$(echo "$got" | grep -vc '^masters:')" -eq 1 ] ||
    fail "the saved page holds $(echo "$got" | tr '\n' ' ') rather than one group of two paths"
# Both squares are still drawn where they were.
wait_pixel "$red_x" "$red_y" 255,0,0
wait_pixel "$blue_x" "$blue_y" 0,0,255

# ---- Page › New Empty Master, Escape, File › Save ----------------------------------------------
choose $PAGE 7 3  # New Empty Master: the empty master stands in the page's place
wait_pixel "$red_x" "$red_y" 255,255,255
xdotool key --window "$wid" Escape  # leaves the master
wait_pixel "$red_x" "$red_y" 255,0,0
wait_window '• Pagera — two.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — two.pgr'
got=$(saved "$WORK/two.pgr")
[ "$(echo "$got" | tail -1)" = "masters:Master 1" ] || fail "the saved masters are \"$(echo "$got" | tail -1)\""
[ "$(echo "$got" | head -1)" = "Group(Path,Path)" ] || fail "the page lost its group: $got"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "object and page menus test passed"
