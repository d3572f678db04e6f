#!/usr/bin/env bash
# The find bar and footnotes in the real window: Ctrl+Shift+F opens the bar with its replace row,
# "color" typed into the search field and "Color" into the replace field; "Replace All" changes
# the word on both pages. The bar's "x" closes it with the last replacement's frame still edited,
# and Text › Insert Footnote puts a numbered marker there. The exported PDF shows both.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
. "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/menu_lib.sh"
e2e_begin

"$MAKE_PROJECT" "$WORK/twice.pgr" twice || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/twice.pgr"
wait_window 'Pagera — twice.pgr'
wait_pixel 677 422 255,255,255
wait_pixel 477 217 0,0,0

# The rows of text under the menu bar across the bar's width, top down, once there are n.
bar_rows() { menu_rows 0 700 "$1" 22; }

shot
before=$(screen rows "$WORK/shot.ppm" 0 700 22 140 | head -1)
xdotool key ctrl+shift+f
# The bar pushes what was under the menus down: the first row of text moves.
for _ in $(seq 1 100); do
    shot && [ "$(screen rows "$WORK/shot.ppm" 0 700 22 140 | head -1)" != "$before" ] && break
    sleep 0.2
done
xdotool type --delay 80 color
xdotool key Tab
xdotool type --delay 80 Color

# The replace row is the second row of text; its last word is the "Replace All" button.
row=$(bar_rows 2 | sed -n 2p)
set -- $row
all=$(screen words "$WORK/shot.ppm" "$1" "$(($2 + 1))" 0 700 | tail -1)
[ -n "$all" ] || fail "no Replace All button on the row $row"
set -- $all
click_at $((($1 + $2) / 2)) "$(echo "$row" | awk '{ print int(($1 + $2) / 2) }')"

# The window's title shows the unsaved change.
wait_window '• Pagera — twice.pgr'

# The search row's last word is the bar's "x".
row=$(bar_rows 1 | sed -n 1p)
set -- $row
x=$(screen words "$WORK/shot.ppm" "$1" "$(($2 + 1))" 0 700 | tail -1)
set -- $x
click_at $((($1 + $2) / 2)) "$(echo "$row" | awk '{ print int(($1 + $2) / 2) }')"

# Text is the menu bar's seventh word; Insert Footnote the fifth of its nine rows.
choose 7 9 5

choose_in_file_submenu 7 1 6  # Export › PDF…
answer_chooser "$WORK/out.pdf"
wait_file "$WORK/out.pdf"
first=$(pdftotext -f 1 -l 1 "$WORK/out.pdf" - | tr -s ' \n\f' ' ')
second=$(pdftotext -f 2 -l 2 "$WORK/out.pdf" - | tr -s ' \n\f' ' ')
[[ $first == *"Heavy Color"* ]] || fail "page 1 reads: $first"
[[ $second == *"Color"*"type"* ]] || fail "page 2 reads: $second"
[[ $first != *color* && $second != *color* ]] || fail "a match was left: $first / $second"
# The footnote's number stands in the text and again at the page's foot.
[ "$(grep -o 1 <<<"$second" | wc -l)" -ge 2 ] || fail "page 2 has no footnote marker and note: $second"
[[ $first != *1* ]] || fail "page 1 got a footnote: $first"
echo "find and notes test passed"
