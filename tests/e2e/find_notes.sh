#!/usr/bin/env bash
# The find bar in the real window, on a project whose two pages hold "Heavy color" and "color
# type". Ctrl+F and "color" show a plural count; Enter, Enter and Enter walk the matches with the
# keyboard kept in the search field: the first makes page 1 current, the second page 2 with its
# word selected, the third wraps back to page 1 (two matches), and no Enter reaches the text (the
# count stays).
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
# The page is found while nothing covers its top; the word's ink then shows it drawn.
find_page
wait_pixel $(on_page 106 123) 0,0,0

# The find bar's first row ("Find", the field, the count, ...): its band, and the count's label,
# the row's third word after "Find" and the field's text ("2 matches" is one word to screen.py).
bar_row() { screen rows "$WORK/shot.ppm" 0 300 22 60 | sed -n 1p; }
count_word() {
    local y0 y1
    read -r y0 y1 <<<"$(bar_row)"
    screen words "$WORK/shot.ppm" "$y0" "$((y1 + 1))" 0 700 | sed -n 3p
}
# The ink of the label's first character (the number), as text to compare; the band is taller
# while the field's caret shows, so only the digit's own rows count.
count_digit() {
    local y0 y1
    read -r y0 y1 <<<"$(bar_row)"
    set -- $(count_word)
    "$PY" - "$WORK/shot.ppm" "$1" "$2" "$y0" "$y1" "$HERE" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[6])
import screen
shot = screen.Shot(sys.argv[1])
x0, x1, y0, y1 = map(int, sys.argv[2:6])
ink = lambda x, y: shot.luma(x, y) > 160
cols = [x for x in range(x0, x1 + 1) if any(ink(x, y) for y in range(y0, y1 + 1))]
end = cols[0]
for x in cols[1:]:
    if x - end > 2:
        break
    end = x
lines = ["".join("#" if ink(x, y) else "." for x in range(cols[0], end + 1)) for y in range(y0, y1 + 1)]
inked = [i for i, line in enumerate(lines) if "#" in line]
print("/".join(lines[inked[0]:inked[-1] + 1]))
PYEOF
}
# The bar's row holds its buttons right of the field, where the ribbon's tab row (in the band
# before the bar opens) has none.
bar_shown() {
    local y0 y1
    read -r y0 y1 <<<"$(bar_row)"
    [ -n "$y0" ] && [ -n "$(screen words "$WORK/shot.ppm" "$y0" "$((y1 + 1))" 280 700)" ]
}
# "N matches" is wider than "1 match": the plural's "es".
plural_count() {
    set -- $(count_word)
    [ -n "${2:-}" ] && [ $(($2 - $1)) -ge 60 ]
}

# The Pages panel draws the current page's button with an accent top edge.
page_current() {
    "$PY" -B -I -S - "$WORK/shot.ppm" "$1" "$HERE" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[3])
import screen
shot = screen.Shot(sys.argv[1])
n = int(sys.argv[2])
ys = [y for y in range(shot.h - 60, shot.h) if any(shot.luma(x, y) > 160 for x in range(60, 130))]
cols = [x for x in range(58, 140) if any(shot.luma(x, y) > 160 for y in range(ys[0], ys[-1] + 1))]
groups = []
for x in cols:
    if groups and x - groups[-1][1] <= 2:
        groups[-1][1] = x
    else:
        groups.append([x, x])
x = (groups[n - 1][0] + groups[n - 1][1]) // 2
sys.exit(0 if any(shot.rgb(x, y) == (66, 150, 250) for y in range(ys[0] - 20, ys[0])) else 1)
PYEOF
}
current_not() { page_current "$1" && ! page_current "$2"; }
wait_current() {  # the page that becomes current, the other
    wait_until "page $1 to become current" on_shot current_not "$1" "$2"
}
# The panels that open above the canvas with the bar and the edited frame cover the page's top
# without moving the view: the page stays where find_page saw it, which the line's ink confirms
# (a stroke of "Heavy"'s H and of "color"'s c lies at page point (105, 135)).
ink_in_place() {
    local rgb
    rgb=$(px "$WORK/shot.ppm" $(on_page 105 135))
    awk -F, -v c="$rgb" 'BEGIN { split(c, v, ","); exit !(v[1] < 100 && v[2] < 100 && v[3] < 100) }'
}
# The match selected on the page: the word's place above its letters (page points (149, 116) and
# (229, 116), inside the line but below the frame's edge) shows the selection's tint, not white.
selected_word() {
    shot
    [ "$(px "$WORK/shot.ppm" $(on_page 229 116))" != 255,255,255 ] ||
        [ "$(px "$WORK/shot.ppm" $(on_page 149 116))" != 255,255,255 ]
}

xdotool key ctrl+f
# The bar shows under the menus with "Find" at its left.
wait_until "Ctrl+F to show the find bar" on_shot bar_shown
xdotool type --delay 80 color
wait_until "the count's label to be plural" on_shot plural_count
two=$(count_digit)

# Enter steps to page 1's match, Enter to page 2's, and Enter wraps back to page 1: two matches,
# and the search field kept the keyboard throughout.
xdotool key Return
wait_current 1 2
xdotool key Return
wait_current 2 1
# The page that becomes current flips in for a quarter of a second; once it stands, it stands
# where page 1 stood, with its match selected.
settled_and_selected() { selected_word && ink_in_place; }
for _ in $(seq 1 50); do settled_and_selected && break; sleep 0.2; done
ink_in_place || fail "the page moved from where it was found: $(px "$WORK/shot.ppm" $(on_page 105 135)) at its line"
selected_word || fail "the match on page 2 is not shown selected"
xdotool key Return
wait_current 1 2
shot
[ "$(count_digit)" = "$two" ] || fail "the count changed while stepping: no Enter may reach the text"

echo "find test passed"
