#!/usr/bin/env bash
# Text › Insert Footnote in the real window, on the "text" project ("Heavy type" in a frame): with
# the caret at the line's end, the item puts a note's marker there. The saved project holds the
# marker run with the note's id and the note itself; the exported PDF shows the marker's number
# after the word and the note's number again in a note area at the page's foot.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

"$MAKE_PROJECT" "$WORK/words.pgr" text || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/words.pgr"
wait_window 'Pagera — words.pgr'
find_page
wait_pixel $(on_page 106 123) 0,0,0
. "$HERE/word_lib.sh"

step "a double-click edits the frame; End puts the caret at the line's end"
edit_words
xdotool key End

step "Text › Insert Footnote"
choose 7 9 5
wait_window '• Pagera — words.pgr'

step "File › Save"
choose 1 10 4
wait_window 'Pagera — words.pgr'
read_project "$WORK/words.pgr" >"$WORK/read.txt"
# The marker is a run of its own after the text, marked with note 1 of the footnote outlet (1).
grep -qx 'run 1.1 1 plain 48 "Heavy type"' "$WORK/read.txt" || fail "the line's run changed: $(grep '^run' "$WORK/read.txt")"
grep -qx 'mark 1.1 2 note 1' "$WORK/read.txt" || fail "no note marker after the text: $(grep -E '^(run|mark)' "$WORK/read.txt")"
grep -qx 'note 1 1 ""' "$WORK/read.txt" || fail "the project holds no footnote: $(grep '^note' "$WORK/read.txt")"
[ "$(grep -c '^mark' "$WORK/read.txt")" = 1 ] || fail "more than one mark: $(grep '^mark' "$WORK/read.txt")"

step "File › Export › PDF"
choose_in_file_submenu 7 1 6
answer_chooser "$WORK/out.pdf"
wait_file "$WORK/out.pdf"
# The words with their places: the marker's "1" follows "type" on the line (at most 200 points
# from the page's top), and the note area's "1" stands in the page's lowest fifth.
pdftotext -bbox "$WORK/out.pdf" - >"$WORK/words.html"
words=$(sed -n 's/.*yMin="\([0-9.]*\)".*>\(.*\)<\/word>/\1 \2/p' "$WORK/words.html")
echo "$words" | awk '$1 < 200 && ($2 == "type1" || $2 == "1") { ok = 1 } END { exit !ok }' ||
    fail "no marker after the text: $(echo "$words" | tr '\n' '|')"
echo "$words" | awk '$1 > 792 * 0.8 && $2 == "1" { ok = 1 } END { exit !ok }' ||
    fail "no note at the page's foot: $(echo "$words" | tr '\n' '|')"
echo "insert footnote test passed"
