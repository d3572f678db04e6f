// The XML the Word export writes for runs, paragraphs, styles, numbering and tables.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docx/docx_export.h"
#include "docx/docx_props.h"
#include "docx/docx_styles.h"
#include "docx/docx_xml.h"
#include "model/document_table.h"
#include "text/text.h"
#include "temp_dir.h"

namespace {

using namespace docx_export;
using richtext::ListKind;
using richtext::Paragraph;
using richtext::ParagraphStyle;
using richtext::TextRun;

// Both whole parts must start with this declaration, newline included, so the tests compare it as
// an exact prefix. The test for forbidden characters also puts it in front of a fragment to turn
// that into a complete document.
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Parses a whole part, or a fragment inside a root that binds the prefixes the writers use.
pugi::xml_document parse(const std::string& xml, bool fragment = true) {
    // The extra root lets a fragment hold several sibling elements or none at all. Without it, the
    // empty string that an empty run yields would be refused as a document with no element.
    // Callers that look inside a fragment start from the child named "root".
    const std::string text =
        fragment
            ? std::string(
                  "<root "
                  "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">") +
                  xml + "</root>"
            : xml;
    pugi::xml_document doc;
    // load_buffer works on its own copy, so the returned document doesn't depend on the local
    // string. The check is an EXPECT because gtest's ASSERT macros need a function that returns
    // void. After a failure the caller still gets whatever was parsed.
    const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
    EXPECT_TRUE(r) << r.description() << " at " << r.offset << " in\n" << text;
    return doc;
}

// Counts matches that don't overlap, since the search resumes behind the whole match. The needle
// must not be empty: an empty one would be found again at the same place and the loop would never
// end.
std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos;
         at = hay.find(needle, at + needle.size()))
        ++n;
    return n;
}

// xmllint's verdict on a whole part (it refuses what pugixml lets through: broken UTF-8 and the
// characters XML forbids); none when xmllint is not installed.
std::optional<bool> xmllint_accepts(const std::string& xml) {
    // The shell's own lookup decides whether the tool is there. Returning no value keeps "could
    // not check" apart from "refused", so a machine without xmllint skips the stricter check
    // instead of failing it.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return std::nullopt;
    // A folder of its own: test processes run side by side and would share one fixed name.
    const test_files::TempDir dir;
    const std::string path = (dir.path() / "part.xml").string();
    {
        // The inner block closes the stream before the command runs, so xmllint reads the complete
        // file and not one still partly buffered. Binary mode keeps the bytes as the writer
        // produced them, with no newline translation.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << xml;
    }
    // The path is quoted for the shell, and both the output and the error text are dropped. Only
    // the exit status counts, with zero as acceptance.
    const int rc = std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str());
    return rc == 0;
}

// Both readers accept the part; xmllint only where it is installed.
void strictly_parses(const std::string& part) {
    // The result is dropped because parse records its own failure. The false argument matters
    // here: a part carries its declaration and root, and must not be wrapped in another root.
    parse(part, false);
    const auto lint = xmllint_accepts(part);
    if (lint) EXPECT_TRUE(*lint) << part;
}

// Only the text is set, so the other properties keep the model's defaults. With an empty font
// library such a run writes exactly kPlainProps, which many expectations below build on.
TextRun run(std::string text) {
    TextRun r;
    r.text = std::move(text);
    return r;
}

// The paragraph gets no style name, so para_xml writes no pStyle for it unless the test sets one
// afterwards.
Paragraph para(std::vector<TextRun> runs, ParagraphStyle style = {}) {
    Paragraph p;
    p.runs = std::move(runs);
    p.style = std::move(style);
    return p;
}

// Written with the default run: no font name, colour sRGB(20, 20, 20), 16 pt.
constexpr const char* kPlainProps = "<w:color w:val=\"141414\"/><w:sz w:val=\"32\"/>";

// Checks the three conversions that turn the model's doubles into the integers the XML needs. tw
// multiplies by 20 and emu by 12700 before rounding, so one input can round to zero in one unit
// and not in another.
TEST(DocxExportUnits, RoundHalvesAwayFromZeroAndSaturate) {
    struct Case {
        double x;
        // Expected results for the same x: rounded as it is, times 20, and times 12700.
        std::int64_t nearest, tw, emu;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // For 2.5 the results are 3, then 2.5 * 20 = 50 and 2.5 * 12700 = 31750. For 0.025 they are 0,
    // then 0.5 rounded up to 1 and 317.5 rounded up to 318, with the negative input mirrored. NaN
    // becomes 0, and infinities or values too large for 64 bits stop at the limits of the type.
    const Case cases[] = {
        {0.0, 0, 0, 0},       {2.5, 3, 50, 31750},   {-2.5, -3, -50, -31750},
        {0.025, 0, 1, 318},   {-0.025, 0, -1, -318}, {nan, 0, 0, 0},
        {inf, max, max, max}, {-inf, min, min, min}, {1e300, max, max, max},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest(c.x), c.nearest) << c.x;
        EXPECT_EQ(tw(c.x), c.tw) << c.x;
        EXPECT_EQ(emu(c.x), c.emu) << c.x;
    }
}

