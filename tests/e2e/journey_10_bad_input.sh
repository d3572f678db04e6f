#!/usr/bin/env bash
# Bad input through the window, with a three-page project open: File › Open… given a file of
# random bytes, then an empty file, and File › Open Recent given an entry that is now a folder
# (the file chooser cannot return a folder: typing a folder's path opens it in the chooser).
# Each gives one "Open failed: " line on standard error and the same line, in red, in the
# status bar; the open document stays as it was (saved under a new name and read back: three
# pages, their words), the next file action clears the line, and keys still act (Delete takes
# the selected square away, Ctrl+Z brings it back).
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

# The status bar's row in the 1280 × 800 window, below the canvas and above the pages panel: x y
# width height.
status_band="0 722 1280 24"

# "N X" of the failure line's red in the status bar: how many pixels, and the right end of the
# rightmost (0 0 without one).
failure_ink() {
    shot
    screen red "$WORK/shot.ppm" $status_band
}

# Whether the status bar shows a failure line whose right end is not `was`.
new_failure_line() {
    WAIT_SEEN=$(failure_ink)
    set -- "$1" $WAIT_SEEN
    [ "$2" -gt 40 ] && [ "$3" != "$1" ]
}

# Waits until the status bar shows a failure line whose right end differs from `was` (each
# message here has a length of its own); prints its "N X".
wait_failure_line() {
    wait_until "a new failure line in the status bar (red ink)" new_failure_line "$1"
    echo "$WAIT_SEEN"
}

# The "Open failed: " lines written so far.
open_failures() { grep -c '^Open failed: .' "$WORK/stderr.log" || true; }

# The document as opened: its title without the unsaved mark, the first page's red square.
unchanged() {
    wait_window 'Pagera — three.pgr'
    wait_pixel 677 479 255,0,0
}

# File › Open Recent, then the j-th of its m rows. The submenu's list opens right of the row's
# arrow, the second word of the row before it opens (past the list, the control strip's labels
# may be light too).
choose_recent() {
    local j=$1 m=$2 x0 rows y arrow sub
    click_bar_word 1
    x0=$(bar_word 1 | cut -d' ' -f1)
    rows=$(menu_rows $((x0 - 8)) $((x0 + 112)) 10)
    set -- $(echo "$rows" | sed -n 3p)
    y=$((($1 + $2) / 2))
    arrow=$(screen words "$WORK/shot.ppm" "$1" "$2" $((x0 - 8)) 340 | sed -n 2p | cut -d' ' -f2)
    [ -n "$arrow" ] || fail "no arrow on the Open Recent row"
    click_at $((x0 + 20)) "$y"
    sub=$(menu_rows $((arrow + 6)) $((arrow + 100)) "$m" $((y - 12)))
    set -- $(echo "$sub" | sed -n "${j}p")
    click_at $((arrow + 30)) $((($1 + $2) / 2))
}

"$MAKE_PROJECT" "$WORK/three.pgr" three || fail "could not write the project"
head -c 4096 /dev/urandom >"$WORK/x.pgr"
: >"$WORK/empty.pgr"
# A project once opened from here has since been replaced by a folder of the same name.
mkdir -p "$WORK/old.pgr" "$WORK/config/pagera"
echo "$WORK/old.pgr" >"$WORK/config/pagera/recent.txt"

step "open the three-page project"
start_app PAGERA_OPEN="$WORK/three.pgr" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
unchanged
[ "$(failure_ink)" = "0 0" ] || fail "the status bar shows red before anything failed"

step "File › Open… a file of random bytes"
choose 1 10 2 dialog
answer_chooser "$WORK/x.pgr"
first=$(wait_failure_line 0)
[ "$(open_failures)" -eq 1 ] || fail "$(open_failures) Open failed lines after the corrupt file"
unchanged

step "File › Open… an empty file"
choose 1 10 2 dialog
answer_chooser "$WORK/empty.pgr"
second=$(wait_failure_line "${first#* }")
[ "$(open_failures)" -eq 2 ] || fail "$(open_failures) Open failed lines after the empty file"
unchanged

step "File › Open Recent › the entry that is now a folder"
# The list: three.pgr (opened last), old.pgr, then Clear Menu.
choose_recent 2 3
wait_failure_line "${second#* }" >/dev/null
[ "$(open_failures)" -eq 3 ] || fail "$(open_failures) Open failed lines after the folder"
unchanged
echo "the messages:"
grep '^Open failed: ' "$WORK/stderr.log"

step "File › Save As… under a new name"
choose 1 10 5 dialog
answer_chooser "$WORK/after.pgr"
wait_window 'Pagera — after.pgr'
wait_file "$WORK/after.pgr"
# The next file action started without the line.
no_failure_line() { WAIT_SEEN=$(failure_ink) && [ "$WAIT_SEEN" = "0 0" ]; }
wait_until "the failure line to go after Save As (red ink)" no_failure_line
[ "$(open_failures)" -eq 3 ] || fail "more Open failed lines after Save As"

step "read the saved project back"
read_project "$WORK/after.pgr" >"$WORK/after.txt"
grep -qx 'pages 3' "$WORK/after.txt" || fail "the saved document is not three pages: $(grep '^pages' "$WORK/after.txt")"
for w in alpha bravo charlie; do
    grep -q "^text .*\"$w\"" "$WORK/after.txt" || fail "the saved document lacks \"$w\": $(cat "$WORK/after.txt")"
done

step "select the red square and press Delete"
# The keyboard comes back to the window as a window manager gives it back once the chooser is
# gone; a click selects the square.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
press_at 677 479
xdotool key Delete
wait_pixel 677 479 255,255,255
wait_window '• Pagera — after.pgr'

step "Undo from the keyboard"
xdotool key ctrl+z
wait_pixel 677 479 255,0,0

step "save and quit"
choose 1 10 4
wait_window 'Pagera — after.pgr'
close_app
wid=
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(open_failures)" -eq 3 ] || fail "more Open failed lines at the end"

journey_passed
