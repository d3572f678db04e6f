#!/usr/bin/env bash
# The point-text toolbar in the real window: with the Type tool a click on the page starts point
# text and a typed word shows; once typing ends the word stays selected, and the bar's Bold and a
# Size of 48 reach it: File › Save stores the word bold at 48 points. "Create Outlines" then turns
# it into paths, and the next save holds a group of paths in its place.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE="$(cd "$(dirname "$0")" && pwd)"
. "$HERE/lib.sh"
. "$HERE/menu_lib.sh"
e2e_begin


# One empty page whose new text is DejaVu Sans at 72 points.
"$MAKE_PROJECT" "$WORK/toolbar.pgr" font || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/toolbar.pgr"
wait_window 'Pagera — toolbar.pgr'
# The ribbon above the canvas takes the height of what it shows: the page is found on the
# screen, and the palette beside the canvas moves down with it.
find_page

# The ink of the word in its box (page x 99..419, y 89..289). While the text is edited the Wrap
# window lies over the box's right part from x 660: until it is folded away only the word's
# first letters, left of it, are counted.
read -r box_x box_y <<<"$(on_page 99 89)"
word_ink() { dark_pixels "$WORK/shot.ppm" "$box_x" "$box_y" 320 200; }
first_letters_ink() { dark_pixels "$WORK/shot.ppm" "$box_x" "$box_y" $((655 - box_x)) 200; }
# The Type tool is the palette's "T"; a click on the page and "Word" typed show the word.
typed=
for _ in $(seq 1 20); do
    press_at 28 $((PAGE_Y + 232))
    press_at $(on_page 129 189)
    xdotool type --delay 40 Word
    for _ in $(seq 1 25); do
        shot && [ "$(first_letters_ink)" -gt 1000 ] && { typed=1; break 2; }
        sleep 0.2
    done
done
[ -n "$typed" ] || fail "the typed word did not show"
xdotool key Escape

# The Wrap window (first placed at (660, 110)) folds away with its title's arrow, and the page
# shows again under its body.
folded=
for _ in $(seq 1 20); do
    press_at 672 120
    for _ in $(seq 1 15); do
        shot && [ "$(px "$WORK/shot.ppm" 760 250)" = 255,255,255 ] && { folded=1; break 2; }
        sleep 0.2
    done
done
[ -n "$folded" ] || fail "the Wrap window did not fold"
plain_ink=$(word_ink)

# The bar stands above the rulers: B at (405, 70), Size at (320, 70), "Create Outlines" at
# (532, 70). B selected shows the toggles' "on" colour, and the word turns heavier.
for _ in $(seq 1 20); do
    press_at 405 70
    for _ in $(seq 1 15); do
        shot && [ "$(px "$WORK/shot.ppm" 399 64)" = 15,135,250 ] && break 2
        sleep 0.2
    done
done
[ "$(px "$WORK/shot.ppm" 399 64)" = 15,135,250 ] || fail "Bold did not show selected"
for _ in $(seq 1 50); do
    shot && [ "$(word_ink)" -gt $((plain_ink * 6 / 5)) ] && break
    sleep 0.2
done
bold_ink=$(word_ink)
[ "$bold_ink" -gt $((plain_ink * 6 / 5)) ] || fail "the word did not turn bold ($plain_ink to $bold_ink dark pixels)"
# A double-click edits the size as text; 48 and Return make the word smaller.
point_at 320 70
xdotool click --repeat 2 --delay 80 1
xdotool key ctrl+a
xdotool type --delay 40 48
xdotool key Return
for _ in $(seq 1 50); do
    shot && [ "$(word_ink)" -lt $((bold_ink * 3 / 4)) ] && break
    sleep 0.2
done
[ "$(word_ink)" -lt $((bold_ink * 3 / 4)) ] || fail "the word did not get smaller at 48 points"

# The saved project's point text.
runs() {
    "$PY" - "$WORK/toolbar.pgr" <<'PYEOF'
import json, sys, zipfile
doc = json.loads(zipfile.ZipFile(sys.argv[1]).read("document.json"))
for obj in doc["pages"][0]["objects"]:
    for kind, body in obj.items():
        if kind == "Text":
            for p in body["content"]["paragraphs"]:
                for r in p["runs"]:
                    print("text", r["text"], r["size"], r["bold"])
        elif kind == "Group":
            print("group", " ".join(sorted({k for c in body["children"] for k in c})))
        else:
            print(kind.lower())
PYEOF
}
choose 1 10 4  # Save
wait_window 'Pagera — toolbar.pgr'
got=$(runs)
[ "$got" = "text Word 48.0 True" ] || fail "the saved page holds: $got"

# "Create Outlines" turns the selected text into a group of paths.
press_at 532 70
wait_window '• Pagera — toolbar.pgr'
choose 1 10 4  # Save
wait_window 'Pagera — toolbar.pgr'
got=$(runs)
[ "$got" = "group Path" ] || fail "after Create Outlines the saved page holds: $got"
close_app
[ "$status" -eq 0 ] || fail "exit status $status"
echo "text toolbar test passed"
