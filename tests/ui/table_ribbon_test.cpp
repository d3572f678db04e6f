// The table ribbon's decisions: which table and cell it works on, the structure buttons with
// stale targets, splitting, the vertical-alignment block and the count fields.
#include "ui/canvas/table_ribbon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using document::CellEdit;
using document::CellRange;
using document::Document;
using document::TableObject;
using richtext::VAlign;
using ui::TableEdit;
using ui::TableTarget;

// A rows × cols table whose cells read "r{row}c{col}".
document::Object grid(std::size_t rows, std::size_t cols) {
    // The widths, heights and cell rows must agree in count with each other. The text in each cell
    // records its original place, so after an edit it shows which cells moved and which are new.
    TableObject t;
    t.col_widths.assign(cols, 40);
    t.row_heights.assign(rows, 20);
    t.cells.resize(rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            t.cells[r].push_back(
                {.content = richtext::RichText::plain("r" + std::to_string(r) + "c" + std::to_string(c), 0, 12, richtext::default_text_color())});
    return document::Object(std::move(t));
}

// Each row's cell texts joined by "|"; a fresh cell reads "".
std::vector<std::string> texts(const Document& d, std::size_t index = 0) {
    // The object at the index must be a table; the pointer is used without a check.
    const auto& t = *d.objects[index].get_if<TableObject>();
    std::vector<std::string> rows;
    for (const auto& row : t.cells) {
        std::string line;
        // The separator goes before each cell but the first, so an inserted row of two empty cells
        // reads "|" and an inserted middle column reads "r0c0||r0c1".
        for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "|" : "") + row[c].content.plain_text();
        rows.push_back(line);
    }
    return rows;
}

// Stands in wherever a test needs an object that is not a table.
document::Object square() {
    return document::Object(document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1));
}

TEST(TableTarget, EditedCellFirstThenASelectedTableThenNone) {
    Document d;
    d.push_object(grid(2, 2));
    d.push_object(square());
    // A table on the page is not enough; with no selection and no edited cell there is no target.
    EXPECT_EQ(ui::table_target(d), std::nullopt);
    d.select_only(1);
    EXPECT_EQ(ui::table_target(d), std::nullopt);  // a path is no table
    d.select_only(0);
    // A table that is selected without an edited cell is worked on at its first cell, row 0 and
    // column 0.
    EXPECT_EQ(ui::table_target(d), (TableTarget{0, 0, 0}));
    d.edit_cell = CellEdit{0, 1, 1};
    // The table is still selected here, so this shows that the edited cell wins over the default
    // first cell.
    EXPECT_EQ(ui::table_target(d), (TableTarget{0, 1, 1}));
}

