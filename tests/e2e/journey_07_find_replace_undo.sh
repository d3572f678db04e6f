#!/usr/bin/env bash
# Find and replace across three pages ("Heavy color", "color type", "Pale color"), then undo. The
# find bar's count is read off the screen: its number is compared with digits the bar itself drew
# when they were typed as a query (same face, same size), and "matches" with "match" by width. The
# text after Replace All and after undoing is judged from the saved project: Replace All changes
# every page's word; undo is kept per page, so Edit › Undo on each page brings its word back.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

"$MAKE_PROJECT" "$WORK/thrice.pgr" thrice || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/thrice.pgr"
wait_window 'Pagera — thrice.pgr'
find_page
wait_pixel $(on_page 106 123) 0,0,0

# Reads the find bar off a screenshot (binary PPM). Its first row's words, as screen.py finds them
# ("Find", the query, the count, the arrows, "Aa", "Replace…", "x"; "3 matches" is one word, the
# empty field's hint too faint to be one):
#   bar.py words SHOT             how many words the row has
#   bar.py glyph SHOT N           the first character of the n-th word, as the ink of each of its
#                                 rows (joined by ","), then the word's width
#   bar.py count SHOT W REF...    the count's number: the index of the one REF it is drawn like,
#                                 "match" or "matches" by whether the word is narrower than W;
#                                 nothing when it is like none
# A pixel's ink is how far it lies from the box's ground to its brightest pixel, so that one glyph
# drawn on two grounds (the search field's, the bar's) reads the same; summed along the row, so
# that the same glyph drawn a fraction of a pixel to the side does too.
cat >"$WORK/bar.py" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[1])
import screen
shot = screen.Shot(sys.argv[3])

def spans(marks, gap):
    out = []
    for i, m in enumerate(marks):
        if m and out and i - out[-1][1] - 1 <= gap:
            out[-1][1] = i
        elif m:
            out.append([i, i])
    return out

rows = spans([any(shot.luma(x, y) > 120 for x in range(0, 300)) for y in range(22, 60)], 2)
if not rows:
    sys.exit(1)
y0, y1 = rows[0][0] + 22 - 2, rows[0][1] + 22 + 2
# The field's blinking caret, a line one pixel wide, is no word.
words = [w for w in spans([any(shot.luma(x, y) > 160 for y in range(y0, y1 + 1)) for x in range(0, 700)], 10)
         if w[1] > w[0]]

