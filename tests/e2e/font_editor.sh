#!/usr/bin/env bash
# The font editor in the real window: Format › Edit Font… opens "Font Editor" on the page's
# current font, DejaVu Sans; the top left corner of its "A" dragged on the glyph canvas and "Save
# as Document Font" put the edited font into the page; an "A" typed afterwards uses it (it differs
# from one typed before), and the saved project's embedded font holds the moved point. Then a
# project naming a font this system lacks opens with "Missing Fonts" shown until its OK.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE="$(cd "$(dirname "$0")" && pwd)"
. "$HERE/lib.sh"
. "$HERE/menu_lib.sh"
e2e_begin

canvas() { "$PY" "$HERE/glyph_canvas.py" "$@"; }

"$MAKE_PROJECT" "$WORK/font.pgr" font || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/font.pgr"
wait_window 'Pagera — font.pgr'
# The page lies below the ribbon, whose height follows the tab and what it shows: it is found.
find_page

# The box of the ink of a typed letter near x y, as "WxH+X+Y" of the screenshot.
ink_box() {
    convert "$WORK/shot.ppm" -crop "160x170+$(($1 - 30))+$(($2 - 60))" -colorspace gray -threshold 45% \
        -format '%@' info: | sed "s/+\([0-9]*\)+\([0-9]*\)$/ \1 \2/" |
        awk -v x=$(($1 - 30)) -v y=$(($2 - 60)) '{ print $1 "+" $2 + x "+" $3 + y }'
}
# The palette's "T", its sixth button: the palette moves with the ribbon's height, so its
# buttons are found as the rows of their icons' ink along its middle.
type_tool_y() {
    shot && set -- $(screen rows "$WORK/shot.ppm" 16 36 $((PAGE_Y - 24)) 700 | sed -n 6p)
    [ -n "${2:-}" ] || fail "the tool palette's Type button was not found"
    echo $((($1 + $2) / 2))
}
# Point text "A" typed at x y with the Type tool, waited for until it shows where the page was
# bare before; once typing ends its ink is cut out into the file given. The letter's box must lie
# on the page, clear of the Wrap window (which shows from x 660 over the top of the page while the
# text is edited) and of the Stroke and Layers windows further right.
# Escape ends the typing: the caret goes, and the letter's box holds still for longer than the
# caret's blink would let it (0.53 s shown, as long hidden).
type_a() {  # x y out.png
    local bare tool
    shot
    bare=$(dark_pixels "$WORK/shot.ppm" $(($1 - 30)) $(($2 - 60)) 160 170)
    a_shown() {  # x y bare
        shot || return 1
        WAIT_SEEN="$(dark_pixels "$WORK/shot.ppm" $(($1 - 30)) $(($2 - 60)) 160 170) dark pixels where $3 were"
        [ "${WAIT_SEEN%% *}" -gt $(($3 + 300)) ]
    }
    a_settled() {  # x y
        local now=${EPOCHREALTIME//[!0-9]/} box
        shot && box=$(ink_box "$1" "$2") || return 1
        if [ "$box" != "${WAIT_SEEN:-}" ]; then
            WAIT_SEEN=$box
            a_since=$now
            return 1
        fi
        ((now - a_since > 700000))
    }
    for _ in $(seq 1 20); do
        tool=$(type_tool_y)
        press_at 28 "$tool"
        press_at "$1" "$2"
        xdotool type --delay 40 A
        if wait_until -q -t 5 "the typed A to show" a_shown "$1" "$2" "$bare"; then
            xdotool key Escape
            wait_until "the typed A to hold still" a_settled "$1" "$2"
            convert "$WORK/shot.ppm" -crop "$WAIT_SEEN" +repage "$3"
            return 0
        fi
    done
    fail "the typed A did not show at $1 $2"
}

# A reference "A" in DejaVu Sans, typed before the font is edited.
type_a $(on_page 130 190) "$WORK/before.png"

# Format › Edit Font…: the last row of the Format menu.
read -r x0 x1 <<<"$(bar_word 3)"
[ -n "$x0" ] || fail "no Format menu"
press_at $(((x0 + x1) / 2)) 10
set -- $(menu_rows $((x0 - 8)) $((x0 + 112)) 20 | tail -1)
press_at $((x0 + 20)) $((($1 + $2) / 2))

# The editor shows its canvas with the outline's points of "A" (the tool is Points).
editor_shown() {
    shot && corner=$(canvas canvas "$WORK/shot.ppm") && apex=$(canvas apex "$WORK/shot.ppm" $corner)
}
wait_until "the font editor's canvas to show" editor_shown
read -r L T <<<"$corner"
read -r ax ay <<<"$apex"

# The pressed corner shows selected, in the link colour, and follows the pointer in steps, each
# waited for: frames come while the button is held.
seen_at() {  # x y: the selected point is drawn there
    wait_until "the dragged point to show at $1 $2" on_shot canvas selected "$WORK/shot.ppm" "$1" "$2"
}
point_at "$ax" "$ay"
xdotool mousedown 1
seen_at "$ax" "$ay"
for dx in 10 20 30 40; do
    point_at $((ax + dx)) "$ay"
    seen_at $((ax + dx)) "$ay"
done
xdotool mouseup 1

# "Save as Document Font" (in the save row, a fixed way below the canvas): the page changed, so
# the title marks the project unsaved.
# The typed A has marked the title already, so the save is seen in its own row instead: its
# button gives way to "Save" and "Save as New" for the font now in the document. The row is read
# with the pointer already over the button, so that its hover is no change.
save_row() { shot && screen words "$WORK/shot.ppm" $((T + 330)) $((T + 346)) $((L + 230)) $((L + 480)); }
row_changed() {
    local now
    now=$(save_row) && [ -n "$now" ] && [ "$now" != "$row_before" ] || { WAIT_SEEN=$now; return 1; }
}
point_at $((L + 296)) $((T + 338))
wait_until "the save row to hold still" held_still save_row
row_before=$STILL
xdotool click 1
wait_until "the save row to show the saved font's buttons" row_changed
wait_window '• Pagera — font.pgr'
# With nothing left unsaved in the editor its close button closes it at once.
press_at $((L + 471)) $((T - 162))
editor_gone() { shot && ! canvas canvas "$WORK/shot.ppm" >/dev/null; }
wait_until "the font editor to close" editor_gone

# New text typed on the page is set in the saved font: its A is not the one typed before. It
# goes below the first, clear of the Wrap window that shows while it is typed.
find_page
type_a $(on_page 130 340) "$WORK/after.png"
if [ "$(identify -format '%wx%h' "$WORK/before.png")" = "$(identify -format '%wx%h' "$WORK/after.png")" ]; then
    diff=$(compare -metric AE -fuzz 20% "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
    [ "${diff%%.*}" -gt 40 ] || fail "the A typed after saving looks like DejaVu Sans's ($diff pixels differ)"
fi

# File › Save: the project's embedded font holds the moved point, and the new text uses it.
choose 1 10 4
wait_window 'Pagera — font.pgr'
read -r _ moved _ texts <<<"$("$MAKE_PROJECT" "$WORK/font.pgr" check-font)"
[ "${moved:-0}" -ge 1 ] || fail "the saved font's A has no moved point"
[ "${texts:-0}" -eq 1 ] || fail "$texts texts use the embedded font, not 1"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"

# A project naming a font this system lacks: "Missing Fonts" lists it until OK.
"$MAKE_PROJECT" "$WORK/missing.pgr" missing || fail "could not write the second project"
start_app PAGERA_OPEN="$WORK/missing.pgr"
wait_window 'Pagera — missing.pgr'
# The window stands at the toolkit's first place, its title bar through y 70 in the focused
# window's colour; its row names the missing face in a run of bold text from x 68.
title=41,74,122
wait_pixel 200 70 "$title"
shot
name=$(screen words "$WORK/shot.ppm" 183 197 62 250 | head -1)
read -r n0 n1 <<<"$name"
[ -n "$n0" ] && [ "$n0" -le 72 ] && [ $((n1 - n0)) -gt 120 ] || fail "the missing face is not listed (row: $name)"
# OK (bottom right of the 360-pixel window) empties the list: the window goes.
press_at 398 246
wait_until "Missing Fonts to go after its OK" pixel_is 200 70 "$title" not
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "font editor test passed"