// A table of small inputs with their exact XML, covering text content, run properties, paragraph
// properties and header or footer fields. The styles are built first and captured by reference, so
// they must stay in scope until the loop has called the makers.
TEST(DocxExportRuns, WritesTheExpectedXml) {
    const text::FontLibrary fonts;
    // Font sizes are written in half points, rounded, with 2 as the smallest value. So 11.25 gives
    // 22.5 and then 23, while 0.4 gives 0.8, rounds to 1 and is raised to 2. NaN rounds to 0 and
    // is raised to 2 as well.
    const auto sized = [&](double size) {
        TextRun r = run("x");
        r.size = size;
        return rpr(r, fonts);
    };
    // The horizontal scale is written as a whole percentage held between 1 and 600. A scale of 8
    // would be 800 and is cut to 600, and 0.001 rounds to 0 and is raised to 1. A scale of
    // 1.0000001 rounds to 100, which is the normal width, so no element is written.
    const auto scaled = [&](double scale) {
        TextRun r = run("x");
        r.scale_x = scale;
        return rpr(r, fonts);
    };
    // No style name and no frame, so the output depends on the paragraph style alone.
    const auto ppr = [](ParagraphStyle s) { return ppr_framed(s, std::nullopt, {}); };
    // A list paragraph adds 24 points of left indent per level to its own indent. Level 2 with no
    // indent gives 48 points, which is 960 twentieths. The numId is 1 for bullets and 2 for
    // numbers, matching the two lists that the numbering part defines.
    ParagraphStyle bullet2;
    bullet2.list = ListKind::Bullet;
    bullet2.list_level = 2;
    // At level 0 the list adds nothing, so the 6 points of indent are written alone as 6 * 20 =
    // 120.
    ParagraphStyle numbered;
    numbered.list = ListKind::Numbered;
    numbered.left_indent = 6;
    // A negative first-line indent becomes the hanging attribute with a positive amount: -18
    // points gives 360. A positive one uses firstLine instead, as the next style shows.
    ParagraphStyle hanging;
    hanging.first_indent = -18;
    ParagraphStyle first_line;
    first_line.first_indent = 9;
    // The right indent keeps its sign, unlike the first-line indent: -3 points is written as -60.
    first_line.right_indent = -3;
    ParagraphStyle spaced;
    // 6 points before is written as 120. The 0.005 points after come to 0.1 twentieths, round to
    // 0, and so the attribute is left out. Leading is counted in 240ths of a line, which makes 1.5
    // into 360 with the "auto" rule.
    spaced.space_before = 6;
    spaced.space_after = 0.005;
    spaced.leading = 1.5;
    spaced.align = richtext::Align::Justify;
    ParagraphStyle tabs;
    // Positions go out in twentieths of a point: 36 gives 720 and 72.5 gives 1450. The second stop
    // has no leader and its element carries no leader attribute.
    tabs.tab_stops = {{36, richtext::TabAlign::Decimal, richtext::TabLeader::Dots},
                      {72.5, richtext::TabAlign::Right, richtext::TabLeader::None}};
    ParagraphStyle drop;
    // The same drop capital is used twice below. Alone, it writes a framePr with its own wrap and
    // anchors. Inside a given frame, dropCap and lines are put into that frame's element ahead of
    // its attributes and the default wrap and anchors are left out, so a single framePr results.
    drop.drop_lines = 3;
    ParagraphStyle breaking;
    breaking.page_break_before = true;
    breaking.align = richtext::Align::Center;

    struct Case {
        const char* what;
        // Runs inside the loop, so a case's output is built right before it is compared.
        std::function<std::string()> make;
        std::string expect;
        bool whole;  // the whole text, else a part of it
    };
    // Tabs and U+2028 split the text into separate elements, and a line feed stays inside the
    // text. Forbidden characters vanish without a split, so "a", "b" and "c" around them end up in
    // one text element. In footers {#} becomes a PAGE field and {##} a NUMPAGES field, each
    // holding "1" as its stored result, and every piece repeats the run properties. An unfinished
    // "{#" stays text.
    const Case cases[] = {
        {"tab and line separator", [] { return run_content("a\tb\u2028"); },
         "<w:t xml:space=\"preserve\">a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t><w:br/>",
         true},
        {"markup characters", [] { return run_content("<&>"); },
         "<w:t xml:space=\"preserve\">&lt;&amp;&gt;</w:t>", true},
        {"a quote stays", [] { return run_content("say \"hi\""); },
         "<w:t xml:space=\"preserve\">say \"hi\"</w:t>", true},
        {"empty text", [] { return run_content(""); }, "", true},
        {"only separators", [] { return run_content("\t\u2028\t"); }, "<w:tab/><w:br/><w:tab/>",
         true},
        {"line feed is text", [] { return run_content("a\nb"); },
         "<w:t xml:space=\"preserve\">a\nb</w:t>", true},
        {"form feed and U+FFFF dropped", [] { return run_content("a\fb\uFFFFc"); },
         "<w:t xml:space=\"preserve\">abc</w:t>", true},
        {"size 0.4", [&] { return sized(0.4); }, "<w:sz w:val=\"2\"/>", false},
        {"size 11.25", [&] { return sized(11.25); }, "<w:sz w:val=\"23\"/>", false},
        {"size NaN", [&] { return sized(std::nan("")); }, "<w:sz w:val=\"2\"/>", false},
        {"scale 8", [&] { return scaled(8); }, "<w:w w:val=\"600\"/>", false},
        {"scale 0.001", [&] { return scaled(0.001); }, "<w:w w:val=\"1\"/>", false},
        {"scale 0.5", [&] { return scaled(0.5); }, "<w:w w:val=\"50\"/>", false},
        {"scale 1.0000001", [&] { return scaled(1.0000001); }, kPlainProps, true},
        {"plain paragraph", [&] { return ppr({}); }, "<w:pPr><w:jc w:val=\"left\"/></w:pPr>", true},
        {"level-2 bullet", [&] { return ppr(bullet2); },
         "<w:pPr><w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"1\"/></w:numPr><w:ind "
         "w:left=\"960\"/>"
         "<w:jc w:val=\"left\"/></w:pPr>",
         true},
        {"numbered with indent", [&] { return ppr(numbered); },
         "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr><w:ind "
         "w:left=\"120\"/>"
         "<w:jc w:val=\"left\"/></w:pPr>",
         true},
        {"hanging -18", [&] { return ppr(hanging); },
         "<w:pPr><w:ind w:hanging=\"360\"/><w:jc w:val=\"left\"/></w:pPr>", true},
        {"first line and right", [&] { return ppr(first_line); },
         "<w:pPr><w:ind w:right=\"-60\" w:firstLine=\"180\"/><w:jc w:val=\"left\"/></w:pPr>", true},
        {"spacing", [&] { return ppr(spaced); },
         "<w:pPr><w:spacing w:before=\"120\" w:line=\"360\" w:lineRule=\"auto\"/><w:jc "
         "w:val=\"both\"/></w:pPr>",
         true},
        {"tab stops", [&] { return ppr(tabs); },
         "<w:pPr><w:tabs><w:tab w:val=\"decimal\" w:pos=\"720\" w:leader=\"dot\"/>"
         "<w:tab w:val=\"right\" w:pos=\"1450\"/></w:tabs><w:jc w:val=\"left\"/></w:pPr>",
         true},
        {"page break", [&] { return ppr(breaking); },
         "<w:pPr><w:pageBreakBefore/><w:jc w:val=\"center\"/></w:pPr>", true},
        {"drop capital alone", [&] { return ppr(drop); },
         "<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" w:vAnchor=\"text\" "
         "w:hAnchor=\"text\"/><w:jc w:val=\"left\"/></w:pPr>",
         true},
        {"drop capital in a frame",
         [&] { return ppr_framed(drop, std::nullopt, "<w:framePr w:w=\"2000\" w:x=\"20\"/>"); },
         "<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:w=\"2000\" w:x=\"20\"/><w:jc "
         "w:val=\"left\"/></w:pPr>",
         true},
        {"frame without drop capital",
         [&] { return ppr_framed({}, std::nullopt, "<w:framePr w:w=\"2000\"/>"); },
         "<w:pPr><w:framePr w:w=\"2000\"/><w:jc w:val=\"left\"/></w:pPr>", true},
        {"footer fields", [&] { return hf_run_xml(run("Page {#} of {##}"), fonts); },
         std::string("<w:r><w:rPr>") + kPlainProps +
             "</w:rPr><w:t xml:space=\"preserve\">Page </w:t></w:r>" +
             "<w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr>" + kPlainProps +
             "</w:rPr><w:t>1</w:t></w:r></w:fldSimple>" + "<w:r><w:rPr>" + kPlainProps +
             "</w:rPr><w:t xml:space=\"preserve\"> of </w:t></w:r>" +
             "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:rPr>" + kPlainProps +
             "</w:rPr><w:t>1</w:t></w:r></w:fldSimple>",
         true},
        {"field alone", [&] { return hf_run_xml(run("{##}{#"), fonts); },
         std::string("<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:rPr>") + kPlainProps +
             "</w:rPr><w:t>1</w:t></w:r></w:fldSimple><w:r><w:rPr>" + kPlainProps +
             "</w:rPr><w:t xml:space=\"preserve\">{#</w:t></w:r>",
         true},
    };
    for (const Case& c : cases) {
        const std::string got = c.make();
        // Exact comparison also proves that nothing extra was written. The size and scale cases
        // look for one element only, because the default colour and other properties stand around
        // it.
        if (c.whole)
            EXPECT_EQ(got, c.expect) << c.what;
        else
            EXPECT_NE(got.find(c.expect), std::string::npos) << c.what << ": " << got;
        // Runs for the partial matches too, so a case that finds its element must still be well
        // formed as a whole.
        parse(got);
    }
}

