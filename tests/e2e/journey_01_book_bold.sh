#!/usr/bin/env bash
# A book from the start screen's "Book" template: two paragraphs typed, one word selected with
# Shift+arrows and made bold through Format › Bold, saved through File › Save As… to a new path,
# the program quit and started again on that file. Judged by the saved project read back (both
# paragraphs' text, a bold run holding exactly the selected word) and by the reopened window: its
# title names the file and its page shows both lines.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

# Whether more than 150 pixels of a rectangle (x y width height) of a fresh screenshot have the
# selection's colour.
selection_shown() {
    shot || return 1
    WAIT_SEEN="$(convert "$WORK/shot.ppm" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- | grep -c '#C4DAF8' || true) selected pixels"
    [ "${WAIT_SEEN%% *}" -gt 150 ]
}

step "start the program and choose the Book template"
start_book
first_line="$(on_page 36 36) 120 18"
second_line="$(on_page 36 58) 120 18"
wait_ink $first_line none "the body is not empty at the start"

step "type two paragraphs"
xdotool type --delay 40 "Hello world"
xdotool key Return
xdotool type --delay 40 "Second line"
wait_ink $second_line some "the second line does not show"
wait_ink $first_line some "the first line does not show"

step "select the last word with Shift+Left"
xdotool key --delay 60 shift+Left shift+Left shift+Left shift+Left
wait_until "a selection on the second line" selection_shown $second_line

step "Format › Bold"
choose 3 25 8

step "save to a new path with File › Save As…"
choose 1 10 5 dialog
answer_chooser "$WORK/book.pgr"
wait_file "$WORK/book.pgr"
wait_window 'Pagera — book.pgr'

step "quit"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
wid=  # no window to take screenshots of until the next one

step "judge the saved project"
read_project "$WORK/book.pgr" >"$WORK/project.txt"
grep -qxF 'text 1.1 "Hello world\nSecond line"' "$WORK/project.txt" ||
    fail "the body does not hold both paragraphs: $(grep '^text' "$WORK/project.txt")"
bold=$(grep '^run 1\.1 [0-9]* bold ' "$WORK/project.txt" || true)
[ "$(echo "$bold" | grep -c .)" -eq 1 ] && [[ $bold == *' "line"' ]] ||
    fail "the bold runs are not exactly \"line\": ${bold:-none}"

step "start again with the saved file"
start_app PAGERA_OPEN="$WORK/book.pgr"
wait_window 'Pagera — book.pgr'
find_page
wait_ink $(on_page 36 36) 120 18 some "the reopened page does not show the first line"
wait_ink $(on_page 36 58) 120 18 some "the reopened page does not show the second line"

step "quit the reopened window"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
journey_passed
