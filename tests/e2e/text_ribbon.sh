#!/usr/bin/env bash
# The text ribbon in the real window: a word selected with the pointer in a text frame turns bold
# with the ribbon's "B", which then shows selected; Ctrl+Z brings the first picture back; the
# ribbon's font list shows the faces' names drawn in those faces, and picking DejaVu Serif sets
# the word in it.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
. "$(dirname "$0")/lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/words.pgr" text || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/words.pgr"
wait_window 'Pagera — words.pgr'

# "Heavy type" at 48 points, its frame's corner at page point (100, 100): the word "Heavy"
# stands 102..261 right of the page's left edge on the line 123 below its top (its H's stem at
# 104..109). The canvas keeps it there when the ribbon opens above it. A window not yet drawn
# is black all over: the white page below the text comes first.
black=0,0,0
find_page
selected=15,135,250   # a toggle that is on; also the chosen ribbon group
. "$(dirname "$0")/word_lib.sh"
wait_pixel $((word_x + 1)) "$line_y" "$black"
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# A double-click edits the frame: the ribbon opens on its Font group.
edit_frame() { edit_words; }

shot
word_box "$WORK/first.png"

edit_frame
select_word
shot
word_box "$WORK/plain.png"
[ "$(differing "$WORK/first.png" "$WORK/plain.png")" != 0 ] || fail "the selection is not shown"

# "B" (x 365..382, y 89..109) makes the selected word bold and shows selected itself.
xdotool mousemove --window "$wid" 373 99 click 1
wait_pixel 367 92 "$selected"
point_at 700 400
for _ in $(seq 1 50); do
    shot && word_box "$WORK/bold.png"
    awk -v b="$(grey "$WORK/bold.png")" -v p="$(grey "$WORK/plain.png")" 'BEGIN { exit !(b < p - 0.01) }' && break
    sleep 0.2
done
awk -v b="$(grey "$WORK/bold.png")" -v p="$(grey "$WORK/plain.png")" 'BEGIN { exit !(b < p - 0.01) }' ||
    fail "the word is no heavier: grey $(grey "$WORK/bold.png") against $(grey "$WORK/plain.png")"

# Escape ends the editing (the ribbon's groups go), and Ctrl+Z then takes the page back to how
# it opened.
xdotool key Escape
for _ in $(seq 1 50); do
    shot && [ "$(px "$WORK/shot.ppm" 12 64)" != "$selected" ] && break
    sleep 0.2
done
[ "$(px "$WORK/shot.ppm" 12 64)" != "$selected" ] || fail "Escape left the frame edited"
xdotool key ctrl+z
for _ in $(seq 1 50); do
    shot && word_box "$WORK/undone.png"
    [ "$(differing "$WORK/first.png" "$WORK/undone.png")" = 0 ] && break
    sleep 0.2
done
[ "$(differing "$WORK/first.png" "$WORK/undone.png")" = 0 ] ||
    fail "Ctrl+Z left $(differing "$WORK/first.png" "$WORK/undone.png") pixels of the word changed"

# The font list (its button at x 8..158, y 89..109) holds the two document fonts, DejaVu Sans
# and then DejaVu Serif. A row with its preview shows the face's name as a picture in a grey of
# 235 at the most; a row without one would show the name in the interface's font, whose text is
# lighter than that.
edit_frame
select_word
xdotool mousemove --window "$wid" 80 99 click 1
point_at 700 400
rows="140x38+10+112"
previews=0
brightest=0
for _ in $(seq 1 50); do
    shot
    convert "$WORK/shot.ppm" -crop "$rows" +repage "$WORK/rows.png"
    previews=$(convert "$WORK/rows.png" -fill black +opaque 'rgb(235,235,235)' -fill white -opaque 'rgb(235,235,235)' \
        -format '%[fx:round(mean*w*h)]' info:)
    brightest=$(convert "$WORK/rows.png" -colorspace Gray -format '%[fx:round(maxima*255)]' info:)
    [ "$previews" -gt 20 ] && [ "$brightest" -eq 235 ] && break
    sleep 0.2
done
[ "$previews" -gt 20 ] && [ "$brightest" -eq 235 ] ||
    fail "the font list shows no pictures of the names ($previews pixels of 235, the brightest $brightest)"

# The second row is DejaVu Serif.
word_box "$WORK/sans.png"
xdotool mousemove --window "$wid" 40 140 click 1
point_at 700 400
for _ in $(seq 1 50); do
    shot && word_box "$WORK/serif.png"
    [ "$(differing "$WORK/sans.png" "$WORK/serif.png")" -gt 200 ] && break
    sleep 0.2
done
[ "$(differing "$WORK/sans.png" "$WORK/serif.png")" -gt 200 ] || fail "the word kept its face"

# The new face is a change of the document: the title marks it unsaved. (The program is ended
# by the test's clean-up; a close request would now ask about the unsaved changes.)
wait_window '• Pagera — words.pgr'
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "text ribbon test passed"