// Every property at once: the children follow the schema's order, which Word insists on.
TEST(DocxExportRuns, RunPropertiesInSchemaOrder) {
    // The face name holds a quote and an ampersand because it goes into an attribute, where the
    // quote must become &quot;. In run text, by contrast, the quote is left as it is.
    const text::FontLibrary fonts({{"Serif \"&\" Co", "/nonexistent.ttf", 0}});
    TextRun r = run("x");
    r.font = 0;
    r.char_style = "Emphasis";
    // The model allows combinations that compete on screen, such as both kinds of capitals or both
    // strikes. The export doesn't choose between them and writes an element for each.
    r.bold = r.italic = r.all_caps = r.small_caps = r.hidden = true;
    r.strikethrough = r.dstrike = r.underline = true;
    r.effect = 3;
    r.underline_style = 4;
    r.underline_color = color::Hsva::from_srgb(255, 0, 0);
    r.scale_x = 1.5;
    // Only the sign reaches the file: a negative shift becomes "subscript" and a positive one
    // "superscript", and the distance is lost.
    r.baseline_shift = -2;
    r.color = color::Hsva::from_srgb(0, 128, 255);
    const std::string props = rpr(r, fonts);
    EXPECT_NE(props.find("<w:rFonts w:ascii=\"Serif &quot;&amp;&quot; Co\" w:hAnsi=\"Serif "
                         "&quot;&amp;&quot; Co\"/>"),
              std::string::npos)
        << props;
    EXPECT_NE(props.find("<w:u w:val=\"wave\" w:color=\"FF0000\"/>"), std::string::npos) << props;
    EXPECT_NE(props.find("<w:color w:val=\"0080FF\"/>"), std::string::npos) << props;
    EXPECT_NE(props.find("<w:vertAlign w:val=\"subscript\"/>"), std::string::npos) << props;

    // The full list of children expected, with emboss standing for effect 3. When the writer gains
    // a new property, it has to be set on the run above and entered here at its place in the
    // schema.
    const std::vector<std::string> order{"rStyle",    "rFonts", "b",       "i",      "caps",
                                         "smallCaps", "strike", "dstrike", "emboss", "vanish",
                                         "color",     "w",      "sz",      "u",      "vertAlign"};
    const auto doc = parse(props);
    std::vector<std::string> names;
    // Dropping the first two characters removes the "w:" prefix, which pugixml keeps as part of
    // the name.
    for (const auto& child : doc.child("root").children())
        names.push_back(std::string(child.name()).substr(2));
    // Comparing whole lists catches a wrong order as well as a missing, repeated or additional
    // element.
    EXPECT_EQ(names, order) << props;

    // One of each other effect and underline word, and a raised run.
    const std::pair<std::uint8_t, std::string> effects[] = {
        {1, "<w:shadow/>"}, {2, "<w:outline/>"}, {4, "<w:imprint/>"}};
    for (const auto& [effect, element] : effects) {
        TextRun e = run("x");
        e.effect = effect;
        EXPECT_NE(rpr(e, fonts).find(element), std::string::npos) << int(effect);
    }
    // Style 9 stands for a number with no word of its own, which falls back to "single". Style 4,
    // the wave, is covered by the full run above.
    const std::pair<std::uint8_t, std::string> words[] = {
        {0, "single"}, {1, "double"}, {2, "dotted"}, {3, "dash"}, {9, "single"}};
    for (const auto& [style, word] : words) {
        TextRun u = run("x");
        u.underline = true;
        u.underline_style = style;
        // The closing "/>" directly after the value is part of the search, so this also proves
        // that no colour is written when the run sets none.
        EXPECT_NE(rpr(u, fonts).find("<w:u w:val=\"" + word + "\"/>"), std::string::npos)
            << int(style);
    }
    TextRun up = run("x");
    up.baseline_shift = 3;
    up.font = 7;  // no such face: no font element
    // The comparison is exact, so font index 7, which lies past the library's one face, must leave
    // no rFonts element behind.
    EXPECT_EQ(rpr(up, fonts), std::string(kPlainProps) + "<w:vertAlign w:val=\"superscript\"/>");
}

// A run that carries a known note id writes a reference element in place of its text. NoteExport
// maps the id used in the model to the number and kind used in the file.
TEST(DocxExportRuns, NoteReferencesReplaceTheMarker) {
    const text::FontLibrary fonts;
    NoteExport notes;
    // The model's id and the exported number differ on purpose: note 5 must appear as w:id 1 and
    // note 6 as w:id 2, so a writer that passed the model's id through would fail.
    notes.by_id[5] = {1, NoteKind::Footnote};
    notes.by_id[6] = {2, NoteKind::Endnote};
    const auto with_note = [](std::uint32_t id) {
        // The marker is a zero-width space, a character that holds the note's place in the text
        // without being visible.
        TextRun r = run("\u200B");
        r.note = id;
        return r;
    };
    EXPECT_EQ(run_xml(with_note(5), fonts, notes),
              std::string("<w:r><w:rPr>") + kPlainProps +
                  "</w:rPr><w:footnoteReference w:id=\"1\"/></w:r>");
    EXPECT_EQ(run_xml(with_note(6), fonts, notes),
              std::string("<w:r><w:rPr>") + kPlainProps +
                  "</w:rPr><w:endnoteReference w:id=\"2\"/></w:r>");
    // A note the state does not know keeps its marker text.
    EXPECT_EQ(run_xml(with_note(9), fonts, notes),
              std::string("<w:r><w:rPr>") + kPlainProps +
                  "</w:rPr><w:t xml:space=\"preserve\">\u200B</w:t></w:r>");
    // An empty run still writes its properties and just has no text element.
    EXPECT_EQ(run_xml(run(""), fonts, notes),
              std::string("<w:r><w:rPr>") + kPlainProps + "</w:rPr></w:r>");
}

// A comment range may cross runs and paragraphs, so its state has to outlive a single call.
// NoteExport::open_comment carries it from one para_xml call to the next, and cmt_close_block
// writes the end mark that is still owed once a block is complete.
TEST(DocxExportRuns, CommentRangesSpanRunsAndCloseInTheLastParagraph) {
    const text::FontLibrary fonts;
    const auto commented = [](std::string text, std::optional<std::uint32_t> id) {
        TextRun r = run(std::move(text));
        r.comment = id;
        return r;
    };
    const std::string start7 = "<w:commentRangeStart w:id=\"7\"/>";
    // The end of a range is two things together: the end mark and a run holding the reference to
    // the comment.
    const std::string end7 =
        "<w:commentRangeEnd w:id=\"7\"/><w:r><w:commentReference w:id=\"7\"/></w:r>";

    // Three runs of one live comment over two paragraphs: one start, one end inside the last.
    {
        NoteExport notes;
        // Only ids in this set get marks, so a test that expects a range has to enter its comment
        // here first.
        notes.live_comments = {7};
        std::string block = para_xml(para({commented("a", 7), commented("b", 7)}), fonts, notes);
        block += para_xml(para({commented("c", 7)}), fonts, notes);
        // Finishing a paragraph doesn't end the range. It stays open because the next block of
        // text might continue it.
        EXPECT_EQ(notes.open_comment, std::optional<std::uint32_t>(7));
        // Passing the text through here inserts the end marks and clears the open state. Leaving
        // the call out would lose the end mark and let the range run on into the next block.
        block = notes.cmt_close_block(std::move(block));
        EXPECT_FALSE(notes.open_comment);
        EXPECT_EQ(count(block, start7), 1u) << block;
        EXPECT_EQ(count(block, end7), 1u) << block;
        EXPECT_LT(block.find(start7), block.find(">a<"));
        // The end marks must sit directly before the final closing paragraph tag, inside the
        // paragraph. The expected position is the block's length minus the marks and minus that
        // tag.
        EXPECT_EQ(block.rfind(end7), block.size() - end7.size() - std::string("</w:p>").size())
            << block;
        EXPECT_GT(block.find(end7), block.find(">c<"));
        parse(block);
    }
    // A comment that is not live writes no marks.
    {
        NoteExport notes;
        notes.live_comments = {7};
        const std::string block =
            notes.cmt_close_block(para_xml(para({commented("a", 8)}), fonts, notes));
        // The bare word is searched for, so a start mark, an end mark or a reference would each
        // fail this.
        EXPECT_EQ(block.find("comment"), std::string::npos) << block;
    }
    // A change of comment ends the first and starts the second; a run without one ends it.
    {
        NoteExport notes;
        notes.live_comments = {7, 9};
        // Two live comments meet without a gap, followed by a run with no comment. The comparisons
        // below fix the whole sequence: start 7, a, end 7, start 9, b, end 9, c.
        const std::string xml = runs_xml(std::vector<TextRun>{commented("a", 7), commented("b", 9),
                                                              commented("c", std::nullopt)},
                                         fonts, notes);
        const std::string start9 = "<w:commentRangeStart w:id=\"9\"/>";
        const std::string end9 =
            "<w:commentRangeEnd w:id=\"9\"/><w:r><w:commentReference w:id=\"9\"/></w:r>";
        EXPECT_LT(xml.find(start7), xml.find(">a<"));
        EXPECT_LT(xml.find(">a<"), xml.find(end7));
        // The first range closes before the second opens, so the two never overlap.
        EXPECT_LT(xml.find(end7), xml.find(start9));
        EXPECT_LT(xml.find(start9), xml.find(">b<"));
        EXPECT_LT(xml.find(">b<"), xml.find(end9));
        EXPECT_LT(xml.find(end9), xml.find(">c<"));
        // The uncommented last run already closed the range, so nothing is left for
        // cmt_close_block to do.
        EXPECT_FALSE(notes.open_comment);
        parse(xml);
    }
    // A block without a paragraph drops the open range; a closed block gains nothing.
    {
        NoteExport notes;
        notes.open_comment = 7;
        // With no closing paragraph tag there is no place for the end marks, so the text comes
        // back unchanged. The state is still cleared, so the next block doesn't inherit the range.
        EXPECT_EQ(notes.cmt_close_block("<w:tbl/>"), "<w:tbl/>");
        EXPECT_FALSE(notes.open_comment);
        EXPECT_EQ(notes.cmt_close_block("<w:p></w:p>"), "<w:p></w:p>");
    }
}

