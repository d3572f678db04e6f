// The page-level editing operations: which text of a page the caret edits.
#include <gtest/gtest.h>

#include "model/document.h"
#include "editing/para_edit.h"
#include "text/text_layout.h"

namespace {

using namespace para_edit;
using document::Document;
using document::Object;

RichText plain(std::string text) { return RichText::plain(std::move(text), 0, 16.0, richtext::default_text_color()); }

Object frame(std::string text, double x = 0, double width = 200, double inset = 0) {
    document::ParagraphText pt;
    pt.content = plain(std::move(text));
    pt.frame.kind = document::FrameKind::Box{width};
    pt.frame.inset = inset;
    pt.xform = geom::Affine::translate(x, 50);
    // An empty layout, needed so that block_cache has something to return and the cache test can
    // see it dropped.
    pt.layout = std::make_shared<text_layout::LaidOut>();
    return Object(std::move(pt));
}

Object point_text(std::string text) {
    document::TextObject t;
    t.content = plain(std::move(text));
    return Object(std::move(t));
}

Object table(std::string text) {
    document::TableObject t;
    t.col_widths = {50, 50};
    t.cells.resize(1);
    for (int c = 0; c < 2; ++c) {
        document::TableCell cell;
        cell.content = plain(text + std::to_string(c));
        // The column number is appended, so "cell" gives "cell0" and "cell1" and a test can tell
        // which cell it reached.
        t.cells[0].push_back(std::move(cell));
    }
    t.row_heights = {22};
    return Object(std::move(t));
}

Object group(std::vector<Object> children) {
    document::Group g;
    g.children = std::move(children);
    return Object(std::move(g));
}

// Page: 0 frame "frame", 1 point text "point", 2 table "cell0" "cell1", 3 group [path, frame "nested"].
Document page() {
    Document doc;
    doc.objects.push_back(frame("frame"));
    doc.objects.push_back(point_text("point"));
    doc.objects.push_back(table("cell"));
    doc.objects.push_back(group({Object(document::VectorPath{}), frame("nested")}));
    return doc;
}

// The edit block is looked up in a fixed order: table cell, then paragraph frame, then point text.
// A target that does not fit lets the next one have its turn, except that a cell missing from a
// real table ends the search.
TEST(ParaEditPage, TargetResolution) {
    struct Case {
        const char* name;
        std::optional<document::CellEdit> cell;
        std::optional<std::size_t> para;
        std::vector<std::size_t> path;
        std::optional<std::size_t> text;
        std::optional<std::string> want;  // plain text of the edit block
    };
    // Path {3, 1} means object 3, child 1, and counts only when its first number equals edit_para;
    // with edit_para 0 it is ignored and "frame" is found. Cell {2, 3, 0} asks for row 3 of a
    // one-row table and gives nothing, although a frame and a point text are also set.
    const Case cases[] = {
        {"cell first", document::CellEdit{2, 0, 1}, 0, {}, 1, "cell1"},
        {"missing cell stops the search", document::CellEdit{2, 3, 0}, 0, {}, 1, std::nullopt},
        {"a cell target that is no table falls through", document::CellEdit{0, 0, 0}, 0, {}, 1, "frame"},
        {"a cell target beyond the objects falls through", document::CellEdit{9, 0, 0}, std::nullopt, {}, 1, "point"},
        {"frame", std::nullopt, 0, {}, std::nullopt, "frame"},
        {"frame in a group", std::nullopt, 3, {3, 1}, std::nullopt, "nested"},
        {"path child missing: point text", std::nullopt, 3, {3, 5}, 1, "point"},
        {"path to a non-frame", std::nullopt, 3, {3, 0}, std::nullopt, std::nullopt},
        {"path for another object is ignored", std::nullopt, 0, {3, 1}, std::nullopt, "frame"},
        {"edit_para names a group itself", std::nullopt, 3, {}, 1, "point"},
        {"point text", std::nullopt, std::nullopt, {}, 1, "point"},
        {"point text target that is a frame", std::nullopt, std::nullopt, {}, 0, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new page for each case, since the insert below changes it.
        Document doc = page();
        doc.edit_cell = c.cell;
        doc.edit_para = c.para;
        doc.edit_path = c.path;
        doc.edit_text = c.text;
        const RichText* ref = block_ref(doc);
        EXPECT_EQ(ref ? std::optional(ref->plain_text()) : std::nullopt, c.want) << c.name;
        // Writing reaches the very text that reading shows.
        EXPECT_EQ(block_mut(doc), ref) << c.name;
        doc.caret = doc.anchor = 0;
        insert(doc, "X");
        if (c.want) {
            EXPECT_EQ(block_ref(doc)->plain_text(), "X" + *c.want) << c.name;
            EXPECT_EQ(doc.caret, 1u) << c.name;
        }
    }
}

TEST(ParaEditPage, LayoutCacheIsEmptiedByWriters) {
    Document doc = page();
    doc.edit_para = 0;
    EXPECT_NE(block_cache(doc), nullptr);
    const auto* before = block_ref(doc);
    caret_run(doc);
    selected_richtext(doc);
    EXPECT_NE(block_cache(doc), nullptr);  // queries leave it
    set_cursor(doc, 2);
    EXPECT_NE(block_cache(doc), nullptr);
    // Asking for write access is enough to drop the layout, even if nothing is written, so code
    // that just reads should use block_ref.
    block_mut(doc);
    EXPECT_EQ(block_cache(doc), nullptr);
    EXPECT_EQ(block_ref(doc), before);
}

// With a cell and a frame both set, editing_paragraph goes by edit_para and edit_path and finds
// the nested frame, while block_ref prefers the cell.
TEST(ParaEditPage, EditingParagraphIgnoresTheCellTarget) {
    Document doc = page();
    doc.edit_cell = document::CellEdit{2, 0, 0};
    doc.edit_para = 3;
    doc.edit_path = {3, 1};
    ASSERT_TRUE(is_editing_paragraph(doc));
    EXPECT_EQ(editing_paragraph(doc), &std::get<document::Group>(doc.objects[3].kind).children[1]);
    EXPECT_EQ(block_ref(doc)->plain_text(), "cell0");
}

TEST(ParaEditPage, TextBounds) {
    Document doc;
    doc.objects.push_back(frame("a", 100, 200, 6));
    doc.objects.push_back(frame("b", 100, 10, 6));
    EXPECT_FALSE(editing_text_bounds(doc));
    doc.edit_para = 0;
    // Left is 100 + 6 and right is 100 + 200 - 6, so the inset comes off both sides.
    EXPECT_EQ(editing_text_bounds(doc), (std::pair<double, double>{106, 294}));
    doc.edit_para = 1;
    // Here the right edge would be 100 + 10 - 6 = 104, left of 106, so it is held one unit to the
    // right of the left edge.
    EXPECT_EQ(editing_text_bounds(doc), (std::pair<double, double>{106, 107}));
}

TEST(ParaEditPage, EditingThroughThePage) {
    Document doc = page();
    doc.edit_para = 0;
    set_cursor(doc, 5);
    insert(doc, " one\ntwo");
    EXPECT_EQ(block_ref(doc)->plain_text(), "frame one\ntwo");
    select_all(doc);
    // 9 characters, the break and 3 more; the line feed in the inserted text made a second
    // paragraph.
    EXPECT_EQ(selection(doc), (std::pair<std::size_t, std::size_t>{0, 13}));
    set_run_attr(doc, change::Set{&TextRun::bold, true});
    EXPECT_TRUE(caret_run(doc)->bold);
    home(doc, false);
    // Start of the second paragraph, just after the break at 9, so the backspace that follows
    // removes the break and joins the two.
    EXPECT_EQ(doc.caret, 10u);
    backspace(doc);
    EXPECT_EQ(block_ref(doc)->paragraphs.size(), 1u);
    set_list(doc, ListKind::Bullet);
    EXPECT_EQ(caret_style(doc)->list, ListKind::Bullet);
    // Moving the anchor away from the caret makes a selection for the comment to cover.
    doc.anchor = 0;
    EXPECT_TRUE(comment_selection(doc, 4));
}

}  // namespace