// Runs the ribbon's two steps together: find the target, then edit there. Inserts go after the
// target's row or column and deletes remove it, so a merely selected table is edited at row 0 or
// column 0.
TEST(TableRibbon, StructureButtonsActAtTheCellAndEndEditing) {
    struct Case {
        const char* name;
        std::optional<CellEdit> edited;  // none: the table is selected
        TableEdit edit;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"+Row below row 3", CellEdit{0, 3, 1}, TableEdit::RowBelow,
         {"r0c0|r0c1", "r1c0|r1c1", "r2c0|r2c1", "r3c0|r3c1", "|", "r4c0|r4c1"}},
        {"+Row on a selected table goes after row 0", std::nullopt, TableEdit::RowBelow,
         {"r0c0|r0c1", "|", "r1c0|r1c1", "r2c0|r2c1", "r3c0|r3c1", "r4c0|r4c1"}},
        {"+Col right of column 0", CellEdit{0, 2, 0}, TableEdit::ColRight,
         {"r0c0||r0c1", "r1c0||r1c1", "r2c0||r2c1", "r3c0||r3c1", "r4c0||r4c1"}},
        {"-Row removes the edited row", CellEdit{0, 2, 1}, TableEdit::DeleteRow,
         {"r0c0|r0c1", "r1c0|r1c1", "r3c0|r3c1", "r4c0|r4c1"}},
        {"-Col on a selected table removes column 0", std::nullopt, TableEdit::DeleteCol,
         {"r0c1", "r1c1", "r2c1", "r3c1", "r4c1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.push_object(grid(5, 2));
        d.select_only(0);
        d.edit_cell = c.edited;
        const auto target = ui::table_target(d);
        // Must be an ASSERT because the target is dereferenced on the next line.
        ASSERT_TRUE(target);
        EXPECT_TRUE(ui::table_edit(d, *target, c.edit));
        EXPECT_EQ(texts(d), c.rows);
        // An insert or delete shifts cells, so an edited position kept across it could name
        // another cell or none.
        EXPECT_EQ(d.edit_cell, std::nullopt);
    }
}

TEST(TableRibbon, AStaleTargetChangesNothingButStillEndsEditing) {
    struct Case {
        const char* name;
        TableTarget target;
    };
    // The table is 3 by 2 at index 0 and the square is at index 1, so the targets fail in turn on
    // row, column, object type and object index.
    const Case cases[] = {
        {"row past the table", {0, 9, 0}},
        {"column past the table", {0, 0, 7}},
        {"object is no longer a table", {1, 0, 0}},
        {"object index past the page", {5, 0, 0}},
    };
    const TableEdit edits[] = {TableEdit::RowBelow, TableEdit::ColRight, TableEdit::DeleteRow, TableEdit::DeleteCol};
    for (const Case& c : cases) {
        for (TableEdit e : edits) {
            SCOPED_TRACE(testing::Message() << c.name << ", edit " << int(e));
            Document d;
            d.push_object(grid(3, 2));
            d.push_object(square());
            // The edited cell is as stale as the target, so ending the edit must work without
            // looking that cell up.
            d.edit_cell = CellEdit{c.target.table, c.target.row, c.target.col};
            // A full copy, so the later comparisons catch a change to any object and the edited
            // cell can be put back.
            const Document before = d;
            EXPECT_FALSE(ui::table_edit(d, c.target, e));
            EXPECT_EQ(d.objects, before.objects);
            EXPECT_EQ(d.edit_cell, std::nullopt);
            // The edit above has already cleared this. Without restoring it, the check after the
            // split would pass even if splitting left editing on.
            d.edit_cell = before.edit_cell;
            EXPECT_FALSE(ui::split_target(d, c.target, {2, 2}));
            EXPECT_EQ(d.objects, before.objects);
            EXPECT_EQ(d.edit_cell, std::nullopt);
            EXPECT_FALSE(ui::set_block_valign(d, c.target, VAlign::Bottom));
            EXPECT_EQ(d.objects, before.objects);
        }
    }
}

// The target cell is replaced by the given number of columns and rows, so a 2 by 2 table grows by
// one less than each count.
TEST(TableRibbon, SplitCutsTheCellIntoTheCounts) {
    struct Case {
        ui::SplitCounts counts;
        std::size_t rows, cols;
    };
    // Counts are columns first, while the expected sizes are rows first: {3, 1} keeps 2 rows and
    // gives 2 + 2 = 4 columns. {1, 1} leaves the size alone but still succeeds and ends editing.
    const Case cases[] = {{{2, 2}, 3, 3}, {{3, 1}, 2, 4}, {{1, 1}, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counts.cols << " x " << c.counts.rows);
        Document d;
        d.push_object(grid(2, 2));
        d.edit_cell = CellEdit{0, 1, 0};
        EXPECT_TRUE(ui::split_target(d, {0, 1, 0}, c.counts));
        const auto& t = *d.objects[0].get_if<TableObject>();
        EXPECT_EQ(t.rows(), c.rows);
        EXPECT_EQ(t.cols(), c.cols);
        EXPECT_EQ(d.edit_cell, std::nullopt);
    }
}

// The block is used only if it belongs to the target's table; otherwise just the target cell is
// set. Its corners may come in either order and are cut to the grid, so 2 to 9 in a 4 by 4 table
// covers 2 and 3.
TEST(TableRibbon, VAlignReachesTheSelectedBlockOfTheSameTableOnly) {
    struct Case {
        const char* name;
        std::optional<CellRange> range;
        TableTarget target;
        std::vector<std::pair<std::size_t, std::size_t>> middle;  // the cells set to Middle
    };
    const Case cases[] = {
        {"block (1,1)-(2,3)", CellRange{0, 1, 1, 2, 3}, {0, 1, 1}, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
        {"corners in either order", CellRange{0, 2, 3, 1, 1}, {0, 0, 0}, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
        {"a block in another table", CellRange{1, 0, 0, 3, 3}, {0, 2, 2}, {{2, 2}}},
        {"no block", std::nullopt, {0, 3, 0}, {{3, 0}}},
        {"a block kept from a larger table is held to the grid", CellRange{0, 2, 2, 9, 9}, {0, 2, 2},
         {{2, 2}, {2, 3}, {3, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.push_object(grid(4, 4));
        // A second, identical table, so alignment that lands in the wrong table is seen.
        d.push_object(grid(4, 4));
        d.cell_range = c.range;
        EXPECT_EQ(ui::shown_valign(d, c.target), VAlign::Top);
        EXPECT_TRUE(ui::set_block_valign(d, c.target, VAlign::Middle));
        for (std::size_t t = 0; t < 2; ++t) {
            const auto& table = *d.objects[t].get_if<TableObject>();
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t col = 0; col < 4; ++col) {
                    // The target is in table 0 in each case, so table 1 must stay at Top
                    // throughout, even when the block lies in it.
                    const bool set = t == 0 && std::ranges::find(c.middle, std::pair{r, col}) != c.middle.end();
                    EXPECT_EQ(table.cells[r][col].valign, set ? VAlign::Middle : VAlign::Top)
                        << "table " << t << " cell " << r << "," << col;
                }
        }
        // With reversed corners the target (0, 0) is outside the block and stays at Top, so Middle
        // here means that the shown value is read from the block, not the target cell.
        EXPECT_EQ(ui::shown_valign(d, c.target), VAlign::Middle);
    }
}

// A finite number is rounded and held to the range: 3.6 gives 4, and 60 in 1 to 50 gives 50.
// Negative input ends at the lower bound instead of wrapping round as unsigned.
TEST(TableRibbon, CountFieldsHoldTheirRangeAndIgnoreWhatIsNoNumber) {
    struct Case {
        double typed;
        std::uint32_t lo, hi;
        std::optional<std::uint32_t> stored;
    };
    // Infinity counts as no number and gives no value, rather than being held to the nearer bound
    // as 60 or -5 would be.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {60, 1, 50, 50},  {0, 1, 50, 1},   {7, 1, 50, 7},
        {3.6, 1, 10, 4},  {-5, 1, 10, 1},  {11, 1, 10, 10},
        {std::nan(""), 1, 50, std::nullopt}, {inf, 1, 50, std::nullopt}, {-inf, 1, 50, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::count_in_range(c.typed, c.lo, c.hi), c.stored) << c.typed;
}

}  // namespace