// Writes one paragraph twice, once as body text and once as header text. The header writer takes
// no NoteExport, and the checks make sure that no style reference, comment mark or note reference
// gets through to its output.
TEST(DocxExportRuns, ParagraphsCarryTheirStyleAndHeadersDoNot) {
    const text::FontLibrary fonts;
    NoteExport notes;
    notes.live_comments = {3};
    notes.by_id[1] = {1, NoteKind::Footnote};
    Paragraph p = para({run("Title")});
    p.style_name = "Heading 1";
    p.runs[0].comment = 3;
    // The second run is a note marker that lies in the same comment, so one paragraph exercises
    // both kinds of reference.
    p.runs.push_back(run("\u200B"));
    p.runs.back().note = 1;
    p.runs.back().comment = 3;
    const std::string body = para_xml(p, fonts, notes);
    // rfind with position 0 can match only at the very start, so comparing it with 0 is a
    // starts-with test. The same form is used in many places below.
    EXPECT_EQ(
        body.rfind("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"left\"/></w:pPr>", 0),
        0u)
        << body;
    EXPECT_NE(body.find("<w:footnoteReference w:id=\"1\"/>"), std::string::npos);
    EXPECT_NE(body.find("<w:commentRangeStart w:id=\"3\"/>"), std::string::npos);
    const std::string header = hf_para_xml(p, fonts);
    EXPECT_EQ(header.find("pStyle"), std::string::npos) << header;
    EXPECT_EQ(header.find("comment"), std::string::npos) << header;
    // This one word covers footnote, endnote and comment references alike.
    EXPECT_EQ(header.find("Reference"), std::string::npos) << header;
    EXPECT_EQ(header.rfind("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r>", 0), 0u) << header;
    parse(body);
    parse(header);
}

// Text import keeps form feeds, and other sources bring controls and noncharacters: none of
// them may reach a part, or the whole package is refused.
TEST(DocxExportRuns, CharactersXmlForbidsAreDropped) {
    // The literal is split because a hex escape takes in as many hex digits as follow it. Written
    // in one piece, the letters of "Face" would be read as part of the character code. The run
    // text below is split for the same reason.
    const text::FontLibrary fonts(
        {{"Bad\x01"
          "Face",
          "/nonexistent.ttf", 0}});
    NoteExport notes;
    TextRun r =
        run("page\fbreak\uFFFF\uFFFE\x01"
            "end\tx\x7f");
    // Style names end up in attributes as ids, a different path from run text, so they get control
    // characters of their own.
    r.char_style = "Odd\x0b";
    Paragraph p = para({r});
    p.style_name = "Style\x1f";
    for (const std::string& xml : {para_xml(p, fonts, notes), hf_para_xml(p, fonts)}) {
        // xmllint needs the prefix to be bound and a single root, so the paragraph is wrapped in a
        // body element that declares it.
        strictly_parses(std::string(kDecl) +
                        "<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + xml +
                        "</w:body>");
        EXPECT_EQ(xml.find('\f'), std::string::npos);
        EXPECT_EQ(xml.find("\uFFFF"), std::string::npos);
        EXPECT_EQ(xml.find("\uFFFE"), std::string::npos);
        EXPECT_EQ(xml.find('\x01'), std::string::npos);
        // The pieces around the dropped characters join into one text element with no space in
        // between. The element ends where the tab begins.
        EXPECT_NE(xml.find(">pagebreakend<"), std::string::npos) << xml;
        // The run sets no font, so this relies on the default choosing the library's one face. The
        // earlier tests see no font element because their library is empty.
        EXPECT_NE(xml.find("\"BadFace\""), std::string::npos) << xml;
    }
    // The based_on bytes are U+FFFF in UTF-8, so that name consists of nothing but a character XML
    // forbids. The part has to stay valid even then.
    const std::vector<richtext::NamedStyle> named{{.name = "Bad\x0c" "Name", .based_on = "\xef\xbf\xbf"}};
    const std::vector<richtext::CharStyle> chars{{.name = "Odd\x0b", .font = 0}};
    strictly_parses(styles_part_xml(named, chars, false, fonts));
}

// style_id keeps letters and digits, including those outside ASCII, and drops the rest, so
// different names can collapse into one id or into none. StyleIds resolves this by handing out ids
// that are unique across the whole document.
TEST(DocxExportStyleIds, UniqueNonEmptyAndStable) {
    EXPECT_EQ(style_id("Heading 1"), "Heading1");
    EXPECT_EQ(style_id("Überschrift 2 – Ω"), "Überschrift2Ω");
    EXPECT_EQ(style_id("!?-"), "");

    StyleIds ids;
    struct Case {
        std::string name;
        // Paragraph and character styles share one set of ids, so a character style with the same
        // name as a paragraph style needs a different id.
        bool character;
        std::string id;
    };
    // In registration order: each id depends on the ones before.
    const Case cases[] = {
        {"Heading 1", false, "Heading1"},
        {"Heading-1", false, "Heading12"},
        {"Heading 1", true, "Heading13"},
        {"!!!", false, "Style1"},
        {"***", true, "Style2"},
        {"Style 1", false, "Style12"},
        {"Normal", false, "Normal"},
        {"normal", false, "normal2"},
        {"Heading12", false, "Heading122"},
    };
    // All names are registered before the first lookup, so the loop below also proves that later
    // additions leave earlier ids alone.
    for (const Case& c : cases) ids.add(c.name, c.character);
    std::set<std::string> seen;
    for (const Case& c : cases) {
        EXPECT_EQ(ids.id(c.name, c.character), c.id) << c.name;
        // Checks the expected table itself, so that a wrong entry added here can't demand the same
        // id twice.
        EXPECT_TRUE(seen.insert(c.id).second) << c.id;
    }
    // A name no style defines gets an id that none of the defined ones has.
    EXPECT_EQ(ids.id("Heading_1", false), "Heading14");
    // Asking again must give the same answer and not count on to Heading15, or two references to
    // one unknown name would disagree.
    EXPECT_EQ(ids.id("Heading_1", false), "Heading14");
}

// The writers take no registry argument. They use the one that a StyleIds::Use object puts in
// force for as long as it lives, so the same call gives different ids inside and outside the
// block.
TEST(DocxExportStyleIds, ReferencesUseTheRegistryInUse) {
    const text::FontLibrary fonts;
    const std::vector<richtext::NamedStyle> named{
        {.name = "Heading 1"}, {.name = "Heading-1"}, {.name = "..."}};
    const std::vector<richtext::CharStyle> chars{{.name = "Heading 1"}};
    // Named styles are registered before character styles. That gives Heading1, Heading12 and
    // Style1 to the three paragraph styles, and Heading13 to the character style.
    StyleIds ids = StyleIds::of(named, chars);
    Paragraph p = para({run("x")});
    p.style_name = "Heading-1";
    p.runs[0].char_style = "Heading 1";
    NoteExport notes;
    {
        // The registry must outlive this object, and the object must be in scope during each
        // writer call that should use the registry. The end of the block ends its effect.
        const StyleIds::Use use(ids);
        const std::string xml = para_xml(p, fonts, notes);
        EXPECT_NE(xml.find("<w:pStyle w:val=\"Heading12\"/>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<w:rStyle w:val=\"Heading13\"/>"), std::string::npos) << xml;
        Paragraph q = para({});
        q.style_name = "...";
        EXPECT_NE(ppr_framed(q.style, q.style_name, {}).find("<w:pStyle w:val=\"Style1\"/>"),
                  std::string::npos);
    }
    // Without a registry each name has the id it has alone.
    const std::string alone = para_xml(p, fonts, notes);
    // Outside the block, "Heading-1" is reduced on its own and meets no rival, so it gets plain
    // Heading1. Even then "..." may not yield an empty id and becomes Style1.
    EXPECT_NE(alone.find("<w:pStyle w:val=\"Heading1\"/>"), std::string::npos) << alone;
    EXPECT_NE(ppr_framed({}, std::string("..."), {}).find("<w:pStyle w:val=\"Style1\"/>"),
              std::string::npos);
}

// ---- Tables ---------------------------------------------------------------------------------

document::TableObject grid(std::size_t rows, std::size_t cols) {
    // Builds a table of unmerged, empty cells. The widths, the heights and the cell rows must
    // agree in number, so a test that changes one of them has to keep the others in step.
    document::TableObject t;
    t.col_widths.assign(cols, 50.0);
    t.row_heights.assign(rows, document::kTableDefaultRowHeight);
    t.cells.assign(rows, std::vector<document::TableCell>(cols));
    return t;
}

