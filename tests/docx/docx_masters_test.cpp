/*
 * Checks how Word headers and footers are turned into master pages, from single runs of XML up to
 * whole packages. Small helpers build the XML as strings, and the fixture parses it or packs it
 * into a document that can be opened. The tests climb in layers: text of one paragraph, references
 * of one section, paragraphs of one header or footer part, then the placed frames and the names of
 * the masters. Each test builds its own input, so they share no state and can run in any order.
 */
#include "docx/docx_masters.h"

#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"

namespace {

using namespace docx_import;
using docx_fixture::part;

std::string run(const std::string& inner) { return "<w:r>" + inner + "</w:r>"; }
// The text goes into the XML unescaped, so markup characters must already be escaped by the
// caller. The space attribute marks edge spaces such as the one in "Page " as significant.
std::string t(const std::string& s) { return run("<w:t xml:space=\"preserve\">" + s + "</w:t>"); }
std::string fld(const std::string& kind) { return run("<w:fldChar w:fldCharType=\"" + kind + "\"/>"); }
std::string instr(const std::string& s) { return run("<w:instrText xml:space=\"preserve\">" + s + "</w:instrText>"); }
// A complex field: begin, instruction, separate, the cached result, end.
std::string complex_field(const std::string& code, const std::string& cached) {
    // Code and cached text sit on opposite sides of the separator, so a test can tell whether
    // output came from the instruction or from the stored result.
    return fld("begin") + instr(code) + fld("separate") + t(cached) + fld("end");
}

// Collection starts at depth 0 on the paragraph itself, which is the base the depth limit test
// counts from.
std::string text_of_paragraph(const std::string& inner) {
    const auto e = docx_fixture::element("<w:p>" + inner + "</w:p>", "p");
    std::string out;
    collect_hf_text(e.node, out, 0);
    return out;
}

// PAGE becomes {#} and NUMPAGES becomes {##} in place of the cached number, while other fields
// show their cached text.
TEST(DocxHeaderText, FieldsBreaksAndTabs) {
    struct Case {
        const char* what;
        std::string xml;
        std::string text;
    };
    // Three rows worth tracing. In "words compare exactly", lower-case page and PAGEREF are both
    // ordinary fields, so their cached 5 and 4 come out as "54". In the IF row, the nested PAGE
    // sits before the outer separator and so writes nothing, leaving only the "b" after it. In the
    // row that is never ended, the page field stays open after {#}, so both "1" and the later "b"
    // count as its cached result and are dropped.
    const Case cases[] = {
        {"simple page fields", t("Page ") + "<w:fldSimple w:instr=\" PAGE \\* MERGEFORMAT \">" + t("1") + "</w:fldSimple>" +
                                   t(" of ") + "<w:fldSimple w:instr=\"NUMPAGES\">" + t("9") + "</w:fldSimple>",
         "Page {#} of {##}"},
        {"complex page fields", t("Page ") + complex_field(" PAGE ", "3") + t(" of ") + complex_field("NUMPAGES \\* Arabic", "7"),
         "Page {#} of {##}"},
        {"instruction over several runs", fld("begin") + instr(" NUM") + instr("PAGES ") + fld("separate") + t("7") + fld("end"),
         "{##}"},
        {"a field without a separator", fld("begin") + instr("PAGE") + fld("end"), "{#}"},
        {"other simple fields keep their text", "<w:fldSimple w:instr=\"DATE \\@ yyyy\">" + t("2024") + "</w:fldSimple>", "2024"},
        {"other complex fields keep their text", complex_field(" DATE ", "2024") + t("!"), "2024!"},
        {"words compare exactly", "<w:fldSimple w:instr=\"page\">" + t("5") + "</w:fldSimple>" + complex_field("PAGEREF x", "4"), "54"},
        {"a page field inside another field's result", fld("begin") + instr("HYPERLINK x") + fld("separate") + complex_field("PAGE", "2") + fld("end"),
         "{#}"},
        {"a field inside an instruction is not shown", fld("begin") + instr("IF ") + complex_field("PAGE", "1") + instr(" = 1 a b") +
                                                             fld("separate") + t("b") + fld("end"),
         "b"},
        {"unbalanced ends are ignored", fld("end") + fld("separate") + t("x"), "x"},
        {"a field never ended hides the rest", t("a") + fld("begin") + instr("PAGE") + fld("separate") + t("1") + t("b"), "a{#}"},
        {"fields nested in results close in order", fld("begin") + instr("REF a") + fld("separate") + complex_field("NUMPAGES", "9") +
                                                        t("x") + fld("end") + t("y"),
         "{##}xy"},
        {"breaks and tabs", t("a") + run("<w:br/>") + t("b") + run("<w:tab/>") + t("c") + run("<w:cr/>"), "a\u2028b\tc\u2028"},
        {"deleted text and the like are still text", "<w:ins>" + t("in") + "</w:ins>" + "<w:t/>", "in"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of_paragraph(c.xml), c.text) << c.what;
}

TEST(DocxHeaderText, DepthLimit) {
    // Puts a bare text element inside the given number of unknown elements, which also shows that
    // unknown wrappers are walked through.
    const auto wrapped = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<w:x>";
            close += "</w:x>";
        }
        return open + "<w:t>deep</w:t>" + close;
    };
    // The t element sits levels + 1 below the paragraph.
    EXPECT_EQ(text_of_paragraph(wrapped(100)), "deep");
    // With 101 wrappers the text is 102 levels down, one past the deepest level still read. Text
    // beyond the limit is dropped without an error.
    EXPECT_EQ(text_of_paragraph(wrapped(101)), "");
}

