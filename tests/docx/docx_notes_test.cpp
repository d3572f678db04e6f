/*
 * Checks how footnote and endnote parts are read into paragraphs keyed by note id. Small helpers
 * assemble the note markup as strings, parse_notes on an Env's builder reads it, and texts()
 * flattens the result to plain strings that can be compared as a whole map. Note and comment ids
 * come from counters held by the builder, so the last test walks a body first and then parses
 * notes with the same Env.
 */
#include "docx/docx_import.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "docx_builder_fixture.h"

namespace {

using namespace docx_import;
using docx_fixture::Env;
using docx_fixture::part;

std::string note(const std::string& id, const std::string& paras, const std::string& item = "footnote") {
    return "<w:" + item + " w:id=\"" + id + "\">" + paras + "</w:" + item + ">";
}
// The leading run holds only the note's own reference mark. The expected strings below have no
// trace of it, so the mark must add no text.
std::string p(const std::string& text) {
    return "<w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// An id gets an entry only once a paragraph is pushed, so a note stored without paragraphs looks
// the same here as a note that was never stored.
std::map<std::uint32_t, std::vector<std::string>> texts(const NoteBodies& notes) {
    std::map<std::uint32_t, std::vector<std::string>> out;
    for (const auto& [id, paras] : notes)
        for (const auto& para : paras) out[id].push_back(para.plain_text());
    return out;
}

TEST(DocxNotes, ReadsTheNotesWithText) {
    Env env;
    // An id has to fit an unsigned 32-bit number: "x", the empty id, a missing id, 4294967296 and
    // the longer number are dropped, while "+3" reads as 3. The notes -1 and 0 are left out
    // although they hold text. Note 2 has paragraphs but no text, note 4 loses its empty paragraph
    // and its table, and the second note 5 replaces the first.
    const std::string xml = part(
        "footnotes",
        note("-1", p("separator")) + note("0", p("continuation")) + note("1", p(" first") + p("second")) +
            note("2", "<w:p/><w:p><w:r><w:footnoteRef/></w:r></w:p>") + note("x", p("bad id")) +
            note("", p("empty id")) + "<w:footnote>" + p("no id") + "</w:footnote>" + note("+3", p("plus")) +
            note("4", "<w:p/>" + p("after an empty one") + "<w:tbl><w:tr><w:tc>" + p("table") +
                          "</w:tc></w:tr></w:tbl>") +
            note("5", p("replaced")) + note("5", p("replacement")) + note("4294967296", p("too large")) +
            note("99999999999999999999", p("overflow")) + "<w:endnote w:id=\"6\">" + p("other kind") + "</w:endnote>");
    const std::map<std::uint32_t, std::vector<std::string>> want{
        {1, {" first", "second"}},
        {3, {"plus"}},
        {4, {"after an empty one"}},
        {5, {"replacement"}},
    };
    EXPECT_EQ(texts(env.builder.parse_notes(xml, "footnotes", "footnote")), want);

    // An equation on a line of its own in a note is a paragraph of the note.
    Env math;
    const std::string with_math = part(
        "footnotes", note("1", "<w:p><w:r><w:t>See</w:t></w:r><m:oMathPara><m:oMath><m:r><m:t>x=1</m:t></m:r>"
                               "</m:oMath></m:oMathPara></w:p>"));
    EXPECT_EQ(texts(math.builder.parse_notes(with_math, "footnotes", "footnote")),
              (std::map<std::uint32_t, std::vector<std::string>>{{1, {"See", "x=1"}}}));
}

TEST(DocxNotes, FindsTheContainerAnywhereAndFailsQuietly) {
    struct Case {
        std::string xml;
        std::size_t notes;
    };
    // The container may sit below another root, but the item name has to match as well. Text that
    // cannot be parsed gives an empty map, the same result as a part without matching notes.
    const Case cases[] = {
        {part("endnotes", note("2", p("e"), "endnote")), 1},
        {part("wrapper", "<w:endnotes>" + note("2", p("e"), "endnote") + "</w:endnotes>"), 1},
        {part("endnotes", note("2", p("e"), "footnote")), 0},
        {part("footnotes", note("2", p("e"), "endnote")), 0},
        {part("endnotes", note("2", p("e"), "endnote")).substr(0, 200), 0},
        {"<!DOCTYPE x><w:endnotes xmlns:w=\"w\">" + note("2", p("e"), "endnote") + "</w:endnotes>", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        Env env;
        EXPECT_EQ(env.builder.parse_notes(c.xml, "endnotes", "endnote").size(), c.notes) << c.xml;
    }
}

// References in note text take ids after the body's, from the same counters.
TEST(DocxNotes, ReferencesInsideNotesContinueTheBodyIds) {
    Env env;
    // The footnote and the endnote both carry w:id 1, yet they are separate notes and take ids 1
    // and 2 from one shared counter.
    env.walk("<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>");
    const auto notes = env.builder.parse_notes(
        part("footnotes",
             note("1", "<w:p><w:commentRangeStart w:id=\"8\"/><w:r><w:t>see</w:t></w:r>"
                       "<w:r><w:footnoteReference w:id=\"2\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                       "<w:commentRangeEnd w:id=\"8\"/></w:p>")),
        "footnotes", "footnote");
    ASSERT_EQ(notes.count(1), 1u);
    const auto& runs = notes.at(1).at(0).runs;
    // The three runs are "see" and the two references; the comment range marks make no run of
    // their own. Footnote 2 is new and takes 3, which leaves the counter at 4, and comment 8
    // becomes 1, which leaves its counter at 2.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].note, 3u) << "a new reference numbers after the body's two";
    EXPECT_EQ(runs[2].note, 1u) << "a known reference keeps its id";
    EXPECT_EQ(runs[0].comment, 1u);
    EXPECT_EQ(env.builder.next_note_id, 4u);
    EXPECT_EQ(env.builder.next_comment_id, 2u);
}

}  // namespace
