#!/usr/bin/env bash
# The menu bar driven as a user drives it, on a three-page project opened through PAGERA_OPEN:
# File › Export › PDF… (the file chooser answered by typing) writes a PDF that qpdf accepts and
# whose pages hold their words; after View › 50%, the zoom percentage brings the page back to
# its width at 100% and "+" widens it 1.25 times; View › Two-Page Spread lays the second and
# third pages side by side; Edit › Select All, Edit › Delete and File › Save leave the first page
# of the saved file empty; File › New Document then File › Save asks for a path and writes the
# file there.
#
# Menus and items are found on the screen: the words of the bar's row, and the rows of text of
# an open list, counted from the top.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin

# The system's python starts at once; a python found first on PATH may be a slow wrapper.
PY=python3
[ -x /usr/bin/python3 ] && PY=/usr/bin/python3
screen() { "$PY" "$HERE/screen.py" "$@"; }
shot() { import -window "$wid" -depth 8 "$WORK/shot.ppm" 2>/dev/null; }

# "x0 x1" of the n-th word of the bar's row; a negative n counts from the row's right end.
bar_word() {
    local n=$1 words
    shot || return 1
    words=$(screen words "$WORK/shot.ppm" 2 19 0 1280)
    if [ "$n" -lt 0 ]; then echo "$words" | tail -n $((-n)) | head -1; else echo "$words" | sed -n "${n}p"; fi
}
click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
click_bar_word() {
    local w
    w=$(bar_word "$1")
    [ -n "$w" ] || fail "no word $1 in the menu bar"
    set -- $w
    click_at $((($1 + $2) / 2)) 10
}
# The rows of text between x0 and x1 below the bar (or below y0); waits until there are at least
# n. Prints "y0 y1" a row.
menu_rows() {
    local x0=$1 x1=$2 n=$3 top=${4:-22} rows=
    for _ in $(seq 1 100); do
        if shot; then
            rows=$(screen rows "$WORK/shot.ppm" "$x0" "$x1" "$top" 560)
            [ "$(echo "$rows" | grep -c .)" -ge "$n" ] && { echo "$rows"; return 0; }
        fi
        sleep 0.2
    done
    fail "a list of $n rows between x $x0 and $x1 did not show (rows: $rows)"
}
# Waits until fewer than n rows of text show between x0 and x1 below the bar: the list closed.
menu_closed() {
    local x0=$1 x1=$2 n=$3 rows=
    for _ in $(seq 1 100); do
        if shot; then
            rows=$(screen rows "$WORK/shot.ppm" "$x0" "$x1" 22 560)
            [ "$(echo "$rows" | grep -c .)" -lt "$n" ] && return 0
        fi
        sleep 0.2
    done
    fail "the list between x $x0 and $x1 stayed open"
}
# Opens the menu of the bar's n-th word, clicks its k-th row of m and waits for the menu to
# close: a click that came before the last one took effect could land on a list still shown.
# With "dialog" after them the item opens a file chooser, which holds the window's frames: the
# chooser is waited for instead.
choose() {
    local word=$1 m=$2 k=$3 then=${4:-} x0 x1 rows
    read -r x0 x1 <<<"$(bar_word "$word")"
    [ -n "$x0" ] || fail "no word $word in the menu bar"
    click_at $(((x0 + x1) / 2)) 10
    rows=$(menu_rows $((x0 - 8)) $((x0 + 112)) "$m")
    set -- $(echo "$rows" | sed -n "${k}p")
    click_at $((x0 + 20)) $((($1 + $2) / 2))
    [ "$then" = dialog ] || menu_closed $((x0 - 8)) $((x0 + 112)) "$m"
}
# Fails unless b is f times a within 2 pixels.
near_times() {
    awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { d = b - f * a; exit !(d <= 2 && d >= -2) }' ||
        fail "$4: the page went from $1 to $2 pixels wide, not $3 times"
}
# The lengths of the white runs along row y, at least w long.
white_runs() {
    shot || return 1
    screen runs "$WORK/shot.ppm" "$1" 255,255,255 | awk -v w="$2" '$2 - $1 + 1 >= w { print $2 - $1 + 1, $1 }'
}
# The first white run along row y at least 100 long, once it differs from `was`.
page_width() {
    local y=$1 was=${2:-} got=
    for _ in $(seq 1 100); do
        got=$(white_runs "$y" 100 | head -1 | cut -d' ' -f1)
        [ -n "$got" ] && [ "$got" != "$was" ] && { echo "$got"; return 0; }
        sleep 0.2
    done
    fail "the page's width along row $y stayed ${was:-unknown}"
}
# Answers the file chooser by typing a path into it.
answer_chooser() {
    local z=
    for _ in $(seq 1 150); do
        z=$(xdotool search --onlyvisible --class zenity 2>/dev/null | head -1 || true)
        [ -n "$z" ] && break
        sleep 0.2
    done
    [ -n "$z" ] || fail "no file chooser"
    # The chooser maps before it has drawn its rows, and keys sent then are lost: its text shows
    # once it can take them.
    local drawn= size
    for _ in $(seq 1 150); do
        if import -window "$z" "$WORK/chooser.png" 2>/dev/null; then
            size=$(identify -format '%w %h' "$WORK/chooser.png")
            [ "$(dark_pixels "$WORK/chooser.png" 0 0 $size)" -gt 200 ] && { drawn=1; break; }
        fi
        sleep 0.2
    done
    [ -n "$drawn" ] || fail "the file chooser drew nothing"
    xdotool windowfocus --sync "$z" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
}
wait_file() {
    for _ in $(seq 1 150); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    fail "$1 was not written"
}
# The number of objects of a page of a saved project ("pages": the number of pages).
saved_objects() {
    "$PY" - "$1" "$2" <<'EOF'
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    doc = json.loads(z.read("document.json"))
pages = doc["pages"]
print(len(pages) if sys.argv[2] == "pages" else len(pages[int(sys.argv[2])]["objects"]))
EOF
}

