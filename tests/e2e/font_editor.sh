#!/usr/bin/env bash
# The font editor in the real window: Format › Edit Font… opens "Font Editor" on the page's
# current font, DejaVu Sans; a point of its "A" dragged on the glyph canvas and "Save as Document
# Font" put the edited font into the page, so that an "A" typed afterwards is drawn differently
# from one typed before, and the saved project's embedded font holds the moved point. Then a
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
# The Letter page fills x 371..983 below the rulers; the Type tool is the palette's "T".
wait_pixel 600 300 255,255,255
type_tool=(28 327)

# Point text "A" at x, waited for until it shows in its box.
type_a() {  # x y
    xdotool mousemove --window "$wid" "${type_tool[@]}" click 1
    sleep 0.3
    xdotool mousemove --window "$wid" "$1" "$2" click 1
    for _ in $(seq 1 50); do
        xdotool type --delay 40 A
        for _ in $(seq 1 25); do
            shoot && [ "$(dark_pixels "$WORK/shot.png" $(($1 - 40)) $(($2 - 100)) 140 160)" -gt 100 ] && {
                xdotool key Escape
                return 0
            }
            sleep 0.2
        done
    done
    fail "the typed A did not show at $1 $2"
}
# The box around the A typed at x y, as a file of its own.
a_box() { convert "$WORK/shot.png" -crop "140x160+$(($1 - 40))+$(($2 - 100))" +repage "$3"; }

type_a 600 300
shoot
a_box 600 300 "$WORK/before.png"

# Format › Edit Font…: the second row of the Format menu, below "Document Fonts…".
read -r x0 x1 <<<"$(bar_word 3)"
[ -n "$x0" ] || fail "no Format menu"
click_at $(((x0 + x1) / 2)) 10
set -- $(menu_rows $((x0 - 8)) $((x0 + 112)) 2 | sed -n 2p)
click_at $((x0 + 20)) $((($1 + $2) / 2))

# The editor shows its canvas with the outline's points of "A" (the tool is Points).
corner=
for _ in $(seq 1 100); do
    shot && corner=$(canvas canvas "$WORK/shot.ppm") && apex=$(canvas apex "$WORK/shot.ppm" $corner) && break
    corner=
    sleep 0.2
done
[ -n "$corner" ] || fail "the font editor's canvas did not show"
read -r L T <<<"$corner"
read -r ax ay <<<"$apex"

# Drag that point 40 pixels to the right in steps, each waited for: the point, now selected,
# is drawn in the link colour under the pointer.
at_pointer() {  # x y: the selected point is drawn there
    for _ in $(seq 1 100); do
        shot && canvas selected "$WORK/shot.ppm" "$1" "$2" && return 0
        sleep 0.1
    done
    fail "the dragged point is not at $1 $2"
}
xdotool mousemove --window "$wid" "$ax" "$ay"
sleep 0.2
xdotool mousedown 1
at_pointer "$ax" "$ay"
for dx in 10 20 30 40; do
    xdotool mousemove --window "$wid" $((ax + dx)) "$ay"
    at_pointer $((ax + dx)) "$ay"
done
xdotool mouseup 1

# "Save as Document Font" (in the save row, a fixed way below the canvas): the page changed, so
# the title marks the project unsaved.
click_at $((L + 296)) $((T + 338))
wait_window '• Pagera — font.pgr'
# With nothing left unsaved in the editor its close button closes it at once.
click_at $((L + 471)) $((T - 162))
for _ in $(seq 1 100); do
    shot && ! canvas canvas "$WORK/shot.ppm" >/dev/null && break
    sleep 0.2
done
canvas canvas "$WORK/shot.ppm" >/dev/null && fail "the font editor did not close"

# New text on the page is set in the saved font: its "A" differs from the one typed before.
type_a 780 300
shoot
a_box 780 300 "$WORK/after.png"
diff=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
[ "${diff%% *}" -gt 20 ] 2>/dev/null || fail "the A typed after saving looks like the one before ($diff differing pixels)"

# Saved, the project's embedded font holds the moved point, and the new text uses it.
xdotool key ctrl+s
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
wait_pixel 600 300 255,255,255
# The window's title bar, and its OK button at the bottom right of its 360-pixel width.
title_row=
for _ in $(seq 1 100); do
    shot && title_row=$(screen words "$WORK/shot.ppm" 60 80 60 420) && [ -n "$title_row" ] && break
    sleep 0.2
done
[ -n "$title_row" ] || fail "no Missing Fonts window"
cp "$WORK/shot.ppm" /tmp/fe70/miss.ppm; convert "$WORK/shot.ppm" /tmp/fe70/miss.png; cp "$WORK"/*.png /tmp/fe70/ 2>/dev/null; echo "title: $title_row"
