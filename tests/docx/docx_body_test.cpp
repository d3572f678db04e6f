/*
 * Checks how WordprocessingML bodies become document items. The tests put small XML fragments
 * together from the string helpers, walk them through an Env and compare the resulting items by
 * kind, text and properties; run_text and math_text are also called directly on a single element.
 * The Env's builder hands out note and comment ids and keeps comment ranges open across
 * paragraphs, so the table-driven cases that walk a body each get a new Env, while tests of
 * numbering across paragraphs walk them in one call.
 */
#include "docx/docx_import.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docx_builder_fixture.h"

namespace {

using namespace docx_import;
using docx_fixture::Env;
using docx_fixture::kinds;
using docx_fixture::paragraphs;
using docx_fixture::texts;

// The argument goes into the markup as it stands, so the helpers can be nested; text with an
// ampersand or angle bracket has to come already escaped.
std::string run(const std::string& inner) { return "<w:r>" + inner + "</w:r>"; }
std::string t(const std::string& s) { return run("<w:t xml:space=\"preserve\">" + s + "</w:t>"); }
std::string para(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
const std::string kPageBreak = "<w:br w:type=\"page\"/>";

// run_text turns a run's children into characters: a page break becomes a form feed, the other
// breaks U+2028. Soft hyphens, symbols, field codes, deleted text and note marks give nothing, and
// text inside the run properties isn't read.
TEST(DocxRunText, ChildrenOfARun) {
    const std::pair<std::string, std::string> cases[] = {
        {"<w:t> two  spaces </w:t>", " two  spaces "},
        {"<w:t xml:space=\"preserve\"> </w:t>", " "},
        {"<w:t>a</w:t><w:tab/><w:t>b</w:t>", "a\tb"},
        {"<w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t>", "a\fb"},
        {"<w:br/><w:br w:type=\"textWrapping\"/><w:br w:type=\"column\"/><w:cr/>", "\u2028\u2028\u2028\u2028"},
        {"<w:t>x</w:t><w:noBreakHyphen/><w:t>y</w:t>", "x-y"},
        {"<w:softHyphen/><w:sym w:char=\"F04A\"/><w:fldChar w:fldCharType=\"begin\"/>"
         "<w:instrText> PAGE </w:instrText><w:delText>gone</w:delText><w:footnoteRef/><w:rPr><w:t>no</w:t></w:rPr>",
         ""},
        {"<w:t>a&amp;b</w:t>", "a&b"},
    };
    for (const auto& [inner, want] : cases) {
        const auto e = docx_fixture::element(run(inner), "r");
        EXPECT_EQ(run_text(e.node), want) << inner;
    }
}

TEST(DocxBody, PageBreaksSplitParagraphs) {
    struct Case {
        std::string runs;
        std::vector<std::string> texts;
        std::vector<bool> breaks;
    };
    // Each page break ends one piece and starts the next, so n breaks give n + 1 pieces, and every
    // piece but the first has page_break_before set. Empty pieces are kept: A, two breaks and B
    // give "A", "" and "B". A line break stays inside its piece as U+2028.
    const Case cases[] = {
        {t("A") + run(kPageBreak) + t("B"), {"A", "B"}, {false, true}},
        {run("<w:t>A</w:t>" + kPageBreak + "<w:t>B</w:t>"), {"A", "B"}, {false, true}},
        {t("A") + run(kPageBreak), {"A", ""}, {false, true}},
        {run(kPageBreak) + t("B"), {"", "B"}, {false, true}},
        {t("A") + run(kPageBreak + kPageBreak) + t("B"), {"A", "", "B"}, {false, true, true}},
        {t("A") + run("<w:br/>") + t("B"), {"A\u2028B"}, {false}},
    };
    for (const auto& c : cases) {
        Env env;
        const auto& items = env.walk(para(c.runs));
        EXPECT_EQ(texts(items), c.texts) << c.runs;
        std::vector<bool> breaks;
        for (const auto& p : paragraphs(items)) {
            breaks.push_back(p.style.page_break_before);
            EXPECT_FALSE(p.runs.empty());
        }
        EXPECT_EQ(breaks, c.breaks) << c.runs;
    }

    // The pieces keep the paragraph's style and its runs their look; an empty piece takes the
    // look of the paragraph's first run.
    Env env(
        "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/>"
        "<w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>");
    const auto& items = env.walk(para("<w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>" +
                                      run("<w:rPr><w:b/><w:sz w:val=\"30\"/></w:rPr><w:t>A</w:t>" + kPageBreak +
                                          kPageBreak + "<w:t>B</w:t>")));
    const auto ps = paragraphs(items);
    ASSERT_EQ(ps.size(), 3u);
    for (const auto& p : ps) {
        EXPECT_EQ(p.style_name, "Quote");
        EXPECT_EQ(p.style.align, richtext::Align::Center);
        ASSERT_EQ(p.runs.size(), 1u);
        EXPECT_TRUE(p.runs[0].bold);
        EXPECT_EQ(p.runs[0].size, 15.0);
        EXPECT_EQ(p.runs[0].text.find('\f'), std::string::npos);
    }

    // An empty piece after a note reference does not mark the note a second time.
    Env notes;
    // The empty middle piece takes its look from the first run, and that run holds the note.
    // Counting the marks over all pieces shows that the note itself isn't copied along.
    const auto& marked = notes.walk(
        para(run("<w:footnoteReference w:id=\"4\"/>") + run(kPageBreak + kPageBreak) + t("B")));
    EXPECT_EQ(texts(marked), (std::vector<std::string>{"\u200B", "", "B"}));
    int marks = 0;
    for (const auto& p : paragraphs(marked))
        for (const auto& r : p.runs) marks += r.note.has_value();
    EXPECT_EQ(marks, 1);
}

TEST(DocxBody, DrawingsFollowTheirParagraph) {
    struct Case {
        std::string body;
        std::string kinds;
    };
    const std::string anchored =
        run(docx_fixture::anchor_drawing("rId1", "distL=\"0\"", docx_fixture::kPagePosition + std::string("<wp:wrapSquare/>")));
    const std::string inline_pic = run(docx_fixture::inline_drawing("rId1"));
    // In the expected strings P is a paragraph, D a drawing and F a framed paragraph. A paragraph
    // with nothing but shown drawings leaves no P, but it stays when it has text, when the
    // drawing's media is missing or when it carries a page break. Drawings come after all pieces
    // of their paragraph, so A, a break and a picture give PPD.
    const Case cases[] = {
        {para(anchored), "D"},
        {para(inline_pic), "D"},
        {para(t("text") + anchored), "PD"},
        {para(anchored + t("text") + inline_pic), "PDD"},
        {para(run(docx_fixture::inline_drawing("rMissing"))), "P"},
        {para(t("A") + run(kPageBreak) + anchored), "PPD"},
        {para("<w:pPr><w:pageBreakBefore/></w:pPr>" + anchored), "PD"},
        {para("<w:pPr><w:framePr w:x=\"0\" w:y=\"0\"/></w:pPr>" + t("x") + anchored), "FD"},
        // A picture inside a text box of another drawing is that drawing's picture, once.
        {para(run("<w:drawing><wp:anchor>" + docx_fixture::pic("rId1") + "<w:txbxContent><w:p>" +
                  docx_fixture::inline_drawing("rId1") + "</w:p></w:txbxContent></wp:anchor></w:drawing>")),
         "D"},
        // Alternate content shows its first choice only; without one, its fallback.
        {para(run("<mc:AlternateContent><mc:Choice Requires=\"wps\">" + docx_fixture::inline_drawing("rId1") +
                  "</mc:Choice><mc:Fallback><w:pict><v:imagedata r:id=\"rId1\"/></w:pict></mc:Fallback>"
                  "</mc:AlternateContent>")),
         "D"},
        {para(run("<mc:AlternateContent><mc:Fallback>" + docx_fixture::inline_drawing("rId1") +
                  "</mc:Fallback></mc:AlternateContent>")),
         "D"},
        // A picture deleted, or moved away from here, is not shown here.
        {para(t("A") + "<w:del>" + run(docx_fixture::inline_drawing("rId1")) + "</w:del>"), "P"},
        {para(t("A") + "<w:moveFrom>" + run(docx_fixture::inline_drawing("rId1")) + "</w:moveFrom>" + "<w:moveTo>" +
              run(docx_fixture::inline_drawing("rId1")) + "</w:moveTo>"),
         "PD"},
    };
    for (const auto& c : cases) {
        Env env;
        // Registers only rId1, so that rMissing finds no media. The bytes are no real picture, so
        // the expected D does not depend on a decodable image.
        env.media["rId1"] = Media{"png", docx_fixture::shared_bytes("png bytes")};
        EXPECT_EQ(kinds(env.walk(c.body)), c.kinds) << c.body;
    }
}

TEST(DocxBody, FramedParagraphs) {
    struct Case {
        std::string frame;
        bool framed;
        double x, y, w;
    };
    // Positions and widths are in twentieths of a point: 1440 gives 72 and 2000 gives 100. The
    // frame counts only if both w:x and w:y are present and numeric; otherwise the paragraph is an
    // ordinary one. A missing or unreadable width falls back to 200 points.
    const Case cases[] = {
        {"<w:framePr w:x=\"1440\" w:y=\"2880\"/>", true, 72, 144, 200},
        {"<w:framePr w:x=\"1440\" w:y=\"2880\" w:w=\"2000\"/>", true, 72, 144, 100},
        {"<w:framePr w:x=\"-20\" w:y=\"+40\" w:w=\"wide\"/>", true, -1, 2, 200},
        {"<w:framePr w:x=\"1440\"/>", false, 0, 0, 0},
        {"<w:framePr w:x=\"left\" w:y=\"2880\"/>", false, 0, 0, 0},
        {"<w:framePr w:xAlign=\"center\" w:yAlign=\"top\"/>", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Env env;
        // The page break splits the framed paragraph, and both pieces must keep the same frame.
        const auto& items = env.walk(para("<w:pPr>" + c.frame + "</w:pPr>" + t("A") + run(kPageBreak) + t("B")));
        ASSERT_EQ(items.size(), 2u) << c.frame;
        for (const auto& item : items) {
            const auto* f = std::get_if<Item::Framed>(&item.v);
            EXPECT_EQ(f != nullptr, c.framed) << c.frame;
            if (!f) continue;
            EXPECT_EQ(f->x, c.x) << c.frame;
            EXPECT_EQ(f->y, c.y) << c.frame;
            EXPECT_EQ(f->w, c.w) << c.frame;
        }
    }
}

TEST(DocxBody, ListsTakeTheLevelFormat) {
    // Level 2 has the format none, level 7 isn't defined, number 2 points to an abstract list that
    // doesn't exist and number 5 doesn't exist itself; all four still make a bullet at the given
    // level. Number 0, or no number at all, means no list.
    const std::string numbering =
        "<w:abstractNum w:abstractNumId=\"10\">"
        "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"none\"/></w:lvl>"
        "<w:lvl w:ilvl=\"3\"><w:numFmt w:val=\"lowerRoman\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"10\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"99\"/></w:num>";
    struct Case {
        std::string num;
        richtext::ListKind kind;
        std::uint8_t level;
    };
    using K = richtext::ListKind;
    const Case cases[] = {
        {"<w:numId w:val=\"1\"/>", K::Numbered, 0},
        {"<w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/>", K::Bullet, 1},
        {"<w:ilvl w:val=\"2\"/><w:numId w:val=\"1\"/>", K::Bullet, 2},
        {"<w:ilvl w:val=\"3\"/><w:numId w:val=\"1\"/>", K::Numbered, 3},
        {"<w:ilvl w:val=\"7\"/><w:numId w:val=\"1\"/>", K::Bullet, 7},
        {"<w:numId w:val=\"2\"/>", K::Bullet, 0},
        {"<w:numId w:val=\"5\"/>", K::Bullet, 0},
        {"<w:numId w:val=\"0\"/>", K::None, 0},
        {"", K::None, 0},
    };
    for (const auto& c : cases) {
        Env env("", numbering);
        const auto p = env.paragraph(
            para("<w:pPr><w:numPr>" + c.num + "</w:numPr><w:ind w:left=\"2880\" w:hanging=\"360\"/></w:pPr>" + t("item")));
        EXPECT_EQ(p.style.list, c.kind) << c.num;
        EXPECT_EQ(p.style.list_level, c.level) << c.num;
        // Outside a list the left indent is taken over, 2880 twentieths giving 144 points. In a
        // list the indents from the markup are replaced by −24 and 24, the same at each level
        // tried here, so only list_level tells the depth.
        if (c.kind == K::None) {
            EXPECT_EQ(p.style.left_indent, 144) << "indents stand outside lists";
        } else {
            EXPECT_EQ(p.style.first_indent, -24) << c.num;
            EXPECT_EQ(p.style.left_indent, 24) << c.num;
        }
    }
}

TEST(DocxBody, PropertiesLayerFromDefaultsToDirectFormatting) {
    // The sizes show which layer won, in half-points: document defaults 20, Normal 24, Heading1
    // 32, Emph 40. A later layer replaces only what it sets, so a plain paragraph has Normal's
    // size 12 but still the default spacing of 5 points (100 twentieths).
    Env env(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"100\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "<w:rPr><w:sz w:val=\"24\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:before=\"240\"/></w:pPr>"
        "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:name w:val=\"Emphasis\"/>"
        "<w:rPr><w:i/><w:sz w:val=\"40\"/></w:rPr></w:style>");

    // No style given: the default paragraph style applies and names the paragraph.
    const auto plain = env.paragraph(para(t("a")));
    EXPECT_EQ(plain.style_name, "Normal");
    EXPECT_EQ(plain.runs.at(0).size, 12);
    EXPECT_EQ(plain.style.space_after, 5);

    // The first run has just the paragraph's properties, 32 half-points giving 16; the second
    // takes the character style's 40, giving 20; the third's own 18 wins and gives 9. The fourth
    // names a paragraph style as its run style, which isn't recorded as char_style, and its w:b
    // with value 0 switches off the heading's bold.
    const auto h = env.paragraph(
        para("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:after=\"0\"/><w:rPr><w:i/></w:rPr></w:pPr>" + t("base") +
             run("<w:rPr><w:rStyle w:val=\"Emph\"/></w:rPr><w:t>styled</w:t>") +
             run("<w:rPr><w:rStyle w:val=\"Emph\"/><w:sz w:val=\"18\"/></w:rPr><w:t>direct</w:t>") +
             run("<w:rPr><w:rStyle w:val=\"Heading1\"/><w:b w:val=\"0\"/></w:rPr><w:t>para style</w:t>")));
    EXPECT_EQ(h.style_name, "heading 1");
    EXPECT_EQ(h.style.space_before, 12);
    EXPECT_EQ(h.style.space_after, 0) << "direct spacing over the style's";
    ASSERT_EQ(h.runs.size(), 4u);
    // Paragraph mark properties reach every run.
    EXPECT_TRUE(h.runs[0].bold && h.runs[0].italic);
    EXPECT_EQ(h.runs[0].size, 16);
    EXPECT_EQ(h.runs[0].char_style, std::nullopt);
    EXPECT_EQ(h.runs[1].size, 20) << "character style over the paragraph";
    EXPECT_EQ(h.runs[1].char_style, "Emphasis");
    EXPECT_EQ(h.runs[2].size, 9) << "direct formatting over the character style";
    EXPECT_EQ(h.runs[2].char_style, "Emphasis");
    EXPECT_FALSE(h.runs[3].bold);
    EXPECT_EQ(h.runs[3].char_style, std::nullopt) << "only character styles name a run";

    // A paragraph without runs keeps the mark's font size in one empty run.
    const auto empty = env.paragraph(para("<w:pPr><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:pPr><w:bookmarkStart/>"));
    ASSERT_EQ(empty.runs.size(), 1u);
    EXPECT_EQ(empty.runs[0].text, "");
    EXPECT_EQ(empty.runs[0].size, 14);

    // Without styles at all there is no style name.
    Env bare;
    EXPECT_EQ(bare.paragraph(para(t("x"))).style_name, std::nullopt);
}

// Moved text stands at its new place only; markup containers keep what they hold.
TEST(DocxBody, RevisionsAndMarkupContainers) {
    struct Case {
        std::string inner;
        std::string text;
    };
    // Insertions, move targets and the containers for links, fields and content controls pass
    // their runs on, also when nested in each other; w:del and w:moveFrom drop theirs.
    const Case cases[] = {
        {"<w:ins>" + t("new") + "</w:ins>", "new"},
        {"<w:del>" + run("<w:delText>old</w:delText>") + "</w:del>", ""},
        {"<w:moveTo>" + t("moved") + "</w:moveTo>", "moved"},
        {"<w:moveFrom>" + t("moved") + "</w:moveFrom>", ""},
        {"<w:customXml w:element=\"x\">" + t("custom") + "</w:customXml>", "custom"},
        {"<w:dir w:val=\"rtl\">" + t("dir") + "</w:dir>", "dir"},
        {"<w:bdo w:val=\"ltr\">" + t("bdo") + "</w:bdo>", "bdo"},
        {"<w:smartTag>" + t("tag") + "</w:smartTag>", "tag"},
        {"<w:hyperlink r:id=\"rId9\">" + t("link") + "</w:hyperlink>", "link"},
        {"<w:fldSimple w:instr=\"DATE\">" + t("today") + "</w:fldSimple>", "today"},
        {"<w:sdt><w:sdtPr/><w:sdtContent>" + t("control") + "</w:sdtContent></w:sdt>", "control"},
        {"<w:customXml><w:smartTag><w:moveTo>" + t("deep") + "</w:moveTo></w:smartTag></w:customXml>", "deep"},
        {"<w:bookmarkStart w:id=\"1\"/>" + t("a") + "<w:bookmarkEnd w:id=\"1\"/><w:proofErr/>", "a"},
    };
    for (const auto& c : cases) {
        Env env;
        // The brackets are runs outside the container. They show that dropping its content leaves
        // the neighbours alone and that the container doesn't split the paragraph.
        EXPECT_EQ(texts(env.walk(para(t("[") + c.inner + t("]")))), std::vector<std::string>{"[" + c.text + "]"})
            << c.inner;
    }
}

TEST(DocxBody, BlockContainersAndSections) {
    Env env;
    const auto& items = env.walk(
        para(t("one")) + "<w:sdt><w:sdtPr/><w:sdtContent>" + para(t("two")) +
        "<w:tbl><w:tr><w:tc>" + para(t("cell")) + "</w:tc></w:tr></w:tbl></w:sdtContent></w:sdt>" +
        "<w:customXml w:element=\"block\">" + para(t("three")) + "</w:customXml>" +
        para("<w:pPr><w:sectPr><w:headerReference w:type=\"first\" r:id=\"rId4\"/>"
             "<w:pgSz w:w=\"16840\" w:h=\"11900\"/></w:sectPr></w:pPr>" +
             t("four")) +
        "<w:sdt><w:sdtContent/></w:sdt><w:sdt/><w:bookmarkStart/><w:tbl><w:tblPr/></w:tbl>" + para(t("five")) +
        "<w:sectPr/>");
    // Reads one, two, table, three, four, section, five. The containers add no item of their own,
    // the section comes after the paragraph whose properties hold it, and empty content controls
    // and the w:sectPr at the end of the body leave nothing.
    EXPECT_EQ(kinds(items), "PPTPPSP") << "a table without rows leaves no item";
    EXPECT_EQ(texts(items), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    // std::get throws if the item at an index is of another kind, so the indices 2 and 5 rest on
    // the order checked above.
    EXPECT_EQ(std::get<Item::Table>(items[2].v).table.rows(), 1u);
    const auto& sect = std::get<Item::Section>(items[5].v);
    ASSERT_EQ(sect.refs.headers.size(), 1u);
    EXPECT_EQ(sect.refs.headers[0], (std::pair<std::string, std::string>{"first", "rId4"}));
    EXPECT_EQ(sect.geom.width, 842);
}

// Content nested past the cut-off is left out without harm, at block and at run level.
TEST(DocxBody, DeepNestingIsCutOff) {
    const auto nest = [](const std::string& open, const std::string& close, int n, const std::string& inner) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        s += inner;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };
    const std::string sdt_open = "<w:sdt><w:sdtContent>", sdt_close = "</w:sdtContent></w:sdt>";
    struct Case {
        std::string body;
        std::vector<std::string> texts;
    };
    // At block and at run level, 32 steps are kept and 34 are lost. One step of sdt nesting is two
    // elements, so 64 nested elements still pass there. A cut at block level leaves no item at
    // all, but at run level the paragraph around it remains, with empty text.
    const Case cases[] = {
        {nest(sdt_open, sdt_close, 32, para(t("kept"))), {"kept"}},
        {nest(sdt_open, sdt_close, 34, para(t("lost"))), {}},
        {para(nest("<w:hyperlink>", "</w:hyperlink>", 32, t("kept"))), {"kept"}},
        {para(nest("<w:hyperlink>", "</w:hyperlink>", 34, t("lost"))), {""}},
        {para(nest("<w:smartTag>", "</w:smartTag>", 5000, t("lost"))), {""}},
    };
    for (const auto& c : cases) {
        Env env;
        EXPECT_EQ(texts(env.walk(c.body)), c.texts) << c.body.substr(0, 60);
    }
}

// Gives one entry per run, empty for a run without a note, so the expected lists also fix the
// number of runs and where the references stand among them.
std::vector<std::optional<std::uint32_t>> notes_of(const richtext::Paragraph& p) {
    std::vector<std::optional<std::uint32_t>> out;
    for (const auto& r : p.runs) out.push_back(r.note);
    return out;
}

TEST(DocxBody, NoteReferencesGetIdsInOrder) {
    Env env;
    const auto fn = [](const std::string& id) { return run("<w:footnoteReference w:id=\"" + id + "\"/>"); };
    const auto en = [](const std::string& id) { return run("<w:endnoteReference w:id=\"" + id + "\"/>"); };
    // Ids that are not positive numbers (0, x, -1 and the empty one) are skipped without leaving a
    // run or using up a new id. Footnotes and endnotes share one sequence but are looked up apart:
    // footnote 2 gets 1 and endnote 2 gets 2. "+2" reads as 2, so it finds footnote 2 again and
    // reuses 1.
    const auto& items = env.walk(para(t("a") + fn("2") + en("2") + fn("0") + fn("x") + fn("-1") + fn("")) +
                                 para(fn("+2") + en("7") + run("<w:t>b</w:t><w:footnoteReference w:id=\"9\"/>")));
    const auto ps = paragraphs(items);
    ASSERT_EQ(ps.size(), 2u);
    using N = std::optional<std::uint32_t>;
    EXPECT_EQ(notes_of(ps[0]), (std::vector<N>{{}, 1, 2}));
    EXPECT_EQ(notes_of(ps[1]), (std::vector<N>{1, 3, {}, 4}));
    EXPECT_EQ(ps[0].runs[1].text, "\u200B");
    EXPECT_EQ(ps[1].runs[2].text, "b") << "the text comes before the run's reference";
    EXPECT_EQ(env.builder.next_note_id, 5u);
    // The key is whether the note is an endnote, then its id in the document; without the flag the
    // two notes with id 2 would share one entry.
    const std::map<std::pair<bool, std::uint32_t>, std::uint32_t> want{
        {{false, 2}, 1}, {{true, 2}, 2}, {{true, 7}, 3}, {{false, 9}, 4}};
    EXPECT_EQ(env.builder.note_ids, want);
}

TEST(DocxBody, CommentRangesMarkTheRunsInside) {
    Env env;
    const auto start = [](const std::string& id) { return "<w:commentRangeStart w:id=\"" + id + "\"/>"; };
    const auto end = [](const std::string& id) { return "<w:commentRangeEnd w:id=\"" + id + "\"/>"; };
    // Comment 5 is seen first and gets 1, comment 7 gets 2. While both are open the inner one
    // marks the run; after 7 ends, 5 marks again, over the paragraph break and into the hyperlink.
    // Starts with the ids x and "" open nothing. Starting 7 a second time gives 2 again.
    const auto& items = env.walk(
        para(t("before") + start("5") + t("outer") + start("7") + t("inner") +
             run("<w:footnoteReference w:id=\"1\"/>") + end("7") + t("outer again")) +
        para("<w:hyperlink>" + t("next paragraph") + "</w:hyperlink>" + end("5") + t("after") + start("x") +
             start("") + t("still none")) +
        para(start("7") + t("reopened") + end("99") + end("7") + t("closed")));
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> got;
    for (const auto& p : paragraphs(items))
        for (const auto& r : p.runs) got.emplace_back(r.text, r.comment);
    using C = std::optional<std::uint32_t>;
    const std::vector<std::pair<std::string, C>> want{
        {"before", {}},        {"outer", 1},  {"inner", 2},         {"\u200B", 2},  {"outer again", 1},
        {"next paragraph", 1}, {"after", {}}, {"still none", {}}, {"reopened", 2}, {"closed", {}}};
    EXPECT_EQ(got, want);
    // The end for 99 has no start but still takes the next id, 3.
    EXPECT_EQ(env.builder.comment_ids, (std::map<std::uint32_t, std::uint32_t>{{5, 1}, {7, 2}, {99, 3}}));
    EXPECT_EQ(env.builder.next_comment_id, 4u);
    // A known id such as 7 gives its earlier number, and 1000 takes a new one. Allocating uses up
    // the next id, so next_comment_id is read before these calls.
    EXPECT_EQ(env.builder.alloc_cmt_id(7), 2u);
    EXPECT_EQ(env.builder.alloc_cmt_id(1000), 4u);
}

TEST(DocxBody, AnUnclosedCommentRangeStaysOpen) {
    Env env;
    const auto& items = env.walk(para("<w:commentRangeStart w:id=\"3\"/>" + t("a")) + para(t("b")));
    for (const auto& p : paragraphs(items)) EXPECT_EQ(p.runs.at(0).comment, 1u) << p.plain_text();
    // The range is still listed as open after the walk, since nothing closes it at the end of a
    // paragraph or of the body.
    EXPECT_EQ(env.builder.open_comments.ids(), std::vector<std::uint32_t>{1});
}

// Ranges need not nest: an end closes its own id wherever it lies, and every start of that id.
TEST(DocxBody, OverlappingCommentRangesCloseByTheirIds) {
    const auto s = [](int id) { return "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>"; };
    const auto e = [](int id) { return "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/>"; };
    struct Case {
        std::string body;
        std::optional<std::uint32_t> comment;  // of the run "x"; ids come in order of first sight: 1, 2
        std::vector<std::uint32_t> open;        // outermost first
    };
    // A start appends its id to the open list, an end removes every entry of its id, and the last
    // entry marks the run. Starts 1 and 2, end 1, start 1 go [1], [1, 2], [2], [2, 1], so x is
    // marked 1. With starts 1, 2, 1 and end 1, both entries of 1 go and 2 remains.
    const Case cases[] = {
        {s(1) + s(2) + e(1) + t("x"), 2, {2}},
        {s(1) + s(2) + e(2) + t("x"), 1, {1}},
        {s(1) + s(1) + e(1) + t("x"), {}, {}},
        {s(1) + s(2) + s(1) + e(1) + t("x"), 2, {2}},
        {s(1) + e(1) + s(1) + s(2) + e(2) + t("x"), 1, {1}},
        {s(1) + s(2) + e(1) + s(1) + t("x"), 1, {2, 1}},
        {s(1) + s(2) + e(1) + s(1) + e(2) + t("x"), 1, {1}},
    };
    for (const Case& c : cases) {
        Env env;
        const auto& items = env.walk(para(c.body));
        std::optional<std::uint32_t> got;
        for (const auto& p : paragraphs(items))
            for (const auto& r : p.runs)
                if (r.text == "x") got = r.comment;
        EXPECT_EQ(got, c.comment) << c.body;
        EXPECT_EQ(env.builder.open_comments.ids(), c.open) << c.body;
    }
}

// ---- equations ------------------------------------------------------------------------------

std::string mr(const std::string& s) { return "<m:r><m:t>" + s + "</m:t></m:r>"; }
std::string math(const std::string& inner) { return "<m:oMath>" + inner + "</m:oMath>"; }

// Structure is written out as operators: / for a fraction, ^ and _ for scripts, U+221A for a root.
// A fraction part or script longer than one character goes in parentheses, so a+b over 2c is
// (a+b)/(2c), while an exponent 2 stays bare. The base of a script isn't wrapped, as lim shows.
TEST(DocxMath, EquationsReadInLinearOrder) {
    // An n-ary operator without a character is the integral sign, brackets are round unless given,
    // and an empty closing bracket writes nothing; empty scripts leave out their ^ or _. Rows of
    // arrays and matrices are parted by U+2028, cells by a space, and a root's degree stands
    // before an &. An accent is dropped and its base kept.
    const std::pair<std::string, std::string> cases[] = {
        {mr("x+1=y"), "x+1=y"},
        {mr("A=") + "<m:f><m:fPr><m:type m:val=\"bar\"/></m:fPr><m:num>" + mr("a") + "</m:num><m:den>" + mr("b") +
             "</m:den></m:f>",
         "A=a/b"},
        {"<m:f><m:num>" + mr("a+b") + "</m:num><m:den>" + mr("2c") + "</m:den></m:f>", "(a+b)/(2c)"},
        {"<m:sSup><m:e>" + mr("x") + "</m:e><m:sup>" + mr("2") + "</m:sup></m:sSup>", "x^2"},
        {"<m:sSubSup><m:e>" + mr("x") + "</m:e><m:sub>" + mr("i") + "</m:sub><m:sup>" + mr("n+1") +
             "</m:sup></m:sSubSup>",
         "x_i^(n+1)"},
        {"<m:sPre><m:sub>" + mr("1") + "</m:sub><m:sup/><m:e>" + mr("F") + "</m:e></m:sPre>", "_1F"},
        {"<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/></m:naryPr><m:sub>" + mr("i=1") + "</m:sub><m:sup>" + mr("n") +
             "</m:sup><m:e>" + mr("i") + "</m:e></m:nary>",
         "\u2211_(i=1)^n i"},
        {"<m:nary><m:sub/><m:sup/><m:e>" + mr("f") + "</m:e></m:nary>", "\u222B f"},
        {"<m:d><m:e>" + mr("y+1") + "</m:e></m:d>", "(y+1)"},
        {"<m:d><m:dPr><m:begChr m:val=\"[\"/><m:sepChr m:val=\",\"/><m:endChr m:val=\"\"/></m:dPr><m:e>" + mr("a") +
             "</m:e><m:e>" + mr("b") + "</m:e></m:d>",
         "[a,b"},
        {"<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e>" + mr("z") + "</m:e></m:rad>", "\u221Az"},
        {"<m:rad><m:deg>" + mr("3") + "</m:deg><m:e>" + mr("x+1") + "</m:e></m:rad>", "\u221A(3&x+1)"},
        {"<m:func><m:fName>" + mr("sin") + "</m:fName><m:e>" + mr("x") + "</m:e></m:func>", "sin x"},
        {"<m:limLow><m:e>" + mr("lim") + "</m:e><m:lim>" + mr("n\u2192\u221E") + "</m:lim></m:limLow>",
         "lim_(n\u2192\u221E)"},
        {"<m:eqArr><m:e>" + mr("a=1") + "</m:e><m:e>" + mr("b=2") + "</m:e></m:eqArr>", "a=1\u2028b=2"},
        {"<m:m><m:mr><m:e>" + mr("1") + "</m:e><m:e>" + mr("0") + "</m:e></m:mr><m:mr><m:e>" + mr("0") +
             "</m:e><m:e>" + mr("1") + "</m:e></m:mr></m:m>",
         "1 0\u20280 1"},
        {"<m:acc><m:accPr><m:chr m:val=\"\u0302\"/></m:accPr><m:e>" + mr("a") + "</m:e></m:acc>" +
             "<m:r><w:rPr><w:b/></w:rPr><m:t>b</m:t></m:r>",
         "ab"},
    };
    for (const auto& [inner, want] : cases) {
        const auto e = docx_fixture::element(math(inner), "oMath");
        EXPECT_EQ(math_text(e.node), want) << inner;
    }
}

TEST(DocxMath, NestedEquationsAreReadOnceAndCutOffDeep) {
    // Every level of nested scripts read twice would take 2^60 steps here.
    std::string nested = mr("x");
    for (int i = 0; i < 60; ++i) nested = "<m:sSup><m:e>" + mr("a") + "</m:e><m:sup>" + nested + "</m:sup></m:sSup>";
    const auto e = docx_fixture::element(math(nested), "oMath");
    const std::string text = math_text(e.node);
    EXPECT_TRUE(text.starts_with("a^(a^(a^")) << text;
    // x is the innermost exponent, so finding it shows that 60 levels are read to the end.
    EXPECT_NE(text.find('x'), std::string::npos);

    // Far deeper than any equation: cut off, not a stack overflow.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<m:e>";
    deep += mr("y");
    for (int i = 0; i < 5000; ++i) deep += "</m:e>";
    const auto d = docx_fixture::element(math(mr("start") + deep), "oMath");
    // Only the part that is too deep is lost; the run before it keeps its text.
    EXPECT_EQ(math_text(d.node), "start");
}

TEST(DocxMath, EquationsStandInTheirParagraphOrOnTheirOwn) {
    const std::string item = "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>";
    // The exponent has an empty base, so its ^2 follows directly on the mc of the run before.
    const std::string display = "<m:oMathPara>" + math(mr("E=mc") + "<m:sSup><m:e/><m:sup>" + mr("2") +
                                "</m:sup></m:sSup>") + "</m:oMathPara>";
    struct Case {
        std::string body;
        std::vector<std::string> texts;
        std::string kinds;
    };
    // An equation in the line joins the text around it. A display equation splits its paragraph
    // but leaves no empty pieces beside it: alone it gives one paragraph, and after a page break
    // it takes the place of the empty piece, so x, a break and an equation give two paragraphs,
    // not three. Several equations in one oMathPara share a paragraph, parted by U+2028, and an
    // empty oMathPara leaves an empty paragraph.
    const Case cases[] = {
        {para(t("Area is ") + math(mr("A=\u03C0r") + "<m:sSup><m:e/><m:sup>" + mr("2") + "</m:sup></m:sSup>") +
              t(" here.")),
         {"Area is A=\u03C0r^2 here."}, "P"},
        {para(t("Before") + display + t("After")), {"Before", "E=mc^2", "After"}, "PPP"},
        {para(display), {"E=mc^2"}, "P"},
        {para("<m:oMathPara>" + math(mr("a=1")) + math(mr("b=2")) + "</m:oMathPara>"), {"a=1\u2028b=2"}, "P"},
        {para(t("x") + run(kPageBreak) + display), {"x", "E=mc^2"}, "PP"},
        {display, {"E=mc^2"}, "P"},
        {para(item + t("Item") + display), {"Item", "E=mc^2"}, "PP"},
        {para("<m:oMathPara></m:oMathPara>"), {""}, "P"},
        {para("<w:del>" + math(mr("gone")) + "</w:del>" + t("kept")), {"kept"}, "P"},
    };
    for (const Case& c : cases) {
        Env env("", "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
                    "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
        const auto& items = env.walk(c.body);
        EXPECT_EQ(texts(items), c.texts) << c.body;
        EXPECT_EQ(kinds(items), c.kinds) << c.body;
    }

    // In a list item the equation and what follows continue the item: no second label.
    Env env("", "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
                "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    const auto paras = paragraphs(env.walk(para(item + t("Item") + display + t("more"))));
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[0].style.list, richtext::ListKind::Numbered);
    // Both paragraphs after the item line up with its text: they have the same left indent, but
    // first_indent 0, as there is no label to hang out to the left.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(paras[i].style.list, richtext::ListKind::None) << i;
        EXPECT_EQ(paras[i].style.left_indent, paras[0].style.left_indent) << i;
        EXPECT_EQ(paras[i].style.first_indent, 0) << i;
    }
}

TEST(DocxMath, AnEquationInACommentRangeOrATableCellKeepsItsText) {
    Env env;
    const auto& items = env.walk(para("<w:commentRangeStart w:id=\"3\"/>" + math(mr("k=2")) +
                                      "<w:commentRangeEnd w:id=\"3\"/>") +
                                 "<w:tbl><w:tr><w:tc>" + para(t("In cell") + "<m:oMathPara>" + math(mr("c=1")) +
                                 "</m:oMathPara>") + "</w:tc></w:tr></w:tbl>");
    ASSERT_EQ(kinds(items), "PT");
    const auto& p = std::get<Item::Para>(items[0].v).para;
    // The whole equation is one run and takes the mark of the range around it; comment 3 is the
    // first one seen, so it gets id 1.
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].text, "k=2");
    EXPECT_EQ(p.runs[0].comment, 1u);
    const auto& cell = std::get<Item::Table>(items[1].v).table.cells[0][0].content;
    // A display equation splits a cell's paragraph just as it splits one in the body.
    ASSERT_EQ(cell.paragraphs.size(), 2u);
    EXPECT_EQ(cell.paragraphs[0].plain_text(), "In cell");
    EXPECT_EQ(cell.paragraphs[1].plain_text(), "c=1");
}

}  // namespace
