/*
 * Builds small documents in memory, exports them to a DOCX package and checks the XML parts that
 * come out. Most tests either call one stage of the exporter on its own, such as notes, headers,
 * sections or page content, or go through Export::run, which exports, unzips and parses the
 * package before handing its parts over by name. The stages share state passed by reference: the
 * media list and the relationship counter decide the rId numbers, and NoteExport carries note
 * numbers and the open comment range. The later tests give the package to python-docx, LibreOffice
 * and the project's own importer, and skip where a tool or the fonts are not installed.
 */
#include "docx/docx_export.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "docx/docx_import.h"
#include "file/zip_archive.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "pdf/export_fixture.h"
#include "platform/spawn.h"
#include "render/image_io.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using document::Document;
using document::Object;
using Package = std::map<std::string, std::string>;

const color::Hsva kBlack = color::Hsva::from_srgb(0, 0, 0);

// One paragraph with a single run at size 11 and without a style name. Tests change runs[0]
// afterwards to hang notes, comments or styles on it.
richtext::Paragraph para(const std::string& text) {
    richtext::Paragraph p;
    richtext::TextRun r;
    r.text = text;
    r.size = 11;
    r.color = kBlack;
    p.runs.push_back(std::move(r));
    return p;
}

richtext::RichText rich(std::initializer_list<std::string> paras) {
    richtext::RichText rt;
    for (const std::string& s : paras) rt.paragraphs.push_back(para(s));
    return rt;
}

// The body flag chooses the frame's kind, which decides how the exporter writes it: a Page frame
// becomes ordinary body paragraphs, a Box frame becomes paragraphs placed on the page. The
// position sits in the transform; w is the width.
Object frame(richtext::RichText content, double x, double y, double w, bool body = false) {
    document::ParagraphText f;
    if (body) f.frame.kind = document::FrameKind::Page{w};
    else f.frame.kind = document::FrameKind::Box{w};
    f.xform = geom::Affine::translate(x, y);
    f.content = std::move(content);
    return Object(std::move(f));
}

// Text at a point, without a frame or a width. The tests use it for page numbers and feet.
Object point_text(const std::string& text, double x, double y) {
    document::TextObject t;
    t.xform = geom::Affine::translate(x, y);
    t.content = richtext::RichText::plain(text, 0, 10, kBlack);
    return Object(std::move(t));
}

// A filled rectangle without a stroke; the corners need not make it square. The exporter writes
// such a path as a picture.
Object square(double x0, double y0, double x1, double y1) {
    return Object(document::VectorPath::rect({x0, y0}, {x1, y1}, document::FillStyle::solid(kBlack), std::nullopt, 0));
}

// A small picture stored under the extension given; its pixels decoded beside it.
Object picture(const std::string& ext, double x, double y, bool with_pixels = true) {
    // The stored bytes are a PNG whatever extension is given, so these tests cover how the
    // extension is treated and not the decoding of other formats. The buffer is 4 by 4 pixels of 4
    // bytes each.
    std::vector<std::uint8_t> px(4 * 4 * 4, 200);
    document::ImageObject im;
    im.data = std::make_shared<const std::vector<std::uint8_t>>(*image_io::encode_png(px, 4, 4));
    im.ext = ext;
    // Without this block the object has stored bytes but no decoded pixels, a state in which the
    // exporter has nothing to draw.
    if (with_pixels) {
        im.image.width = 4;
        im.image.height = 4;
        im.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(px);
        im.image.id = vg::next_image_id();
    }
    // Scales by 10, so the 4 by 4 pixels cover 40 by 40 points with the top left corner at (x, y).
    im.xform = geom::Affine{10, 0, 0, 10, x, y};
    return Object(std::move(im));
}

// One row with two cells, the second reading "<text> too", so that a test can tell the cells apart
// by their words.
Object table(const std::string& text, double x, double y) {
    document::TableObject t;
    t.col_widths = {100, 100};
    t.row_heights = {22};
    t.cells.assign(1, std::vector<document::TableCell>(2));
    t.cells[0][0].content = rich({text});
    t.cells[0][1].content = rich({text + " too"});
    t.xform = geom::Affine::translate(x, y);
    return Object(std::move(t));
}

// Keeps the order of the list, on which tests rely when they index d.objects or expect the output
// in object order.
Document page_with(std::vector<Object> objects) {
    Document d;
    for (Object& o : objects) d.push_object(std::move(o));
    return d;
}

// Reads a package into a map from part name to content. Failures are reported without stopping, so
// the map can lack parts; at() then throws in the test that asks for one. The map sorts by name,
// which loses the order in the archive.
Package unpack(const std::vector<std::uint8_t>& bytes) {
    Package out;
    auto archive = zip_archive::Archive::open(bytes);
    EXPECT_TRUE(archive) << (archive ? "" : archive.error());
    if (!archive) return out;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        auto entry = archive->open_entry(i);
        EXPECT_TRUE(entry);
        if (!entry) continue;
        auto read = zip_archive::read_entry(std::move(*entry), 1 << 28, true);
        EXPECT_TRUE(read);
        if (read) out[std::string(archive->name(i))] = std::string(read->bytes.begin(), read->bytes.end());
    }
    return out;
}

// The entry names as they stand in the archive, for the one test that checks this order. An
// archive that does not open gives an empty list.
std::vector<std::string> names_in_order(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> out;
    auto archive = zip_archive::Archive::open(bytes);
    if (archive)
        for (std::size_t i = 0; i < archive->size(); ++i) out.emplace_back(archive->name(i));
    return out;
}

// Counts occurrences that do not overlap. The needle must not be empty, because the search moves
// on by its length and would stay on the spot.
std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

// Relationship parts are XML as well, though they end in .rels; media parts are left out.
bool is_xml(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

// Every XML part parses with pugixml and, where installed, with xmllint.
void expect_parts_parse(const Package& pkg) {
    // pugixml does not reject every ill-formed document, so xmllint serves as the stricter second
    // reader where it exists.
    const bool lint = std::filesystem::exists("/usr/bin/xmllint");
    test_files::TempDir dir;
    for (const auto& [name, text] : pkg) {
        if (!is_xml(name)) continue;
        pugi::xml_document doc;
        const auto r = doc.load_buffer(text.data(), text.size());
        EXPECT_TRUE(r) << name << ": " << r.description();
        if (!lint) continue;
        // The same file name serves for each part in turn, as xmllint has read it before the next
        // one is written.
        const auto file = dir.write("part.xml", std::vector<std::uint8_t>(text.begin(), text.end()));
        const auto done = platform::run_capture("/usr/bin/xmllint", {"--noout", file.string()}, {.quiet = true});
        // In a helper, ASSERT leaves just the helper: the remaining parts go unchecked, but the
        // calling test carries on.
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(done->exit_code, 0) << name;
    }
}

// The arguments of export_docx gathered in one place, so a test sets just what it is about.
// Masters are a vector of pairs and not a map, because their order counts and a name may occur
// twice. The outlets start with the defaults.
struct Export {
    page::PageLayout layout;
    std::vector<Document> pages;
    std::vector<std::pair<std::string, document::Master>> masters;
    std::map<std::uint32_t, notes::Note> notes;
    std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    std::map<std::uint32_t, comments::Comment> comments;

    // Exports, unzips and parses in one step, so tests that go through here check well-formedness
    // as a side effect. A failed export is reported and gives an empty package.
    Package run(const text::FontLibrary& fonts) const {
        const auto bytes = docx_export::export_docx(layout, pages, masters, notes, outlets, comments, fonts);
        EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error());
        if (!bytes) return {};
        Package pkg = unpack(*bytes);
        expect_parts_parse(pkg);
        return pkg;
    }
};

// The font library stays as constructed, which is enough for tests that look at structure. Tests
// that depend on line positions use DocxExportFonts.
class DocxExport : public ::testing::Test {
protected:
    text::FontLibrary fonts;
};

// ---- Notes and comments ------------------------------------------------------------------------

