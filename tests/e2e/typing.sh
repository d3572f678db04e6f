#!/usr/bin/env bash
# A new document from the Book template: what is typed shows in the body, Enter starts a second
# paragraph, typing past the end of page 1 brings page 2 with the caret on it, and the quit
# prompt's "Save & Close" writes a project (its name typed into the file chooser) that holds
# every paragraph on its page.
set -euo pipefail
BIN=$1
CLOSE=$2
. "$(dirname "$0")/lib.sh"
e2e_begin

# The file chooser keeps no settings: there is no session bus to keep them on.
start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
wait_window Pagera
xdotool mousemove --window "$wid" 409 450 click 1  # the "Book" template
# The editor: the page at the top of the canvas, below the text ribbon's Font group (its top
# edge at y 134), the caret in its body.
wait_pixel 650 300 255,255,255
shot="$WORK/shot.ppm"
first_line="381 170 90 18"
second_line="381 192 90 18"
[ "$(dark_pixels "$shot" $first_line)" -eq 0 ] || fail "the body is not empty at the start"

xdotool type --delay 40 "Hello world"
xdotool key Return
xdotool type --delay 40 "Second line"
wait_until -q "the second line to show" dark_over 40 $second_line || true
[ "$(dark_pixels "$shot" $first_line)" -gt 40 ] || fail "the first line does not show"
[ "$(dark_pixels "$shot" $second_line)" -gt 40 ] || fail "the second line does not show"

# Empty paragraphs until the body runs over onto a second page, then a word there.
xdotool key --delay 30 --repeat 45 Return
xdotool type --delay 40 "Overleaf"
page_2_shown() { dark_over 40 381 160 540 550 && [ "$(dark_pixels "$shot" $first_line)" -eq 0 ]; }
wait_until -q "page 2 to show" page_2_shown || true
# Page 2 is shown: its word is on the page, the first page's lines are not.
[ "$(dark_pixels "$shot" $first_line)" -eq 0 ] || fail "page 1 is still the one shown"
[ "$(dark_pixels "$shot" 381 160 540 550)" -gt 40 ] || fail "the word typed on page 2 does not show"

# Close: the prompt's "Save & Close", then the file chooser with its name field focused.
"$CLOSE" "$wid"
wait_until -q "the quit prompt to show" pixel_is 500 355 255,255,255 not || true
xdotool mousemove --window "$wid" 549 436 click 1
answer_chooser "$WORK/book.pgr"
wait_exit "saving"
[ "$status" -eq 0 ] || fail "exit status $status"
[ -f "$WORK/book.pgr" ] || fail "no project written"

# The pages' body texts, paragraph by paragraph.
python3 - "$WORK/book.pgr" <<'PY' || fail "the saved project does not hold the typed text"
import json, sys, zipfile

doc = json.loads(zipfile.ZipFile(sys.argv[1]).read("document.json"))

def paragraphs(node, out):
    if isinstance(node, dict):
        if "paragraphs" in node and isinstance(node["paragraphs"], list):
            for p in node["paragraphs"]:
                out.append("".join(r.get("text", "") for r in p.get("runs", [])))
        else:
            for v in node.values():
                paragraphs(v, out)
    elif isinstance(node, list):
        for v in node:
            paragraphs(v, out)

pages = []
for page in doc["pages"]:
    texts = []
    paragraphs(page, texts)
    pages.append([t for t in texts if t])
print(pages, file=sys.stderr)
assert len(pages) >= 2, "one page"
assert pages[0][:2] == ["Hello world", "Second line"], pages[0]
assert "Overleaf" in pages[1], pages[1]
PY
echo "typing test passed"
