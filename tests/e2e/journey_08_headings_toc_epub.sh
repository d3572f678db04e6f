#!/usr/bin/env bash
# A Book document from the start screen: four paragraphs typed, two of them made "Heading 1" with
# the text ribbon's Styles group, Text › Insert Table of Contents, then File › Export › EPUB
# (.epub)…: the saved project holds both headings styled and a contents frame listing them, the
# EPUB's navigation document lists both headings' texts, and epubcheck finds no error.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"
journey_begin

FIRST="Morning Tide"
SECOND="Evening Harbour"

# The file chooser keeps no settings: there is no session bus to keep them on.
start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
wait_window Pagera

step "New Document from the start screen's Book template"
xdotool mousemove --window "$wid" 409 450 click 1
wait_pixel 650 300 255,255,255

step "type four paragraphs"
xdotool type --delay 40 "$FIRST"
xdotool key Return
xdotool type --delay 40 "The boats went out before the light."
xdotool key Return
xdotool type --delay 40 "$SECOND"
xdotool key Return
xdotool type --delay 40 "The boats came home with the dark."
find_page
wait_until "the typed lines to show" dark_over 400 "$PAGE_X" $((PAGE_Y + 40)) 500 120

# The ink of the page's first lines, where the four paragraphs stand.
lines_ink() { shot && dark_pixels "$WORK/shot.ppm" "$PAGE_X" $((PAGE_Y + 30)) 500 160; }

# The text ribbon's tabs (Font, Paragraph, Border, Styles) lie in the row below the menu bar; the
# Styles tab shows a row of the style names, each at its style's size: ... Heading 1, Heading 2,
# Heading 3, then the "Styles…" button. A click on "Heading 1" styles the caret's paragraph, which
# then takes more ink.
apply_heading() {
    local x0 x1 was
    read -r x0 x1 <<<"$(shot && screen words "$WORK/shot.ppm" 30 48 0 1280 | sed -n 4p)"
    [ -n "$x0" ] || fail "no Styles tab in the text ribbon"
    click_at $(((x0 + x1) / 2)) 39
    wait_pixel $((x0 + 1)) 32 15,135,250
    read -r x0 x1 <<<"$(shot && screen words "$WORK/shot.ppm" 56 82 0 1280 | tail -n 4 | head -1)"
    [ -n "$x0" ] || fail "no Heading 1 in the Styles group"
    was=$(lines_ink)
    click_at $(((x0 + x1) / 2)) 66
    wait_until "the paragraph to change to Heading 1 (ink $was before)" dark_over $((was + 150)) "$PAGE_X" $((PAGE_Y + 30)) 500 160
}

step "the caret into the third paragraph; Styles › Heading 1"
xdotool key Up
apply_heading

step "the caret into the first paragraph; Styles › Heading 1"
xdotool key Up Up
apply_heading

# The bar: File Edit Format View Page Object Text Help. Text's rows: Insert Page Break, Insert
# Page Number, Insert Page Count, Insert Character…, Insert Footnote, Insert Endnote, Notes…,
# Insert Table of Contents, Update Table of Contents.
step "Text › Insert Table of Contents"
choose 7 9 8

step "File › Save As… to a new project"
choose 1 10 5 dialog
answer_chooser "$WORK/book.pgr"
wait_window 'Pagera — book.pgr'
read_project "$WORK/book.pgr" >"$WORK/project.txt"
"$PY" - "$WORK/project.txt" "$FIRST" "$SECOND" >"$WORK/check.txt" 2>&1 <<'PY' || fail "$(cat "$WORK/check.txt")"
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
heads = [l for l in lines if re.match(r'style \S+ \d+ "Heading 1"$', l)]
assert len(heads) == 2, f"{len(heads)} paragraphs are Heading 1: {heads}"
texts = [l for l in lines if l.startswith("text ")]
# The contents frame: a text of its own that names both headings.
assert any(sys.argv[2] in t and sys.argv[3] in t and "boats" not in t for t in texts), \
    f"no table of contents lists both headings: {texts}"
PY

step "File › Export › EPUB (.epub)…"
choose_in_file_submenu 7 3 6
answer_chooser "$WORK/book.epub"
wait_file "$WORK/book.epub"
"$PY" - "$WORK/book.epub" "$FIRST" "$SECOND" >"$WORK/nav.txt" 2>&1 <<'PY' || fail "$(cat "$WORK/nav.txt")"
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    navs = [n for n in z.namelist() if n.endswith("nav.xhtml")]
    assert navs, f"no navigation document among {z.namelist()}"
    nav = z.read(navs[0]).decode("utf-8")
items = [re.sub(r"<[^>]+>", "", i).strip() for i in re.findall(r"<li>(.*?)</li>", nav, re.S)]
for head in sys.argv[2:]:
    assert head in items, f"the navigation lists {items}, not {head!r}"
PY

step "epubcheck checks the EPUB"
epub_check "$WORK/book.epub"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
journey_passed
