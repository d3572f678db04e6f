#!/usr/bin/env bash
# The Font and Paragraph dialogs in the real window: "Font…" in the ribbon's Font group opens
# "Font" with its rendered sample; the style "Bold" and OK make the selected word heavier. In the
# Paragraph group "¶…" opens "Paragraph"; Left 36 and OK move the paragraph's line to the right.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
. "$(dirname "$0")/lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/words.pgr" text || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/words.pgr"
wait_window 'Pagera — words.pgr'

# "Heavy type" at 48 points in a frame whose corner is at page point (100, 100). A window not
# yet drawn is black all over: the white page below the text comes first.
find_page
selected=15,135,250
. "$(dirname "$0")/word_lib.sh"
wait_pixel $((word_x + 1)) "$line_y" 0,0,0

edit_words
select_word
shot
word_box "$WORK/plain.png"

# "Font…" (x 808..856, y 89..109, at the end of the character row) opens "Font" at (300, 170).
xdotool mousemove --window "$wid" 830 99 click 1
point_at 1200 600
# The sample box (x 308..722, y 617..672) fills the toolkit's field colour and then shows the
# sample in the run's own black; the placeholder "…" is grey.
sample_ink() {
    convert "$WORK/shot.ppm" -crop 400x50+315+620 +repage -colorspace gray -threshold 8% -negate \
        -format '%[fx:int(w*h*mean+.5)]' info:
}
sample_shown() {
    shot || return 1
    WAIT_SEEN="$(sample_ink) black pixels in its box"
    [ "${WAIT_SEEN%% *}" -gt 500 ]
}
wait_until "the Font dialog to show its sample" sample_shown

# The "Style" box (x 490..590, y 213..233) lists "Regular", "Bold", "Italic", "Bold Italic".
# Its second row, "Bold", lies at (505, 268); "OK" at (708, 699) writes the copy and closes.
closed=$(px "$WORK/shot.ppm" 505 268)
xdotool mousemove --window "$wid" 535 223 click 1
point_at 1200 600
wait_until "the Style list to open" pixel_is 505 268 "$closed" not
# The chosen row closes the list: OK is pressed once the dialog shows again under it.
xdotool mousemove --window "$wid" 505 268 click 1
point_at 1200 600
wait_until "the Style list to close" pixel_is 505 268 "$closed"
xdotool mousemove --window "$wid" 708 699 click 1
point_at 1200 600
# The leftmost dark column of the line's band, inside the frame's dashed edges.
ink_left() {
    convert "$WORK/shot.ppm" -crop "$frame_band" +repage -colorspace gray -threshold 45% -negate -format '%@' info: |
        awk -F'[x+]' '{ print $3 }'
}
heavier() { awk -v b="$(grey "$WORK/bold.png")" -v p="$(grey "$WORK/plain.png")" 'BEGIN { exit !(b < p - 0.01) }'; }
turned_bold() {
    shot && word_box "$WORK/bold.png" || return 1
    WAIT_SEEN="grey $(grey "$WORK/bold.png") against $(grey "$WORK/plain.png")"
    heavier
}
wait_until "the word to turn heavier" turned_bold

# The Paragraph group (its button at x 55..126, y 61..81) and its "¶…".
xdotool mousemove --window "$wid" 90 71 click 1
wait_pixel 60 64 "$selected"
shot
before=$(ink_left)
[ -n "$before" ] || fail "no line of text in the frame"

# "¶…" (x 210..236, y 115..135) opens "Paragraph" at (340, 190): its "Left" field at (387, 367),
# "OK" at (748, 757). A Ctrl+click on the field lets the value be typed.
closed=$(px "$WORK/shot.ppm" 748 757)
xdotool mousemove --window "$wid" 222 125 click 1
point_at 1200 600
wait_until "the Paragraph dialog to open" pixel_is 748 757 "$closed" not
# The field's text (x 348..427): its value centred while it shows it, "0.0 pt" from x 369; the
# number alone from the left edge (x 352) while it is typed into. A Ctrl+click selects the whole
# number, in the selection's colour along the field's middle row.
left_typing() {
    shot || return 1
    read -r left_x0 left_x1 <<<"$(screen words "$WORK/shot.ppm" 360 376 349 426 | head -1)"
    WAIT_SEEN="the Left field's text at ${left_x0:-?}..${left_x1:-?}"
    [ -n "$left_x0" ] && [ "$left_x0" -le 358 ]
}
left_selected() { left_typing && [ -n "$(screen runs "$WORK/shot.ppm" 369 42,83,135 | awk '$1 >= 349 && $2 <= 426')" ]; }
# "36" typed over it: two digits from the left edge (one alone is under 12 pixels wide), nothing
# selected.
left_holds_36() {
    left_typing && [ "$((left_x1 - left_x0))" -ge 12 ] &&
        [ -z "$(screen runs "$WORK/shot.ppm" 369 42,83,135 | awk '$1 >= 349 && $2 <= 426')" ]
}
# Return ends the typing: the field shows its value centred again. A click on OK before that frame
# would only end the typing.
left_shown() {
    left_typing
    [ -n "$left_x0" ] && [ "$left_x0" -gt 358 ]
}
xdotool mousemove --window "$wid" 387 367 keydown ctrl click 1 keyup ctrl
wait_until "the Left field to take typing" left_selected
xdotool key ctrl+a
xdotool type --delay 80 '36'
wait_until "the Left field to hold 36" left_holds_36
# A Return that a busy frame lost leaves the field taking typing: it is pressed again.
for _ in 1 2 3 4 5; do
    xdotool key Return
    wait_until -q -t 10 "the Left field to show its value" left_shown && break
done
wait_until "the Left field to show its value" left_shown
xdotool mousemove --window "$wid" 748 757 click 1
point_at 1200 600
indented() {
    local after
    shot && after=$(ink_left) || return 1
    WAIT_SEEN="the line's left edge moved from $before to $after"
    [ "$((after - before))" -ge 33 ] && [ "$((after - before))" -le 39 ]
}
wait_until "the line to move right by 36 points" indented
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "font and paragraph dialogs test passed"