// What a cell with default settings writes. The empty paragraph is required, as Word doesn't
// accept a table cell without one.
constexpr const char* kPlainCell = "<w:tc><w:tcPr></w:tcPr><w:p/></w:tc>";

// The rows of a table's XML, each "<w:tr>…</w:tr>".
std::vector<std::string> rows_of(const std::string& xml) {
    std::vector<std::string> out;
    // 7 is the length of the closing tag, so each slice includes it. This works for rows without
    // attributes and for tables that hold no other table, since a slice ends at the first closing
    // tag it meets.
    for (std::size_t at = xml.find("<w:tr>"); at != std::string::npos;
         at = xml.find("<w:tr>", at + 1))
        out.push_back(xml.substr(at, xml.find("</w:tr>", at) + 7 - at));
    return out;
}

// Borders are written in eighths of a point and widths and heights in twentieths, so two scales
// meet in one table.
TEST(DocxExportTables, BordersGridAndRowHeights) {
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0);
    struct Case {
        double width;
        std::string xml;
    };
    // Zero and negative widths mean no border. Others are multiplied by 8 and rounded, with 2 as
    // the minimum: 1.5 gives 12, 0.3125 gives 2.5 and then 3, and 0.1 gives 0.8, which ends up as
    // 2.
    const Case cases[] = {
        {0, "<w:top w:val=\"none\"/>"},
        {-1, "<w:top w:val=\"none\"/>"},
        {0.1, "<w:top w:val=\"single\" w:sz=\"2\" w:color=\"FF0000\"/>"},
        {1.5, "<w:top w:val=\"single\" w:sz=\"12\" w:color=\"FF0000\"/>"},
        {0.3125, "<w:top w:val=\"single\" w:sz=\"3\" w:color=\"FF0000\"/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(border("top", c.width, red), c.xml) << c.width;

    const text::FontLibrary fonts;
    NoteExport notes;
    document::TableObject t = grid(3, 2);
    t.col_widths = {36, 72.25};
    // The first row's minimum of 22 writes no height element, and the second row's 30 writes 30 *
    // 20 = 600 as an "atLeast" height.
    t.row_min = {22, 30};  // the third row has no entry
    // One external border serves all four outer edges: 0.5 points is size 4.
    t.external = {red, 0.5};
    t.internal = {color::Hsva::from_srgb(0, 0, 255), 0};
    // Overrides the internal border for vertical lines only. The horizontal ones keep the internal
    // width of 0 and are written as "none", while the vertical ones get 2 * 8 = 16 in green.
    t.internal_v = document::FrameBorder{color::Hsva::from_srgb(0, 255, 0), 2};
    const std::string xml = table_xml(t, fonts, notes);
    EXPECT_EQ(
        xml.rfind(
            "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
            "<w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
            "<w:left w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
            "<w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
            "<w:right w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
            "<w:insideH w:val=\"none\"/>"
            "<w:insideV w:val=\"single\" w:sz=\"16\" w:color=\"00FF00\"/></w:tblBorders></w:tblPr>"
            "<w:tblGrid><w:gridCol w:w=\"720\"/><w:gridCol w:w=\"1445\"/></w:tblGrid>",
            0),
        0u)
        << xml;
    const auto rows = rows_of(xml);
    ASSERT_EQ(rows.size(), 3u) << xml;
    EXPECT_EQ(rows[0], std::string("<w:tr>") + kPlainCell + kPlainCell + "</w:tr>");
    EXPECT_EQ(
        rows[1],
        std::string("<w:tr><w:trPr><w:trHeight w:hRule=\"atLeast\" w:val=\"600\"/></w:trPr>") +
            kPlainCell + kPlainCell + "</w:tr>");
    // A row past the end of row_min is written like a row that needs no height, not refused.
    EXPECT_EQ(rows[2], rows[0]);
    parse(xml);
}

// Word stores a merge in two ways. Columns are joined by a gridSpan on one cell, and the covered
// cells are left out of the row. Rows are joined by vMerge: "restart" on the top cell, then a cell
// with a bare vMerge in each row below.
TEST(DocxExportTables, MergedCells) {
    const text::FontLibrary fonts;
    NoteExport notes;
    // A 2 x 2 merge at the top left of a 3 x 3 table.
    document::TableObject t = grid(3, 3);
    // The arguments are first row, first column, last row and last column, all inclusive.
    t.merge(0, 0, 1, 1);
    ASSERT_TRUE(t.is_well_formed());
    auto rows = rows_of(table_xml(t, fonts, notes));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(
        rows[0],
        std::string("<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>"
                    "</w:tcPr><w:p/></w:tc>") +
            kPlainCell + "</w:tr>");
    // The lower half of the merge repeats the gridSpan. Without it, this row would cover fewer
    // grid columns than the one above.
    EXPECT_EQ(
        rows[1],
        std::string(
            "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:vMerge/></w:tcPr><w:p/></w:tc>") +
            kPlainCell + "</w:tr>");
    EXPECT_EQ(rows[2], std::string("<w:tr>") + kPlainCell + kPlainCell + kPlainCell + "</w:tr>");

    // A long merge down the middle column and one across the last row.
    document::TableObject tall = grid(5, 3);
    // Column 1 from row 0 to row 3, then the whole of row 4. The two merges touch but share no
    // cell.
    tall.merge(0, 1, 3, 1);
    tall.merge(4, 0, 4, 2);
    ASSERT_TRUE(tall.is_well_formed());
    const std::string xml = table_xml(tall, fonts, notes);
    rows = rows_of(xml);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], std::string("<w:tr>") + kPlainCell +
                           "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc>" +
                           kPlainCell + "</w:tr>");
    for (std::size_t r = 1; r < 4; ++r)
        EXPECT_EQ(rows[r], std::string("<w:tr>") + kPlainCell +
                               "<w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc>" + kPlainCell +
                               "</w:tr>")
            << r;
    // A merge within one row needs no vMerge, so only the span of 3 is written.
    EXPECT_EQ(rows[4],
              "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr><w:p/></w:tc></w:tr>");
    parse(xml);

    // A covered cell that no anchor covers writes nothing; a span past the grid is cut to it.
    document::TableObject odd = grid(2, 3);
    // These fields are set by hand and not through merge, to build a table that breaks the model's
    // rules. The span of 9 is cut to the 3 columns of the grid.
    odd.cells[0][0].col_span = 9;
    // A row span of 0 marks a cell as covered. No cell above or beside it reaches that far, so row
    // 1 is written with two cells and not three.
    odd.cells[1][2].row_span = 0;
    rows = rows_of(table_xml(odd, fonts, notes));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0],
              "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr><w:p/></w:tc></w:tr>");
    EXPECT_EQ(rows[1], std::string("<w:tr>") + kPlainCell + kPlainCell + "</w:tr>");
}