TEST_F(DocxExport, NotesBecomeFootnotesOrEndnotesByTheirOutletsScope) {
    // The number after a note's content is the id of its outlet. Outlet 99 does not exist, so note
    // 3 shows what happens to a note that lost its outlet.
    std::map<std::uint32_t, notes::Note> notes;
    notes[1] = {rich({"page note"}), 1};
    notes[2] = {rich({"document note"}), 2};
    notes[3] = {rich({"lost outlet"}), 99};
    std::vector<notes::NoteOutlet> outlets(2);
    outlets[0].id = 1;
    outlets[0].scope = notes::NoteScope::Page;
    outlets[1].id = 2;
    outlets[1].scope = notes::NoteScope::Document;
    const auto state = docx_export::NoteExport::build(notes, outlets, {}, {});
    using P = std::pair<std::uint32_t, std::uint32_t>;
    // Each pair is the number within the kind, then the note's id. Both kinds count from 1 on
    // their own, so note 3 is footnote 2 although it is the third note. A note without an outlet
    // falls back to a footnote.
    EXPECT_EQ(state.footnotes, (std::vector<P>{{1, 1}, {2, 3}}));
    EXPECT_EQ(state.endnotes, (std::vector<P>{{1, 2}}));
    EXPECT_EQ(state.by_id.at(3), std::pair(2u, docx_export::NoteKind::Footnote));
    EXPECT_EQ(state.by_id.at(2), std::pair(1u, docx_export::NoteKind::Endnote));

    // Through the package: the references in the text carry the numbers of their kind.
    Export e;
    e.notes = notes;
    e.outlets = outlets;
    richtext::RichText body = rich({"text"});
    // The marks are appended in the order 1, 2, 3, which is what makes footnote 1, endnote 1 and
    // footnote 2 follow one another in the text.
    for (std::uint32_t id : {1u, 2u, 3u}) {
        richtext::TextRun mark = body.paragraphs[0].runs[0];
        mark.text = "*";
        mark.note = id;
        body.paragraphs[0].runs.push_back(mark);
    }
    e.pages.push_back(page_with({frame(body, 72, 72, 400, true)}));
    const Package pkg = e.run(fonts);
    const std::string& doc = pkg.at("word/document.xml");
    // The reference carries the number within its kind, not the note's id: note 3 has to appear as
    // footnote 2.
    const auto f1 = doc.find("<w:footnoteReference w:id=\"1\"/>");
    const auto e1 = doc.find("<w:endnoteReference w:id=\"1\"/>");
    const auto f2 = doc.find("<w:footnoteReference w:id=\"2\"/>");
    ASSERT_NE(f1, std::string::npos);
    ASSERT_NE(e1, std::string::npos);
    ASSERT_NE(f2, std::string::npos);
    EXPECT_LT(f1, e1);
    EXPECT_LT(e1, f2);
    EXPECT_NE(pkg.at("word/footnotes.xml").find("<w:footnote w:id=\"2\">"), std::string::npos);
    EXPECT_NE(pkg.at("word/footnotes.xml").find("lost outlet"), std::string::npos);
    EXPECT_NE(pkg.at("word/endnotes.xml").find("document note"), std::string::npos);
    EXPECT_NE(pkg.at("word/_rels/document.xml.rels").find("Target=\"endnotes.xml\""), std::string::npos);
}

// Calls the writer of one notes part directly, with the list of numbers and note ids that
// NoteExport would give it.
TEST_F(DocxExport, NotePartsHoldSeparatorsAndEachNoteOnce) {
    std::map<std::uint32_t, notes::Note> notes;
    // Note 5 has no paragraph at all and note 6 has two. The list below also names note 77, which
    // is in no map.
    notes[5] = {richtext::RichText{}, 1};
    notes[6] = {rich({"first", "second"}), 1};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> list{{1, 5}, {2, 6}, {3, 77}};
    const std::string xml = docx_export::notes_part_xml(list, notes, "endnotes", "endnote", "endnoteRef", fonts);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    const auto root = doc.child("w:endnotes");
    std::vector<std::string> ids;
    for (auto n : root.children("w:endnote")) ids.push_back(n.attribute("w:id").value());
    // The ids -1 and 0 are the separator entries that come before the real notes.
    EXPECT_EQ(ids, (std::vector<std::string>{"-1", "0", "1", "2"}));  // the missing note writes nothing
    const auto empty = root.find_child_by_attribute("w:endnote", "w:id", "1");
    // A note without text still needs one paragraph, since the mark has to stand somewhere.
    EXPECT_EQ(std::distance(empty.children().begin(), empty.children().end()), 1);
    EXPECT_TRUE(empty.child("w:p").child("w:r").child("w:endnoteRef"));
    const auto two = root.find_child_by_attribute("w:endnote", "w:id", "2");
    EXPECT_EQ(std::distance(two.children("w:p").begin(), two.children("w:p").end()), 2);
    EXPECT_EQ(count(xml, "<w:endnoteRef/>"), 2u);  // only the first paragraph carries the mark
}

// Checks how a comment thread is flattened into what Word knows as one comment: the state and the
// replies have no place of their own and become text.
TEST_F(DocxExport, CommentsPartWritesLiveThreadsWithTheirReplies) {
    std::map<std::uint32_t, comments::Comment> comments;
    // The fields are author, date, text, replies and the resolved flag. The characters in "Check
    // <this> & that" have to be escaped in the XML and come back unchanged when parsed.
    comments[2] = {"Ann Lee", "2024-05-01T10:00:00Z", "Check <this> & that", {{"Bo", "2024-05-02T00:00:00Z", "Done"}}, true};
    comments[3] = {"Z", "", "no date", {}, false};
    comments[4] = {"", "2024-01-01T00:00:00Z", "nobody", {}, false};
    comments[5] = {"Élodie \"E\"", "2024-01-01T00:00:00Z", "accents", {}, false};
    comments[9] = {"Dead", "2024-01-01T00:00:00Z", "not carried", {}, false};
    // The list of live ids decides what is written, not the map: 8 is asked for without being
    // there, 9 is there without being asked for.
    const std::string xml = docx_export::comments_part_xml({2, 3, 4, 5, 8}, comments);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    struct Case {
        const char* id;
        const char* author;
        const char* date;  // null: no attribute
        const char* initials;
        std::vector<std::string> paras;
    };
    // Initials are the first two characters of the author, counted as characters and not as bytes:
    // É takes two bytes in UTF-8, and the result is still "Él". A resolved thread starts with
    // "[resolved]", and each reply becomes a paragraph with its author and date in front.
    const Case cases[] = {
        {"2", "Ann Lee", "2024-05-01T10:00:00Z", "An", {"[resolved] Check <this> & that", "Bo (2024-05-02T00:00:00Z): Done"}},
        {"3", "Z", nullptr, "Z", {"no date"}},
        {"4", "", "2024-01-01T00:00:00Z", "", {"nobody"}},
        {"5", "Élodie \"E\"", "2024-01-01T00:00:00Z", "Él", {"accents"}},
    };
    std::size_t seen = 0;
    for (auto c : doc.child("w:comments").children("w:comment")) {
        // Guards the index on the next line, so that an extra comment in the output fails the test
        // and does not read past the table.
        ASSERT_LT(seen, std::size(cases));
        const Case& want = cases[seen++];
        EXPECT_STREQ(c.attribute("w:id").value(), want.id);
        EXPECT_STREQ(c.attribute("w:author").value(), want.author);
        if (want.date) EXPECT_STREQ(c.attribute("w:date").value(), want.date);
        else EXPECT_FALSE(c.attribute("w:date")) << "an empty date is no valid date";
        EXPECT_STREQ(c.attribute("w:initials").value(), want.initials);
        std::vector<std::string> paras;
        for (auto p : c.children("w:p")) paras.push_back(p.child("w:r").child("w:t").text().get());
        EXPECT_EQ(paras, want.paras) << want.id;
    }
    EXPECT_EQ(seen, std::size(cases));  // 8 has no thread, 9 is not live
}

// A comment is live when a run carries it and its thread exists. Comment 1 meets both; 2 has a
// thread that no text carries, and 7 is carried without a thread.
TEST_F(DocxExport, OnlyCarriedCommentsWithThreadsAreLive) {
    std::map<std::uint32_t, comments::Comment> comments{{1, {}}, {2, {}}};
    richtext::RichText rt = rich({"a", "b"});
    rt.paragraphs[0].runs[0].comment = 1;
    rt.paragraphs[1].runs[0].comment = 7;  // no thread
    const std::vector<Document> pages{page_with({frame(rt, 10, 10, 100)})};
    const auto state = docx_export::NoteExport::build({}, {}, comments, pages);
    EXPECT_EQ(state.live_comments, (std::set<std::uint32_t>{1}));
}

// ---- Headers and footers -----------------------------------------------------------------------

document::Master master_with(std::vector<Object> objects) {
    document::Master m;
    m.page = page_with(std::move(objects));
    return m;
}

TEST_F(DocxExport, MasterTextNearTheEdgesBecomesHeaderAndFooterParts) {
    // The page is 792 points high, so text counts as a head above 36 and as a foot below 756. The
    // page number at 770 and the frame at 20 meet this, the frame at 400 does not.
    page::PageLayout layout;  // Letter, 36-point margins
    std::vector<docx_export::HfPart> parts;
    std::uint32_t rel = 5, part_no = 1;
    // A top frame, a bottom page number, text in the middle (dropped) and a rule (ignored).
    const Document m = page_with({point_text("{#}", 300, 770), frame(rich({"Running head"}), 72, 20, 400),
                                  frame(rich({"middle"}), 72, 400, 400), square(72, 10, 500, 12)});
    // Returns the relationship ids of header and footer, each optional, and appends the written
    // parts. Both counters are passed by reference and move on, so that the next master page
    // continues where this one stopped.
    const auto [h, f] = docx_export::hf_parts(layout, fonts, m, parts, rel, part_no);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(f, 6u);
    EXPECT_EQ(rel, 7u);
    // The part number rises once for the call, not once for each part: header1.xml and footer1.xml
    // share the 1.
    EXPECT_EQ(part_no, 2u);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "header1.xml");
    EXPECT_TRUE(parts[0].header);
    EXPECT_NE(parts[0].xml.find("Running head"), std::string::npos);
    EXPECT_EQ(parts[0].xml.find("middle"), std::string::npos);
    EXPECT_EQ(parts[1].name, "footer1.xml");
    EXPECT_FALSE(parts[1].header);
    // The {#} of the page number text has turned into a PAGE field, which the word processor fills
    // in.
    EXPECT_NE(parts[1].xml.find("PAGE"), std::string::npos);
    for (const auto& p : parts) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(p.xml.c_str())) << p.name;
        // The root element has to match the kind of part, w:hdr for a header and w:ftr for a
        // footer.
        EXPECT_TRUE(doc.child(p.header ? "w:hdr" : "w:ftr")) << p.name;
    }
}

