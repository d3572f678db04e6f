#!/usr/bin/env bash
# A Word document opened through File › Import › Word (.docx)…, saved as a project, then exported
# with File › Export › Word (.docx)… and EPUB (.epub)…: pandoc reads back from the exported DOCX
# at least 99 % of the words of the project's text (as the program's own reader reads the saved
# project), and epubcheck finds no error in the EPUB.
set -euo pipefail
. "$(dirname "$0")/journey_lib.sh"

SOURCE="$(journey_corpus)/docx/pydocx__par-hlink-frags.docx"  # nine paragraphs of plain sentences
[ -f "$SOURCE" ] || { echo "skipped: no corpus"; exit 0; }

journey_begin
# The file chooser keeps no settings: there is no session bus to keep them on.
start_app GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
wait_window Pagera
leave_start_screen

# File's rows: New Document, Open…, Open Recent, Save, Save As…, Import, Export, Print…,
# Page Layout…, Exit. Import's: PDF…, Word (.docx)…, Text (.txt)…, Image…, SVG…. Export's: PDF…,
# Word (.docx)…, EPUB (.epub)…, SVG (current page)…, Markdown…, Plain Text….
step "File › Import › Word (.docx)…, the chooser answered with the document"
choose_in_file_submenu 6 2 5
answer_chooser "$SOURCE"
# An imported document is unsaved and has no name yet.
wait_window '• Pagera'
find_page
shot
[ "$(dark_pixels "$WORK/shot.ppm" "$PAGE_X" "$PAGE_Y" 400 300)" -gt 200 ] || fail "the document's text does not show on the page"

step "File › Save As… to a new project"
choose 1 10 5 dialog
answer_chooser "$WORK/imported.pgr"
wait_window 'Pagera — imported.pgr'
read_project "$WORK/imported.pgr" >"$WORK/project.txt"

step "File › Export › Word (.docx)…"
choose_in_file_submenu 7 2 6
answer_chooser "$WORK/out.docx"
wait_file "$WORK/out.docx"

step "File › Export › EPUB (.epub)…"
choose_in_file_submenu 7 3 6
answer_chooser "$WORK/out.epub"
wait_file "$WORK/out.epub"

step "pandoc reads the exported DOCX"
pandoc -f docx -t plain --wrap=none "$WORK/out.docx" -o "$WORK/back.txt" 2>"$WORK/pandoc.err" ||
    fail "pandoc cannot read the exported DOCX: $(cat "$WORK/pandoc.err")"
project_text "$WORK/project.txt" >"$WORK/project_text.txt"
words_kept "$WORK/project_text.txt" "$WORK/back.txt" 0.99

step "epubcheck checks the exported EPUB"
epub_check "$WORK/out.epub"

close_app
[ "$status" -eq 0 ] || fail "exit status $status"
journey_passed
