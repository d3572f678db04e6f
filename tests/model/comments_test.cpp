/*
 * Checks how comment marks on text runs become ranges, and how the ids in use are gathered from a
 * page. The rich() helper builds paragraphs out of runs with optional ids, and both tests feed its
 * result to the code they exercise. Offsets run over the whole text, with a paragraph break taking
 * up one position.
 */
#include "model/comments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/richtext.h"

using comments::Range;

namespace {

struct R {
    std::string text;
    std::optional<std::uint32_t> comment;
};

// One vector of runs per paragraph.
richtext::RichText rich(const std::vector<std::vector<R>>& paras) {
    richtext::RichText rt;
    for (const auto& runs : paras) {
        richtext::Paragraph p;
        for (const R& r : runs) {
            richtext::TextRun run;
            run.text = r.text;
            run.comment = r.comment;
            p.runs.push_back(run);
        }
        rt.paragraphs.push_back(p);
    }
    return rt;
}

}  // namespace

TEST(CommentRanges, JoinRules) {
    struct Case {
        const char* name;
        std::vector<std::vector<R>> text;
        // A range reads start, comment id, end, with the end exclusive. In the paragraph break
        // case "llo" covers 2 to 5, the break is at 5 and "Wo" covers 6 to 8, so a gap of one is
        // bridged. An empty paragraph puts two breaks between the marks, one too many to join.
        std::vector<Range> expect;
    } cases[] = {
        {"no marks", {{{"Hello", {}}}, {{"World", {}}}}, {}},
        {"no paragraphs", {}, {}},
        {"across a paragraph break", {{{"He", {}}, {"llo", 3}}, {{"Wo", 3}, {"rld", {}}}}, {{2, 3, 8}}},
        {"across one unmarked character", {{{"ab", 1}, {"c", {}}, {"de", 1}}}, {{0, 1, 5}}},
        {"not across two characters", {{{"ab", 1}, {"cd", {}}, {"ef", 1}}}, {{0, 1, 2}, {4, 1, 6}}},
        {"only the last range is extended", {{{"a", 1}, {"b", 2}, {"c", 1}}}, {{0, 1, 1}, {1, 2, 2}, {2, 1, 3}}},
        {"characters, not bytes", {{{"é", {}}, {"x", 4}}}, {{1, 4, 2}}},
        {"an empty marked run", {{{"ab", {}}, {"", 5}}}, {{2, 5, 2}}},
        {"an empty marked run extends", {{{"ab", 5}, {"", 5}}, {{"", 5}}}, {{0, 5, 3}}},
        {"an empty paragraph between marks", {{{"ab", 1}}, {}, {{"c", 1}}}, {{0, 1, 2}, {4, 1, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(comments::ranges(rich(c.text)), c.expect) << c.name;
}

#include "model/document_object.h"

TEST(CommentLiveIds, VisitsEveryTextHolderAtAnyDepth) {
    auto marked = [](std::uint32_t id) { return rich({{{"x", id}}}); };
    document::TextObject point;
    point.content = marked(1);
    document::ParagraphText frame;
    frame.content = marked(2);
    frame.frame.note_area = true;  // note areas are text too
    document::TableObject table;
    table.col_widths = {10, 10};
    table.row_heights = {10};
    table.cells.assign(1, std::vector<document::TableCell>(2));
    table.cells[0][1].content = marked(3);
    // The table sits two groups deep with its mark in the second cell, so a walk that stops at the
    // first level or the first cell would miss id 3.
    document::Group inner;
    inner.children = {document::Object(table)};
    document::Group outer;
    outer.children = {document::Object(inner), document::Object(document::VectorPath{})};
    document::TextObject unmarked;
    unmarked.content = rich({{{"plain", {}}}});

    std::set<std::uint32_t> ids{7};  // not emptied first
    const std::vector<document::Object> page = {document::Object(point), document::Object(frame),
                                                document::Object(outer), document::Object(unmarked)};
    comments::live_ids(page, ids);
    EXPECT_EQ(ids, (std::set<std::uint32_t>{1, 2, 3, 7}));

    // Once the marked text is gone its id is no longer reported.
    std::set<std::uint32_t> after;
    // The edit works on a copy of the page and swaps the cell's text for the same letter without a
    // mark, which leaves 1 and 2 from the untouched objects.
    std::vector<document::Object> edited = page;
    edited[2].get_if<document::Group>()->children[0].get_if<document::Group>()->children[0]
        .get_if<document::TableObject>()->cells[0][1].content = rich({{{"x", {}}}});
    comments::live_ids(edited, after);
    EXPECT_EQ(after, (std::set<std::uint32_t>{1, 2}));
}
