// Whole Word packages, zipped in the test from their parts, imported into pages, masters, notes
// and comments; and the four ways a package fails to be a Word document.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docx/docx_builder_fixture.h"
#include "docx/docx_fixture.h"
#include "docx/docx_import.h"
#include "flow/page_fields.h"
#include "render/image_io.h"
#include "text/text_layout.h"

namespace {

using docx_fixture::Bytes;
using document::Object;

// The text starts with a blank so that it can follow an element name directly. It declares the
// prefixes that the bodies below use; a body that needs another prefix has to have it added here.
constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// The body is inserted as it stands, so callers pass well-formed markup and put the final sectPr
// last. The doctype case further down cuts off this exact XML declaration by its length, so the
// two strings must change together.
std::string document_xml(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document") + kNamespaces + "><w:body>" + body +
           "</w:body></w:document>";
}

// Neither argument is escaped. ppr is the inside of the pPr element, which is left out altogether
// when ppr is empty. The preserve attribute keeps blanks at the ends of the text.
std::string text_para(const std::string& text, const std::string& ppr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p>";
}

// placement holds the element's name, its attributes and the bracket that ends the start tag; the
// part before the first blank names the closing tag, so "anchor distT=..." closes as wp:anchor.
// The size is 914400 × 457200 EMU, and at 12700 EMU to the point that is 72 × 36 points. The
// package must supply a relationship called rIdPng.
std::string picture(const std::string& placement, const std::string& inside) {
    return "<w:p><w:r><w:drawing><wp:" + placement + inside +
           "<wp:docPr id=\"1\" name=\"Picture\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
           "<a:blip r:embed=\"rIdPng\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:" +
           placement.substr(0, placement.find(' ')) + "></w:drawing></w:r></w:p>";
}

// The buffer is 4 × 2 pixels of four bytes each, 32 bytes in all, with the same 2:1 shape as the
// 72 × 36 point picture. A failed encoding is recorded with EXPECT because ASSERT cannot be used
// in a function that returns a value; the empty string then lets the caller carry on.
std::string png_bytes() {
    const std::vector<std::uint8_t> rgba(4 * 2 * 4, 128);
    const auto png = image_io::encode_png(rgba, 4, 2);
    EXPECT_TRUE(png);
    return png ? std::string(png->begin(), png->end()) : std::string();
}

// Two sections (842 × 595, then 595 × 842 with margins 72/54), both with a footer showing the
// page number and count; styles, a list, a merged table, an inline and an anchored picture, a
// footnote referenced twice and a comment over two paragraphs.
Bytes full_package() {
    std::string body;
    body += text_para("Title", "<w:pStyle w:val=\"Heading1\"/>");
    // numId 1 leads through the num element of the numbering part to abstractNum 0, whose level 0
    // is decimal.
    body += text_para("Item one", "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
    // The range opens in this paragraph and closes in the next, so the import has to carry the
    // open comment across a paragraph boundary.
    body += "<w:p><w:commentRangeStart w:id=\"5\"/><w:r><w:t>Commented start</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>Commented end</w:t></w:r><w:commentRangeEnd w:id=\"5\"/>"
            "<w:r><w:commentReference w:id=\"5\"/></w:r></w:p>";
    // Both references name footnote 2, with text between them, so the result should be one stored
    // note and two marked runs.
    body += "<w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
            "<w:r><w:t xml:space=\"preserve\"> twice</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>";
    // The first column holds a restart cell and, in the next row, an empty continuing cell.
    // Together they should become one cell with a row span of 2.
    body += "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
            "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>merged</w:t></w:r></w:p></w:tc>"
            "<w:tc><w:p><w:r><w:t>b1</w:t></w:r></w:p></w:tc></w:tr>"
            "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc>"
            "<w:tc><w:p><w:r><w:t>b2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    body += picture("inline>", "<wp:extent cx=\"914400\" cy=\"457200\"/>");
    // The offsets are measured from the page: 914400 / 12700 = 72 points across and 1828800 /
    // 12700 = 144 down. Only distL is non-zero, 114300 EMU or 9 points, so the expected wrap
    // margin has a single non-zero value.
    body += picture("anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"0\">",
                    "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"
                    "<wp:positionV relativeFrom=\"page\"><wp:posOffset>1828800</wp:posOffset></wp:positionV>"
                    "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:wrapSquare wrapText=\"bothSides\"/>");
    // Enough text for a second landscape page.
    for (int i = 0; i < 60; ++i) body += text_para("Filler paragraph " + std::to_string(i));
    // A sectPr inside a paragraph's properties ends the section made of everything up to that
    // paragraph. 16840 / 20 = 842 and 11900 / 20 = 595 give the landscape size, with margins of
    // 720 / 20 = 36 points that differ from the final section's.
    body += "<w:p><w:pPr><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>"
            "<w:pgSz w:w=\"16840\" w:h=\"11900\" w:orient=\"landscape\"/>"
            "<w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\"/></w:sectPr></w:pPr></w:p>";
    for (int i = 0; i < 3; ++i) body += text_para("Second section " + std::to_string(i));
    // The last section's sectPr is a direct child of the body and comes after all its content. Its
    // margins are 1440 / 20 = 72 and 1080 / 20 = 54 points, the ones the whole project is expected
    // to take. It names the same footer as the first section, yet each section should get its own
    // master.
    body += "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>"
            "<w:pgSz w:w=\"11900\" w:h=\"16840\"/>"
            "<w:pgMar w:top=\"1440\" w:right=\"1080\" w:bottom=\"1440\" w:left=\"1080\"/></w:sectPr>";

    // Paragraphs refer to a style by its styleId, Heading1, while the imported style is looked up
    // by its name, "heading 1". Sizes are in half-points, so 32 means 16 points.
    const std::string styles = docx_fixture::part(
        "styles",
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style>");
    const std::string numbering = docx_fixture::part(
        "numbering",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    // The separator entry is not a note of the text. Since the test expects exactly one note, it
    // must not be counted.
    const std::string footnotes = docx_fixture::part(
        "footnotes", "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
                     "<w:footnote w:id=\"2\"><w:p><w:r><w:t>The note text</w:t></w:r></w:p></w:footnote>");
    // Nothing in the body refers to comment 6, so only Ann's comment should come through.
    const std::string comments = docx_fixture::part(
        "comments", "<w:comment w:id=\"5\" w:author=\"Ann\"><w:p><w:r><w:t>Check this</w:t></w:r></w:p></w:comment>"
                    "<w:comment w:id=\"6\" w:author=\"Bob\"><w:p><w:r><w:t>Unused</w:t></w:r></w:p></w:comment>");
    // The footer writes its fields in both forms, PAGE as one fldSimple and NUMPAGES as a begin,
    // separate and end sequence. The stored results, 1 and 9, are stale text that should give way
    // to the placeholders {#} and {##}.
    const std::string footer = docx_fixture::part(
        "ftr", "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>"
               "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>"
               "<w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> NUMPAGES </w:instrText></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>9</w:t></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    // Targets are relative to the folder of the main part, so media/image1.png means
    // word/media/image1.png in the package below.
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdPng\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\""
        " Target=\"media/image1.png\"/>"
        "<Relationship Id=\"rIdFooter\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\""
        " Target=\"footer1.xml\"/></Relationships>";
    return docx_fixture::pack({{"word/document.xml", document_xml(body)},
                               {"word/styles.xml", styles},
                               {"word/numbering.xml", numbering},
                               {"word/footnotes.xml", footnotes},
                               {"word/comments.xml", comments},
                               {"word/footer1.xml", footer},
                               {"word/media/image1.png", png_bytes()},
                               {"word/_rels/document.xml.rels", rels}});
}

// The pointers lead into the page's own objects, so they hold only while the page lives and its
// objects stay unchanged. Text boxes, tables and masters are left out because only page-kind
// frames are read.
const std::vector<const richtext::Paragraph*> body_paragraphs(const document::Document& page) {
    std::vector<const richtext::Paragraph*> out;
    for (const Object& o : page.objects)
        if (const auto* pt = o.get_if<document::ParagraphText>(); pt && pt->frame.kind.is_page())
            for (const auto& p : pt->content.paragraphs) out.push_back(&p);
    return out;
}

const richtext::Paragraph* find_paragraph(const std::vector<document::Document>& pages, const std::string& text) {
    for (const auto& page : pages)
        for (const auto* p : body_paragraphs(page))
            if (p->plain_text().find(text) != std::string::npos) return p;
    return nullptr;
}

// Collects text through rich_contents rather than from body frames, so it does not matter which
// kind of object carries the footer. A search for "{#}" cannot be satisfied by "{##}", which keeps
// the two field checks independent.
bool master_holds(const document::Document& page, const std::string& text) {
    for (const Object& o : page.objects) {
        std::vector<const richtext::RichText*> texts;
        o.rich_contents(texts);
        for (const auto* t : texts)
            if (t->plain_text().find(text) != std::string::npos) return true;
    }
    return false;
}

// An import changes the global WRAP_MIN_EM, which the first test sees at 7.0. Putting it back to
// 2.0 after each test, even one stopped by an ASSERT, keeps the setting from leaking into other
// tests of the same program.
struct DocxImport : ::testing::Test {
    void TearDown() override { text_layout::WRAP_MIN_EM = 2.0; }
};

// Imports the full package once and checks the result part by part: layout, body frames, masters,
// styles, notes, comments, then placed objects. Later steps reuse what earlier ones found, such as
// first_of_second and the note and comment ids, so their order matters.
TEST_F(DocxImport, APackageBecomesSectionsOfPagesWithEverythingOnThem) {
    const Bytes bytes = full_package();
    auto result = docx_import::import_project(bytes, docx_fixture::fonts());
    ASSERT_TRUE(result) << result.error();
    const docx_import::Imported& doc = *result;
    const auto& pages = doc.pages;
    ASSERT_GE(pages.size(), 3u);

    // The project layout: the final section's margins and its portrait size.
    EXPECT_EQ(doc.layout.margins, (page::Margins{72, 54, 72, 54}));
    EXPECT_EQ(doc.layout.size, page::PageSize::Custom);
    EXPECT_EQ(doc.layout.custom, (std::pair<double, double>{595, 842}));
    EXPECT_FALSE(doc.layout.two_sided);

    // Landscape pages of the first section (flow 1), then portrait ones (flow 2); the frame ids
    // run on from one section to the next; every frame stands at the final margins.
    std::vector<std::uint32_t> flows, ids;
    std::vector<page::Orientation> orientation;
    for (const auto& page : pages) {
        EXPECT_EQ(page.page_size, page::PageSize::Custom);
        // The stored size stays 595 × 842 on landscape pages too; only the orientation tells them
        // apart.
        EXPECT_EQ(page.page_custom, (std::pair<double, double>{595, 842}));
        EXPECT_TRUE(page.wrap_loose);
        orientation.push_back(page.orientation);
        for (const Object& o : page.objects)
            if (const auto* pt = o.get_if<document::ParagraphText>(); pt && pt->frame.kind.is_page()) {
                // A frame without a flow counts as 0, which would then break the checks for flow 1
                // at the front and ascending order.
                flows.push_back(pt->flow.value_or(0));
                ids.push_back(pt->id);
                // The frame's offset is the final section's left and top margin, 54 and 72, even
                // on pages of the first section, whose own margins are 36.
                EXPECT_EQ(pt->xform.e, 54);
                EXPECT_EQ(pt->xform.f, 72);
            }
    }
    // As many body frames as pages lets an index into flows serve as a page index below. It also
    // makes front() and back() valid, since at least three pages are known to exist.
    ASSERT_EQ(flows.size(), pages.size());
    EXPECT_EQ(flows.front(), 1u);
    EXPECT_EQ(flows.back(), 2u);
    // Starting at 1, ending at 2 and never falling means that the pages form two unbroken runs,
    // one for each section.
    EXPECT_TRUE(std::is_sorted(flows.begin(), flows.end()));
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
    // The first frame of flow 2 marks the page where the second section begins; the orientation
    // and master checks both split the pages there.
    const std::size_t first_of_second = std::size_t(std::find(flows.begin(), flows.end(), 2u) - flows.begin());
    ASSERT_GE(first_of_second, 2u) << "the first section fills two pages";
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(orientation[i], i < first_of_second ? page::Orientation::Landscape : page::Orientation::Portrait) << i;

    // Masters: one per section with a footer, each named on its section's first page only.
    ASSERT_EQ(doc.masters.size(), 2u);
    EXPECT_EQ(doc.masters[0].first, "Section 1");
    EXPECT_EQ(doc.masters[1].first, "Section 2");
    EXPECT_TRUE(master_holds(doc.masters[0].second.page, "{#}"));
    EXPECT_TRUE(master_holds(doc.masters[0].second.page, "{##}"));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The first branch spells out the optional type so that the nested condition can also
        // yield nullopt. With n pages in the first section, page 0 wants "Section 1", page n wants
        // "Section 2" and the rest want no name.
        const std::optional<std::string> want =
            i == 0 ? std::optional<std::string>("Section 1")
                   : i == first_of_second ? std::optional<std::string>("Section 2") : std::nullopt;
        EXPECT_EQ(pages[i].master, want) << i;
    }

    // The document's styles on every page.
    for (const auto& page : pages) {
        // Either spelling of the heading's name is accepted, so this check does not depend on how
        // the import writes its case.
        const auto named = std::find_if(page.named_styles.begin(), page.named_styles.end(),
                                        [](const richtext::NamedStyle& s) { return s.name == "heading 1" || s.name == "Heading 1"; });
        EXPECT_NE(named, page.named_styles.end());
        const auto strong = std::find_if(page.char_styles.begin(), page.char_styles.end(),
                                         [](const richtext::CharStyle& s) { return s.name == "Strong"; });
        EXPECT_NE(strong, page.char_styles.end());
    }

    // The list item, the footnote referenced twice, the comment over two paragraphs.
    const auto* item = find_paragraph(pages, "Item one");
    ASSERT_TRUE(item);
    EXPECT_NE(item->style.list, richtext::ListKind::None);
    ASSERT_EQ(doc.notes.size(), 1u);
    // Notes are kept under their id, and runs carry that id as their link to the note. The id is
    // taken from the result instead of being assumed to equal the 2 in the XML.
    const auto& [note_id, note] = *doc.notes.begin();
    EXPECT_EQ(note.outlet, 1u);
    EXPECT_EQ(note.content.plain_text(), "The note text");
    const auto* noted = find_paragraph(pages, "Noted");
    ASSERT_TRUE(noted);
    // The two references must end up as two runs with the same id, not as two copies of the note.
    EXPECT_EQ(std::count_if(noted->runs.begin(), noted->runs.end(),
                            [&](const richtext::TextRun& r) { return r.note == note_id; }),
              2);
    // The next id has to lie above those in use, or a note added later would collide with an
    // imported one.
    EXPECT_GT(doc.next_note_id, note_id);
    ASSERT_EQ(doc.comments.size(), 1u);
    const auto& [comment_id, comment] = *doc.comments.begin();
    EXPECT_EQ(comment.author, "Ann");
    for (const char* text : {"Commented start", "Commented end"}) {
        const auto* p = find_paragraph(pages, text);
        ASSERT_TRUE(p) << text;
        // A comment is tied to text through the runs that carry its id, so a range over two
        // paragraphs must leave the id on at least one run in each.
        EXPECT_TRUE(std::any_of(p->runs.begin(), p->runs.end(),
                                [&](const richtext::TextRun& r) { return r.comment == comment_id; }))
            << text;
    }
    EXPECT_GT(doc.next_comment_id, comment_id);

    // The merged table and the two pictures, wrap objects of their pages.
    std::size_t merged = 0, inline_pics = 0, anchored = 0;
    for (const auto& page : pages) {
        // Gathered into a set for lookup by sequence number. Whatever is not a body frame on the
        // page must be listed there, the table and both pictures alike.
        const std::set<std::uint32_t> wraps(page.wrap_objects.begin(), page.wrap_objects.end());
        for (const Object& o : page.objects) {
            if (document::is_body_frame(o)) continue;
            EXPECT_TRUE(wraps.contains(o.seq()));
            if (const auto* t = o.get_if<document::TableObject>()) {
                // An ASSERT, because the next line reads a cell and needs the rows to exist.
                ASSERT_EQ(t->rows(), 2u);
                if (t->cells[0][0].row_span == 2) ++merged;
                EXPECT_TRUE(t->is_well_formed());
            }
            if (const auto* img = o.get_if<document::ImageObject>()) {
                const geom::Rect b = o.bbox();
                // 914400 / 12700 = 72 points wide and 457200 / 12700 = 36 high. The small
                // tolerance allows for rounding in the bounding box.
                EXPECT_NEAR(b.x1 - b.x0, 72, 1e-9);
                EXPECT_NEAR(b.y1 - b.y0, 36, 1e-9);
                EXPECT_TRUE(img->image.rgba);
                // The corner tells the two pictures apart: the anchored one stands at its page
                // offsets 72 and 144, while the inline one starts at the left margin, 54. A
                // misplaced anchored picture would be counted as inline and upset both totals.
                if (b.x0 == 72 && b.y0 == 144) {
                    ++anchored;
                    // Only the anchored picture asks for square wrapping, so it is the sole entry
                    // here and in the margins. Its distL of 9 points is expected as 3 in the first
                    // of the four values.
                    EXPECT_EQ(page.body_wrap_box, std::vector<std::uint32_t>{o.seq()});
                    ASSERT_EQ(page.body_wrap_margin.size(), 1u);
                    EXPECT_EQ(page.body_wrap_margin[0], (document::WrapMargin{o.seq(), {3, 0, 0, 0}}));
                } else {
                    ++inline_pics;
                    EXPECT_EQ(b.x0, 54);
                }
            }
        }
    }
    EXPECT_EQ(merged, 1u);
    EXPECT_EQ(inline_pics, 1u);
    EXPECT_EQ(anchored, 1u);
    // The import itself raises this global setting, which is why the fixture resets it after the
    // test.
    EXPECT_EQ(text_layout::WRAP_MIN_EM, 7.0);
}

// titlePg switches the separate first-page footer on. 120 lines on default-sized pages give the
// three or more pages needed to see the change from one footer to the other.
TEST_F(DocxImport, AFirstPageFooterShowsOnTheSectionsFirstPageOnly) {
    std::string body;
    for (int i = 0; i < 120; ++i) body += text_para("Line " + std::to_string(i));
    body += "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdD\"/>"
            "<w:footerReference w:type=\"first\" r:id=\"rIdF\"/><w:titlePg/></w:sectPr>";
    // The relationship types are the bare word "footer" here, where the full package uses the
    // whole URI; the footers should be found either way.
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdD\" Type=\"footer\" Target=\"footer1.xml\"/>"
        "<Relationship Id=\"rIdF\" Type=\"footer\" Target=\"footer2.xml\"/></Relationships>";
    const Bytes bytes = docx_fixture::pack(
        {{"word/document.xml", document_xml(body)},
         {"word/footer1.xml", docx_fixture::part("ftr", "<w:p><w:r><w:t>Every page</w:t></w:r></w:p>")},
         {"word/footer2.xml", docx_fixture::part("ftr", "<w:p><w:r><w:t>Title page</w:t></w:r></w:p>")},
         {"word/_rels/document.xml.rels", rels}});
    auto result = docx_import::import_project(bytes, docx_fixture::fonts());
    ASSERT_TRUE(result) << result.error();
    const auto& pages = result->pages;
    ASSERT_GE(pages.size(), 3u);
    // Both footers belong to one section, so a single named master covers them, and the choice
    // between them is made when a page asks for its master.
    ASSERT_EQ(result->masters.size(), 1u);
    // The written return type hands back a reference to the page's own field; plain auto would
    // copy the optional on each call.
    const auto name = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Resolves the master as it is shown on page i, so pages that carry no name of their own
        // are covered as well.
        const document::Document* shown = document::master_for_page(i, name, result->masters, false, false);
        ASSERT_TRUE(shown) << i;
        EXPECT_TRUE(master_holds(*shown, i == 0 ? "Title page" : "Every page")) << i;
    }
}

TEST_F(DocxImport, ObjectsFlowedPastTheLastPageGoOnIt) {
    // The flow lays every item out on the final section's small pages, so the picture after 60
    // lines comes out far beyond the two pages the sections make.
    std::string body;
    for (int i = 0; i < 60; ++i) body += text_para("Line " + std::to_string(i));
    body += picture("inline>", "<wp:extent cx=\"914400\" cy=\"457200\"/>");
    // This section's page is 31680 / 20 = 1584 points high, which leaves 1440 between the default
    // margins of 72, enough for the 60 lines and the picture on one page.
    body += "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"31680\"/></w:sectPr></w:pPr></w:p>";
    body += text_para("Last");
    // At 3000 / 20 = 150 points, the final page has only 6 points between its margins. Laying the
    // first section's items out on such pages pushes the picture's page number far past the real
    // count.
    body += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"3000\"/></w:sectPr>";
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdPng\" Type=\"image\" Target=\"media/image1.png\"/></Relationships>";
    const Bytes bytes = docx_fixture::pack({{"word/document.xml", document_xml(body)},
                                            {"word/media/image1.png", png_bytes()},
                                            {"word/_rels/document.xml.rels", rels}});
    auto result = docx_import::import_project(bytes, docx_fixture::fonts());
    ASSERT_TRUE(result) << result.error();
    const auto& pages = result->pages;
    // One page for each section. The exact count matters, since the checks below take page 1 to be
    // the last page.
    ASSERT_EQ(pages.size(), 2u);
    const auto images = [](const document::Document& page) {
        return std::count_if(page.objects.begin(), page.objects.end(),
                             [](const Object& o) { return o.get_if<document::ImageObject>() != nullptr; });
    };
    EXPECT_EQ(images(pages[0]), 0);
    EXPECT_EQ(images(pages[1]), 1);
    // The picture must be listed as a wrap object on the page that received it, not merely moved
    // there.
    EXPECT_EQ(pages[1].wrap_objects.size(), 1u);
}

// The package has no relationships, styles, notes or sectPr, so what is checked here are the
// import's own defaults: a 612 × 792 page with margins of 72, the style set of a new Document, and
// ids that start at 1.
TEST_F(DocxImport, ABareDocumentPartTakesTheDefaults) {
    const Bytes bytes = docx_fixture::pack({{"word/document.xml", document_xml(text_para("Only text"))}});
    auto result = docx_import::import_project(bytes, docx_fixture::fonts());
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->pages.size(), 1u);
    const document::Document& page = result->pages[0];
    EXPECT_EQ(result->layout.margins, (page::Margins{72, 72, 72, 72}));
    EXPECT_EQ(result->layout.custom, (std::pair<double, double>{612, 792}));
    EXPECT_EQ(page.page_custom, (std::pair<double, double>{612, 792}));
    EXPECT_EQ(page.orientation, page::Orientation::Portrait);
    EXPECT_EQ(page.named_styles, document::Document{}.named_styles);
    EXPECT_TRUE(page.char_styles.empty());
    EXPECT_FALSE(page.master);
    EXPECT_TRUE(result->masters.empty());
    EXPECT_TRUE(result->notes.empty());
    EXPECT_TRUE(result->comments.empty());
    EXPECT_EQ(result->next_note_id, 1u);
    EXPECT_EQ(result->next_comment_id, 1u);
    ASSERT_EQ(body_paragraphs(page).size(), 1u);
    EXPECT_EQ(body_paragraphs(page)[0]->plain_text(), "Only text");
    EXPECT_TRUE(page.wrap_loose);
}

TEST_F(DocxImport, PackagesThatAreNoWordDocumentFailWithTheirReason) {
    // The document and body elements plus 191 nested ones make 193 levels, one more than the
    // reader accepts.
    std::string deep = "<w:document" + std::string(kNamespaces) + "><w:body>";
    for (int i = 0; i < 191; ++i) deep += "<w:x>";
    for (int i = 0; i < 191; ++i) deep += "</w:x>";
    deep += "</w:body></w:document>";
    // An XML declaration may stand only at the very start, so the one from document_xml is cut off
    // before its output is put behind the document type.
    const std::string doctype = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e \"x\">]>" +
                                document_xml(text_para("a")).substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
    // The expected message is built from the parser's own error, so the test fixes the "bad
    // document.xml: " prefix without repeating the parser's wording. The ASSERT makes sure that
    // there is an error to read.
    const auto doctype_error = docx_import::parse_xml(doctype);
    ASSERT_FALSE(doctype_error);
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    // Each row fails at a different stage: opening the zip, finding the document part, parsing it,
    // or finding the body. A part nested too deeply is reported as missing, not as bad XML.
    const Case cases[] = {
        {"garbage", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'}, "not a .docx (zip): Not a zip archive"},
        {"no document part", docx_fixture::pack({{"word/styles.xml", docx_fixture::part("styles", "")}}),
         "missing word/document.xml"},
        {"193 levels", docx_fixture::pack({{"word/document.xml", deep}}), "missing word/document.xml"},
        {"a document type", docx_fixture::pack({{"word/document.xml", doctype}}),
         "bad document.xml: " + doctype_error.error()},
        {"not well-formed", docx_fixture::pack({{"word/document.xml", "<w:document><w:body></w:document>"}}),
         "bad document.xml: " + docx_import::parse_xml("<w:document><w:body></w:document>").error()},
        {"no body", docx_fixture::pack({{"word/document.xml", "<w:document" + std::string(kNamespaces) + "/>"}}),
         "no <w:body>"},
    };
    for (const Case& c : cases) {
        const auto result = docx_import::import_project(c.bytes, docx_fixture::fonts());
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.message) << c.what;
    }
    // One level less is read.
    std::string within = deep;
    // Taking out one start tag and one end tag keeps the markup balanced and leaves 192 levels,
    // the deepest that is read.
    within.replace(within.find("<w:x>"), 5, "");
    within.replace(within.find("</w:x>"), 6, "");
    EXPECT_TRUE(docx_import::import_project(docx_fixture::pack({{"word/document.xml", within}}), docx_fixture::fonts()));
}

// The paragraph frames of a page that are not body frames.
std::vector<const document::ParagraphText*> other_frames(const document::Document& page) {
    std::vector<const document::ParagraphText*> out;
    for (const Object& o : page.objects)
        if (const auto* pt = o.get_if<document::ParagraphText>(); pt && !pt->frame.kind.is_page()) out.push_back(pt);
    return out;
}

// Unlike text_para this sets no xml:space, so it is meant for text without blanks at its ends.
std::string box_para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

TEST_F(DocxImport, TextBoxesBecomeFramesAtTheirPlaceWithTheirWrap) {
    // Thirty paragraphs cannot fit in the 30-point-high legacy box that receives them, which
    // forces the case where the box has to grow.
    std::string long_text;
    for (int i = 0; i < 30; ++i) long_text += box_para("Overflowing line " + std::to_string(i));
    // Three kinds of box go in: one anchored at page offsets, one inline that is 12 × 914400 EMU
    // or 864 points wide, and one in the older VML form with its place given in points. The
    // anchored box shares its paragraph with body text; the other two have a paragraph to
    // themselves.
    const std::string body =
        "<w:p><w:r><w:t>Beside the box</w:t></w:r><w:r>" +
        docx_fixture::text_box("anchor distL=\"114300\" distT=\"0\" distR=\"0\" distB=\"0\"",
                               "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"
                               "<wp:positionV relativeFrom=\"page\"><wp:posOffset>1828800</wp:posOffset></wp:positionV>"
                               "<wp:wrapSquare wrapText=\"bothSides\"/>",
                               box_para("Anchored words")) +
        "</w:r></w:p>" + text_para("Host") + "<w:p><w:r>" +
        docx_fixture::text_box("inline", "", box_para("Inline words"), "<wps:bodyPr/>", 12 * 914400, 457200) +
        "</w:r></w:p>" + "<w:p><w:r>" +
        docx_fixture::vml_text_box("position:absolute;margin-left:36pt;margin-top:50pt;width:150pt;height:30pt;"
                                   "mso-position-horizontal-relative:page;mso-position-vertical-relative:page",
                                   long_text, "<w10:wrap type=\"none\"/>") +
        "</w:r></w:p>";
    auto result = docx_import::import_project(docx_fixture::pack({{"word/document.xml", document_xml(body)}}),
                                              docx_fixture::fonts());
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->pages.size(), 1u);
    const document::Document& page = result->pages[0];
    const auto frames = other_frames(page);
    ASSERT_EQ(frames.size(), 3u);
    // Keyed by each frame's first paragraph, so the checks do not rely on the order of the frames.
    // A missing text makes at() throw, which fails the test.
    std::map<std::string, const document::ParagraphText*> by_text;
    for (const auto* f : frames) by_text[f->content.paragraphs.front().plain_text()] = f;
    const std::set<std::uint32_t> wraps(page.wrap_objects.begin(), page.wrap_objects.end());
    for (const auto* f : frames) EXPECT_TRUE(wraps.contains(f->seq));