// One row with a different kind of cell in each column: a solid fill, a gradient fill, commented
// text and nothing at all.
TEST(DocxExportTables, CellShadingAlignmentContentAndComments) {
    const text::FontLibrary fonts;
    document::TableObject t = grid(1, 4);
    t.cells[0][0].bg = document::FillStyle::solid(color::Hsva::from_srgb(0x12, 0x34, 0x56));
    t.cells[0][0].valign = richtext::VAlign::Middle;
    // A gradient has no counterpart in cell shading here, so the second cell must come out with no
    // shd element at all.
    t.cells[0][1].bg = document::FillStyle(document::FillStyle::Linear{});
    t.cells[0][1].valign = richtext::VAlign::Bottom;
    Paragraph first = para({run("one")});
    first.runs[0].comment = 4;
    first.style_name = "Cell";
    t.cells[0][2].content.paragraphs = {
        first, para({run("two")}, ParagraphStyle{.align = richtext::Align::Right})};
    // Both paragraphs carry comment 4, so its range has to cross the paragraph border inside the
    // cell.
    t.cells[0][2].content.paragraphs[1].runs[0].comment = 4;
    NoteExport notes;
    notes.live_comments = {4};
    notes.open_comment = std::nullopt;
    const std::string xml = table_xml(t, fonts, notes);
    // Slices the XML into cells the same way rows_of does for rows, again taking 7 characters for
    // the closing tag.
    const auto cells = [&] {
        std::vector<std::string> out;
        for (std::size_t at = xml.find("<w:tc>"); at != std::string::npos;
             at = xml.find("<w:tc>", at + 1))
            out.push_back(xml.substr(at, xml.find("</w:tc>", at) + 7 - at));
        return out;
    }();
    // Stops the test here on a wrong count, because the lines below index the vector directly.
    ASSERT_EQ(cells.size(), 4u) << xml;
    EXPECT_EQ(cells[0],
              "<w:tc><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"123456\"/>"
              "<w:vAlign w:val=\"center\"/></w:tcPr><w:p/></w:tc>");
    EXPECT_EQ(cells[1], "<w:tc><w:tcPr><w:vAlign w:val=\"bottom\"/></w:tcPr><w:p/></w:tc>");
    // Contains the closing tags of both paragraph and cell, so matching it at the end proves that
    // the range closes in the cell's last paragraph.
    const std::string end4 =
        "<w:commentRangeEnd w:id=\"4\"/><w:r><w:commentReference w:id=\"4\"/></w:r></w:p></w:tc>";
    EXPECT_EQ(
        cells[2].rfind(
            "<w:tc><w:tcPr></w:tcPr><w:p><w:pPr><w:pStyle w:val=\"Cell\"/><w:jc w:val=\"left\"/>"
            "</w:pPr><w:commentRangeStart w:id=\"4\"/><w:r>",
            0),
        0u)
        << cells[2];
    EXPECT_EQ(count(cells[2], "<w:commentRangeStart"), 1u);
    EXPECT_EQ(cells[2].size() - cells[2].rfind(end4), end4.size()) << cells[2];
    EXPECT_NE(cells[2].find("<w:jc w:val=\"right\"/>"), std::string::npos);
    // Each cell with content settles its own range, so none stays open after the table.
    EXPECT_FALSE(notes.open_comment);
    parse(xml);

    // An empty cell leaves an open range open.
    NoteExport open;
    // Imitates a range begun in text before the table. The empty cell's paragraph is a single
    // closed tag and offers no place for an end mark, so the range must survive.
    open.open_comment = 4;
    const std::string empty = table_xml(grid(1, 1), fonts, open);
    EXPECT_EQ(empty.find("comment"), std::string::npos);
    EXPECT_EQ(open.open_comment, std::optional<std::uint32_t>(4));
}

// ---- Styles and numbering ---------------------------------------------------------------------

TEST(DocxExportStyles, ParagraphStyles) {
    const text::FontLibrary fonts;
    // Only the exact name "Normal" is marked as the default style. The lower-case twin checks that
    // the comparison respects case, as Word would otherwise find two defaults.
    richtext::NamedStyle normal{.name = "Normal"};
    normal.run.size = 11;
    richtext::NamedStyle lower{.name = "normal"};
    // next_style goes through the same id reduction as other references, so the quotes and the
    // space disappear and BodyText remains.
    richtext::NamedStyle heading{
        .name = "Heading 1", .based_on = "Normal", .next_style = "Body \"Text\""};
    heading.paragraph.space_before = 12;
    heading.run.bold = true;
    // A base that isn't defined is still referenced, by the id its name would have on its own.
    richtext::NamedStyle orphan{.name = "Quote", .based_on = "Missing"};

    EXPECT_EQ(style_xml(normal, fonts),
              "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
              "w:val=\"Normal\"/>"
              "<w:pPr><w:jc w:val=\"left\"/></w:pPr><w:rPr><w:color w:val=\"141414\"/><w:sz "
              "w:val=\"22\"/></w:rPr>"
              "</w:style>");
    EXPECT_EQ(
        style_xml(lower, fonts).rfind("<w:style w:type=\"paragraph\" w:styleId=\"normal\">", 0),
        0u);
    // The size of 32 is the run default of 16 points: a paragraph style writes its complete run
    // settings, not just those that differ from its base.
    EXPECT_EQ(style_xml(heading, fonts),
              "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"Heading 1\"/>"
              "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"BodyText\"/>"
              "<w:pPr><w:spacing w:before=\"240\"/><w:jc w:val=\"left\"/></w:pPr>"
              "<w:rPr><w:b/><w:color w:val=\"141414\"/><w:sz w:val=\"32\"/></w:rPr></w:style>");
    EXPECT_NE(style_xml(orphan, fonts).find("<w:basedOn w:val=\"Missing\"/>"), std::string::npos);
}

// Character style fields are optional, and unset differs from false. An unset field writes nothing
// and lets the text below show through, while false writes an explicit "0" that switches an
// inherited property off.
TEST(DocxExportStyles, CharacterStylesWriteWhatTheySetClamped) {
    const text::FontLibrary fonts({{"Sans", "/nonexistent.ttf", 0}});
    using richtext::CharStyle;
    // Cuts out the run properties alone, so the cases don't have to repeat the style's id and
    // name.
    const auto rpr_of = [&](const CharStyle& s) {
        const std::string xml = char_style_xml(s, fonts);
        const std::size_t at = xml.find("<w:rPr>");
        return xml.substr(at, xml.find("</w:style>") - at);
    };
    struct Case {
        const char* what;
        CharStyle style;
        std::string rpr;
    };
    // An underline set to false gives "none" even when a style number is present, and one without
    // a style number gives "single". Sizes and scales obey the same limits as in runs. In the full
    // case, 10.5 points gives 21, a tracking of -0.5 gives -10 and a scale of 1.25 gives 125.
    const Case cases[] = {
        {"bold off", {.name = "A", .bold = false}, "<w:rPr><w:b w:val=\"0\"/></w:rPr>"},
        {"nothing", {.name = "A"}, "<w:rPr></w:rPr>"},
        {"dashed underline",
         {.name = "A", .underline = true, .underline_style = 3},
         "<w:rPr><w:u w:val=\"dash\"/></w:rPr>"},
        {"underline without style",
         {.name = "A", .underline = true},
         "<w:rPr><w:u w:val=\"single\"/></w:rPr>"},
        {"underline off",
         {.name = "A", .underline = false, .underline_style = 1},
         "<w:rPr><w:u w:val=\"none\"/></w:rPr>"},
        {"scale 8 clamped", {.name = "A", .scale_x = 8.0}, "<w:rPr><w:w w:val=\"600\"/></w:rPr>"},
        {"scale 0 clamped", {.name = "A", .scale_x = 0.0}, "<w:rPr><w:w w:val=\"1\"/></w:rPr>"},
        {"size 0.4 at least 2", {.name = "A", .size = 0.4}, "<w:rPr><w:sz w:val=\"2\"/></w:rPr>"},
        {"unknown font", {.name = "A", .font = 5}, "<w:rPr></w:rPr>"},
        {"everything",
         {.name = "A",
          .font = 0,
          .size = 10.5,
          .color = color::Hsva::from_srgb(1, 2, 3),
          .bold = true,
          .italic = false,
          .underline = true,
          .underline_style = 4,
          .strikethrough = true,
          .dstrike = false,
          .tracking = -0.5,
          .baseline_shift = 3,
          .all_caps = true,
          .small_caps = false,
          .scale_x = 1.25,
          .effect = 2},
         "<w:rPr><w:rFonts w:ascii=\"Sans\" w:hAnsi=\"Sans\"/><w:b/><w:i w:val=\"0\"/><w:caps/>"
         "<w:smallCaps w:val=\"0\"/><w:strike/><w:dstrike w:val=\"0\"/><w:color w:val=\"010203\"/>"
         "<w:spacing w:val=\"-10\"/><w:w w:val=\"125\"/><w:sz w:val=\"21\"/><w:u "
         "w:val=\"wave\"/></w:rPr>"},
    };
    for (const Case& c : cases) EXPECT_EQ(rpr_of(c.style), c.rpr) << c.what;
    // The id drops the quotes and the space, but the visible name keeps them in escaped form.
    EXPECT_EQ(char_style_xml({.name = "Strong \"x\""}, fonts),
              "<w:style w:type=\"character\" w:styleId=\"Strongx\"><w:name w:val=\"Strong "
              "&quot;x&quot;\"/>"
              "<w:rPr></w:rPr></w:style>");
}

