#!/usr/bin/env bash
# PAGERA_OPEN naming a saved project: its first page shows at once, the title names the file,
# nothing is reported and the file becomes the first recent project. A long project (700 pages,
# its document of 8.9 MB kept in groups that open side by side) opens whole: its first page
# shows, and saved again through File › Save As… it reads back as the file it was opened from.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
READ_PROJECT=$4
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/menu_lib.sh"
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
wid=

"$MAKE_PROJECT" "$WORK/long.pgr" long || fail "could not write the long project"
# The document's directory record lists its groups (the field 0x6770).
"$PY" -B -I -S - "$WORK/long.pgr" <<'PYEOF' || fail "the long project's document is not kept in groups"
import sys, zipfile
extra = zipfile.ZipFile(sys.argv[1]).getinfo("document.json").extra
sys.exit(0 if extra[:2] == bytes([0x70, 0x67]) and extra[4:8] == (4 << 20).to_bytes(4, "little") else 1)
PYEOF
# The file chooser keeps no settings: there is no session bus to keep them on.
start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 PAGERA_OPEN="$WORK/long.pgr"
wait_window 'Pagera — long.pgr'
find_page
# "page 1" at 48 points in the frame at page points (100, 100).
wait_until "the long project's first page to show its text" dark_over 200 $(on_page 100 100) 250 70
# File's rows: New Document, Open…, Open Recent, Save, Save As…, Import, Export, Print…, Page
# Layout…, Exit.
choose 1 10 5 dialog
answer_chooser "$WORK/again.pgr"
wait_window 'Pagera — again.pgr'
"$READ_PROJECT" "$WORK/long.pgr" >"$WORK/long.txt" || fail "the long project does not read"
"$READ_PROJECT" "$WORK/again.pgr" >"$WORK/again.txt" || fail "the long project saved again does not read"
[ "$(head -1 "$WORK/again.txt")" = "pages 700" ] || fail "saved again: $(head -1 "$WORK/again.txt")"
cmp -s "$WORK/long.txt" "$WORK/again.txt" || fail "saved again, the long project differs: $(diff "$WORK/long.txt" "$WORK/again.txt" | head -5)"
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error: $(head -3 "$WORK/stderr.log")"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "open test passed"
