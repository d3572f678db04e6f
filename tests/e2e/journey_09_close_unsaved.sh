#!/usr/bin/env bash
# Closing the window with unsaved work, as a window manager's close button does: the quit prompt
# shows; "Cancel" keeps the window and the typed words (more can be typed); closing again and
# "Don't Save" quits writing no file. A second run: words typed, the window closed, "Save &
# Close" and a path typed into the file chooser: the program writes the project and then quits,
# and the project read back holds the words.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

# The labels of the prompt's buttons along its row (the prompt is centred in the 1280 × 800
# window): light words inside the band, the white page beside the prompt (touching the band's
# ends) left out. Prints "x0 x1" a word.
prompt_words() {
    shot || return 0
    screen words "$WORK/shot.ppm" 428 444 470 810 | awk '$1 > 470 && $2 < 809'
}

# Whether the prompt shows n words (or with "not" after it, any other number); sets WAIT_SEEN to
# them.
prompt_shows() {
    WAIT_SEEN=$(prompt_words)
    if [ "${2:-}" = not ]; then
        [ "$(echo "$WAIT_SEEN" | grep -c .)" -ne "$1" ]
    else
        [ "$(echo "$WAIT_SEEN" | grep -c .)" -eq "$1" ]
    fi
}

# Prints the "x0 x1" of each of the three buttons, left to right, once all three show.
prompt_buttons() {
    wait_until "the quit prompt to show its three buttons" prompt_shows 3
    echo "$WAIT_SEEN"
}

# Clicks the prompt's n-th button (1 "Save & Close", 2 "Don't Save", 3 "Cancel").
press_prompt() {
    local buttons
    buttons=$(prompt_buttons) || exit 1
    set -- $(echo "$buttons" | sed -n "$1p")
    press_at $((($1 + $2) / 2)) 436
}

# A new document from the start screen's "Book" template, its caret in the body; sets the band
# of the body's first line ("x y w h").
new_book() {
    wait_window Pagera
    choose_book
    first_line="$((PAGE_X + 30)) $((PAGE_Y + 30)) 300 30"
}

# Types the words and waits until the body's first line shows ink.
type_words() {
    xdotool type --delay 40 "$1"
    wait_until "the typed words to show on the page" dark_over "${2:-40}" $first_line
}

step "start the program and choose the Book template"
start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
new_book
shot
# The caret alone may show on the line.
[ "$(dark_pixels "$WORK/shot.ppm" $first_line)" -lt 40 ] || fail "the new body is not empty"

step "type a line of work"
type_words "Keep this work"
wait_window '• Pagera'
ink=$(dark_pixels "$WORK/shot.ppm" $first_line)

step "close the window"
"$CLOSE" "$wid"
prompt_buttons >/dev/null || exit 1

step "answer Cancel"
press_prompt 3
wait_until "the prompt to go after Cancel" prompt_shows 3 not
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after Cancel"
wait_window '• Pagera'
shot
[ "$(dark_pixels "$WORK/shot.ppm" $first_line)" -ge "$ink" ] || fail "the typed line is gone after Cancel"

step "type more after Cancel"
type_words " and more" $((ink + 20))

step "close again and answer Don't Save"
"$CLOSE" "$wid"
press_prompt 2
wait_exit "Don't Save"
wid=  # the window is gone: no screenshot of it can be taken
[ "$status" -eq 0 ] || fail "exit status $status after Don't Save"
[ -z "$(find "$WORK" -name '*.pgr' -print)" ] || fail "a project file appeared after Don't Save"

step "start again, choose Book and type a line"
start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
new_book
type_words "Saved on closing"
wait_window '• Pagera'

step "close the window and answer Save & Close"
"$CLOSE" "$wid"
press_prompt 1

step "type the path into the file chooser"
answer_chooser "$WORK/closed.pgr"
wait_exit "Save & Close"
wid=
[ "$status" -eq 0 ] || fail "exit status $status after Save & Close"
[ -s "$WORK/closed.pgr" ] || fail "no project written before quitting"

step "read the saved project back"
read_project "$WORK/closed.pgr" >"$WORK/closed.txt"
grep -q '^text .*"Saved on closing' "$WORK/closed.txt" || fail "the saved project lacks the typed line: $(cat "$WORK/closed.txt")"
grep -q '^pages 1$' "$WORK/closed.txt" || fail "the saved project is not one page: $(grep '^pages' "$WORK/closed.txt")"

journey_passed