TEST(DocxExportStyles, StylesPartIdsAreUniqueAndReferencesAgree) {
    const text::FontLibrary fonts;
    // "§§" has no letter or digit, so it falls back to Style1. "Heading 1" and "Heading-1" compete
    // for one id, and the repeated "Normal" must not produce a second element.
    const std::vector<richtext::NamedStyle> named{
        {.name = "Normal"},
        {.name = "Heading 1", .based_on = "Normal"},
        {.name = "Heading-1", .based_on = "Heading 1", .next_style = "Heading-1"},
        {.name = "§§", .based_on = "Heading-1"},
        {.name = "Normal"},  // a repeat adds nothing
    };
    const std::vector<richtext::CharStyle> chars{{.name = "Heading 1", .bold = true},
                                                 {.name = "!"}};
    for (const bool kerning : {false, true}) {
        const std::string xml = styles_part_xml(named, chars, kerning, fonts);
        EXPECT_EQ(xml.rfind(kDecl, 0), 0u);
        strictly_parses(xml);
        const auto doc = parse(xml, false);
        const auto root = doc.child("w:styles");
        ASSERT_TRUE(root);
        EXPECT_STREQ(root.attribute("xmlns:w").value(),
                     "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
        // The defaults block exists only when kerning is on, and then carries a kern value of 2.
        EXPECT_EQ(bool(root.child("w:docDefaults")), kerning);
        if (kerning)
            EXPECT_STREQ(root.child("w:docDefaults")
                             .child("w:rPrDefault")
                             .child("w:rPr")
                             .child("w:kern")
                             .attribute("w:val")
                             .value(),
                         "2");
        // Two maps of the same elements: names lead to ids for the reference checks, and the set
        // reveals an id used twice. The one-letter prefix is needed because a paragraph style and
        // a character style are both called "Heading 1".
        std::map<std::string, std::string> by_name;  // "p:" or "c:" and the name → id
        std::set<std::string> ids;
        for (const auto& s : root.children("w:style")) {
            const std::string id = s.attribute("w:styleId").value();
            EXPECT_FALSE(id.empty());
            EXPECT_TRUE(ids.insert(id).second) << "repeated id " << id;
            by_name[std::string(s.attribute("w:type").value()).substr(0, 1) + ":" +
                    s.child("w:name").attribute("w:val").value()] = id;
        }
        // Four different paragraph styles and two character styles, with the repeat left out.
        EXPECT_EQ(ids.size(), 6u);
        EXPECT_EQ(by_name["p:Normal"], "Normal");
        EXPECT_EQ(by_name["p:Heading 1"], "Heading1");
        EXPECT_EQ(by_name["p:§§"], "Style1");
        EXPECT_EQ(by_name["c:!"], "Style2");
        EXPECT_NE(by_name["c:Heading 1"], by_name["p:Heading 1"]);
        EXPECT_NE(by_name["p:Heading-1"], by_name["p:Heading 1"]);
        // Every reference names the id of the style it names.
        for (const auto& s : root.children("w:style")) {
            // Leaves out character styles, since the one named "Heading 1" has no base and would
            // fail the check meant for the paragraph style.
            if (std::string_view(s.attribute("w:type").value()) != "paragraph") continue;
            const std::string name = s.child("w:name").attribute("w:val").value();
            const auto ref = [&](const char* element) {
                return std::string(s.child(element).attribute("w:val").value());
            };
            if (name == "Heading 1") EXPECT_EQ(ref("w:basedOn"), "Normal");
            if (name == "Heading-1") {
                EXPECT_EQ(ref("w:basedOn"), by_name["p:Heading 1"]);
                EXPECT_EQ(ref("w:next"), by_name["p:Heading-1"]);
            }
            if (name == "§§") EXPECT_EQ(ref("w:basedOn"), by_name["p:Heading-1"]);
        }
        // Content written under the same registry refers to the same ids.
        StyleIds registry = StyleIds::of(named, chars);
        const StyleIds::Use use(registry);
        // Outside a Use the part builds its own ids, and here it runs under one made from the same
        // lists. The output must be identical, or body text and styles part would point at
        // different ids.
        EXPECT_EQ(styles_part_xml(named, chars, kerning, fonts), xml);
        Paragraph p = para({run("x")});
        p.style_name = "Heading-1";
        p.runs[0].char_style = "Heading 1";
        NoteExport notes;
        const std::string body = para_xml(p, fonts, notes);
        EXPECT_NE(body.find("<w:pStyle w:val=\"" + by_name["p:Heading-1"] + "\"/>"),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("<w:rStyle w:val=\"" + by_name["c:Heading 1"] + "\"/>"),
                  std::string::npos)
            << body;
    }
    // With no styles and no kerning, the root element is still written but has no children.
    const auto empty = parse(styles_part_xml({}, {}, false, fonts), false);
    EXPECT_FALSE(empty.child("w:styles").first_child());
}

TEST(DocxExportStyles, NumberingPart) {
    const std::string xml = numbering_part_xml();
    EXPECT_EQ(xml.rfind(kDecl, 0), 0u);
    strictly_parses(xml);
    const auto doc = parse(xml, false);
    const auto root = doc.child("w:numbering");
    ASSERT_TRUE(root);
    std::vector<std::string> ns;
    // pugixml lists namespace declarations as ordinary attributes, so this proves that "w" is the
    // one namespace declared and that the root has no other attribute.
    for (const auto& a : root.attributes()) ns.push_back(a.name());
    EXPECT_EQ(ns, std::vector<std::string>{"xmlns:w"});
    struct Level {
        int abstract, level;
        const char* fmt;
        const char* text;
        const char* left;
    };
    // The left indent is (level + 1) * 480, so level 5 gives 2880 and level 8 gives 4320. The
    // number text counts levels from 1, which makes level 4 show "%5.". Symbols and number formats
    // repeat every three levels: 4 behaves like 1 and 8 like 2.
    const Level levels[] = {
        {0, 0, "bullet", "\u2022", "480"},   {0, 1, "bullet", "\u25E6", "960"},
        {0, 5, "bullet", "\u25AA", "2880"},  {0, 8, "bullet", "\u25AA", "4320"},
        {1, 0, "decimal", "%1.", "480"},     {1, 4, "lowerLetter", "%5.", "2400"},
        {1, 8, "lowerRoman", "%9.", "4320"},
    };
    for (const Level& l : levels) {
        const auto abs = root.find_child_by_attribute("w:abstractNum", "w:abstractNumId",
                                                      std::to_string(l.abstract).c_str());
        ASSERT_TRUE(abs);
        // Word's lists have nine levels, 0 to 8, and each definition must supply them all.
        EXPECT_EQ(std::distance(abs.children("w:lvl").begin(), abs.children("w:lvl").end()), 9);
        const auto lvl =
            abs.find_child_by_attribute("w:lvl", "w:ilvl", std::to_string(l.level).c_str());
        ASSERT_TRUE(lvl);
        EXPECT_STREQ(lvl.child("w:numFmt").attribute("w:val").value(), l.fmt);
        EXPECT_STREQ(lvl.child("w:lvlText").attribute("w:val").value(), l.text);
        EXPECT_STREQ(lvl.child("w:pPr").child("w:ind").attribute("w:left").value(), l.left);
        EXPECT_STREQ(lvl.child("w:pPr").child("w:ind").attribute("w:hanging").value(), "480");
        // Only the numbered list, definition 1, says where counting starts.
        EXPECT_EQ(bool(lvl.child("w:start")), l.abstract == 1);
    }
    // Paragraphs refer to numId 1 for bullets and 2 for numbers. These two links lead them to the
    // right definition, so swapping either would turn bullets into numbers.
    EXPECT_STREQ(root.find_child_by_attribute("w:num", "w:numId", "1")
                     .child("w:abstractNumId")
                     .attribute("w:val")
                     .value(),
                 "0");
    EXPECT_STREQ(root.find_child_by_attribute("w:num", "w:numId", "2")
                     .child("w:abstractNumId")
                     .attribute("w:val")
                     .value(),
                 "1");
}

// ---- Read back by the import -------------------------------------------------------------

// The first element of this local name in a fragment, parsed by the import's reader.
struct Read {
    // Held next to the node so that the tree stays alive for as long as the node is used.
    docx_import::XmlDoc doc;
    docx_import::XmlNode node;
};
Read read(const std::string& fragment, std::string_view name) {
    Read r;
    auto d = docx_import::parse_xml(
        "<root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + fragment + "</root>");
    EXPECT_TRUE(d.has_value()) << fragment;
    // If parsing failed, the document stays empty and the search below reports a second failure
    // instead of reading an absent value.
    if (d) r.doc = std::move(*d);
    // Looked up only after the document has moved to its final owner, so the node belongs to the
    // tree that is returned.
    r.node = docx_import::find_first(r.doc.node(), name);
    EXPECT_TRUE(r.node) << fragment;
    return r;
}

// Sends two runs through the writer and then the import's reader: one with nearly everything set
// and one close to the defaults. Values that the writer rounds are chosen so that they survive:
// 10.5 points is exactly 21 half points, and 0.8 is exactly 80 percent.
TEST(DocxExportReadBack, RunPropertiesComeBack) {
    const text::FontLibrary fonts({{"Sans", "/nonexistent.ttf", 0}});
    TextRun all = run("x");
    all.font = 0;
    all.bold = all.italic = all.all_caps = all.small_caps = all.hidden = true;
    all.strikethrough = all.dstrike = all.underline = true;
    all.underline_style = 2;
    all.underline_color = color::Hsva::from_srgb(10, 20, 30);
    all.effect = 4;
    all.size = 10.5;
    all.scale_x = 0.8;
    all.baseline_shift = 2;
    all.color = color::Hsva::from_srgb(200, 100, 0);
    TextRun plain = run("x");
    // Both runs need a shift other than zero, because the check below expects a superscript or a
    // subscript for each.
    plain.baseline_shift = -1;
    for (const TextRun& r : {all, plain}) {
        const auto back = docx_import::parse_rpr(read("<w:rPr>" + rpr(r, fonts) + "</w:rPr>", "rPr").node);
        // The writer leaves out properties that are off, so the reader returns no value for them.
        // That must count as false to match the run.
        EXPECT_EQ(back.bold.value_or(false), r.bold);
        EXPECT_EQ(back.italic.value_or(false), r.italic);
        EXPECT_EQ(back.caps.value_or(false), r.all_caps);
        EXPECT_EQ(back.small_caps.value_or(false), r.small_caps);
        EXPECT_EQ(back.vanish.value_or(false), r.hidden);
        EXPECT_EQ(back.strike.value_or(false), r.strikethrough);
        EXPECT_EQ(back.dstrike.value_or(false), r.dstrike);
        EXPECT_EQ(back.underline.value_or(false), r.underline);
        // The style is written only as part of an underline, so there is nothing to compare
        // without one.
        if (r.underline) EXPECT_EQ(back.underline_style, r.underline_style);
        EXPECT_EQ(back.effect.value_or(0), r.effect);
        EXPECT_EQ(back.size, r.size);
        // Normal width writes no element, so a missing value stands for 1.0.
        EXPECT_EQ(back.scale.value_or(1.0), r.scale_x);
        // Only the direction survives the trip: a shift of 2 comes back as 1.
        EXPECT_EQ(back.vert_align, std::optional<std::int8_t>(r.baseline_shift > 0 ? 1 : -1));
        const auto rgb = r.color.to_srgba_unmultiplied();
        EXPECT_EQ(back.color, (docx_import::Rgb{rgb[0], rgb[1], rgb[2]}));
        if (r.font == 0) EXPECT_EQ(back.font, std::optional<std::string>("Sans"));
        else EXPECT_FALSE(back.font);
    }
    EXPECT_EQ(docx_import::parse_rpr(read("<w:rPr>" + rpr(all, fonts) + "</w:rPr>", "rPr").node).underline_color,
              (docx_import::Rgb{10, 20, 30}));
}

// The lengths are whole twentieths of a point and the leading of 1.5 is a whole number of 240ths,
// so the values can be compared exactly after the round trip.
TEST(DocxExportReadBack, ParagraphPropertiesComeBack) {
    ParagraphStyle s;
    s.align = richtext::Align::Right;
    s.leading = 1.5;
    s.space_before = 6;
    s.space_after = 3;
    s.left_indent = 12;
    s.right_indent = 9;
    s.first_indent = -18;
    s.list = ListKind::Numbered;
    s.list_level = 1;
    s.page_break_before = true;
    s.drop_lines = 2;
    s.tab_stops = {{36, richtext::TabAlign::Center, richtext::TabLeader::Dashes}};
    const auto back = docx_import::parse_ppr(read(ppr_framed(s, std::string("Body"), {}), "pPr").node);
    EXPECT_EQ(back.align, richtext::Align::Right);
    EXPECT_EQ(back.line, 1.5);
    EXPECT_EQ(back.space_before, 6.0);
    EXPECT_EQ(back.space_after, 3.0);
    EXPECT_EQ(back.left, 36.0);  // the list level's 24 points on top of the indent
    EXPECT_EQ(back.right, 9.0);
    // Written as a positive hanging amount of 360, and turned back into a negative first-line
    // indent by the reader.
    EXPECT_EQ(back.first_line, -18.0);
    // The list kind comes back only as the id of its list, 2 for numbered.
    EXPECT_EQ(back.num_id, std::optional<std::string>("2"));
    EXPECT_EQ(back.ilvl, std::optional<std::uint8_t>(1));
    EXPECT_EQ(back.page_break_before, true);
    EXPECT_EQ(back.drop_lines, std::optional<std::uint8_t>(2));
    EXPECT_EQ(back.style, std::optional<std::string>("Body"));
    EXPECT_EQ(back.tabs, s.tab_stops);
}

// Styles whose names give one id, or none, come back as the styles they were, each based on
// the one it named.
TEST(DocxExportReadBack, StylesComeBackByName) {
    const text::FontLibrary fonts;
    // The two headings reduce to one id and "&&" reduces to none, so the names can only be
    // recovered from each style's name element and not from its id. The ampersands test escaping
    // on the way as well.
    std::vector<richtext::NamedStyle> named{
        {.name = "Normal"},
        {.name = "Heading 1", .based_on = "Normal"},
        {.name = "Heading-1", .based_on = "Heading 1", .next_style = "Normal"},
        {.name = "&&", .based_on = "Heading-1"},
    };
    named[1].run.bold = true;
    named[2].run.italic = true;
    // One character style shares its name with a paragraph style, and the other has a scale of 9,
    // beyond the limit of 600 percent.
    const std::vector<richtext::CharStyle> chars{{.name = "Heading 1", .size = 30.0, .italic = true},
                                                 {.name = "Emphasis", .bold = false, .scale_x = 9.0}};
    auto doc = docx_import::parse_xml(styles_part_xml(named, chars, false, fonts));
    ASSERT_TRUE(doc.has_value());
    const docx_import::Styles styles = docx_import::read_styles(doc->node());
    const auto back = docx_import::named_styles(styles, {}, fonts);
    std::map<std::string, richtext::NamedStyle> by_name;
    for (const auto& s : back) by_name[s.name] = s;
    // The map is keyed by name, so four entries mean that no two styles came back under the same
    // name.
    ASSERT_EQ(by_name.size(), 4u);
    EXPECT_EQ(by_name["Heading 1"].based_on, std::optional<std::string>("Normal"));
    EXPECT_TRUE(by_name["Heading 1"].run.bold);
    EXPECT_FALSE(by_name["Heading 1"].run.italic);
    // The file holds ids in basedOn. The importer must translate them back into names, and mixing
    // up the two headings would show here.
    EXPECT_EQ(by_name["Heading-1"].based_on, std::optional<std::string>("Heading 1"));
    EXPECT_EQ(by_name["Heading-1"].next_style, std::optional<std::string>("Normal"));
    EXPECT_TRUE(by_name["Heading-1"].run.italic);
    EXPECT_EQ(by_name["&&"].based_on, std::optional<std::string>("Heading-1"));
    const auto back_chars = docx_import::char_styles(styles, {}, fonts);
    ASSERT_EQ(back_chars.size(), 2u);
    std::map<std::string, richtext::CharStyle> chars_by_name;
    for (const auto& c : back_chars) chars_by_name[c.name] = c;
    // Size 30 and italic belong to the character style alone, so finding them shows it wasn't
    // confused with the paragraph style of the same name.
    EXPECT_EQ(chars_by_name["Heading 1"].size, 30.0);
    EXPECT_EQ(chars_by_name["Heading 1"].italic, true);
    // An explicit "off" has to return as false and not as unset, since the two act differently on
    // the text beneath.
    EXPECT_EQ(chars_by_name["Emphasis"].bold, false);
    // The original 9 was written as 600 percent, so the clamped 6.0 comes back. This is the one
    // value here that changes on the round trip.
    EXPECT_EQ(chars_by_name["Emphasis"].scale_x, 6.0);
}

}  // namespace
