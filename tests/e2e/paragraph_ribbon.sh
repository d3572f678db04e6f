#!/usr/bin/env bash
# The text ribbon's Paragraph group in the real window: "Ω" opens Insert Character, and a click on
# "é" (found with the filter "u+e9") puts it into the text at the caret and marks the document
# unsaved; the centre button centres the caret paragraph in its frame, and Ctrl+Z takes it back.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
. "$(dirname "$0")/lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/words.pgr" text || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/words.pgr"
wait_window 'Pagera — words.pgr'

# "Heavy type" at 48 points on the left of a frame 400 points wide whose corner is at page point
# (100, 100); the band of the line lies inside the frame's dashed edges. A window not yet drawn
# is black all over: the white page below the text comes first.
find_page
selected=15,135,250
. "$(dirname "$0")/word_lib.sh"
wait_pixel $((word_x + 1)) "$line_y" 0,0,0
band=$frame_band
IFS='x+' read -r _ _ band_x band_y <<<"$band"

# Where the band's dark pixels lie in the latest screenshot: "left right" margins to the band's
# edges, and their count.
margins() {
    convert "$WORK/shot.ppm" -crop "$band" +repage -colorspace gray -threshold 45% -negate -format '%@' info: |
        awk -F'[x+]' '{ print $3, 393 - $3 - $1 }'
}
ink() { dark_pixels "$WORK/shot.ppm" "$band_x" "$band_y" 393 60; }

# The ribbon opens on its Font group; "Paragraph" (x 55..126, y 61..81) chooses the group.
edit_words
fold_wrap_window
xdotool mousemove --window "$wid" 90 71 click 1
wait_pixel 60 64 "$selected"
shot
plain_ink=$(ink)
read -r left right <<<"$(margins)"
[ "$((right - left))" -gt 60 ] || fail "the line does not start left aligned: margins $left and $right"

# "Ω" (x 1133..1151, y 90..110) opens Insert Character at the toolkit's first place (60, 60): its
# filter field at y 98, its first cell at (79, 125). With "u+e9" typed the grid holds é alone, so
# the second cell's place (102, 125) turns to the window's ground.
xdotool mousemove --window "$wid" 1142 100 click 1
wait_pixel 79 125 35,69,109
# The typing waits for a frame that has taken the click into the field: one that shows the
# pointer moved after it (the top ruler's red mark, at y 155 under the ribbon).
xdotool mousemove --window "$wid" 165 98 click 1
point_at 600 400
wait_pixel 600 155 "$marker"
xdotool type --delay 80 'u+e9'
point_at 300 300
for _ in $(seq 1 100); do
    # (The first cell's middle now holds the é's ink, not the cell's ground.)
    shot && [ "$(px "$WORK/shot.ppm" 102 125)" != 62,93,129 ] && break
    sleep 0.2
done
[ "$(px "$WORK/shot.ppm" 102 125)" != 62,93,129 ] || fail "the filter did not narrow the grid"
[ "$(window_title "$wid")" = 'Pagera — words.pgr' ] || fail "the filter marked the document: $(window_title "$wid")"
xdotool mousemove --window "$wid" 79 125 click 1
wait_window '• Pagera — words.pgr'
point_at 700 600
for _ in $(seq 1 50); do
    shot && [ "$(ink)" -gt "$((plain_ink + 150))" ] && break
    sleep 0.2
done
[ "$(ink)" -gt "$((plain_ink + 150))" ] || fail "no new character in the line: $(ink) dark pixels against $plain_ink"
read -r left right <<<"$(margins)"
before="$left $right"

# The centre button (the second icon, x 32..56, y 89..111) centres the line in its frame.
xdotool mousemove --window "$wid" 46 100 click 1
point_at 700 600
for _ in $(seq 1 50); do
    shot
    read -r left right <<<"$(margins)"
    [ "$left" -gt 20 ] && [ "$((left - right))" -le 3 ] && [ "$((right - left))" -le 3 ] && break
    sleep 0.2
done
[ "$left" -gt 20 ] && [ "$((left - right))" -le 3 ] && [ "$((right - left))" -le 3 ] ||
    fail "the line is not centred: margins $left and $right"

# Escape ends the editing (the ribbon's groups go); Ctrl+Z then puts the line back on the left.
xdotool key Escape
for _ in $(seq 1 50); do
    shot && [ "$(px "$WORK/shot.ppm" 60 64)" != "$selected" ] && break
    sleep 0.2
done
[ "$(px "$WORK/shot.ppm" 60 64)" != "$selected" ] || fail "Escape left the frame edited"
xdotool key ctrl+z
for _ in $(seq 1 50); do
    shot
    read -r left right <<<"$(margins)"
    [ "$left $right" = "$before" ] && break
    sleep 0.2
done
[ "$left $right" = "$before" ] || fail "Ctrl+Z left the margins at $left and $right, not $before"
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "paragraph ribbon test passed"