TEST_F(DocxExport, AnObjectAtHalfTheHeightIsFooterText) {
    page::PageLayout layout;
    // A page just 100 points high with margins of 30 lets one object reach into both margins,
    // which leaves its middle as the deciding value.
    layout.size = page::PageSize::Custom;
    layout.custom = {600, 100};
    layout.margins = {30, 30, 30, 30};
    // One tall text from the top margin into the bottom one, its middle exactly at 50.
    document::ParagraphText tall = std::get<document::ParagraphText>(frame(rich({"tall"}), 10, 10, 100).kind);
    tall.frame.height = 80;
    std::vector<docx_export::HfPart> parts;
    std::uint32_t rel = 3, part_no = 1;
    const auto [h, f] = docx_export::hf_parts(layout, fonts, page_with({Object(tall)}), parts, rel, part_no);
    // Checks the premise of the test: the edges sum to 100, so the middle is exactly 50, half the
    // page height. If the frame's box were measured otherwise, the tie would not be tested at all.
    ASSERT_EQ(Object(tall).bbox().y0 + Object(tall).bbox().y1, 100.0);
    // On a tie the text goes to the footer, and the first free id, 3, is spent on it; no id is
    // used up for the absent header.
    EXPECT_FALSE(h);
    EXPECT_EQ(f, 3u);
}

// Follows the ids from the masters to the reference elements that a section writes for the master
// it shows.
TEST_F(DocxExport, ReferencesFollowTheMastersPagesShow) {
    page::PageLayout layout;
    const auto head = [](const std::string& t) { return frame(rich({t}), 72, 10, 300); };
    const auto foot = [](const std::string& t) { return point_text(t, 72, 780); };
    std::vector<std::pair<std::string, document::Master>> masters;
    // The list covers the special cases: a master that no page shows, one with a first page of its
    // own, a second one under a name already taken, and one whose page has no text.
    masters.emplace_back("Unused", master_with({head("never")}));
    masters.emplace_back("Book", master_with({head("book head"), foot("{#}")}));
    // The first page has just a foot, so a first footer reference is expected but no first header
    // reference.
    masters.back().second.first = page_with({foot("first foot")});
    masters.emplace_back("Plain", master_with({head("plain head")}));
    masters.emplace_back("Book", master_with({head("second Book")}));
    masters.emplace_back("Empty", master_with({square(0, 0, 10, 10)}));
    struct Case {
        bool even_and_odd;
        const char* book;
        const char* plain;
    };
    // The ids start at 3 and are spent in order: head and foot of Book take 3 and 4, its first
    // foot 5, the head of Plain 6.
    const Case cases[] = {
        {false,
         "<w:headerReference w:type=\"default\" r:id=\"rId3\"/>"
         "<w:footerReference w:type=\"default\" r:id=\"rId4\"/><w:footerReference w:type=\"first\" r:id=\"rId5\"/>",
         "<w:headerReference w:type=\"default\" r:id=\"rId6\"/>"},
        // Without an even page the even references repeat the default's parts.
        {true,
         "<w:headerReference w:type=\"default\" r:id=\"rId3\"/><w:headerReference w:type=\"even\" r:id=\"rId3\"/>"
         "<w:footerReference w:type=\"default\" r:id=\"rId4\"/><w:footerReference w:type=\"even\" r:id=\"rId4\"/>"
         "<w:footerReference w:type=\"first\" r:id=\"rId5\"/>",
         "<w:headerReference w:type=\"default\" r:id=\"rId6\"/><w:headerReference w:type=\"even\" r:id=\"rId6\"/>"},
    };
    for (const Case& c : cases) {
        // The list and the counter start afresh in each case, or the second case would get other
        // ids and names than the first.
        std::vector<docx_export::HfPart> parts;
        std::uint32_t rel = 3;
        // The flags run parallel to the masters and say which are shown. The first is false, so
        // "Unused" gets neither parts nor references.
        const auto map = docx_export::hf_map(layout, fonts, masters, {false, true, true, true, true}, c.even_and_odd,
                                             parts, rel);
        EXPECT_EQ(docx_export::hf_references(map, "Book"), c.book);
        EXPECT_EQ(docx_export::hf_references(map, "Plain"), c.plain);
        EXPECT_EQ(docx_export::hf_references(map, "Empty"), "");
        EXPECT_EQ(docx_export::hf_references(map, "Unused"), "");
        EXPECT_EQ(docx_export::hf_references(map, std::nullopt), "");
        // A master with a first page asks for the title page setting; without it, the first page
        // would show the default header and footer.
        EXPECT_TRUE(map.at("Book").title_page);
        EXPECT_FALSE(map.at("Plain").title_page);
        std::vector<std::string> names;
        for (const auto& p : parts) names.push_back(p.name);
        // The part number belongs to the master page and not to the kind of part: Book's default
        // page is 1, its first page 2, Plain 3. That is why header3.xml comes without a
        // header2.xml.
        EXPECT_EQ(names, (std::vector<std::string>{"header1.xml", "footer1.xml", "footer2.xml", "header3.xml"}));
        // Of two masters with one name the first is used, so the text of the second must not
        // appear in any part.
        for (const auto& p : parts) EXPECT_EQ(p.xml.find("second Book"), std::string::npos);
    }
}

// ---- The package -------------------------------------------------------------------------------

TEST_F(DocxExport, WithoutPagesTheBodyHoldsOnlySectionProperties) {
    // A document without pages is still a valid package. The export is called directly here, not
    // through run, because the order of the entries is checked too.
    Export e;
    // The first value is the top margin and the last the left one, as the expectations below show.
    // Lengths in Word's section properties are twentieths of a point: 50 gives 1000 and 20 gives
    // 400.
    e.layout.margins = {50, 40, 30, 20};
    const auto bytes = docx_export::export_docx(e.layout, e.pages, e.masters, e.notes, e.outlets, e.comments, fonts);
    ASSERT_TRUE(bytes);
    // The parts that are present without any content; headers, notes, comments, settings and media
    // join just when there is something to put in them.
    EXPECT_EQ(names_in_order(*bytes),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                        "word/document.xml", "word/styles.xml", "word/numbering.xml"}));
    const Package pkg = unpack(*bytes);
    expect_parts_parse(pkg);
    // Pins the size of this fixed part, so that a change to its text does not go unnoticed.
    EXPECT_EQ(pkg.at("_rels/.rels").size(), 298u);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(pkg.at("word/document.xml").c_str()));
    const auto body = doc.child("w:document").child("w:body");
    ASSERT_TRUE(body.first_child());
    EXPECT_STREQ(body.first_child().name(), "w:sectPr");
    // The body must hold nothing after the section properties, not even an empty paragraph.
    EXPECT_FALSE(body.first_child().next_sibling());
    const auto sz = body.child("w:sectPr").child("w:pgSz");
    // Letter is 612 by 792 points, and 20 times that is 12240 by 15840.
    EXPECT_STREQ(sz.attribute("w:w").value(), "12240");
    EXPECT_STREQ(sz.attribute("w:h").value(), "15840");
    const auto mar = body.child("w:sectPr").child("w:pgMar");
    EXPECT_STREQ(mar.attribute("w:top").value(), "1000");
    EXPECT_STREQ(mar.attribute("w:left").value(), "400");
    EXPECT_EQ(pkg.at("word/_rels/document.xml.rels").find("image"), std::string::npos);
}

// The section of each page's body: where the section-properties paragraphs fall among them.
std::vector<std::string> section_layout(const std::string& document_xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(document_xml.c_str()));
    std::vector<std::string> out;
    // Turns each child of the body into one word. The order of the tests counts: a paragraph that
    // ends a section is recognised before one that breaks a page, and a plain paragraph is known
    // by the text of its first run. Elements that fit none of these, such as tables, are left out.
    for (auto n : doc.child("w:document").child("w:body").children()) {
        const std::string name = n.name();
        if (name == "w:sectPr") out.push_back("sect");
        else if (n.child("w:pPr").child("w:sectPr")) out.push_back("sect-para");
        else if (n.child("w:pPr").child("w:pageBreakBefore")) out.push_back("break");
        else if (name == "w:p") out.push_back(n.child("w:r").child("w:t").text().get());
    }
    return out;
}