TEST(DocxSectionRefs, ReadsReferences) {
    // The first header reference has no type and must count as default. The even footer has no id,
    // so it must be left out. The titlePg between references must not stop the scan.
    const auto e = docx_fixture::element(
        "<w:sectPr><w:headerReference r:id=\"rId1\"/><w:headerReference w:type=\"first\" r:id=\"rId2\"/>"
        "<w:footerReference w:type=\"even\"/><w:titlePg/><w:footerReference w:type=\"default\" r:id=\"rId3\"/>"
        "<w:headerReference w:type=\"default\" r:id=\"rId4\"/></w:sectPr>",
        "sectPr");
    const SectionRefs refs = SectionRefs::parse(e.node);
    // References keep document order, and a repeated type is kept, so this must stay a list; a map
    // keyed by type would lose rId1 or rId4.
    const std::vector<std::pair<std::string, std::string>> headers{{"default", "rId1"}, {"first", "rId2"}, {"default", "rId4"}};
    const std::vector<std::pair<std::string, std::string>> footers{{"default", "rId3"}};
    EXPECT_EQ(refs.headers, headers);
    EXPECT_EQ(refs.footers, footers);
    // A node that refers to no element gives empty references, so a document without section
    // properties needs no special case.
    EXPECT_TRUE(SectionRefs::parse(XmlNode{}).empty());
}

TEST(DocxMasters, ReadsOneVariant) {
    auto bytes = docx_fixture::pack({
        {"word/header1.xml", part("hdr", "<w:p>" + t("Title") + "</w:p><w:p/><w:p>" + t("Subtitle") + "</w:p>" +
                                             "<w:tbl><w:tr><w:tc><w:p>" + t("cell") + "</w:p></w:tc></w:tr></w:tbl>")},
        {"word/header4.xml", part("hdr", "<w:p/><w:p>" + run("<w:drawing/>") + "</w:p>")},
        {"word/footer1.xml", part("ftr", "<w:p>" + t("Page ") + complex_field("PAGE", "3") + t(" of ") +
                                             complex_field("NUMPAGES", "7") + "</w:p>")},
        {"word/broken.xml", "<w:hdr><w:p>"},
    });
    Package pkg = docx_fixture::open(bytes);
    // Maps relationship ids to part paths. The id "gone" leads to a path that is not in the
    // package, and "nope" below has no entry here, which makes two different ways to fail.
    const std::map<std::string, std::string> rels{{"h1", "word/header1.xml"}, {"h4", "word/header4.xml"},
                                                  {"f1", "word/footer1.xml"}, {"bad", "word/broken.xml"},
                                                  {"gone", "word/nothing.xml"}};
    // The variant default appears twice. The expected "Title" comes from h1, so the later h4 must
    // not replace it.
    const std::vector<std::pair<std::string, std::string>> refs{
        {"default", "h1"}, {"default", "h4"}, {"first", "f1"}, {"even", "bad"}, {"odd", "gone"}, {"x", "h4"}, {"y", "nope"}};

    const auto header = read_variant_part(refs, "default", "hdr", rels, pkg);
    ASSERT_TRUE(header);
    // This has to be fatal, because the checks below index both paragraphs.
    ASSERT_EQ(header->size(), 2u) << "empty paragraphs and tables are left out";
    const richtext::Paragraph& p = (*header)[0];
    // Paragraphs get the plain default look whatever the part says: no named style, font 0, size
    // 12, opaque black.
    EXPECT_EQ(p.style, richtext::ParagraphStyle{});
    EXPECT_FALSE(p.style_name);
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].text, "Title");
    EXPECT_EQ(p.runs[0].font, 0u);
    EXPECT_EQ(p.runs[0].size, 12.0);
    EXPECT_EQ(p.runs[0].color, (color::Hsva{0, 0, 0, 1}));
    EXPECT_EQ((*header)[1].runs[0].text, "Subtitle");

    const struct {
        const char* variant;
        // Each row fails for its own reason: first leads to a footer part while a header root is
        // asked for, even to truncated XML, odd to an absent part, x to a part with no text, y to
        // an unknown id, and z has no reference at all. All give an empty result, not an
        // exception.
        const char* root;
    } none[] = {{"first", "hdr"}, {"even", "hdr"}, {"odd", "hdr"}, {"x", "hdr"}, {"y", "hdr"}, {"z", "hdr"}};
    for (const auto& c : none) EXPECT_FALSE(read_variant_part(refs, c.variant, c.root, rels, pkg)) << c.variant;
    // The same reference that failed above with the hdr root succeeds with ftr, so the root name
    // alone made the difference.
    const auto footer = read_variant_part(refs, "first", "ftr", rels, pkg);
    ASSERT_TRUE(footer);
    EXPECT_EQ((*footer)[0].runs[0].text, "Page {#} of {##}");
}