    const auto* anchored = by_text.at("Anchored words");
    // 914400 / 12700 = 72 and 1828800 / 12700 = 144, measured from the page edge.
    EXPECT_EQ(anchored->xform.e, 72);
    EXPECT_EQ(anchored->xform.f, 144);
    EXPECT_EQ(anchored->frame.width(), 144);
    EXPECT_EQ(anchored->frame.height, 72) << "its text fits the box's own height";
    EXPECT_EQ(anchored->frame.inset, 7.2);
    EXPECT_EQ(page.body_wrap_box, std::vector<std::uint32_t>{anchored->seq});
    ASSERT_EQ(page.body_wrap_margin.size(), 1u);
    EXPECT_EQ(page.body_wrap_margin[0], (document::WrapMargin{anchored->seq, {3, 0, 0, 0}}));

    // In the line after its host paragraph, no wider than the column.
    const auto* inline_box = by_text.at("Inline words");
    EXPECT_EQ(inline_box->xform.e, 72);
    // Below the top margin of 72, because the "Beside the box" and "Host" paragraphs come before
    // it in the flow.
    EXPECT_GT(inline_box->xform.f, 72);
    // The 864 points asked for are cut to the column: 612 - 72 - 72 = 468.
    EXPECT_EQ(inline_box->frame.width(), 468);

