/*
 * Checks how find gathers the searchable texts of several pages and numbers its matches across
 * them. The fixture's two pages mix searchable and unsearchable objects, and the tests read from
 * them the list of texts, the matches and the global offset of a cursor. Matches and cursor share
 * one numbering, in which the texts follow one another with one position between them.
 */
#include <gtest/gtest.h>

#include "model/document.h"
#include "editing/find.h"

namespace {

using document::Document;
using document::Group;
using document::Object;
using document::ParagraphText;
using document::TableCell;
using document::TableObject;
using document::TextObject;
using document::VectorPath;

richtext::RichText text(std::vector<std::string> paragraphs) {
    richtext::RichText rt;
    for (auto& p : paragraphs) rt.paragraphs.push_back({{}, {richtext::TextRun{.text = p}}, std::nullopt});
    return rt;
}

Object frame_of(std::vector<std::string> paragraphs, bool page = false) {
    ParagraphText f;
    if (page) f.frame.kind = document::FrameKind::Page{300};
    f.content = text(std::move(paragraphs));
    return Object(std::move(f));
}

Object point_text(std::string s) {
    TextObject t;
    t.content = text({std::move(s)});
    return Object(std::move(t));
}

Object table_of(std::vector<std::vector<std::string>> grid) {
    TableObject t;
    for (auto& row : grid) {
        std::vector<TableCell> cells;
        for (auto& s : row) {
            TableCell c;
            c.content = text({s});
            cells.push_back(std::move(c));
        }
        t.cells.push_back(std::move(cells));
    }
    t.col_widths.assign(grid.empty() ? 0 : grid[0].size(), 72.0);
    return Object(std::move(t));
}

Object group_of(std::vector<Object> children) {
    Group g;
    g.children = std::move(children);
    return Object(std::move(g));
}

// Two pages: frames and point text directly on the page are searched; grouped text and table
// cells are not.
struct FindDoc : testing::Test {
    Document p0, p1;
    std::vector<const Document*> pages;
    void SetUp() override {
        // Indices on this page are 0 frame, 1 path, 2 group, 3 table. The "cat" in the group and
        // in the cells would show up as extra matches if the search went into them.
        p0.objects = {frame_of({"cat", "x"}, true), Object(VectorPath{}), group_of({frame_of({"cat"})}),
                      table_of({{"cat", "Cat"}})};
        p1.objects = {point_text("a CAT"), frame_of({"Cat cat"})};
        pages = {&p0, &p1};
    }
};

TEST_F(FindDoc, UnitsAreTopLevelFramesAndPointText) {
    const auto units = find::text_units(pages);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].page, 0u);
    EXPECT_EQ(units[0].object, 0u);
    EXPECT_EQ(units[1].page, 1u);
    EXPECT_EQ(units[1].object, 0u);
    EXPECT_EQ(units[2].object, 1u);
}

TEST_F(FindDoc, MatchesAcrossPages) {
    // Fields are page, object, start, end and global start. "cat\nx" is 5 long plus 1 for the gap,
    // so the next text starts at 6; "a CAT" takes it on to 12.
    const std::vector<find::Match> want = {
        {0, 0, 0, 3, 0},
        {1, 0, 2, 5, 6 + 2},
        {1, 1, 0, 3, 6 + 6},
        {1, 1, 4, 7, 6 + 6 + 4},
    };
    EXPECT_EQ(find::all_matches(pages, "cat", false), want);
    EXPECT_EQ(find::all_matches(pages, "cat", true).size(), 2u);
    EXPECT_TRUE(find::all_matches(pages, "", false).empty());
}

TEST_F(FindDoc, CursorGlobal) {
    EXPECT_EQ(find::cursor_global(pages, 1, 0, 0), 6u);
    // Text start 12 plus offset 2. An object that is not searched gives 0 whatever the offset, so
    // a result of 0 need not mean the start of the first text.
    EXPECT_EQ(find::cursor_global(pages, 1, 1, 2), 14u);
    EXPECT_EQ(find::cursor_global(pages, 0, 2, 1), 0u);  // a group
    EXPECT_EQ(find::cursor_global(pages, 0, 3, 1), 0u);  // a table
    EXPECT_EQ(find::cursor_global({}, 0, 0, 1), 0u);
}

}  // namespace
