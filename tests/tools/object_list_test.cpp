/*
 * Checks that deleting the selection removes the right objects and leaves no index pointing at the
 * wrong one. Each page is a row of boxes whose seqs run from 100 in index order, so the survivors
 * can be read off by number. One test covers the removal itself, one the indices of text being
 * edited, and one the state that ends even when its object survives.
 */
#include "tools/object_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/document.h"
#include "numbered_page.h"

namespace {

using document::Document;
using document::FillStyle;
using document::Object;
using document::VectorPath;

Document boxes(std::size_t n, std::vector<std::size_t> sel) {
    std::vector<Object> objs;
    for (std::size_t i = 0; i < n; ++i)
        objs.emplace_back(VectorPath::rect({20.0 * double(i), 0}, {20.0 * double(i) + 10, 10},
                                           FillStyle::solid(color::Hsva::from_srgb(255, 0, 0)), std::nullopt, 1));
    return numbered_page::make(std::move(objs), std::move(sel));
}

std::vector<std::uint32_t> seqs(const Document& d) {
    std::vector<std::uint32_t> out;
    for (const Object& o : d.objects) out.push_back(o.seq());
    return out;
}

TEST(DeleteSelection, RemovesTheSelectionAsASet) {
    struct Case {
        std::vector<std::size_t> selection;
        std::vector<std::uint32_t> left;
    };
    const Case cases[] = {
        {{3, 0, 5}, {101, 102, 104}},
        {{2, 2, 9, 4}, {100, 101, 103, 105}},  // a repeat and an index past the end are skipped
        {{}, {100, 101, 102, 103, 104, 105}},
        {{0, 1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        Document d = boxes(6, c.selection);
        // The anchor selection must be cleared too, even in the case with nothing selected.
        d.selected_anchors = {1};
        tools::delete_selection(d);
        EXPECT_EQ(seqs(d), c.left) << ::testing::PrintToString(c.selection);
        EXPECT_TRUE(d.selection.empty());
        EXPECT_FALSE(d.primary);
        EXPECT_TRUE(d.selected_anchors.empty());
    }
}

// Text being edited keeps naming the same object, or ends with it.
TEST(DeleteSelection, EditingTargetsFollowTheirObjects) {
    struct Case {
        const char* what;
        std::vector<std::size_t> selection;
        std::optional<std::size_t> para, text;
        std::vector<std::size_t> path;
        std::optional<std::size_t> para_after, text_after;
        std::vector<std::size_t> path_after;
    };
    // An index drops by the number of removed objects below it: with 1 and 3 gone, 4 becomes 2,
    // and the path {4, 0} becomes {2, 0}. A path is kept only if it starts at the frame's index,
    // so {2, 1} for frame 4 is emptied while the frame itself moves to 3.
    const Case cases[] = {
        {"frame above two removed", {1, 3}, 4, {}, {4, 0}, 2, {}, {2, 0}},
        {"frame removed", {3}, 3, {}, {3, 1}, {}, {}, {}},
        {"frame below the removed", {5}, 2, {}, {}, 2, {}, {}},
        {"path not starting at the frame", {0}, 4, {}, {2, 1}, 3, {}, {}},
        {"point text above", {0, 1}, {}, 5, {}, {}, 3, {}},
        {"point text removed", {5}, {}, 5, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Document d = boxes(6, c.selection);
        d.edit_para = c.para;
        d.edit_text = c.text;
        d.edit_path = c.path;
        d.flow_anchor = 0;
        tools::delete_selection(d);
        EXPECT_EQ(d.edit_para, c.para_after) << c.what;
        EXPECT_EQ(d.edit_text, c.text_after) << c.what;
        EXPECT_EQ(d.edit_path, c.path_after) << c.what;
        if (c.para && !c.para_after) {
            EXPECT_FALSE(d.flow_anchor) << c.what;
        }
    }
}

TEST(DeleteSelection, EndsCellEditingAndTheDuplicateChain) {
    Document d = boxes(4, {0});
    // The edited cell's object, 3, is not the one removed, yet cell editing ends. The duplicate
    // selection holds indices that the removal shifts, so it is dropped as well.
    d.edit_cell = document::CellEdit{3, 0, 0};
    d.cell_range = document::CellRange{3, 0, 0, 1, 1};
    d.dup_selection = std::vector<std::size_t>{2, 3};
    tools::delete_selection(d);
    EXPECT_FALSE(d.edit_cell);
    EXPECT_FALSE(d.cell_range);
    EXPECT_FALSE(d.dup_selection);
}

}  // namespace
