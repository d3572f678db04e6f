#!/usr/bin/env bash
# The shell's look, judged on screenshots: the start screen covers the window to its last pixel;
# the tool windows stand beside the page and stay inside a smaller window; the bars stay their
# own colour over a dark page; the scroll bar shows on a page fitted to the width; the current
# page follows a click on the scroll bar's track (the pages panel's "+" then inserts after the
# page shown, read back from the saved project); and "+" clicked twice where it stands adds two
# pages (read back too).
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

# How many colours a rectangle (x y width height) of the last screenshot holds.
colours() { convert "$WORK/shot.ppm" -crop "$3x$4+$1+$2" +repage -format %k info:; }
uniform() {  # x y width height what
    local n
    n=$(colours "$1" "$2" "$3" "$4")
    [ "$n" -eq 1 ] || fail "$5: $n colours in ${3}x$4+$1+$2"
}
# A digest of a rectangle of a fresh screenshot, to wait for it to change.
digest() { shot && convert "$WORK/shot.ppm" -crop "$3x$4+$1+$2" +repage ppm:- | md5sum; }
changed() { [ "$(digest "$1" "$2" "$3" "$4")" != "$5" ]; }
wait_change() { wait_until "$6" changed "$@"; }  # x y width height was what
# The n-th word of a band (y0 y1 x0 x1) of a fresh screenshot, as "x0 x1".
word_in() { shot && screen words "$WORK/shot.ppm" "$2" "$3" "$4" "$5" | sed -n "$1p"; }
# Finds the pages panel's "+": the first word from x 300 along the panel (which is taller with
# thumbnails than with the navigator); sets PLUS_X and PLUS_Y to its ink's middle.
find_plus() {
    local x0 x1 y0 y1
    read -r x0 x1 <<<"$(word_in 1 760 790 300 480)"
    [ -n "$x0" ] || fail "no \"+\" in the pages panel"
    read -r y0 y1 <<<"$(screen rows "$WORK/shot.ppm" "$x0" "$((x1 + 1))" 752 799 | head -1)"
    PLUS_X=$(((x0 + x1) / 2))
    PLUS_Y=$(((y0 + y1) / 2))
}
save_project() {  # title
    choose 1 10 4  # File › Save
    wait_window "$1"
}

step "start without a project: the start screen"
start_app
wait_window Pagera
wait_pixel 640 790 15,15,15
# The bottom row and both side columns are the start screen's own ground, as inside it.
uniform 0 799 1280 1 "the start screen's bottom row"
uniform 0 0 1 800 "the start screen's left column"
uniform 1279 0 1 800 "the start screen's right column"
[ "$(px "$WORK/shot.ppm" 0 799)" = 15,15,15 ] || fail "the start screen's corner is $(px "$WORK/shot.ppm" 0 799)"
close_app
wid=  # that window is gone: no screenshot of it

step "open a document of 100 dark pages"
"$MAKE_PROJECT" "$WORK/dark.pgr" dark
start_app PAGERA_OPEN="$WORK/dark.pgr"
wait_window "Pagera — dark.pgr"
find_page
shot
# Stroke (from y 110) and Layers (from y 420) leave the page's right margin in view.
right=$((PAGE_X + PAGE_W - 3))
uniform "$right" 112 1 600 "the page's right margin beside the tool windows"
[ "$(px "$WORK/shot.ppm" "$right" 300)" = 255,255,255 ] || fail "the page's right margin is covered"

step "click the scroll bar's track at its middle"
was=$(digest 60 770 400 20)
press_at 1274 420
wait_change 60 770 400 20 "$was" "the pages panel to follow the scroll"
# The stack of dark pages lies under every bar; each bar's empty stretch stays one colour.
uniform 390 10 490 1 "the menu bar over the page"
uniform 180 36 1090 1 "the ribbon's tabs over the page"
uniform 430 70 570 1 "the ribbon over the page"
uniform 400 746 860 1 "the status bar over the page"
uniform 500 780 760 1 "the pages panel over the page"