TEST(DocxMasters, FramesAtTheMarginsWithTheirOwnSeqs) {
    auto bytes = docx_fixture::pack({
        {"word/header1.xml", part("hdr", "<w:p>" + t("Head") + "</w:p>")},
        {"word/footer1.xml", part("ftr", "<w:p>" + t("Page ") + "<w:fldSimple w:instr=\"PAGE\"/></w:p>")},
        {"word/header2.xml", part("hdr", "<w:p>" + t("Even") + "</w:p>")},
        {"word/header3.xml", part("hdr", "<w:p>" + t("First") + "</w:p>")},
    });
    Package pkg = docx_fixture::open(bytes);
    const std::map<std::string, std::string> rels{
        {"h1", "word/header1.xml"}, {"f1", "word/footer1.xml"}, {"h2", "word/header2.xml"}, {"h3", "word/header3.xml"}};
    SectionRefs refs;
    refs.headers = {{"default", "h1"}, {"even", "h2"}};
    refs.footers = {{"default", "f1"}};

    // The frame width is the page width less both side margins: 612 - 90 - 90 = 432. The third
    // argument is the document's even-headers setting.
    const auto m = section_master(refs, rels, false, MasterPage{612, 792, 72, 72, 90, 90}, pkg);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->even) << "even headers are off in the settings";
    EXPECT_FALSE(m->first);
    ASSERT_EQ(m->page.objects.size(), 2u);
    // The header comes first and takes seq 1, the footer takes 2, and the page's next free number
    // is then 3. The footer frame starts 43.2 above the page bottom, 792 - 748.8.
    const struct {
        double x, y;
        std::uint32_t seq;
        const char* text;
    } want[] = {{90, 28.8, 1, "Head"}, {90, 748.8, 2, "Page {#}"}};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto* f = m->page.objects[k].get_if<document::ParagraphText>();
        ASSERT_NE(f, nullptr);
        EXPECT_DOUBLE_EQ(f->xform.e, want[k].x);
        EXPECT_DOUBLE_EQ(f->xform.f, want[k].y);
        EXPECT_EQ(f->frame.width(), 432.0);
        EXPECT_FALSE(f->frame.height);
        EXPECT_EQ(f->frame.column_gap, 12.0);
        EXPECT_EQ(f->frame.role, document::FrameRole::None);
        EXPECT_EQ(f->seq, want[k].seq);
        EXPECT_FALSE(f->flow);
        EXPECT_EQ(f->content.plain_text(), want[k].text);
    }
    EXPECT_EQ(m->page.next_seq, 3u);

    // Side margins of 300 leave only 612 - 600 = 12, so the width is raised to 36. The even page
    // holds one object because there is no even footer, and the default footer is not borrowed for
    // it.
    const auto both = section_master(refs, rels, true, MasterPage{612, 792, 72, 72, 300, 300}, pkg);
    ASSERT_TRUE(both && both->even);
    EXPECT_EQ(both->even->objects.size(), 1u);
    EXPECT_EQ(both->even->objects[0].get_if<document::ParagraphText>()->frame.width(), 36.0) << "never narrower than 36";

    // Only an even header with even headers off: no master. Only a first header: an empty default page.
    SectionRefs even_only;
    // The even header itself is readable, so only the setting being off prevents a master here.
    even_only.headers = {{"even", "h2"}};
    EXPECT_FALSE(section_master(even_only, rels, false, MasterPage{}, pkg));
    SectionRefs first_only;
    first_only.headers = {{"first", "h3"}};
    // First-page content does not depend on the even-headers flag, and is enough by itself to
    // produce a master.
    const auto first = section_master(first_only, rels, false, MasterPage{}, pkg);
    ASSERT_TRUE(first && first->first);
    EXPECT_TRUE(first->page.objects.empty());
    EXPECT_EQ(first->first->objects[0].get_if<document::ParagraphText>()->content.plain_text(), "First");
    EXPECT_FALSE(section_master(SectionRefs{}, rels, true, MasterPage{}, pkg));

}

TEST(DocxMasters, NamesCountOnlySectionsWithAMaster) {
    auto bytes = docx_fixture::pack({{"word/header1.xml", part("hdr", "<w:p>" + t("Head") + "</w:p>")}});
    Package pkg = docx_fixture::open(bytes);
    const std::map<std::string, std::string> rels{{"h1", "word/header1.xml"}};
    SectionRefs with;
    with.headers = {{"default", "h1"}};
    SectionRefs broken;
    broken.headers = {{"default", "missing"}};
    std::vector<std::string> names;
    // The name index is the count of names so far, not the section's position. Of the four
    // sections, the empty and the broken one yield no master, so the fourth gets index 1 and
    // becomes "Section 2".
    for (const SectionRefs& refs : {with, SectionRefs{}, broken, with})
        if (section_master(refs, rels, false, MasterPage{}, pkg)) names.push_back(master_name(names.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"Section 1", "Section 2"}));
}

}  // namespace
