#!/usr/bin/env bash
# PAGERA_OPEN naming a saved project: its first page shows at once, the title names the file,
# nothing is reported and the file becomes the first recent project.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
. "$(dirname "$0")/lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/report.pgr" || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/report.pgr"
wait_window 'Pagera — report.pgr'

# The first page's red square (page points 156..456 × 246..546), not the second page's blue one.
# The page's corner lies at (371, 111): the canvas's work area is right of the 52-point tool
# palette and the left ruler and below the menu bar, the ribbon (its control strip one row high)
# and the top ruler, and the page
# is centred across it at its top.
red=255,0,0
wait_pixel 677 496 "$red"
wait_pixel 531 361 "$red"  # near the corner: the first frames may frame the page for another size
for p in "531 361" "823 653"; do
    got=$(px "$WORK/shot.png" $p)
    [ "$got" = "$red" ] || fail "square pixel at $p is $got"
done
got=$(px "$WORK/shot.png" 677 239)
[ "$got" = "255,255,255" ] || fail "page pixel above the square is $got"
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
[ "$(head -1 "$WORK/config/pagera/recent.txt")" = "$WORK/report.pgr" ] || fail "not noted as a recent file"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "open test passed"