step "click the scroll bar's track near its top: pages 4 and 5"
was=$(digest 60 770 400 20)
press_at 1274 145
wait_change 60 770 400 20 "$was" "the pages panel to follow the scroll"

step "\"+\" inserts a page after the page shown"
find_plus
press_at "$PLUS_X" "$PLUS_Y"
wait_window "• Pagera — dark.pgr"
save_project "Pagera — dark.pgr"
read_project "$WORK/dark.pgr" >"$WORK/dark.txt"
grep -qx "pages 101" "$WORK/dark.txt" || fail "not 101 pages: $(grep '^pages' "$WORK/dark.txt")"
empty=$(sed -n 's/^page \([0-9]*\) objects 0.*/\1/p' "$WORK/dark.txt" | head -1)
[ -n "$empty" ] && [ "$empty" -ge 4 ] && [ "$empty" -le 7 ] ||
    fail "the new page is page ${empty:-none}, not after page 4 or 5"

step "Fit Width: the scroll bar shows on the page"
shot
fit=$(screen words "$WORK/shot.ppm" 738 754 200 600 | tail -1)
[ -n "$fit" ] || fail "no Fit Width in the status bar"
set -- $fit
was=$(digest 1240 150 20 500)
press_at $((($1 + $2) / 2)) 746
wait_change 1240 150 20 500 "$was" "the page to widen"
wait_pixel 1262 600 255,255,255  # the page reaches the scroll bar
bar=$(convert "$WORK/shot.ppm" -crop 1x560+1274+140 +repage -depth 8 txt:- | awk 'NR > 1 { print $3 }' | sort -u)
echo "$bar" | grep -qi '#FFFFFF' && fail "the scroll bar is white on the page"
[ "$(echo "$bar" | grep -c .)" -ge 2 ] || fail "the scroll bar shows no thumb on its track"

step "shrink the window to 800 × 560"
xdotool windowsize "$wid" 800 560
shot_size() { shot && { read -r _; read -r WAIT_SEEN; } <"$WORK/shot.ppm" && [ "$WAIT_SEEN" = "$1" ]; }
wait_until "the window to be 800 × 560" shot_size "800 560"
# Stroke and Layers come inside, left of the scroll bar: the bar's column shows neither their
# ground nor their titles' (it used to hold the windows' left parts, the rest off screen), while
# their grounds show left of it; the status bar's empty stretch shows only its own ground.
tool_windows_inside() {
    local column left
    shot || return 1
    column=$(convert "$WORK/shot.ppm" -crop 1x360+795+115 +repage -depth 8 txt:- | awk 'NR > 1 { print $3 }' | sort -u)
    left=$(convert "$WORK/shot.ppm" -crop 260x360+520+115 +repage -depth 8 txt:- | awk 'NR > 1 { print $3 }' | sort -u)
    ! echo "$column" | grep -qxF -e '#0F0F0F' -e '#0A0A0A' -e '#294A7A' && echo "$left" | grep -qxF '#0A0A0A'
}
wait_until "the tool windows inside, left of the scroll bar" tool_windows_inside
uniform 400 506 380 1 "the status bar beside the tool windows"
close_app
wid=

step "open a document of one page"
"$MAKE_PROJECT" "$WORK/one.pgr" empty
start_app PAGERA_OPEN="$WORK/one.pgr"
wait_window "Pagera — one.pgr"
find_page

step "click \"+\" twice where it stands"
find_plus
for _ in 1 2; do
    was=$(digest 60 755 140 40)
    press_at "$PLUS_X" "$PLUS_Y"
    wait_change 60 755 140 40 "$was" "a thumbnail to be added"
done
save_project "Pagera — one.pgr"
pages=$(read_project "$WORK/one.pgr" | grep '^pages')
[ "$pages" = "pages 3" ] || fail "two clicks on \"+\" gave $pages, not 3 pages"
close_app
journey_passed
