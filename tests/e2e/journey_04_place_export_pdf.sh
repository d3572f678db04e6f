#!/usr/bin/env bash
# A picture placed beside words and exported to PDF: a Book page's body takes a typed line, File ›
# Import › Image… places a 200 × 100 PNG, the picture is moved clear of the page's edge and its
# top left corner handle dragged out to twice its width; File › Save As… and File › Export › PDF….
# Judged by the saved project read back (the picture 400 × 100 points, the line in the body) and
# by outside tools on the PDF: qpdf --check passes, pdfimages lists the 200 × 100 picture at half
# its resolution across (36 × 72 pixels per inch), pdftotext gives the typed line.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

line="Pictures placed beside words"
blue=32,96,192
convert -size 200x100 "xc:rgb($blue)" "png:$WORK/picture.png"

# Whether the picture's box on the screen (the box of its colour's pixels) satisfies an awk
# condition on w, h, x and y; sets PIC_W, PIC_H, PIC_X and PIC_Y.
picture_is() {
    shot || return 1
    read -r PIC_W PIC_H PIC_X PIC_Y <<<"$(screen box "$WORK/shot.ppm" "$blue")" || return 1
    WAIT_SEEN="${PIC_W:-?} × ${PIC_H:-?} at ${PIC_X:-?} ${PIC_Y:-?}"
    [ -n "$PIC_W" ] && awk -v w="$PIC_W" -v h="$PIC_H" -v x="$PIC_X" -v y="$PIC_Y" "BEGIN { exit !($1) }"
}
# Waits until the picture's box satisfies the condition.
wait_picture() { wait_until "the picture on the screen to be $1" picture_is "$1"; }

start_app
wait_window 'Pagera'

step "choose the Book template on the start screen"
wait_pixel 865 452 252,252,252  # the start screen's blank thumbnail
press_at 409 452
find_page

step "type a line into the page's body"
xdotool type --delay 40 "$line"
wait_until "the typed line in the body" dark_over 100 $((PAGE_X + 36)) $((PAGE_Y + 36)) 300 30

step "place the PNG (File › Import › Image…)"
choose_in_file_submenu 6 4 5  # Import, then its fourth row of five: Image…
answer_chooser "$WORK/picture.png"
wait_picture 'w >= 199 && w <= 201 && h >= 99 && h <= 101'

step "leave body-text mode with the \"¶ Body Text\" switch"
# The switch is the leftmost of the bar's view controls, drawn in the "on" colour.
shot
x0=$(screen runs "$WORK/shot.ppm" 4 45,71,102 | awk '$1 > 700 { print $1; exit }')
[ -n "$x0" ] || fail "no body-text switch shown as on"
click_at $((x0 + 30)) 10
# The tool palette shows again, the Selection tool chosen: its face down the palette's edge.
chosen_face() {
    shot && WAIT_SEEN=$(convert "$WORK/shot.ppm" -crop 1x100+10+100 +repage -depth 8 txt:- | grep -c '(30,56,87)') &&
        [ "$WAIT_SEEN" -ge 10 ]
}
wait_until "the Selection tool to come back" chosen_face

step "move the picture 40 points to the right"
wait_picture 'w >= 199 && w <= 201'
x=$PIC_X
canvas_drag $((PIC_X + 20)) $((PIC_Y + 10)) $((PIC_X + 60)) $((PIC_Y + 10))
wait_picture "x == $((x + 40)) && w >= 199 && w <= 201"

step "drag its top left corner handle 200 points to the left"
canvas_drag "$PIC_X" "$PIC_Y" $((PIC_X - 200)) "$PIC_Y"
wait_picture "w >= 399 && w <= 401 && h >= 99 && h <= 101"

step "save to a new file (File › Save As…)"
choose 1 10 5 dialog
answer_chooser "$WORK/picture.pgr"
wait_window 'Pagera — picture.pgr'
got=$(read_project "$WORK/picture.pgr")
echo "$got"
echo "$got" | awk '$1 == "object" && $3 == "image" { w = $6 - $4; h = $7 - $5; n++ }
    END { exit !(n == 1 && w > 399 && w < 401 && h > 99 && h < 101) }' ||
    fail "the saved page does not hold one picture 400 points wide and 100 high"
grep -q "^text .*$line" <<<"$got" || fail "the saved page does not hold the typed line"

step "export the page (File › Export › PDF…)"
choose_in_file_submenu 7 1 6  # Export, then its first row of six: PDF…
answer_chooser "$WORK/picture.pdf"
wait_file "$WORK/picture.pdf"
# Written in full once qpdf can read it.
qpdf_passes() { qpdf --check "$WORK/picture.pdf" >"$WORK/qpdf.txt" 2>&1 || { WAIT_SEEN=$(cat "$WORK/qpdf.txt"); false; }; }
wait_until -t 10 "qpdf --check to pass" qpdf_passes

step "read the PDF with pdfimages and pdftotext"
images=$(pdfimages -list "$WORK/picture.pdf")
echo "$images"
# page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
echo "$images" | awk 'NR > 2 && $3 == "image" && $4 == 200 && $5 == 100 && $13 >= 35 && $13 <= 37 &&
    $14 >= 71 && $14 <= 73 { n++ } END { exit !(n == 1) }' ||
    fail "pdfimages does not list the 200 × 100 picture at 36 × 72 pixels per inch"
text=$(pdftotext "$WORK/picture.pdf" -)
grep -qF "$line" <<<"$text" || fail "pdftotext gives \"$text\", not the typed line"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
journey_passed
