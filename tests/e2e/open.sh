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

# The first page's red square (page points 156..456 × 246..546), not the second page's blue one,
# on the page found on the screen (its place is the window test's to check).
red=255,0,0
find_page
wait_pixel $(on_page 306 402) "$red"
for p in "160 250" "452 542"; do
    got=$(px "$WORK/shot.ppm" $(on_page $p))
    [ "$got" = "$red" ] || fail "square pixel at page point $p is $got"
done
got=$(px "$WORK/shot.ppm" $(on_page 306 145))
[ "$got" = "255,255,255" ] || fail "page pixel above the square is $got"
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
[ "$(head -1 "$WORK/config/pagera/recent.txt")" = "$WORK/report.pgr" ] || fail "not noted as a recent file"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "open test passed"
