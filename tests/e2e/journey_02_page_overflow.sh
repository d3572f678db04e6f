#!/usr/bin/env bash
# Typing past the end of page 1 in a new book brings a second page with the caret on it (the
# pages panel shows two pages, the second current, and the word typed after the break shows on
# it); Backspace back over the page's edge until the text fits page 1 again takes the added page
# away (the panel shows one page, page 1's text shows again). Judged by the screen and by a save
# read back: one page, holding exactly the paragraphs left.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

step "start the program and choose the Book template"
start_book
wait_pages_shown 1 1
first_line="$(on_page 36 36) 90 18"  # the body's first line
body_below="$(on_page 36 26) 540 550"

step "type a line and empty paragraphs past the end of page 1, then a word"
xdotool type --delay 40 "First words"
wait_ink $first_line some "the first line does not show"
# One paragraph a line, 46 lines: page 1's body takes fewer.
xdotool key --delay 30 --repeat 45 Return
xdotool type --delay 40 "Overleaf"

step "see page 2, current, with the word on it"
wait_pages_shown 2 2
wait_ink $first_line none "page 1 is still the one shown"
wait_ink $body_below some "the word typed on page 2 does not show"

step "delete back with Backspace over the page's edge until the text fits page 1"
# The word, then 20 of the empty paragraphs: 26 lines are left.
xdotool key --delay 30 --repeat 28 BackSpace
wait_pages_shown 1 1
wait_ink $first_line some "page 1's first line does not show again"

step "save to a new path with File › Save As…"
choose 1 10 5 dialog
answer_chooser "$WORK/overflow.pgr"
wait_file "$WORK/overflow.pgr"
read_project "$WORK/overflow.pgr" >"$WORK/project.txt"
grep -qx 'pages 1' "$WORK/project.txt" || fail "the saved project has $(grep '^pages' "$WORK/project.txt"), not one page"
want="text 1.1 \"First words$(printf '\\n%.0s' $(seq 1 25))\""
grep -qxF "$want" "$WORK/project.txt" ||
    fail "the body is not \"First words\" and 25 empty paragraphs: $(grep '^text' "$WORK/project.txt")"

step "quit"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
journey_passed