// A section has one page size and one set of headers, so pages share a section as long as neither
// changes. Within a section, pages are parted by a break paragraph; between sections, by a
// paragraph that carries the properties of the section it ends.
TEST_F(DocxExport, PagesGroupIntoSectionsBySizeTemplateAndShownMaster) {
    const auto named = [](const std::string& text, std::optional<std::string> master, page::PageSize size,
                          page::Orientation o = page::Orientation::Portrait) {
        Document d = page_with({frame(rich({text}), 72, 72, 300, true)});
        d.master = std::move(master);
        d.page_size = size;
        d.orientation = o;
        return d;
    };
    const auto M = [](const char* n) { return std::optional<std::string>(n); };
    using S = page::PageSize;
    struct Case {
        const char* what;
        std::vector<Document> pages;
        std::vector<std::string> want;
    };
    std::vector<Case> cases;
    cases.push_back({"A, A, B",
                     {named("1", M("M"), S::A4), named("2", std::nullopt, S::A4), named("3", std::nullopt, S::A5)},
                     {"1", "break", "2", "sect-para", "3", "sect"}});
    cases.push_back({"a master named on the first page only",
                     {named("1", M("M"), S::A4), named("2", std::nullopt, S::A4), named("3", std::nullopt, S::A4)},
                     {"1", "break", "2", "break", "3", "sect"}});
    cases.push_back({"each page naming the same master",
                     {named("1", M("M"), S::A4), named("2", M("M"), S::A4)},
                     {"1", "break", "2", "sect"}});
    // Page 3 names a master that does not exist and so shows M, the first one. As page 2 shows N,
    // that is a change and a new section begins.
    cases.push_back({"a new master starts a section, an unknown name shows the first master",
                     {named("1", M("M"), S::A4), named("2", M("N"), S::A4), named("3", M("nothing"), S::A4)},
                     {"1", "sect-para", "2", "sect-para", "3", "sect"}});
    // Turning a square page swaps two equal sides, so the size stays the same and no new section
    // is needed.
    cases.push_back({"a square page turned stays in its section",
                     {named("1", M("M"), S::Square), named("2", std::nullopt, S::Square, page::Orientation::Landscape)},
                     {"1", "break", "2", "sect"}});
    // The reference is not const because the pages are moved out of the case.
    for (Case& c : cases) {
        Export e;
        // M is added first, which makes it the master shown by pages that name none or an unknown
        // one.
        e.masters.emplace_back("M", master_with({frame(rich({"M head"}), 72, 10, 300)}));
        e.masters.emplace_back("N", master_with({frame(rich({"N head"}), 72, 10, 300)}));
        e.pages = std::move(c.pages);
        const Package pkg = e.run(fonts);
        EXPECT_EQ(section_layout(pkg.at("word/document.xml")), c.want) << c.what;
    }
}

// Compares the text exactly, since Word expects the children of w:sectPr in a fixed order.
TEST_F(DocxExport, SectionPropertiesCarrySizeOrientationAndColumns) {
    page::PageLayout layout;
    layout.margins = {36, 36, 36, 36};
    Document d;
    d.page_size = page::PageSize::Letter;
    d.orientation = page::Orientation::Landscape;
    // Landscape swaps the sides to 15840 by 12240, and the margins are 36 * 20 = 720. The given
    // references stand first, and the last argument adds w:titlePg.
    EXPECT_EQ(docx_export::section_sect_pr(d, layout, "<REFS/>", true),
              "<w:sectPr><REFS/><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"15840\" w:h=\"12240\" "
              "w:orient=\"landscape\"/><w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" "
              "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:titlePg/></w:sectPr>");
    d.orientation = page::Orientation::Portrait;
    page::PageTemplate::Blocks cols;
    cols.n = 2;
    // The rectangles are fractions of the content area, as x, y, width and height. The content is
    // 612 - 72 = 540 points, or 10800 twentieths, so 0.4 gives 4320, the gap from 0.4 to 0.5 gives
    // 1080, and 0.5 gives 5400.
    cols.rects[0] = {0.0f, 0.0f, 0.4f, 1.0f};
    cols.rects[1] = {0.5f, 0.0f, 0.5f, 1.0f};
    page::PageTemplate::Blocks band = cols;
    // With a second block of half the height, the blocks are no longer columns side by side over
    // the full height, and Word's column settings cannot express them.
    band.rects[1].h = 0.5f;
    struct Case {
        page::PageTemplate tpl;
        const char* cols;  // content width 540
    };
    // Templates that amount to one column, or that do not translate into columns, write no w:cols
    // at all.
    const Case cases[] = {
        {page::PageTemplate::TwoColumn{}, "<w:cols w:num=\"2\" w:space=\"540\" w:equalWidth=\"1\"/>"},
        {page::PageTemplate::Columns{3}, "<w:cols w:num=\"3\" w:space=\"540\" w:equalWidth=\"1\"/>"},
        {page::PageTemplate::Columns{1}, ""},
        {cols, "<w:cols w:num=\"2\" w:equalWidth=\"0\"><w:col w:w=\"4320\" w:space=\"1080\"/>"
               "<w:col w:w=\"5400\" w:space=\"0\"/></w:cols>"},
        {band, ""},
        {page::PageTemplate::Magazine{}, ""},
    };
    for (const Case& c : cases) {
        d.body_template = c.tpl;
        const std::string pr = docx_export::section_sect_pr(d, layout, "", false);
        // Cuts out what stands between the margins and the end: 14 is the length of the searched
        // text, 11 that of the closing w:sectPr tag.
        const auto at = pr.find("w:gutter=\"0\"/>") + 14;
        EXPECT_EQ(pr.substr(at, pr.size() - at - 11), c.cols) << c.tpl.name();
    }
}

// The ids are handed out in a fixed order: styles first, then images, numbering, headers and
// footers, and notes. References in the text are built from the same order, so a change in one
// place without the other would point them at wrong parts.
TEST_F(DocxExport, RelationshipsNumberImagesNumberingThenHeaders) {
    Export e;
    e.pages.push_back(page_with({picture("png", 100, 100), picture("jpeg", 200, 200)}));
    e.masters.emplace_back("M", master_with({frame(rich({"head"}), 72, 10, 300)}));
    // No run refers to this note, yet the footnotes part is written because the note exists.
    e.notes[1] = {rich({"note"}), 1};
    const Package pkg = e.run(fonts);
    pugi::xml_document rels;
    ASSERT_TRUE(rels.load_string(pkg.at("word/_rels/document.xml.rels").c_str()));
    std::vector<std::string> got;
    for (auto r : rels.child("Relationships").children("Relationship")) {
        std::string type = r.attribute("Type").value();
        // The type is a long URI, of which the word after the last slash is enough to compare.
        got.push_back(std::string(r.attribute("Id").value()) + " " + type.substr(type.rfind('/') + 1) + " " +
                      r.attribute("Target").value());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"rId1 styles styles.xml", "rId2 image media/image1.png",
                                             "rId3 image media/image2.jpg", "rId4 numbering numbering.xml",
                                             "rId5 header header1.xml", "rId6 footnotes footnotes.xml"}));
    EXPECT_TRUE(pkg.contains("word/media/image2.jpg"));
    // The reference in the section has to use the same id as the relationship of header1.xml
    // above.
    EXPECT_NE(pkg.at("word/document.xml").find("<w:headerReference w:type=\"default\" r:id=\"rId5\"/>"),
              std::string::npos);
}

