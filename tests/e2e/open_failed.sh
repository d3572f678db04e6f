#!/usr/bin/env bash
# PAGERA_OPEN set but empty counts as set: opening the empty path fails with one line on
# standard error, and the program runs on with its empty Letter page.
set -euo pipefail
BIN=$1
CLOSE=$2
. "$(dirname "$0")/lib.sh"
e2e_begin

start_app PAGERA_OPEN=
wait_window Pagera
# A failed open leaves the start screen up.
leave_start_screen
wait_pixel 640 400 255,255,255

[ "$(wc -l <"$WORK/stderr.log")" -eq 1 ] || fail "expected one line on standard error"
grep -q '^Open failed: .' "$WORK/stderr.log" || fail "no Open failed line"
[ ! -e "$WORK/config/pagera/recent.txt" ] || fail "a failed open was noted as recent"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "open-failed test passed"
