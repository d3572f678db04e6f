#!/usr/bin/env bash
# Named styles in the real window: with the caret in a heading, the text ribbon's "Styles…" opens
# the Styles window on Heading 1; "Modify…", a size of 40 and OK make the headings of both pages
# larger on screen and in the saved file, and a style made with "New…" joins every page's
# registry and the ribbon's Styles group.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin
. "$HERE/menu_lib.sh"

"$MAKE_PROJECT" "$WORK/h.pgr" headings || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/h.pgr"
wait_window 'Pagera — h.pgr'

# Both pages hold "Heading" at 24 points in a frame whose top left lies at page point (100, 101).
# The ink is counted left of x 655: from there the Wrap window lies over the frame while it is
# selected.
find_page
selected=15,135,250
read -r heading_x heading_y <<<"$(on_page 100 106)"
heading_ink() { shot && dark_pixels "$WORK/shot.ppm" "$heading_x" "$heading_y" $((655 - heading_x)) 80; }
before=$(heading_ink)
heading_grown() { local ink; ink=$(heading_ink) && [ "$ink" -gt "$((before * 2))" ]; }
[ "$before" -gt 300 ] || fail "no heading on the first page: $before dark pixels"

# Clicks x y until the pixel at px py differs from its colour before the click.
click_until_changed() {  # x y px py
    local was
    shot
    was=$(px "$WORK/shot.ppm" "$3" "$4")
    for _ in $(seq 1 10); do
        xdotool mousemove --window "$wid" "$1" "$2" click 1
        wait_until -q -t 5 "the click at $1 $2 to be seen" pixel_is "$3" "$4" "$was" not && return 0
    done
    fail "clicking $1 $2 changed nothing at $3 $4"
}

# The caret in the heading; the ribbon's "Styles" group (x 196..243, y 61..81), then "Styles…"
# (x 433..492, y 89..109) opens the window below the ribbon at (240, 160).
edit_text_frame $(on_page 149 128) 12 64
xdotool mousemove --window "$wid" 219 70 click 1
wait_pixel 200 64 "$selected"
ribbon_before=$(px "$WORK/shot.ppm" 440 92)
canvas=$(px "$WORK/shot.ppm" 300 250)
click_until_changed 462 99 300 250
# Heading 1 is selected: its row (y 249..268) is filled, Normal's (y 206..225) is not.
shot
[ "$(px "$WORK/shot.ppm" 405 258)" != "$(px "$WORK/shot.ppm" 405 215)" ] || fail "Heading 1 is not selected"

# "Modify…" (y 426) opens the editor to the right at (780, 160); its "Size" field lies at
# (1002, 379). A double click types into it; a click on the "Formatting" heading ends the typing.
click_until_changed 395 426 1100 250
# The field's text, as the first and last column of its first word: "24.0 pt" centred while the
# field shows its value, the number alone from the field's left edge (x 973) while it is typed
# into.
size_span() { shot && screen words "$WORK/shot.ppm" 370 388 968 1036 | head -1; }
# A window that sizes itself settles over its first frames: the field is pressed once its text
# holds still.
wait_until "the style editor to settle" held_still size_span
read -r x0 x1 <<<"$STILL"
seeded=$((x1 - x0))
# The field takes typing: its text starts at its left edge.
size_typing() {
    local x0 x1
    read -r x0 x1 <<<"$(size_span)"
    WAIT_SEEN="the field's text at ${x0:-?}..${x1:-?}"
    [ -n "$x0" ] && [ "$x0" -le 976 ]
}
# "40" typed: two digits, narrower than "24.0" and wider than one digit alone.
size_typed_40() {
    local x0 x1
    read -r x0 x1 <<<"$(size_span)"
    WAIT_SEEN="the field's text at ${x0:-?}..${x1:-?}"
    [ -n "$x0" ] && [ "$x0" -le 976 ] && [ "$((x1 - x0))" -ge 12 ] && [ "$((x1 - x0))" -le 20 ]
}
# The field shows its value again, "40.0 pt" as wide as "24.0 pt" was.
size_shown() {
    local x0 x1
    read -r x0 x1 <<<"$(size_span)"
    WAIT_SEEN="the field's text at ${x0:-?}..${x1:-?}"
    [ -n "$x0" ] && [ "$x0" -gt 976 ] && [ "$((x1 - x0 - seeded))" -le 1 ] && [ "$((seeded - x1 + x0))" -le 1 ]
}
# A key lost to a busy frame leaves other digits, so the typing is done again.
typed=
for _ in 1 2 3 4 5; do
    xdotool mousemove --window "$wid" 1002 379 click --repeat 2 --delay 60 1
    wait_until -q -t 10 "the size field to take typing" size_typing || continue
    xdotool key ctrl+a
    xdotool type --delay 120 '40'
    wait_until -q -t 10 "the size field to hold 40" size_typed_40 || true
    xdotool mousemove --window "$wid" 900 338 click 1
    wait_until -q -t 10 "the size field to show 40" size_shown && { typed=1; break; }