// Extensions as stored become one lower-case name each; formats without an image type go as PNG.
TEST_F(DocxExport, MediaNamesAndContentTypesUseOneLowerCaseExtension) {
    struct Case {
        std::vector<std::pair<std::string, bool>> images;  // extension, pixels decoded
        std::vector<std::string> media;
        std::vector<std::string> defaults;
    };
    // Names are numbered across the formats, while each content type is declared once, however
    // many images share it. PNG and png must not give two declarations, and JPEG becomes jpg. The
    // webp image and the one without an extension are written as PNG.
    const Case cases[] = {
        {{{"png", true}, {"jpg", true}, {"png", true}},
         {"image1.png", "image2.jpg", "image3.png"},
         {"rels", "xml", "png=image/png", "jpg=image/jpeg"}},
        {{{"PNG", true}, {"png", true}}, {"image1.png", "image2.png"}, {"rels", "xml", "png=image/png"}},
        {{{"JPEG", true}, {"Tiff", true}}, {"image1.jpg", "image2.tiff"}, {"rels", "xml", "jpg=image/jpeg", "tiff=image/tiff"}},
        {{{"webp", true}, {"", true}}, {"image1.png", "image2.png"}, {"rels", "xml", "png=image/png"}},
        // No pixels: the picture as drawn.
        {{{"webp", false}}, {}, {"rels", "xml"}},
    };
    for (const Case& c : cases) {
        Export e;
        std::vector<Object> objs;
        double x = 50;
        // Each picture moves 60 points to the right, so that the 40-point squares do not overlap.
        for (const auto& [ext, pixels] : c.images) objs.push_back(picture(ext, x += 60, 100, pixels));
        e.pages.push_back(page_with(std::move(objs)));
        const Package pkg = e.run(fonts);
        std::vector<std::string> media;
        // The map gives the names in sorted order, which agrees with the numbering as long as
        // there are fewer than ten images.
        for (const auto& [name, bytes] : pkg)
            if (name.starts_with("word/media/")) {
                // Drops the 11 characters of "word/media/".
                media.push_back(name.substr(11));
                if (name.ends_with(".png")) {
                    // A part named .png must have a readable image header, whatever extension the
                    // picture was stored under.
                    EXPECT_TRUE(image_io::declared_size(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
                }
            }
        EXPECT_EQ(media, c.media) << c.images.front().first;
        pugi::xml_document types;
        ASSERT_TRUE(types.load_string(pkg.at("[Content_Types].xml").c_str()));
        std::vector<std::string> defaults;
        for (auto d : types.child("Types").children("Default")) {
            std::string ext = d.attribute("Extension").value();
            // The two package formats are listed by extension alone; for images the content type
            // is part of the comparison.
            defaults.push_back(ext == "rels" || ext == "xml" ? ext : ext + "=" + d.attribute("ContentType").value());
        }
        EXPECT_EQ(defaults, c.defaults) << c.images.front().first;
    }
}

TEST_F(DocxExport, ContentTypesOverrideEveryWrittenPart) {
    // Calls the writer alone with made-up header parts: their XML can be empty because just the
    // names and the header flag matter here.
    const std::vector<docx_export::HfPart> parts{{"header1.xml", "", 5, true}, {"footer1.xml", "", 6, false}};
    const std::string xml = docx_export::content_types_xml({}, parts, true, false, true, true);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    std::vector<std::string> got;
    for (auto o : doc.child("Types").children("Override")) {
        std::string type = o.attribute("ContentType").value();
        EXPECT_TRUE(type.starts_with("application/vnd.openxmlformats-officedocument.wordprocessingml.")) << type;
        got.push_back(std::string(o.attribute("PartName").value()) + " " + type.substr(type.rfind('.') + 1));
    }
    // The one false flag leaves out the footnotes part; settings, endnotes and comments are
    // declared. Headers and footers come between the fixed parts and the optional ones, in the
    // order of the list.
    EXPECT_EQ(got, (std::vector<std::string>{"/word/document.xml main+xml", "/word/styles.xml styles+xml",
                                             "/word/numbering.xml numbering+xml", "/word/header1.xml header+xml",
                                             "/word/footer1.xml footer+xml", "/word/settings.xml settings+xml",
                                             "/word/endnotes.xml endnotes+xml", "/word/comments.xml comments+xml"}));
}

// Word uses even headers just when the settings part asks for it, so an even page on a shown
// master has to bring in a part that is otherwise absent.
TEST_F(DocxExport, EvenPagesOfAShownMasterTurnOnEvenAndOddHeaders) {
    Export e;
    e.layout.two_sided = true;
    e.masters.emplace_back("M", master_with({frame(rich({"odd"}), 72, 10, 300)}));
    e.masters.back().second.even = page_with({frame(rich({"even"}), 72, 10, 300)});
    e.pages.push_back(page_with({frame(rich({"body"}), 72, 72, 300, true)}));
    e.pages.back().master = "M";
    const Package pkg = e.run(fonts);
    ASSERT_TRUE(pkg.contains("word/settings.xml"));
    EXPECT_NE(pkg.at("word/settings.xml").find("<w:evenAndOddHeaders/>"), std::string::npos);
    EXPECT_NE(pkg.at("word/header2.xml").find("even"), std::string::npos);
    // With no images, styles and numbering take ids 1 and 2, the default header 3, the even one 4,
    // and the settings come after them with 5.
    EXPECT_NE(pkg.at("word/document.xml").find("<w:headerReference w:type=\"even\" r:id=\"rId4\"/>"), std::string::npos);
    EXPECT_NE(pkg.at("word/_rels/document.xml.rels").find("Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/"
                                                          "officeDocument/2006/relationships/settings\""),
              std::string::npos);
}

// Names that give one id on their own get distinct ones, and every reference in the body and the
// notes uses the id its style is defined under.
TEST_F(DocxExport, StyleReferencesUseTheIdsOfTheirDefinitions) {
    Export e;
    Document d = page_with({});
    // A copy of an existing style serves as the base, so the added ones differ from it in name
    // alone.
    richtext::NamedStyle clash = d.named_styles[0];
    clash.name = "Heading-1";
    d.named_styles.push_back(clash);
    // A name without any letter or digit, for which an id still has to be found.
    clash.name = "!!";
    d.named_styles.push_back(clash);
    richtext::RichText body = rich({"one", "two", "three"});
    body.paragraphs[0].style_name = "Heading 1";
    body.paragraphs[1].style_name = "Heading-1";
    body.paragraphs[2].style_name = "!!";
    // The first run of the last paragraph becomes the note's mark, and a copied plain run is added
    // so that the paragraph still has words.
    body.paragraphs[2].runs[0].note = 1;
    body.paragraphs[2].runs.push_back(body.paragraphs[1].runs[0]);
    d.push_object(frame(body, 72, 72, 400, true));
    e.pages.push_back(std::move(d));
    e.notes[1] = {rich({"note"}), 1};
    e.notes[1].content.paragraphs[0].style_name = "Heading-1";
    const Package pkg = e.run(fonts);
    pugi::xml_document styles;
    ASSERT_TRUE(styles.load_string(pkg.at("word/styles.xml").c_str()));
    // Maps the style names to the ids under which styles.xml defines them; the references are
    // checked against this and not against fixed ids.
    std::map<std::string, std::string> id_of;
    for (auto st : styles.child("w:styles").children("w:style"))
        id_of[st.child("w:name").attribute("w:val").value()] = st.attribute("w:styleId").value();
    ASSERT_TRUE(id_of.contains("Heading 1") && id_of.contains("Heading-1") && id_of.contains("!!"));
    EXPECT_NE(id_of["Heading 1"], id_of["Heading-1"]);
    EXPECT_FALSE(id_of["!!"].empty());
    std::vector<std::string> refs;
    // The document is searched before the footnotes, so the note's reference is the last one in
    // the list.
    for (const char* part : {"word/document.xml", "word/footnotes.xml"}) {
        const std::string& xml = pkg.at(part);
        for (std::size_t at = xml.find("<w:pStyle w:val=\""); at != std::string::npos;
             at = xml.find("<w:pStyle w:val=\"", at + 1)) {
            // Skips the 17 characters of the searched text, up to the opening quote, and reads on
            // to the closing one.
            const std::size_t from = at + 17;
            refs.push_back(xml.substr(from, xml.find('"', from) - from));
        }
    }
    EXPECT_EQ(refs, (std::vector<std::string>{id_of["Heading 1"], id_of["Heading-1"], id_of["!!"], id_of["Heading-1"]}));
}

// ---- Page content ------------------------------------------------------------------------------

TEST_F(DocxExport, AnImageAloneOnALaterPageIsOneBreakParagraph) {
    // Two entries are already in the list, so the new image becomes the third. Its id is rId4, as
    // rId1 belongs to the styles and the images follow from rId2.
    std::vector<docx_export::Img> media(2);
    docx_export::NoteExport notes;
    const Document d = page_with({picture("png", 100, 200)});
    // The last argument marks a later page, which has to begin with a page break.
    const std::string xml = docx_export::page_content_xml(d, fonts, media, notes, true);
    ASSERT_EQ(media.size(), 3u);
    EXPECT_EQ(media[2].ext, "png");
    // The default distance is 6 points, and 6 * 12700 is 76200. The paragraph is kept to a minimal
    // exact line height, so the break takes up almost no room on the page.
    EXPECT_TRUE(xml.starts_with("<w:p><w:pPr><w:pageBreakBefore/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" "
                                "w:lineRule=\"exact\"/></w:pPr><w:r><w:drawing><wp:anchor distT=\"76200\" distB=\"76200\" "
                                "distL=\"76200\" distR=\"76200\" simplePos=\"0\" relativeHeight=\"3\""))
        << xml;
    EXPECT_TRUE(xml.ends_with("</w:r></w:p>"));
    // The picture hangs in the break paragraph itself; a second paragraph for it would add an
    // empty line to the page.
    EXPECT_EQ(count(xml, "<w:p>"), 1u);
    EXPECT_NE(xml.find("<wp:wrapTight wrapText=\"bothSides\">"), std::string::npos);  // the body flows around it
    EXPECT_NE(xml.find("<a:blip r:embed=\"rId4\"/>"), std::string::npos);
    // The offset is 100 points times 12700, measured from the page and not from the margin.
    EXPECT_NE(xml.find("<wp:positionH relativeFrom=\"page\"><wp:posOffset>1270000</wp:posOffset>"), std::string::npos);
    EXPECT_NE(xml.find("<wp:extent cx=\"508000\" cy=\"508000\"/>"), std::string::npos);  // 4 pixels at 10 points

    // Nothing on a first page writes nothing; on a later one, only the break.
    EXPECT_EQ(docx_export::page_content_xml(Document{}, fonts, media, notes, false), "");
    EXPECT_EQ(docx_export::page_content_xml(Document{}, fonts, media, notes, true),
              "<w:p><w:pPr><w:pageBreakBefore/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" "
              "w:lineRule=\"exact\"/></w:pPr></w:p>");
}

// Three equal squares differ just in their wrap settings: a box with margins, the default outline,
// and no wrap at all.
TEST_F(DocxExport, BodyWrapObjectsGetTheirDistancesAndWrap) {
    Document d = page_with({square(100, 100, 200, 200), square(300, 300, 400, 400), square(100, 500, 200, 600)});
    // The wrap settings refer to objects by their sequence number, which is read after the page
    // has taken the objects in.
    const std::uint32_t boxed = d.objects[0].seq(), outlined = d.objects[1].seq(), excluded = d.objects[2].seq();
    d.body_wrap_box = {boxed};
    d.body_wrap_margin = {{boxed, {2, 4, 2, 4}}};
    d.body_no_wrap = {excluded};
    std::vector<docx_export::Img> media;
    docx_export::NoteExport notes;
    const std::string xml = docx_export::page_content_xml(d, fonts, media, notes, false);
    ASSERT_EQ(media.size(), 3u);
    pugi::xml_document doc;
    // The writer returns a fragment, so it gets a root element that declares the prefixes used.
    const std::string wrapped = "<root xmlns:w='w' xmlns:wp='wp' xmlns:a='a' xmlns:pic='pic' xmlns:r='r'>" + xml + "</root>";
    ASSERT_TRUE(doc.load_string(wrapped.c_str()));
    std::vector<std::string> got;
    for (auto r : doc.child("root").child("w:p").children("w:r")) {
        const auto a = r.child("w:drawing").child("wp:anchor");
        std::string wrap = a.child("wp:wrapSquare") ? "square" : a.child("wp:wrapTight") ? "tight" : a.child("wp:wrapNone") ? "none" : "?";
        got.push_back(std::string(a.attribute("distL").value()) + " " + a.attribute("distT").value() + " " +
                      a.attribute("distR").value() + " " + a.attribute("distB").value() + " " + wrap);
    }
    // The margins add to the default of 6 points: 2 + 6 = 8 gives 101600 and 4 + 6 = 10 gives
    // 127000. The importer takes the same 6 points off again. An object excluded from wrapping
    // gets zero distances.
    EXPECT_EQ(got, (std::vector<std::string>{"101600 127000 101600 127000 square", "76200 76200 76200 76200 tight",
                                             "0 0 0 0 none"}));
    (void)outlined;
}

// The points of a wrap polygon are given in a space of 21600 units on each axis, whatever the
// drawing's size. A rectangle of 100 by 50 therefore has corners at 0 and 21600 both ways.
TEST_F(DocxExport, WrapOutlineIsAClosedPolygonInTheDrawingSpace) {
    const Object sq = square(0, 0, 100, 50);
    const std::string xml = docx_export::wrap_outline_xml(sq);
    const std::string wrapped = "<root xmlns:wp='wp'>" + xml + "</root>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(wrapped.c_str()));
    const auto poly = doc.child("root").child("wp:wrapTight").child("wp:wrapPolygon");
    ASSERT_TRUE(poly);
    std::vector<std::pair<int, int>> pts;
    for (auto p : poly.children()) pts.emplace_back(p.attribute("x").as_int(), p.attribute("y").as_int());
    ASSERT_GE(pts.size(), 4u);
    EXPECT_STREQ(poly.first_child().name(), "wp:start");
    // The outline returns to its start, so the first point is there twice.
    EXPECT_EQ(pts.front(), pts.back());
    for (const auto& [x, y] : pts) {
        EXPECT_TRUE(x == 0 || x == 21600) << x;
        EXPECT_TRUE(y == 0 || y == 21600) << y;
    }
    // Without an outline of its own: a box.
    EXPECT_EQ(docx_export::wrap_outline_xml(Object(document::ImageObject{})),
              "<wp:wrapSquare wrapText=\"bothSides\"/>");
}

TEST_F(DocxExport, FramesWriteFramedParagraphsAndSkipNoteAreas) {
    document::ParagraphText box = std::get<document::ParagraphText>(frame(rich({"one", "two"}), 36, 54, 100).kind);
    box.frame.height = 40;
    // Text in a note area is left out of the page, because the notes go to their own parts and
    // would otherwise appear twice.
    document::ParagraphText notes_area = std::get<document::ParagraphText>(frame(rich({"note text"}), 36, 700, 100).kind);
    notes_area.frame.note_area = true;
    document::ParagraphText threaded = std::get<document::ParagraphText>(frame(rich({"flows", ""}), 36, 300, 100, true).kind);
    // Both this frame and the next end in an empty paragraph. Just the one that belongs to a flow
    // loses it, which the paragraph count below shows.
    threaded.flow = 1;
    document::ParagraphText unthreaded = std::get<document::ParagraphText>(frame(rich({"stays", ""}), 236, 300, 100).kind);
    const Document d = page_with({Object(box), Object(notes_area), Object(threaded), Object(unthreaded)});
    std::vector<docx_export::Img> media;
    docx_export::NoteExport notes;
    const std::string xml = docx_export::page_content_xml(d, fonts, media, notes, false);
    // Frame values are twentieths of a point: 100 wide gives 2000, 40 high 800, and the corner at
    // (36, 54) gives 720 and 1080. Word joins neighbouring paragraphs with equal frame properties
    // into one frame, so both have to carry the same text.
    const std::string pr = "<w:framePr w:w=\"2000\" w:h=\"800\" w:hRule=\"auto\" w:wrap=\"around\" w:vAnchor=\"page\" "
                           "w:hAnchor=\"page\" w:x=\"720\" w:y=\"1080\"/>";
    EXPECT_EQ(count(xml, pr), 2u) << xml;  // both paragraphs of the box, one frame
    EXPECT_EQ(xml.find("note text"), std::string::npos);
    // Two paragraphs from the box, one from the frame in a flow, two from the last frame, whose
    // empty one stays.
    EXPECT_EQ(count(xml, "<w:p>"), 2u + 1u + 2u);  // the threaded frame's empty last paragraph is left out
    EXPECT_LT(xml.find("two"), xml.find("flows"));
}

// Three paragraphs in a row carry one comment, which has to give a single range and not three. The
// range is kept open in the NoteExport state between paragraphs.
TEST_F(DocxExport, CommentRangesCloseInsideTheirFrame) {
    richtext::RichText rt = rich({"a", "b", "c"});
    for (auto& p : rt.paragraphs) p.runs[0].comment = 4;
    docx_export::NoteExport notes;
    notes.live_comments = {4};
    std::vector<docx_export::Img> media;
    const Document d = page_with({frame(rt, 10, 10, 100, true), frame(rich({"other"}), 10, 300, 100)});
    const std::string xml = docx_export::page_content_xml(d, fonts, media, notes, false);
    EXPECT_EQ(count(xml, "<w:commentRangeStart w:id=\"4\"/>"), 1u);
    const auto end = xml.find("<w:commentRangeEnd w:id=\"4\"/>");
    ASSERT_NE(end, std::string::npos);
    // The end comes after the last commented text and before the next frame; otherwise the comment
    // would reach into words it does not belong to.
    EXPECT_LT(xml.find("c</w:t>"), end);
    EXPECT_LT(end, xml.find("other"));
    // Nothing may stay open after the page, or the state would carry the range into the next one.
    EXPECT_FALSE(notes.open_comment);
}

// Without a body frame there is no line for a table to stand at. The order is then that of the
// objects, not of the height on the page: "first" lies at 500 and still comes before "second" at
// 100.
TEST_F(DocxExport, TablesWithoutABodyFrameFollowTheFramesInObjectOrder) {
    const Document d = page_with({table("first", 72, 500), frame(rich({"frame"}), 72, 72, 200), table("second", 72, 100)});
    std::vector<docx_export::Img> media;
    docx_export::NoteExport notes;
    const std::string xml = docx_export::page_content_xml(d, fonts, media, notes, false);
    const auto frame_at = xml.find("frame");
    const auto first = xml.find("first");
    const auto second = xml.find("second");
    EXPECT_LT(frame_at, first);
    EXPECT_LT(first, second);
    // An empty paragraph follows each table, as Word would merge two tables that stand directly
    // next to each other.
    EXPECT_EQ(count(xml, "</w:tbl><w:p/>"), 2u);
}

// A group with a frame keeps every member: pictures of its graphics and images, its frames and
// tables at any depth.
TEST_F(DocxExport, GroupMembersAreWrittenAsTopLevelOnesAre) {
    document::Group inner;
    inner.children = {frame(rich({"inner frame"}), 300, 300, 100), table("inner table", 300, 400)};
    document::Group outer;
    // The wrap settings belong to the outer group and have to reach the pictures made from its
    // members.
    outer.wrap = true;
    outer.wrap_box = true;
    outer.wrap_margins = {3, -1, 3, 5};
    outer.children = {frame(rich({"outer frame"}), 72, 72, 200),
                      Object(document::VectorPath::ellipse({100, 100}, {150, 150}, document::FillStyle::solid(kBlack),
                                                           std::nullopt, 0)),
                      picture("png", 400, 100), table("outer table", 72, 600), Object(inner)};
    std::vector<docx_export::Img> media;
    docx_export::NoteExport notes;
    const std::string xml = docx_export::page_content_xml(page_with({Object(outer)}), fonts, media, notes, false);
    EXPECT_EQ(media.size(), 2u);  // the ellipse and the image, not the group as a whole
    // The margins are left, top, right, bottom: 3 * 12700 = 38100, 5 * 12700 = 63500, and the
    // negative top becomes 0. Unlike the body's wrap margins, these get no 6 points on top. Both
    // pictures carry them.
    EXPECT_EQ(count(xml, "distT=\"0\" distB=\"63500\" distL=\"38100\" distR=\"38100\""), 2u) << xml;
    EXPECT_EQ(count(xml, "<wp:wrapSquare wrapText=\"bothSides\"/>"), 2u);
    for (const char* text : {"outer frame", "inner frame", "outer table", "inner table"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
}

// For tests that need real line breaks and baselines. Where the DejaVu fonts are missing, the skip
// in SetUp keeps the test body from running.
class DocxExportFonts : public DocxExport {
protected:
    void SetUp() override {
        if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
        fonts = export_fixture::two_faces();
    }
};

// Where a table goes in the body: before the paragraph at whose line its top stands.
TEST_F(DocxExportFonts, TablesStandBeforeTheBodyParagraphAtTheirTop) {
    const std::string long_text(400, 'x');
    // Sixty words do not fit on one line of 200 points, so the first paragraph has several lines
    // and a table can start in the middle of it.
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word ";
    document::Object body = frame(rich({words, "second", "third"}), 72, 100, 200, true);
    auto& f = std::get<document::ParagraphText>(body.kind);
    // Lays the text out with the same fonts and the same usable width as the frame has, to learn
    // where its lines are and not rely on fixed font metrics.
    const text_layout::LaidOut laid = text_layout::layout(f.content, fonts, {}, f.frame.usable_width());
    std::vector<double> baselines;
    for (const auto line : laid.lines) baselines.push_back(line.baseline());
    ASSERT_GE(baselines.size(), 5u);  // three lines or more for the first paragraph
    struct Case {
        const char* what;
        double top;  // page y
        const char* before;  // the text the table follows, or null for the start
    };
    // The baselines count from the top of the frame, hence the 100 added. A top within the first
    // line puts the table before the paragraph; a top in a later line cannot split the paragraph,
    // so the table follows it whole; below the last line it goes to the end.
    const Case cases[] = {
        {"above the first line", 100 + baselines[0] - 5, nullptr},
        {"in the second line", 100 + baselines[1] - 2, "word </w:t>"},
        {"below the last line", 100 + baselines.back() + 20, "third"},
    };
    for (const Case& c : cases) {
        std::vector<docx_export::Img> media;
        docx_export::NoteExport notes;
        const Document d = page_with({body, table("T", 72, c.top)});
        const std::string xml = docx_export::page_content_xml(d, fonts, media, notes, false);
        const auto t = xml.find("<w:tbl>");
        ASSERT_NE(t, std::string::npos) << c.what;
        EXPECT_EQ(xml.find("</w:tbl><w:p/>"), xml.find("</w:tbl>")) << c.what;
        if (!c.before) {
            EXPECT_EQ(t, 0u) << c.what;
        } else {
            EXPECT_LT(xml.rfind(c.before), t) << c.what;
            // Looks for the next paragraph after the expected text. If one began before the table,
            // the table would stand too far down.
            const auto next_para = xml.find("<w:p>", xml.rfind(c.before));
            EXPECT_TRUE(next_para == std::string::npos || next_para > t) << c.what;
        }
    }
}

// ---- Consumers ---------------------------------------------------------------------------------

Export sample_document() {
    Export e;
    e.masters.emplace_back("Report", master_with({frame(rich({"Report head"}), 72, 10, 400), point_text("Page {#} of {##}", 280, 770)}));
    // The form feed and U+FFFF, written here as its UTF-8 bytes, are characters that XML 1.0 does
    // not allow. The note and the comment below hold a form feed as well, so three different parts
    // are covered.
    richtext::RichText body = rich({"First paragraph of the body.", "Second paragraph\x0C with a form feed\xEF\xBF\xBF."});
    body.paragraphs[0].style_name = "Heading 1";
    body.paragraphs[1].style_name = "Normal";
    body.paragraphs[0].runs[0].comment = 1;
    richtext::TextRun mark = body.paragraphs[1].runs[0];
    mark.text = "1";
    mark.note = 1;
    body.paragraphs[1].runs.push_back(mark);
    // The two pages store their pictures as "PNG" and "png", which must lead to a single content
    // type declaration.
    Document p1 = page_with({frame(body, 72, 72, 468, true), table("Cell", 72, 600), picture("PNG", 400, 400)});
    p1.master = "Report";
    Document p2 = page_with({frame(rich({"Page two text."}), 72, 72, 468, true), picture("png", 400, 400)});
    e.pages = {p1, p2};
    e.notes[1] = {rich({"A footnote\x0C."}), 1};
    // The empty date must lead to a comment without a date attribute.
    e.comments[1] = {"Ann", "", "Look\x0C here", {}, false};
    return e;
}

TEST_F(DocxExport, ForbiddenCharactersGiveWellFormedParts) {
    const Package pkg = sample_document().run(fonts);  // every part parses
    EXPECT_EQ(pkg.at("word/comments.xml").find("w:date"), std::string::npos);
    for (const auto& [name, text] : pkg)
        if (is_xml(name)) {
            // Searched for directly as well, so the check also works where xmllint is not
            // installed.
            EXPECT_EQ(text.find('\x0C'), std::string::npos) << name;
        }
    EXPECT_EQ(count(pkg.at("[Content_Types].xml"), "Extension=\"png\""), 1u);
}

TEST_F(DocxExport, PythonDocxReadsTheTextsAndTables) {
    const std::filesystem::path python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) GTEST_SKIP() << "no /usr/bin/python3";
    // Importing the module in a trial run tells whether python-docx is there; its absence is a
    // reason to skip and not a failure.
    const auto probe = platform::run_capture(python.string(), {"-c", "import docx"}, {.quiet = true});
    if (!probe || probe->exit_code != 0) GTEST_SKIP() << "python-docx is not installed";
    const Export e = sample_document();
    const auto bytes = docx_export::export_docx(e.layout, e.pages, e.masters, e.notes, e.outlets, e.comments, fonts);
    ASSERT_TRUE(bytes);
    test_files::TempDir dir;
    const auto file = dir.write("out.docx", *bytes);
    const char* script =
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "for p in d.paragraphs:\n"
        "    if p.text: print('P:' + p.style.name + ':' + p.text)\n"
        "for t in d.tables:\n"
        "    print('T:%d' % len(t.rows) + ':' + '|'.join(c.text for c in t.rows[0].cells))\n"
        "print('H:' + d.sections[0].header.paragraphs[0].text)\n";
    const auto done = platform::run_capture(python.string(), {"-c", script, file.string()}, {.quiet = true});
    ASSERT_TRUE(done) << done.error();
    ASSERT_EQ(done->exit_code, 0) << done->out;
    // The forbidden characters are gone without leaving a gap in the words. The note's mark is a
    // reference, so its text is not printed, and the script passes over paragraphs without text,
    // such as the page break. Cell text is listed with the tables, since d.paragraphs does not
    // include it.
    EXPECT_EQ(done->out,
              "P:Heading 1:First paragraph of the body.\n"
              "P:Normal:Second paragraph with a form feed.\n"
              "P:Normal:Page two text.\n"
              "T:1:Cell|Cell too\n"
              "H:Report head\n");
}

// Another word processor, where one is installed, reads the package to the same words.
TEST_F(DocxExport, LibreOfficeConvertsThePackageToItsWords) {
    std::filesystem::path office;
    // If both paths exist, the later one is taken.
    for (const char* p : {"/usr/bin/soffice", "/usr/bin/libreoffice"})
        if (std::filesystem::exists(p)) office = p;
    if (office.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const Export e = sample_document();
    const auto bytes = docx_export::export_docx(e.layout, e.pages, e.masters, e.notes, e.outlets, e.comments, fonts);
    ASSERT_TRUE(bytes);
    test_files::TempDir dir;
    const auto file = dir.write("out.docx", *bytes);
    // The conversion starts a whole office program, so it gets a limit of 120 seconds and cannot
    // hold up the test run for ever.
    const auto done = platform::run_capture(
        office.string(), {"--headless", "--convert-to", "txt:Text", "--outdir", dir.path().string(), file.string()},
        {.quiet = true, .timeout = std::chrono::seconds(120)});
    ASSERT_TRUE(done) << done.error();
    ASSERT_EQ(done->exit_code, 0);
    std::ifstream in(dir.path() / "out.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Looks for the words alone, as the line breaks and spacing of the text output are the
    // converter's own.
    for (const char* words : {"First paragraph of the body.", "Second paragraph with a form feed.", "Page two text.",
                              "Cell", "Cell too"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
}

// ---- Read back by the importer -----------------------------------------------------------------

// What a document says, as the importer and the exporter must agree on it.
struct Summary {
    std::vector<std::string> paras;  // "style|list|text" of every frame paragraph, in page order
    std::vector<std::string> tables;  // "rows x cols" and the anchors with their spans
    std::size_t notes = 0, comments = 0;
    bool operator==(const Summary&) const = default;
};

// Adds to the summary in object order and descends into groups, so a frame in a group counts like
// one on the page. Note areas are passed over, as the notes are counted apart. Paragraphs without
// text are left out, so added or dropped empty ones make no difference.
void summarize(const std::vector<Object>& objects, Summary& s) {
    for (const Object& o : objects) {
        if (const auto* f = o.get_if<document::ParagraphText>()) {
            if (f->frame.note_area) continue;
            for (const auto& p : f->content.paragraphs) {
                // A note reference shows the label its outlet gives it, not the text it had.
                std::string text;
                for (const auto& r : p.runs)
                    if (!r.note) text += r.text;
                if (text.empty()) continue;
                s.paras.push_back(p.style_name.value_or("") + "|" + std::to_string(int(p.style.list)) + "|" + text);
            }
        } else if (const auto* t = o.get_if<document::TableObject>()) {
            std::string d = std::to_string(t->rows()) + "x" + std::to_string(t->cols());
            // Lists cells whose span is not 1, as row,column:rows/columns. Cells covered by a
            // merge have span 0 and are listed too. A 3 by 3 table merged over its first four
            // cells reads "3x3 0,0:2/2 0,1:0/0 1,0:0/0 1,1:0/0".
            for (std::size_t r = 0; r < t->rows(); ++r)
                for (std::size_t c = 0; c < t->cols(); ++c)
                    if (const auto* cell = t->cell(r, c); cell && (cell->col_span != 1 || cell->row_span != 1))
                        d += " " + std::to_string(r) + "," + std::to_string(c) + ":" + std::to_string(cell->row_span) +
                             "/" + std::to_string(cell->col_span);
            s.tables.push_back(d);
        } else if (const auto* g = o.get_if<document::Group>()) {
            summarize(g->children, s);
        }
    }
}

TEST_F(DocxExportFonts, ImportGivesBackTextsStylesListsTablesNotesAndComments) {
    Export e;
    richtext::RichText body = rich({"Chapter one", "Plain words here.", "A bullet", "A number", "Last words."});
    // The summary compares style names, so each paragraph gets one here and does not depend on
    // what the importer writes for an unnamed style.
    for (auto& p : body.paragraphs) p.style_name = "Normal";
    body.paragraphs[0].style_name = "Heading 1";
    body.paragraphs[2].style.list = richtext::ListKind::Bullet;
    body.paragraphs[3].style.list = richtext::ListKind::Numbered;
    body.paragraphs[1].runs[0].comment = 1;
    richtext::TextRun mark = body.paragraphs[1].runs[0];
    mark.text = "1";
    mark.note = 1;
    // The run was copied from one with a comment; the reset keeps the comment on the words and off
    // the note's mark.
    mark.comment.reset();
    body.paragraphs[1].runs.push_back(mark);
    mark.note = 2;
    body.paragraphs[4].runs.push_back(mark);
    document::TableObject t = std::get<document::TableObject>(table("x", 72, 500).kind);
    t.col_widths = {100, 100, 100};
    t.row_heights = {22, 22, 22};
    t.cells.assign(3, std::vector<document::TableCell>(3));
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) t.cells[r][c].content = rich({"c" + std::to_string(r) + std::to_string(c)});
    t.cells[0][0].row_span = t.cells[0][0].col_span = 2;
    // The three cells under the merge get span 0 and no content, which is how this model marks a
    // covered cell.
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {1, 1}}) {
        t.cells[r][c].row_span = t.cells[r][c].col_span = 0;
        t.cells[r][c].content = {};
    }
    e.pages.push_back(page_with({frame(body, 72, 72, 468, true), Object(t)}));
    e.notes[1] = {rich({"foot"}), 1};
    e.notes[2] = {rich({"end"}), 2};
    e.comments[1] = {"Ann", "2024-01-01T00:00:00Z", "remark", {}, false};
    const auto bytes = docx_export::export_docx(e.layout, e.pages, e.masters, e.notes, e.outlets, e.comments, fonts);
    ASSERT_TRUE(bytes);
    expect_parts_parse(unpack(*bytes));
    const auto back = docx_import::import_project(*bytes, fonts);
    ASSERT_TRUE(back) << back.error();
    Summary want, got;
    summarize(e.pages[0].objects, want);
    // Collects from each page that comes back, as the importer is free to spread the text over
    // more pages than there were.
    for (const auto& p : back->pages) summarize(p.objects, got);
    want.notes = e.notes.size();
    want.comments = e.comments.size();
    got.notes = back->notes.size();
    got.comments = back->comments.size();
    ASSERT_EQ(want.tables.size(), 1u);
    EXPECT_EQ(got.paras, want.paras);
    EXPECT_EQ(got.tables, want.tables);
    EXPECT_EQ(got.notes, want.notes);
    EXPECT_EQ(got.comments, want.comments);
}

// The benchmark's kind of document, smaller: many pages of body text in two faces, tables,
// photos, a master with page numbers; the importer gives back its words, tables and notes.
TEST_F(DocxExportFonts, GeneratedBookComesBackWhole) {
    file_io::Project p = export_fixture::project(12, 2, fonts);
    // The running head above the top margin, where a header stands.
    std::get<document::ParagraphText>(p.masters[0].second.page.objects[0].kind).xform = geom::Affine::translate(72, 20);
    // A path has no counterpart in the text, so it is exported as a picture and adds one drawing
    // to the count checked below.
    p.pages[3].push_object(Object(document::VectorPath::ellipse({320, 120}, {440, 200},
                                                                document::FillStyle::solid(kBlack), kBlack, 2)));
    auto& body = std::get<document::ParagraphText>(p.pages[5].objects[0].kind);
    richtext::TextRun mark = body.content.paragraphs[0].runs.back();
    // The summary skips runs that carry a note, so this asterisk does not have to survive; the
    // note itself is counted at the end.
    mark.text = "*";
    mark.note = 1;
    body.content.paragraphs[0].runs.push_back(mark);
    p.notes[1] = {rich({"The only footnote."}), 1};
    const auto bytes = docx_export::export_docx(p.layout, p.pages, p.masters, p.notes, p.outlets, p.comments, fonts);
    ASSERT_TRUE(bytes);
    const Package pkg = unpack(*bytes);
    expect_parts_parse(pkg);
    EXPECT_EQ(count(pkg.at("word/document.xml"), "<w:drawing>"), 3u);  // two photos and the drawing
    ASSERT_TRUE(pkg.contains("word/header1.xml"));
    // The running head holds the total number of pages, which has to be a field and not a fixed
    // number.
    EXPECT_NE(pkg.at("word/header1.xml").find("<w:fldSimple w:instr=\" NUMPAGES \">"), std::string::npos);
    const auto back = docx_import::import_project(*bytes, fonts);
    ASSERT_TRUE(back) << back.error();
    // Paragraphs may break over other pages than before: the words in order are what must stay.
    const auto words = [](const std::vector<Document>& pages) {
        Summary s;
        for (const auto& page : pages) summarize(page.objects, s);
        std::string all;
        // Keeps what follows the last bar of "style|list|text", so styles and lists are not
        // compared here. The pieces are joined without a separator, which makes the result
        // independent of where paragraphs are divided.
        for (const std::string& para : s.paras) all += para.substr(para.rfind('|') + 1);
        return std::pair(all, s.tables);
    };
    const auto [want_text, want_tables] = words(p.pages);
    const auto [got_text, got_tables] = words(back->pages);
    EXPECT_EQ(got_text, want_text);
    EXPECT_EQ(got_tables, want_tables);
    EXPECT_EQ(back->notes.size(), 1u);
}

}  // namespace
