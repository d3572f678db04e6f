#!/usr/bin/env bash
# A Word document with a numbered, a lettered and a bulleted list, a text box and an equation,
# opened through File › Import › Word (.docx)… and written through File › Export › PDF…: the PDF's
# text holds every label, every word of the items, the box's words and the equation.
set -euo pipefail
BIN=$1
CLOSE=$2
MAKE_PROJECT=$3
HERE=$(dirname "$0")
. "$HERE/lib.sh"
e2e_begin
. "$HERE/menu_lib.sh"

"$PY" - "$WORK/lists.docx" <<'EOF'
import sys, zipfile
W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:v="urn:schemas-microsoft-com:vml" '
     'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"')
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def para(text, num=None, level=0):
    ppr = ""
    if num is not None:
        ppr = f'<w:pPr><w:numPr><w:ilvl w:val="{level}"/><w:numId w:val="{num}"/></w:numPr></w:pPr>'
    return f"<w:p>{ppr}<w:r><w:t>{text}</w:t></w:r></w:p>"
body = (para("Shopping list") + para("First paragraph", 1) + para("Sub paragraph", 1, 1) +
        para("Another sub paragraph", 1, 1) + para("Second paragraph", 1) + para("Bullet point", 2) +
        para("Bullet again", 2) +
        # A text box drawn in Word and an equation: their words come in with the rest.
        '<w:p><w:r><w:t>Box host</w:t></w:r><w:r><w:pict><v:shape id="t1" type="#_x0000_t202" '
        'style="width:150pt;height:40pt"><v:textbox><w:txbxContent><w:p><w:r><w:t>Boxed quartz</w:t></w:r>'
        '</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>'
        '<w:p><w:r><w:t xml:space="preserve">Sum is </w:t></w:r><m:oMath><m:r><m:t>a+b=c</m:t></m:r></m:oMath></w:p>')
numbering = (f'<w:numbering {W}>'
             '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl>'
             '<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/></w:lvl></w:abstractNum>'
             '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>'
             '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
             '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>')
main = "application/vnd.openxmlformats-officedocument.wordprocessingml"
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("[Content_Types].xml",
               '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/>'
               f'<Override PartName="/word/document.xml" ContentType="{main}.document.main+xml"/>'
               f'<Override PartName="/word/numbering.xml" ContentType="{main}.numbering+xml"/></Types>')
    z.writestr("_rels/.rels",
               '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr("word/_rels/document.xml.rels",
               '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{R}/numbering" Target="numbering.xml"/></Relationships>')
    z.writestr("word/document.xml", f"<w:document {W}><w:body>{body}</w:body></w:document>")
    z.writestr("word/numbering.xml", numbering)
EOF

"$MAKE_PROJECT" "$WORK/empty.pgr" empty || fail "could not write the project"
start_app PAGERA_OPEN="$WORK/empty.pgr"
wait_window 'Pagera — empty.pgr'
wait_pixel 677 422 255,255,255

choose_in_file_submenu 6 2 5  # Import › Word (.docx)…
answer_chooser "$WORK/lists.docx"
# The imported document is new and unsaved; then its text shows on the page: ink on a page that
# is mostly white (a window not yet drawn again where the chooser stood is all dark).
wait_window '• Pagera'
text_on_page() {
    local dark
    shot && dark=$(dark_pixels "$WORK/shot.ppm" 371 94 612 300) && [ "$dark" -gt 300 ] && [ "$dark" -lt 61200 ]
}
for _ in $(seq 1 150); do
    text_on_page && break
    sleep 0.2
done
text_on_page || fail "the Word document's text does not show"

choose_in_file_submenu 7 1 6  # Export › PDF…
answer_chooser "$WORK/lists.pdf"
wait_file "$WORK/lists.pdf"
text=$(pdftotext "$WORK/lists.pdf" - | tr -s ' \n\f' ' ')
for want in "1." "2." "a." "b." "•" "Shopping list" "First paragraph" "Sub paragraph" "Another sub paragraph" \
    "Second paragraph" "Bullet point" "Bullet again" "Boxed quartz" "a+b=c"; do
    [[ $text == *"$want"* ]] || fail "the PDF's text lacks \"$want\": $text"
done
echo "word lists test passed"