"$MAKE_PROJECT" "$WORK/three.pgr" three || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/three.pgr"
wait_window 'Pagera — three.pgr'
wait_pixel 677 479 255,0,0  # the first page's red square (see open.sh)

# ---- File › Export › PDF… -------------------------------------------------------------------
click_bar_word 1
x0=$(bar_word 1 | cut -d' ' -f1)
rows=$(menu_rows $((x0 - 8)) $((x0 + 112)) 10)
set -- $(echo "$rows" | sed -n 7p)  # Export
export_y=$((($1 + $2) / 2))
# A click opens a submenu as hovering does (without a window manager the pointer's moves
# between clicks do not reach the window).
click_at $((x0 + 20)) "$export_y"
# The list's right end is its submenu arrow, the last ink of the row left of the page.
arrow=$(screen words "$WORK/shot.ppm" "$1" "$2" $((x0 - 8)) 340 | tail -1 | cut -d' ' -f2)
sub=$(menu_rows $((arrow + 6)) $((arrow + 126)) 6 $((export_y - 12)))
set -- $(echo "$sub" | sed -n 1p)  # PDF…
click_at $((arrow + 30)) $((($1 + $2) / 2))
answer_chooser "$WORK/out.pdf"
wait_file "$WORK/out.pdf"
qpdf --check "$WORK/out.pdf" >"$WORK/qpdf.log" 2>&1 || { cat "$WORK/qpdf.log" >&2; fail "qpdf --check failed"; }
for p in "1 alpha" "2 bravo" "3 charlie"; do
    set -- $p
    got=$(pdftotext -f "$1" -l "$1" "$WORK/out.pdf" - | tr -d '\f' | xargs)
    [ "$got" = "$2" ] || fail "page $1 of the PDF reads \"$got\", not \"$2\""
done
wait_window 'Pagera — three.pgr'

# ---- View › 50%, the percentage, then "+" -----------------------------------------------------
# Through the top of the page at every zoom used here: above the square, below the Stroke window.
row=180
w100=$(page_width $row)  # the page opens at 100%
choose 4 22 17           # 50%
w50=$(page_width $row "$w100")
near_times "$w100" "$w50" 0.5 "View › 50%"
click_bar_word -2  # the percentage: back to 100%
w1=$(page_width $row "$w50")
near_times "$w100" "$w1" 1 "the percentage"
click_bar_word -1  # "+"
w2=$(page_width $row "$w1")
near_times "$w1" "$w2" 1.25 "\"+\""

# ---- View › 50%, then View › Two-Page Spread --------------------------------------------------
choose 4 22 17  # 50%
w3=$(page_width $row "$w2")
# The second row of pages, a little below its top: one page while single pages are shown. A
# page whose whole height fits has its top 18 below the work area's, at y 112 (at 100% the
# page does not fit and its top is the work area's, 94: see open.sh).
second=$((112 + (792 + 24) / 2 + 20))
[ "$(white_runs $second 100 | wc -l)" -eq 1 ] || fail "single pages: not one page along row $second"
choose 4 22 3  # Two-Page Spread
for _ in $(seq 1 100); do
    runs=$(white_runs $second 100)
    [ "$(echo "$runs" | grep -c .)" -eq 2 ] && break
    sleep 0.2
done
[ "$(echo "$runs" | grep -c .)" -eq 2 ] || fail "no two pages side by side along row $second: $runs"
set -- $(echo "$runs" | head -1) $(echo "$runs" | tail -1)
for w in "$1" "$3"; do
    [ $((w - w3)) -le 2 ] && [ $((w3 - w)) -le 2 ] || fail "a page of the spread is $w wide, not $w3"
done
gap=$(($4 - $2 - $1))
[ "$gap" -ge 2 ] && [ "$gap" -le 12 ] || fail "the facing pages are $gap pixels apart"

# ---- Edit › Select All, Edit › Delete, File › Save ---------------------------------------------
choose 2 10 8  # Select All
choose 2 10 7  # Delete
wait_window '• Pagera — three.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — three.pgr'
[ "$(saved_objects "$WORK/three.pgr" 0)" -eq 0 ] || fail "the first page of the saved file still holds objects"
[ "$(saved_objects "$WORK/three.pgr" 1)" -eq 2 ] || fail "the second page of the saved file lost its objects"

# ---- File › New Document, File › Save ----------------------------------------------------------
choose 1 10 1  # New Document
wait_window 'Pagera'
choose 1 10 4 dialog  # Save: there is no path yet
answer_chooser "$WORK/new.pgr"
wait_window 'Pagera — new.pgr'
wait_file "$WORK/new.pgr"
[ "$(saved_objects "$WORK/new.pgr" pages)" -eq 1 ] || fail "the new document's file does not hold its one page"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "menus test passed"
