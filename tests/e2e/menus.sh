#!/usr/bin/env bash
# The menu bar driven as a user drives it, on a three-page project opened through PAGERA_OPEN:
# File › Export › PDF… (the file chooser answered by typing) writes a PDF that qpdf accepts and
# whose pages hold their words; after View › 50%, the zoom percentage brings the page back to
# its width at 100% and "+" widens it 1.25 times; View › Two-Page Spread lays the second and
# third pages side by side; Edit › Select All, Edit › Delete and File › Save leave the first page
# of the saved file empty; File › New Document then File › Save asks for a path and writes the
# file there.
#
# Menus and items are found on the screen: the words of the bar's row, and the rows of text of
# an open list, counted from the top.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin

. "$HERE/menu_lib.sh"

# The number of objects of a page of a saved project ("pages": the number of pages).
saved_objects() {
    "$PY" - "$1" "$2" <<'EOF'
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    doc = json.loads(z.read("document.json"))
pages = doc["pages"]
print(len(pages) if sys.argv[2] == "pages" else len(pages[int(sys.argv[2])]["objects"]))
EOF
}

"$MAKE_PROJECT" "$WORK/three.pgr" three || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/three.pgr"
wait_window 'Pagera — three.pgr'
wait_pixel 677 479 255,0,0  # the first page's red square (see open.sh)

# ---- File › Export › PDF… -------------------------------------------------------------------
choose_in_file_submenu 7 1 6  # Export › PDF…
answer_chooser "$WORK/out.pdf"
wait_file "$WORK/out.pdf"
qpdf --check "$WORK/out.pdf" >"$WORK/qpdf.log" 2>&1 || { cat "$WORK/qpdf.log" >&2; fail "qpdf --check failed"; }
for p in "1 alpha" "2 bravo" "3 charlie"; do
    set -- $p
    got=$(pdftotext -f "$1" -l "$1" "$WORK/out.pdf" - | tr -d '\f' | xargs)
    [ "$got" = "$2" ] || fail "page $1 of the PDF reads \"$got\", not \"$2\""
done
wait_window 'Pagera — three.pgr'

# ---- View › 50%, the percentage, then "+" -----------------------------------------------------
# Through the top of the page at every zoom used here: above the square. The Stroke window (from
# x 1011) lies over the page's right edge from 125 %: its title's arrow folds it away first.
click_at 1023 120
wait_pixel 1100 200 46,46,48
row=180
w100=$(page_width $row)  # the page opens at 100%
choose 4 22 17           # 50%
w50=$(page_width $row "$w100")
near_times "$w100" "$w50" 0.5 "View › 50%"
click_bar_word -2  # the percentage: back to 100%
w1=$(page_width $row "$w50")
near_times "$w100" "$w1" 1 "the percentage"
click_bar_word -1  # "+"
w2=$(page_width $row "$w1")
near_times "$w1" "$w2" 1.25 "\"+\""

# ---- View › 50%, then View › Two-Page Spread --------------------------------------------------
choose 4 22 17  # 50%
w3=$(page_width $row "$w2")
# The second row of pages, a little below its top: one page while single pages are shown. A
# page whose whole height fits has its top 18 below the work area's, at y 112 (at 100% the
# page does not fit and its top is the work area's, 94: see open.sh).
second=$((112 + (792 + 24) / 2 + 20))
[ "$(white_runs $second 100 | wc -l)" -eq 1 ] || fail "single pages: not one page along row $second"
choose 4 22 3  # Two-Page Spread
for _ in $(seq 1 100); do
    runs=$(white_runs $second 100)
    [ "$(echo "$runs" | grep -c .)" -eq 2 ] && break
    sleep 0.2
done
[ "$(echo "$runs" | grep -c .)" -eq 2 ] || fail "no two pages side by side along row $second: $runs"
set -- $(echo "$runs" | head -1) $(echo "$runs" | tail -1)
for w in "$1" "$3"; do
    [ $((w - w3)) -le 2 ] && [ $((w3 - w)) -le 2 ] || fail "a page of the spread is $w wide, not $w3"
done
gap=$(($4 - $2 - $1))
[ "$gap" -ge 2 ] && [ "$gap" -le 12 ] || fail "the facing pages are $gap pixels apart"

# ---- Edit › Select All, Edit › Delete, File › Save ---------------------------------------------
choose 2 10 8  # Select All
choose 2 10 7  # Delete
wait_window '• Pagera — three.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — three.pgr'
[ "$(saved_objects "$WORK/three.pgr" 0)" -eq 0 ] || fail "the first page of the saved file still holds objects"
[ "$(saved_objects "$WORK/three.pgr" 1)" -eq 2 ] || fail "the second page of the saved file lost its objects"

# ---- File › New Document, File › Save ----------------------------------------------------------
choose 1 10 1  # New Document
wait_window 'Pagera'
choose 1 10 4 dialog  # Save: there is no path yet
answer_chooser "$WORK/new.pgr"
wait_window 'Pagera — new.pgr'
wait_file "$WORK/new.pgr"
[ "$(saved_objects "$WORK/new.pgr" pages)" -eq 1 ] || fail "the new document's file does not hold its one page"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "menus test passed"
