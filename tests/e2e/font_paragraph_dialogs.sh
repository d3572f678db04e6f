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
for _ in $(seq 1 50); do
    shot && [ "$(sample_ink)" -gt 500 ] && break
    sleep 0.2
done
[ "$(sample_ink)" -gt 500 ] || fail "the Font dialog shows no sample: $(sample_ink) black pixels in its box"

# The "Style" box (x 490..590, y 213..233) lists "Regular", "Bold", "Italic", "Bold Italic".
# Its second row, "Bold", lies at (505, 268); "OK" at (708, 699) writes the copy and closes.
closed=$(px "$WORK/shot.ppm" 505 268)
xdotool mousemove --window "$wid" 535 223 click 1
point_at 1200 600
for _ in $(seq 1 50); do
    shot && [ "$(px "$WORK/shot.ppm" 505 268)" != "$closed" ] && break
    sleep 0.2
done
[ "$(px "$WORK/shot.ppm" 505 268)" != "$closed" ] || fail "the Style list did not open"
xdotool mousemove --window "$wid" 505 268 click 1
point_at 1200 600
sleep 0.5
xdotool mousemove --window "$wid" 708 699 click 1
point_at 1200 600
# The leftmost dark column of the line's band, inside the frame's dashed edges.
ink_left() {
    convert "$WORK/shot.ppm" -crop "$frame_band" +repage -colorspace gray -threshold 45% -negate -format '%@' info: |
        awk -F'[x+]' '{ print $3 }'
}
heavier() { awk -v b="$(grey "$WORK/bold.png")" -v p="$(grey "$WORK/plain.png")" 'BEGIN { exit !(b < p - 0.01) }'; }
for _ in $(seq 1 50); do
    shot && word_box "$WORK/bold.png" && heavier && break
    sleep 0.2
done
heavier || fail "the word is no heavier: grey $(grey "$WORK/bold.png") against $(grey "$WORK/plain.png")"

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
for _ in $(seq 1 50); do
    shot && [ "$(px "$WORK/shot.ppm" 748 757)" != "$closed" ] && break
    sleep 0.2
done
[ "$(px "$WORK/shot.ppm" 748 757)" != "$closed" ] || fail "the Paragraph dialog did not open"
xdotool mousemove --window "$wid" 387 367 keydown ctrl click 1 keyup ctrl
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 80 '36'
xdotool key Return
sleep 0.5
xdotool mousemove --window "$wid" 748 757 click 1
point_at 1200 600
after=$before
for _ in $(seq 1 50); do
    shot && after=$(ink_left) && [ "$((after - before))" -ge 33 ] && [ "$((after - before))" -le 39 ] && break
    sleep 0.2
done
[ "$((after - before))" -ge 33 ] && [ "$((after - before))" -le 39 ] ||
    fail "the line moved from $before to $after, not by 36 points"
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "font and paragraph dialogs test passed"