done
[ -n "$typed" ] || fail "the size field did not take 40"
# OK (x 790..812, y 570..590) applies the style everywhere; the close button (747, 170) closes
# the window.
click_until_changed 801 580 1100 250
click_until_changed 747 170 300 250
wait_window '• Pagera — h.pgr'
wait_until -q -t 30 "the heading to grow" heading_grown || true
after=$(heading_ink)
[ "$after" -gt "$((before * 2))" ] || fail "the first page's heading did not grow: $before, then $after dark pixels"

# "New…" in a reopened window (y 426, x 310..352) and the editor's OK make Style1, which the
# ribbon's Styles group then shows where "Styles…" stood.
click_until_changed 462 99 300 250
click_until_changed 331 426 1100 250
click_until_changed 801 580 1100 250
click_until_changed 747 170 300 250
wait_pixel_not 440 92 "$ribbon_before"

# The second page's button (its left edge at x 93) takes the current page's outline; its heading
# grew as well.
xdotool key Escape
click_until_changed 105 774 93 774
# The page is let come in and hold still before its heading is looked at.
find_page
wait_until -q -t 30 "the heading to grow" heading_grown || true
# Going to a page can leave the previous page's foot showing above it, which moves the heading
# down by a few tens of pixels: its ink is taken at the most of three heights.
second=0
shot
for dy in 0 20 40; do
    ink=$(dark_pixels "$WORK/shot.ppm" "$heading_x" "$((heading_y + dy))" $((655 - heading_x)) 80)
    [ "$ink" -gt "$second" ] && second=$ink
done
[ "$second" -gt "$((before * 2))" ] || fail "the second page's heading did not grow: $before, then $second dark pixels"

# Saved, every page holds Heading 1 at 40 points and Style1, and every heading run is 40 points.
choose 1 10 4  # File › Save
wait_window 'Pagera — h.pgr'
python3 - "$WORK/h.pgr" <<'PY' || fail "the saved styles are wrong"
import json, sys, zipfile
doc = json.loads(zipfile.ZipFile(sys.argv[1]).read("document.json"))
pages = doc["pages"]
assert len(pages) == 2, len(pages)
def walk(o):
    if isinstance(o, dict):
        if "style_name" in o and "runs" in o:
            yield o
        for v in o.values():
            yield from walk(v)
    elif isinstance(o, list):
        for v in o:
            yield from walk(v)
for i, page in enumerate(pages):
    styles = {s["name"]: s for s in page["named_styles"]}
    assert styles["Heading 1"]["run"]["size"] == 40, (i, styles["Heading 1"]["run"]["size"])
    assert "Style1" in styles, (i, list(styles))
    heads = [p for p in walk(page["objects"]) if p.get("style_name") == "Heading 1"]
    assert heads, i
    for p in heads:
        for r in p["runs"]:
            assert r["size"] == 40, (i, r["size"])
PY
[ ! -s "$WORK/stderr.log" ] || fail "unexpected output on standard error"
echo "styles window test passed"
