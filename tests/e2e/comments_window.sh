#!/usr/bin/env bash
# The Comments window in the real window, on the "text" project ("Heavy type"): View › Comments
# opens it; with the word "Heavy" selected, a comment typed into its field and "+" marks the word
# and lists the comment; "Reply" under it opens a field where a reply is typed and Enter adds it;
# "[ ]" resolves it, and the list hides it. File › Save writes all of it:
# the saved project, read back, holds the thread (author from USER, text, resolved), the reply and the
# word's run carrying the thread's id.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

"$MAKE_PROJECT" "$WORK/words.pgr" text || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/words.pgr" USER=ann
wait_window 'Pagera — words.pgr'
find_page
wait_pixel $(on_page 106 123) 0,0,0
. "$HERE/word_lib.sh"

# The window's place is found by its title bar once it opened.
cat >"$WORK/win.py" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[1])
import screen
# The window that has the focus draws its title bar in the active colour, the one a new window
# takes: "x0 y0 x1" of the bar's first row at least 150 pixels long.
s = screen.Shot(sys.argv[2])
for y in range(22, s.h - 100):
    run = 0
    for x in range(s.w):
        run = run + 1 if s.rgb(x, y) == (41, 74, 122) else 0
        if run >= 150 and (x + 1 == s.w or s.rgb(x + 1, y) != (41, 74, 122)):
            print(x - run + 1, y, x)
            sys.exit(0)
sys.exit(1)
PYEOF
# The window opens tall enough for the header and an entry with its reply field; its first rows
# are read in bands under the title bar.
# "y0 y1" of the text in the n-th band (1 the header, 2 the row under it), and its words.
band_row() {
    local top=$((WY + 25 + 30 * ($1 - 1)))
    screen rows "$WORK/shot.ppm" $((WX0 + 8)) $((WX1 - 8)) "$top" $((top + 28)) | head -1
}
band_words() {
    local r
    r=$(band_row "$1")
    [ -n "$r" ] || return 0
    set -- $r
    screen words "$WORK/shot.ppm" "$1" "$(($2 + 1))" "$WX0" "$WX1"
}
band_y() { band_row "$1" | awk '{ print int(($1 + $2) / 2) }'; }
# "y0 y1" of every row of text in the list under the header, top down; an entry's frame, a line,
# is no row.
list_rows() {
    screen rows "$WORK/shot.ppm" $((WX0 + 8)) $((WX1 - 8)) $((WY + 52)) $((WY + 340)) | awk '$2 - $1 >= 5'
}

step "View › Comments"
choose 4 22 12
for _ in $(seq 1 100); do
    shot && read -r WX0 WY WX1 < <("$PY" "$WORK/win.py" "$HERE" "$WORK/shot.ppm") && [ -n "$(band_row 2)" ] && break
    sleep 0.2
done
[ -n "${WX0:-}" ] || fail "View › Comments showed no window"
# The header: the field's faint hint, then "+" and "Resolved", the first words bright enough.
read -r px0 px1 <<<"$(band_words 1 | head -1)"
hy=$(band_y 1)
[ -n "$px0" ] || fail "the Comments window has no \"+\" button"

step "the word \"Heavy\" selected"
edit_words
select_word

step "a comment typed into the window's field and \"+\""
press_at $((px0 - 60)) "$hy"
xdotool type --delay 80 "Check this"
press_at $(((px0 + px1) / 2)) "$hy"
wait_window '• Pagera — words.pgr'
# The pointer leaves the button, and its hover text with it.
point_at 200 500
# The entry's byline ends in "[ ]" and "Del".
entry_listed() { [ "$(band_words 2 | wc -l)" -ge 3 ]; }
wait_until "a comment entry to be listed" on_shot entry_listed

step "\"Reply\" under the entry, a reply typed into its field and Enter"
# The entry's rows: the byline, the excerpt, the comment, then "Reply".
reply_row=$(list_rows | sed -n 4p)
[ -n "$reply_row" ] || fail "the entry shows no \"Reply\" (rows: $(list_rows | tr '\n' '|'))"
read -r ry0 ry1 <<<"$reply_row"
ry=$(((ry0 + ry1) / 2))
read -r rx0 rx1 <<<"$(screen words "$WORK/shot.ppm" "$ry0" "$((ry1 + 1))" "$WX0" "$WX1" | head -1)"
press_at $(((rx0 + rx1) / 2)) "$ry"
# The button gives way to the reply field, wider than the button, on the same row.
for _ in $(seq 1 100); do
    shot && [ "$(screen words "$WORK/shot.ppm" "$ry0" "$((ry1 + 1))" "$WX0" "$WX1" | head -1)" != "$rx0 $rx1" ] && break
    sleep 0.2
done
press_at $((rx0 + 40)) "$ry"
xdotool type --delay 80 "Sure thing"
xdotool key Return
point_at 200 500
# The reply's byline and text come in above the "Reply" button, two rows more.
reply_listed() { WAIT_SEEN=$(list_rows | tr '\n' '|') && [ "$(list_rows | wc -l)" -ge 6 ]; }
wait_until "the reply to be listed (rows)" on_shot reply_listed

step "\"[ ]\" resolves the comment"
read -r bx0 bx1 <<<"$(band_words 2 | tail -2 | head -1)"
press_at $(((bx0 + bx1) / 2)) "$(band_y 2)"
# Resolved comments are hidden: only the faint "None unresolved" is left under the header.
resolved_hidden() { [ -z "$(band_words 2)" ]; }
wait_until "the resolved comment to be hidden" on_shot resolved_hidden

step "the window closed by its title bar's cross, then File › Save"
# Closed first: the menu's list is found closed by the rows of text under it, and the window's
# rows lie there too.
press_at $((WX1 - 12)) $((WY + 9))
for _ in $(seq 1 100); do shot && ! "$PY" "$WORK/win.py" "$HERE" "$WORK/shot.ppm" >/dev/null && break; sleep 0.2; done
choose 1 10 4
wait_window 'Pagera — words.pgr'
read_project "$WORK/words.pgr" >"$WORK/read.txt"
# The drag selects the word, with its space when the release is seen a little late.
for line in 'run 1\.1 1 plain 48 "Heavy ?"' 'run 1\.1 2 plain 48 " ?type"' 'mark 1\.1 1 comment 1' \
    'comment 1 resolved "ann" "Check this"' 'reply 1 "ann" "Sure thing"'; do
    grep -qxE "$line" "$WORK/read.txt" ||
        fail "the saved project lacks: $line ($(grep -E '^(run|mark|comment|reply)' "$WORK/read.txt" | tr '\n' '|'))"
done
[ "$(grep -c '^mark' "$WORK/read.txt")" = 1 ] || fail "more than the word is marked: $(grep '^mark' "$WORK/read.txt")"
echo "comments window test passed"
