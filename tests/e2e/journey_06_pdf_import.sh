#!/usr/bin/env bash
# A text PDF imported through File › Import › PDF… twice: once as positioned text boxes (the
# question after the chooser answered No) and once as one body story (answered Yes). Each time
# the page shows text, and page 1 of the saved project holds most of pdftotext's words of the
# PDF's first page. Each project, opened again through PAGERA_OPEN and saved anew, keeps its page
# count: the PDF's for the boxes, the import's own for the story.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"

SOURCE="$(journey_corpus)/pdf/pdfjs__file_pdfjs_test.pdf"  # five letter pages of plain prose
[ -f "$SOURCE" ] || { echo "skipped: no corpus"; exit 0; }

journey_begin
# The chooser is given a copy in a folder of few files: in the corpus's folder of eighty, its
# completion of the typed name can lag the keys on a loaded machine.
cp "$SOURCE" "$WORK/source.pdf"
PDF_PAGES=$(pdfinfo "$WORK/source.pdf" | awk '/^Pages:/ { print $2 }')
pdftotext -l 1 "$WORK/source.pdf" "$WORK/first_page.txt"

# Answers the program's yes-or-no question titled $1 with Return (Yes) or Escape (No), once its
# window shows.
answer_question() {
    local q
    q=$(shown_window "question \"$1\"" --name "^$1\$")
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$q" 2>/dev/null || true
        xdotool key --clearmodifiers "$2"
        wait_until -q -t 5 "the question to close" window_gone "$q" && return 0
    done
    fail "the question \"$1\" did not take $2"
}

# Fails unless page 1 of the project's text holds at least 80 % of the words of the PDF's first
# page (the import may split or join a few at hyphens and ligatures); sets PROJECT_PAGES to its
# page count.
check_project() {
    read_project "$1" >"$WORK/project.txt"
    project_text "$WORK/project.txt" 1 >"$WORK/page1.txt"
    words_kept "$WORK/first_page.txt" "$WORK/page1.txt" 0.8
    PROJECT_PAGES=$(awk '/^pages / { print $2 }' "$WORK/project.txt")
}

# The page's ink once the import shows it: the first page's text.
page_shows_text() {
    find_page
    wait_until "the imported page to show text" dark_over 1000 "$PAGE_X" "$PAGE_Y" 500 400
}

# Imports the PDF into a new window's empty page (an import into a page with objects asks first
# whether to save it), answering the question after the chooser with $2 (Escape: No, Return:
# Yes), and saves the result as $1.pgr; sets PROJECT_PAGES.
import_as() {
    # The file chooser keeps no settings: there is no session bus to keep them on.
    start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    wait_window Pagera
    leave_start_screen
    # File's rows: New Document, Open…, Open Recent, Save, Save As…, Import, Export, Print…,
    # Page Layout…, Exit. Import's: PDF…, Word (.docx)…, Text (.txt)…, Image…, SVG….
    step "File › Import › PDF…, the PDF chosen, $2 to \"Convert the text to a flowing body story?\""
    choose_in_file_submenu 6 1 5
    answer_chooser "$WORK/source.pdf"
    answer_question "Import PDF" "$2"
    wait_window '• Pagera'
    page_shows_text

    step "File › Save As… $1.pgr"
    choose 1 10 5 dialog
    answer_chooser "$WORK/$1.pgr"
    wait_window "Pagera — $1.pgr"
    check_project "$WORK/$1.pgr"
    close_app
    wid=  # no screenshots of the closed window
    [ "$status" -eq 0 ] || fail "exit status $status"
}

import_as boxes Escape
boxes_pages=$PROJECT_PAGES
[ "$boxes_pages" = "$PDF_PAGES" ] || fail "the boxes' project has $boxes_pages pages, the PDF $PDF_PAGES"
grep -q '^object 1\.[0-9]* frame .* body$' "$WORK/project.txt" && fail "page 1 of the boxes holds a body story"
[ "$(grep -c '^text 1\.' "$WORK/project.txt")" -ge 2 ] || fail "page 1 of the boxes is not in text boxes"

import_as story Return
story_pages=$PROJECT_PAGES
# One body story: the first page's text lies in its body frame.
grep -q '^object 1\.[0-9]* frame .* body$' "$WORK/project.txt" || fail "page 1 of the story has no body frame"

# Each project opened again and saved under a new name keeps its pages.
for kept in boxes:$boxes_pages story:$story_pages; do
    name=${kept%:*}
    step "open $name.pgr again, File › Save As… ${name}2.pgr"
    start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 PAGERA_OPEN="$WORK/$name.pgr"
    wait_window "Pagera — $name.pgr"
    page_shows_text
    choose 1 10 5 dialog
    answer_chooser "$WORK/${name}2.pgr"
    wait_window "Pagera — ${name}2.pgr"
    check_project "$WORK/${name}2.pgr"
    [ "$PROJECT_PAGES" = "${kept#*:}" ] || fail "$name.pgr opened again has $PROJECT_PAGES pages, not ${kept#*:}"
    close_app
    wid=
    [ "$status" -eq 0 ] || fail "exit status $status"
done
journey_passed