def glyph(n):
    x0, x1 = words[n - 1]
    lum = [[shot.luma(x, y) for x in range(x0, x1 + 1)] for y in range(y0, y1 + 1)]
    flat = sorted(v for row in lum for v in row)
    lo, hi = flat[len(flat) // 10], flat[-1]
    alpha = [[min(1, max(0, (v - lo) / (hi - lo))) for v in row] for row in lum]
    ink = [[v > 0.5 for v in row] for row in alpha]
    cols = [i for i in range(x1 - x0 + 1) if any(r[i] for r in ink)]
    end = cols[0]
    for c in cols[1:]:
        if c - end > 1:
            break
        end = c
    # The caret right after the text: a last column reaching above or below the rest.
    inked = lambda a, b: {j for j, r in enumerate(ink) if any(r[a:b + 1])}
    while end > cols[0] and inked(cols[0], end - 1) and (
            min(inked(end, end)) < min(inked(cols[0], end - 1)) or max(inked(end, end)) > max(inked(cols[0], end - 1))):
        end -= 1
    rs = sorted(inked(cols[0], end))
    return [sum(alpha[j][max(0, cols[0] - 1):end + 2]) for j in range(rs[0], rs[-1] + 1)]

def diff(a, b):
    return sum(abs(p - q) for p, q in zip(a, b)) if len(a) == len(b) else 999

what = sys.argv[2]
if what == "words":
    print(len(words))
elif what == "glyph":
    n = int(sys.argv[4])
    print(",".join(f"{v:.2f}" for v in glyph(n)), words[n - 1][1] - words[n - 1][0])
elif what == "count" and len(words) >= 3:
    g = glyph(3)
    d = [diff(g, [float(v) for v in r.split(",")]) for r in sys.argv[5:]]
    if min(d) <= 2 and sorted(d)[1] > min(d) + 2:
        wide = words[2][1] - words[2][0] >= int(sys.argv[4])
        print(d.index(min(d)), "matches" if wide else "match")
PYEOF
bar() { shot && "$PY" -B -I -S "$WORK/bar.py" "$HERE" "$1" "$WORK/shot.ppm" "${@:2}"; }
# Whether the bar, read with the arguments, gives this answer (the last argument).
bar_says() {
    WAIT_SEEN=$(bar "${@:1:$#-1}" || true)
    [ "$WAIT_SEEN" = "${!#}" ]
}
# Waits until the bar's row holds n words.
wait_words() { wait_until "the find bar's row to show $1 words" bar_says words "$1"; }
wait_count() {
    wait_until "the find bar to show \"$1\" (the digits: ${REF[*]})" bar_says count "$SINGULAR_W" "${REF[@]}" "$1"
}

# Empties the search field: BackSpace is held until the bar's row is back to its six words. The
# toolkit reads keys from the frames that see them down, so a press and release quicker than a
# frame may never reach the field; held, it deletes one character and then repeats.
erase_query() {
    xdotool keydown BackSpace
    wait_until -q "the query to be erased" bar_says words 6 || true
    xdotool keyup BackSpace
    wait_words 6
}

step "Ctrl+F opens the find bar"
xdotool key ctrl+f
# "Find", the two arrows, "Aa", "Replace…" and "x": the field and the count show nothing yet.
wait_words 6

step "the digits 0 to 3 typed as queries, drawn by the search field"
REF=()
for d in 0 1 2 3; do
    xdotool type --delay 80 "$d"
    # The field shows the digit and the label its count: no page holds a digit, "0 matches".
    wait_words 8
    read -r glyph _ <<<"$(bar glyph 2)"
    REF+=("$glyph")
    [ "$d" = 0 ] && read -r _ ZERO_W <<<"$(bar glyph 3)"
    erase_query
done
# "0 matches" less the width of "es": a label at least this wide is plural.
SINGULAR_W=$((ZERO_W - 8))

step "the query \"Pale\" counts one match"
xdotool type --delay 80 Pale
wait_count "1 match"

step "the query \"color\" counts three matches"
erase_query
xdotool type --delay 80 color
wait_count "3 matches"

step "Ctrl+Shift+F shows the replace row"
xdotool key ctrl+shift+f
replace_row() { screen rows "$WORK/shot.ppm" 0 300 22 100 | sed -n 2p; }
# The row's words once it shows: its first frames may lay it out otherwise, so they are read when
# two looks agree.
replace_row_words() {
    local r
    shot && r=$(replace_row) && [ -n "$r" ] && echo "$r: $(screen words "$WORK/shot.ppm" ${r% *} $((${r#* } + 1)) 0 700 | tr '\n' ' ')"
}
wait_until -q "the replace row to show and hold still" held_still replace_row_words || true
read -r ry0 ry1 <<<"$(replace_row)"
[ -n "$ry0" ] || fail "Ctrl+Shift+F showed no replace row"
ry=$(((ry0 + ry1) / 2))
# The row's words are its buttons, "Replace" and "Replace All"; the field lies left of them.
read -r rx0 _ <<<"$(screen words "$WORK/shot.ppm" "$ry0" "$((ry1 + 1))" 0 700 | head -1)"
read -r ax0 ax1 <<<"$(screen words "$WORK/shot.ppm" "$ry0" "$((ry1 + 1))" 0 700 | tail -1)"
[ -n "$ax0" ] && [ "$ax0" != "$rx0" ] || fail "the replace row has no Replace All button"

step "\"hue\" typed into the replace field"
press_at $((rx0 - 100)) "$ry"
xdotool type --delay 80 hue
# The field's text shows left of the buttons.
replace_typed() { shot && [ "$(screen words "$WORK/shot.ppm" "$ry0" "$((ry1 + 1))" 0 700 | wc -l)" -ge 3 ]; }
wait_until "the replace field to show what was typed" replace_typed

step "Replace All"
press_at $(((ax0 + ax1) / 2)) "$ry"
wait_count "0 matches"
wait_window '• Pagera — thrice.pgr'

# Saves with File › Save and prints the page texts of the saved project, one a line.
save_texts() {
    choose 1 10 4  # File › Save
    wait_window 'Pagera — thrice.pgr'
    read_project "$WORK/thrice.pgr" >"$WORK/read.txt"
    sed -n 's/^text \([0-9]*\)\.1 "\(.*\)"$/\1 \2/p' "$WORK/read.txt"
}
expect_texts() {
    local got
    got=$(save_texts)
    [ "$got" = "$(printf '%s\n' "$@")" ] || fail "the saved pages read: $(echo "$got" | tr '\n' '|')"
}

step "File › Save: every page's word replaced"
expect_texts "1 Heavy hue" "2 hue type" "3 Pale hue"

step "Edit › Undo on page 1"
choose 2 10 1
wait_count "1 match"

# The Pages panel's buttons along the window's foot, labelled 1, 2, 3: "x0 x1 y" of the n-th.
page_button() {
    shot
    "$PY" - "$WORK/shot.ppm" "$1" "$HERE" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[3])
import screen
shot = screen.Shot(sys.argv[1])
ys = [y for y in range(shot.h - 60, shot.h) if any(shot.luma(x, y) > 160 for x in range(60, 130))]
groups = []
for x in range(58, 160):
    if any(shot.luma(x, y) > 160 for y in range(ys[0], ys[-1] + 1)):
        if groups and x - groups[-1][1] <= 2:
            groups[-1][1] = x
        else:
            groups.append([x, x])
a, b = groups[int(sys.argv[2]) - 1]
print(a, b, (ys[0] + ys[-1]) // 2)
PYEOF
}
for n in 2 3; do
    step "page $n, Edit › Undo"
    read -r bx0 bx1 by <<<"$(page_button "$n")"
    press_at $(((bx0 + bx1) / 2)) "$by"
    choose 2 10 1
    wait_count "$n matches"
done

step "File › Save: every page's word back"
expect_texts "1 Heavy color" "2 color type" "3 Pale color"
grep -q hue "$WORK/read.txt" && fail "a replacement was left: $(grep hue "$WORK/read.txt")"
journey_passed