    // The legacy box ignores the body (wrap none); its text needs more than its 30 points.
    const auto* legacy = by_text.at("Overflowing line 0");
    EXPECT_EQ(legacy->xform.e, 36);
    EXPECT_EQ(legacy->xform.f, 50);
    EXPECT_EQ(legacy->frame.width(), 150);
    // An empty height lets the frame follow its text; the fixed 30 points would show only the
    // first lines.
    EXPECT_FALSE(legacy->frame.height) << "a box too small for its text grows rather than hide it";
    EXPECT_EQ(legacy->content.paragraphs.size(), 30u);
    // A box with wrap none is listed here, while the anchored box with square wrapping is in
    // body_wrap_box.
    EXPECT_EQ(page.body_no_wrap, std::vector<std::uint32_t>{legacy->seq});

    // The body keeps its own paragraphs, and none of the boxes' text.
    std::vector<std::string> body_texts;
    for (const auto* p : body_paragraphs(page)) body_texts.push_back(p->plain_text());
    // Four body paragraphs went in. The two that held nothing but a box leave no empty paragraph
    // behind, and the one with both text and a box keeps its text.
    EXPECT_EQ(body_texts, (std::vector<std::string>{"Beside the box", "Host"}));
}

// The parts lie under unusual names, while decoys sit at the usual ones, so a reader that skips
// the relationships would pick up the wrong text and the wrong style.
TEST_F(DocxImport, TheMainPartAndItsPartsAreFoundThroughTheRelationships) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const auto rels = [](const std::string& entries) {
        return "<?xml version=\"1.0\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               entries + "</Relationships>";
    };
    const std::string body = text_para("Main part words", "<w:pStyle w:val=\"Big\"/>") + picture("inline>", "<wp:extent cx=\"914400\" cy=\"457200\"/>") +
                             "<w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>";
    const std::string styles = docx_fixture::part(
        "styles", "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big Words\"/>"
                  "<w:rPr><w:sz w:val=\"40\"/></w:rPr></w:style>");
    // Targets are resolved in three ways. "/content/main.xml" counts from the package root,
    // "looks.xml" and "notes/foot.xml" from the main part's folder, and "../pictures/p.png" climbs
    // out of that folder to pictures/p.png. The main part's own relationships are in the _rels
    // folder beside it, under its name plus .rels.
    const Bytes bytes = docx_fixture::pack(
        {{"_rels/.rels",
          rels("<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"/content/main.xml\"/>")},
         {"content/main.xml", document_xml(body)},
         {"content/_rels/main.xml.rels",
          rels("<Relationship Id=\"rS\" Type=\"" + rel + "styles\" Target=\"looks.xml\"/>"
               "<Relationship Id=\"rF\" Type=\"" + rel + "footnotes\" Target=\"notes/foot.xml\"/>"
               "<Relationship Id=\"rIdPng\" Type=\"" + rel + "image\" Target=\"../pictures/p.png\"/>")},
         {"content/looks.xml", styles},
         {"content/notes/foot.xml",
          docx_fixture::part("footnotes", "<w:footnote w:id=\"1\"><w:p><w:r><w:t>Foot text</w:t></w:r></w:p></w:footnote>")},
         {"pictures/p.png", png_bytes()},
         // Word's usual names, which this package's relationships do not name, are not read.
         {"word/document.xml", document_xml(text_para("Not the main part"))},
         {"word/styles.xml", docx_fixture::part("styles", "<w:style w:type=\"paragraph\" w:styleId=\"Big\">"
                                                          "<w:name w:val=\"Wrong\"/></w:style>")}});
    auto result = docx_import::import_project(bytes, docx_fixture::fonts());
    ASSERT_TRUE(result) << result.error();
    const auto* p = find_paragraph(result->pages, "Main part words");
    ASSERT_TRUE(p);
    // "Big Words" comes from content/looks.xml; the decoy part gives the same style id the name
    // "Wrong".
    EXPECT_EQ(p->style_name, "Big Words");
    EXPECT_FALSE(find_paragraph(result->pages, "Not the main part"));
    // 40 half-points make 20 points, so the style's formatting was applied along with its name.
    EXPECT_NEAR(p->runs.front().size, 20, 1e-9);
    std::size_t images = 0;
    for (const auto& page : result->pages)
        for (const Object& o : page.objects) images += o.get_if<document::ImageObject>() != nullptr;
    // The picture is found only if the "../" step in its target was resolved.
    EXPECT_EQ(images, 1u);
    ASSERT_EQ(result->notes.size(), 1u);
    EXPECT_EQ(result->notes.begin()->second.content.plain_text(), "Foot text");

    // A package naming a main part it lacks is read from Word's usual place.
    const Bytes usual = docx_fixture::pack(
        {{"_rels/.rels", rels("<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"gone.xml\"/>")},
         {"word/document.xml", document_xml(text_para("Usual place"))}});
    auto fallback = docx_import::import_project(usual, docx_fixture::fonts());
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_TRUE(find_paragraph(fallback->pages, "Usual place"));
}

}  // namespace
