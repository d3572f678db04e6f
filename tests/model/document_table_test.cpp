/*
 * Checks the merged-cell table: structural edits, geometry queries, repair of broken grids and row
 * heights worked out from cell text. An anchor cell has spans of at least 1 and the cells it hides
 * have both spans 0; expect_invariants checks that the anchors tile the grid with no gap and no
 * overlap. Fixed cases compare a table with the small text drawing that grid makes of it. Random
 * tests drive edits and damage from a seeded generator, and set the span repair and the merge
 * growth against slower, plainer searches. The layout tests check heights by hand-worked sums and
 * compare reused cell layouts with fresh ones.
 */
#include "model/document_table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "test_layout.h"
#include "text/text_layout.h"

#include "text/text.h"

using document::CellRef;
using document::TableCell;
using document::TableObject;

namespace {

richtext::RichText text_of(const std::string& s, double size = 10) {
    return richtext::RichText::plain(s, 0, size, richtext::default_text_color());
}

// rows × cols cells holding "r.c", 50-point columns, 22-point rows.
TableObject make_table(std::size_t rows, std::size_t cols) {
    // Each cell's text is its own starting position, so after an edit the drawing shows where a
    // cell came from.
    TableObject t;
    t.col_widths.assign(cols, 50.0);
    t.row_heights.assign(rows, 22.0);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<TableCell> row;
        for (std::size_t c = 0; c < cols; ++c) {
            TableCell cell;
            cell.content = text_of(std::to_string(r) + "." + std::to_string(c));
            row.push_back(cell);
        }
        t.cells.push_back(row);
    }
    return t;
}

// One string per row: an anchor as its plain text (paragraphs joined by "/", "_" when empty)
// with "<cols x rows>" when merged, a covered cell as "-".
std::vector<std::string> grid(const TableObject& t) {
    std::vector<std::string> out;
    for (const auto& row : t.cells) {
        std::string s;
        for (const TableCell& c : row) {
            if (!s.empty()) s += " ";
            // A covered cell is drawn without its text, so leftover text in one is invisible here.
            // Only expect_invariants looks for it.
            if (!c.is_anchor()) {
                s += "-";
                continue;
            }
            std::string txt;
            for (std::size_t i = 0; i < c.content.paragraphs.size(); ++i) {
                if (i) txt += "/";
                txt += c.content.paragraphs[i].plain_text();
            }
            s += txt.empty() ? "_" : txt;
            if (c.col_span != 1 || c.row_span != 1)
                s += fmt::format("<{}x{}>", c.col_span, c.row_span);
        }
        out.push_back(s);
    }
    return out;
}

// The grid invariants, and the span invariants that hold after every structural edit.
void expect_invariants(const TableObject& t, const std::string& where, bool covered_cells_empty = true) {
    // A fatal assertion in a helper leaves only the helper, not the test that called it. Loops
    // that go on editing therefore ask HasFatalFailure afterwards.
    ASSERT_TRUE(t.is_well_formed()) << where;
    const std::size_t nr = t.rows(), nc = t.cols();
    // Counts how many anchors lie over each square. A merge of (0,0) to (0,1) in a 2 × 3 table
    // must give 1 everywhere: two squares from the merged anchor and four from the single cells.
    std::vector<std::vector<int>> cover(nr, std::vector<int>(nc, 0));
    for (std::size_t i = 0; i < nr; ++i)
        for (std::size_t j = 0; j < nc; ++j) {
            const TableCell& c = t.cells[i][j];
            // One zero span is enough to make a cell covered, but a sound table has both at zero,
            // so each is checked.
            if (!c.is_anchor()) {
                EXPECT_EQ(c.col_span, 0u) << where;
                EXPECT_EQ(c.row_span, 0u) << where;
                if (covered_cells_empty) {
                    EXPECT_TRUE(c.content.paragraphs.empty()) << where << " covered cell with text at " << i << "," << j;
                }
                continue;
            }
            // These two checks also guard the loops below: an anchor reaching past the edge would
            // index outside cover.
            ASSERT_LE(i + c.row_span, nr) << where << " anchor " << i << "," << j << " past the last row";
            ASSERT_LE(j + c.col_span, nc) << where << " anchor " << i << "," << j << " past the last column";
            for (std::size_t a = i; a < i + c.row_span; ++a)
                for (std::size_t b = j; b < j + c.col_span; ++b) ++cover[a][b];
        }
    // A 0 is a covered cell that no anchor reaches, and a 2 or more means that merged cells
    // overlap.
    for (std::size_t i = 0; i < nr; ++i)
        for (std::size_t j = 0; j < nc; ++j)
            EXPECT_EQ(cover[i][j], 1) << where << " cell " << i << "," << j << " covered " << cover[i][j] << " times";
}

// The table comes from a function so that each case starts from its own new one, and setup merges
// stay apart from the edit being tested.
struct EditCase {
    const char* name;
    std::function<TableObject()> make;
    std::function<void(TableObject&)> edit;
    std::vector<std::string> expect;
};

TableObject merged_2x3() {
    // 3 × 3 with (0,0) merged over two columns and three rows.
    TableObject t = make_table(3, 3);
    // The arguments are row, column, row, column, so the block is rows 0 to 2 by columns 0 to 1.
    // Drawings name columns first: <2x3>.
    t.merge(0, 0, 2, 1);
    return t;
}

}  // namespace

TEST(TableEdits, StructuralEditsKeepTheGrid) {
    const std::vector<EditCase> cases = {
        {"merge two cells of a row", [] { return make_table(2, 3); },
         [](TableObject& t) { t.merge(0, 0, 0, 1); },
         {"0.0/0.1<2x1> - 0.2", "1.0 1.1 1.2"}},
        {"merge with swapped, clamped corners", [] { return make_table(2, 2); },
         [](TableObject& t) { t.merge(9, 1, 0, 0); },
         {"0.0/0.1/1.0/1.1<2x2> -", "- -"}},
        {"merge grows through chained merged cells", [] {
             // In the joined text 2.0 comes straight after 1.0, ahead of 1.1. The cell at (1,0)
             // already held both, and texts are gathered anchor by anchor in row order.
             TableObject t = make_table(4, 4);
             t.merge(1, 0, 2, 0);  // vertical pair in column 0
             t.merge(2, 1, 2, 3);  // three wide in row 2
             return t;
         },
         [](TableObject& t) { t.merge(0, 0, 1, 1); },  // touches (1,0) → row 2 → (2,1) → column 3
         {"0.0/0.1/0.2/0.3/1.0/2.0/1.1/1.2/1.3/2.1/2.2/2.3<4x3> - - -", "- - - -", "- - - -",
          "3.0 3.1 3.2 3.3"}},
        {"merge of one cell changes nothing", [] { return make_table(2, 2); },
         [](TableObject& t) { t.merge(1, 1, 1, 1); },
         {"0.0 0.1", "1.0 1.1"}},
        {"merge that starts outside the table does nothing", [] { return make_table(2, 2); },
         [](TableObject& t) { t.merge(5, 0, 7, 1); },
         {"0.0 0.1", "1.0 1.1"}},
        {"insert row inside a vertically merged cell", [] {
             // Row 1 is in the middle of the merged pair, so the new row adds to its span, 2 to 3,
             // and gets a covered cell in column 0. Only column 1 receives a new empty cell.
             TableObject t = make_table(2, 2);
             t.merge(0, 0, 1, 0);
             return t;
         },
         [](TableObject& t) { t.insert_row(1); },
         {"0.0/1.0<1x3> 0.1", "- _", "- 1.1"}},
        {"insert row past the end appends", [] { return make_table(1, 2); },
         [](TableObject& t) { t.insert_row(99); },
         {"0.0 0.1", "_ _"}},
        {"insert column through a cell two wide and three tall", merged_2x3,
         [](TableObject& t) { t.insert_col(1); },
         {"0.0/0.1/1.0/1.1/2.0/2.1<3x3> - - 0.2", "- - - 1.2", "- - - 2.2"}},
        {"insert column at the merged cell's left edge leaves it alone", merged_2x3,
         [](TableObject& t) { t.insert_col(0); },
         {"_ 0.0/0.1/1.0/1.1/2.0/2.1<2x3> - 0.2", "_ - - 1.2", "_ - - 2.2"}},
        {"delete the row holding a three-row anchor", [] {
             // The merged text goes with its anchor's row. The two cells it covered further down
             // have no anchor left and come back as empty single cells.
             TableObject t = make_table(3, 2);
             t.merge(0, 0, 2, 0);
             return t;
         },
         [](TableObject& t) { t.delete_row(0); },
         {"_ 1.1", "_ 2.1"}},
        {"delete a row inside a merged cell shrinks it", [] {
             // The anchor is in row 0 and stays. Losing row 1 only takes its row span from 3 to 2,
             // and the text is kept.
             TableObject t = make_table(3, 2);
             t.merge(0, 0, 2, 0);
             return t;
         },
         [](TableObject& t) { t.delete_row(1); },
         {"0.0/1.0/2.0<1x2> 0.1", "- 2.1"}},
        {"delete a column inside a merged cell shrinks it", merged_2x3,
         [](TableObject& t) { t.delete_col(1); },
         {"0.0/0.1/1.0/1.1/2.0/2.1<1x3> 0.2", "- 1.2", "- 2.2"}},
        {"delete the column holding a merged anchor", merged_2x3,
         [](TableObject& t) { t.delete_col(0); },
         {"_ 0.2", "_ 1.2", "_ 2.2"}},
        {"delete the only row does nothing", [] { return make_table(1, 2); },
         [](TableObject& t) { t.delete_row(0); },
         {"0.0 0.1"}},
        {"delete the only column does nothing", [] { return make_table(2, 1); },
         [](TableObject& t) { t.delete_col(0); },
         {"0.0", "1.0"}},
        {"delete out of range does nothing", [] { return make_table(2, 2); },
         [](TableObject& t) {
             // Index 2 is the first one past the end of two rows, and 7 is far outside. Both calls
             // have to leave the table alone.
             t.delete_row(2);
             t.delete_col(7);
         },
         {"0.0 0.1", "1.0 1.1"}},
        {"split restores single cells", merged_2x3,
         [](TableObject& t) { t.split(0, 0); },
         {"0.0/0.1/1.0/1.1/2.0/2.1 _ 0.2", "_ _ 1.2", "_ _ 2.2"}},
        {"split of a covered or single cell does nothing", merged_2x3,
         [](TableObject& t) {
             // The cell at (1,1) is hidden under the merged one, and a split there must not act on
             // its anchor.
             t.split(1, 1);
             t.split(0, 2);
         },
         {"0.0/0.1/1.0/1.1/2.0/2.1<2x3> - 0.2", "- - 1.2", "- - 2.2"}},
        {"split_cell into 2 × 2", [] { return make_table(2, 2); },
         [](TableObject& t) { t.split_cell(0, 1, 2, 2); },
         {"0.0<1x2> 0.1 _", "- _ _", "1.0 1.1<2x1> -"}},
        {"split_cell on a merged cell unmerges and ignores counts", merged_2x3,
         [](TableObject& t) { t.split_cell(0, 0, 5, 5); },
         {"0.0/0.1/1.0/1.1/2.0/2.1 _ 0.2", "_ _ 1.2", "_ _ 2.2"}},
        {"split_cell of a covered cell does nothing", merged_2x3,
         [](TableObject& t) { t.split_cell(1, 0, 2, 2); },
         {"0.0/0.1/1.0/1.1/2.0/2.1<2x3> - 0.2", "- - 1.2", "- - 2.2"}},
    };
    for (const EditCase& c : cases) {
        TableObject t = c.make();
        // Checking the start as well means that a broken setup is reported as such and not blamed
        // on the edit.
        expect_invariants(t, std::string(c.name) + " (before)");
        c.edit(t);
        expect_invariants(t, c.name);
        EXPECT_EQ(grid(t), c.expect) << c.name;
        // Heights are kept in a separate list, so row edits have to add and remove entries there
        // too.
        EXPECT_EQ(t.row_heights.size(), t.rows()) << c.name;
    }
}

TEST(TableEdits, RandomEditSequencesKeepTheGrid) {
    // A fixed pseudo-random sequence of every structural edit, checking after each step.
    TableObject t = make_table(4, 4);
    // The seed must not be 0: shifting and xoring 0 gives 0 again, and the generator would never
    // leave it.
    std::uint32_t x = 12345;
    auto next = [&x](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    };
    for (int step = 0; step < 400; ++step) {
        // Asking for up to rows() + 1 makes two of the possible values lie past the end, so
        // out-of-range edits are part of the mix. The column does the same.
        const std::size_t r = next(std::uint32_t(t.rows() + 2)), c = next(std::uint32_t(t.cols() + 2));
        const std::size_t r2 = next(std::uint32_t(t.rows() + 1)), c2 = next(std::uint32_t(t.cols() + 1));
        const std::uint32_t op = next(8);
        switch (op) {
            case 0: t.insert_row(r); break;
            case 1: t.insert_col(c); break;
            // Deletes are held back at three rows or columns, which leaves room for merges to
            // overlap. Inserts have no such limit, hence the size stop after the check.
            case 2: if (t.rows() > 3) t.delete_row(r); break;
            case 3: if (t.cols() > 3) t.delete_col(c); break;
            case 4: t.merge(r, c, r2, c2); break;
            case 5: t.split(r, c); break;
            case 6: t.split_cell(r, c, next(3) + 1, next(3) + 1); break;
            case 7: t.set_range_valign(r, c, r2, c2, richtext::VAlign::Bottom); break;
        }
        expect_invariants(t, "step " + std::to_string(step) + " op " + std::to_string(op));
        // A fatal failure ends the run at once, since later edits on a broken grid would only
        // repeat the news. The size limit keeps the cell-by-cell check short.
        if (HasFatalFailure() || t.rows() > 40 || t.cols() > 40) break;
    }
}

TEST(TableEdits, InsertedSizes) {
    TableObject t = make_table(2, 2);
    t.col_widths = {30, 40};
    // A new column takes a neighbour's width. At 0 it copies the 30 that stood first; 99 is
    // brought back to the end and copies the last 40.
    t.insert_col(0);
    t.insert_col(99);
    EXPECT_EQ(t.col_widths, (std::vector<double>{30, 30, 40, 40}));

    // With no column to copy a width from, the new one gets 72.
    TableObject empty;
    empty.insert_col(0);
    EXPECT_EQ(empty.col_widths, std::vector<double>{72.0});

    // Rows differ from columns here: the new row starts at 22 whatever its neighbours measure.
    TableObject r = make_table(2, 1);
    r.row_heights = {30, 31};
    r.insert_row(1);
    EXPECT_EQ(r.row_heights, (std::vector<double>{30, 22, 31}));
    EXPECT_TRUE(r.row_min.empty());
    // The list of minimum heights may be shorter than the table. Inserting at row 3 puts the new
    // 22 after the only entry, and deleting row 0 then removes the 5.
    r.row_min = {5};
    r.insert_row(3);
    EXPECT_EQ(r.row_min, (std::vector<double>{5, 22}));
    r.delete_row(0);
    EXPECT_EQ(r.row_min, std::vector<double>{22});
}

TEST(TableEdits, NewCellsTakeTheTableTextStyle) {
    TableObject t = make_table(3, 2);
    const color::Hsva red = color::Hsva::from_srgb(200, 0, 0);
    // Font, size and colour all differ from what text_of uses, so the new cell can have got them
    // only from this first cell.
    t.cells[0][0].content = richtext::RichText::plain("x", 7, 9.5, red);
    t.merge(1, 1, 2, 1);
    t.delete_row(1);  // the merged anchor goes; the cell it covered becomes fresh
    const TableCell& fresh = t.cells[1][1];
    ASSERT_TRUE(fresh.is_anchor());
    // An empty cell still needs one paragraph with one empty run, because the run is what holds
    // the font, size and colour.
    ASSERT_EQ(fresh.content.paragraphs.size(), 1u);
    ASSERT_EQ(fresh.content.paragraphs[0].runs.size(), 1u);
    const richtext::TextRun& run = fresh.content.paragraphs[0].runs[0];
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.font, 7u);
    EXPECT_EQ(run.size, 9.5);
    EXPECT_EQ(run.color, red);

    // Without any anchor text run the defaults apply.
    TableObject bare = make_table(1, 1);
    // With the paragraphs gone there is no run to copy from. The size that comes back is the
    // default 16, not the 10 that make_table wrote.
    bare.cells[0][0].content.paragraphs.clear();
    const document::TableTextStyle st = bare.text_style();
    EXPECT_EQ(st.font, 0u);
    EXPECT_EQ(st.size, 16.0);
    EXPECT_EQ(st.color, richtext::default_text_color());
}

TEST(TableEdits, MergeKeepsTopLeftParagraphsAndDropsEmptyOnes) {
    TableObject t = make_table(1, 3);
    t.cells[0][0].content = text_of("");  // empty top-left keeps its empty paragraph
    richtext::RichText two = text_of("keep");
    two.paragraphs.push_back(text_of("").paragraphs[0]);  // all runs empty: dropped
    t.cells[0][1].content = two;
    t.merge(0, 0, 0, 2);
    // The leading "/" is the top-left cell's empty paragraph, which stays. Then come "keep" and
    // "0.2"; the empty paragraph that followed "keep" is gone, or there would be two slashes
    // between them.
    EXPECT_EQ(grid(t), std::vector<std::string>{"/keep/0.2<3x1> - -"});
}

TEST(TableEdits, SplitCellWidthsAndCaps) {
    TableObject t = make_table(2, 1);
    t.col_widths = {30};
    // The counts are columns first, then rows. Three equal parts of 30 would be 10 wide, below the
    // 24-point floor, so each becomes 24 and the table grows from 30 to 72.
    t.split_cell(0, 0, 3, 1);
    EXPECT_EQ(t.col_widths, (std::vector<double>{24, 24, 24}));
    expect_invariants(t, "3 parts");
    // The other row stays one cell over the new columns.
    EXPECT_EQ(grid(t)[1], "1.0<3x1> - -");

    TableObject wide = make_table(1, 1);
    wide.col_widths = {5000};
    // The 60 parts asked for are cut to 50 before the width is shared out, so each gets 5000 / 50
    // = 100.
    wide.split_cell(0, 0, 60, 1);
    EXPECT_EQ(wide.cols(), 50u);
    EXPECT_DOUBLE_EQ(wide.col_widths[0], 100.0);

    TableObject tall = make_table(1, 2);
    tall.row_heights = {440};
    tall.split_cell(0, 0, 1, 60);
    EXPECT_EQ(tall.rows(), 50u);
    EXPECT_DOUBLE_EQ(tall.row_heights[0], 22.0);  // 440 / 50 is below the 22-point floor
    EXPECT_EQ(tall.cells[0][1].row_span, 50u);    // the neighbour column stays one cell
    expect_invariants(tall, "50 rows");
}

TEST(TableEdits, SetRangeValign) {
    TableObject t = merged_2x3();
    // The corners may come in either order, so this is rows 1 to 2 by columns 1 to 2. Two of those
    // four squares belong to the merged cell, whose anchor at (0,0) is outside, so only (1,2) and
    // (2,2) change.
    t.set_range_valign(2, 2, 1, 1, richtext::VAlign::Middle);
    EXPECT_EQ(t.cells[0][0].valign, richtext::VAlign::Top);  // anchor outside the range
    EXPECT_EQ(t.cells[1][1].valign, richtext::VAlign::Top);  // covered cells keep theirs
    EXPECT_EQ(t.cells[1][2].valign, richtext::VAlign::Middle);
    EXPECT_EQ(t.cells[2][2].valign, richtext::VAlign::Middle);
    EXPECT_EQ(t.cells[0][2].valign, richtext::VAlign::Top);
    // A range that starts past the last row is ignored. Pulling it back to row 2 would have set
    // cells there to Bottom.
    t.set_range_valign(3, 0, 9, 9, richtext::VAlign::Bottom);
    for (const auto& row : t.cells)
        for (const TableCell& c : row) EXPECT_NE(c.valign, richtext::VAlign::Bottom);
}

TEST(TableGeometry, BoundariesRectsAndHits) {
    TableObject t = make_table(2, 3);
    t.col_widths = {10, 20, 30};
    t.row_heights = {5, 7};
    // There is one more edge than there are columns: a leading 0, then the running sums 10, 30 and
    // 60. Column c lies between entries c and c + 1.
    EXPECT_EQ(t.col_x(), (std::vector<double>{0, 10, 30, 60}));
    EXPECT_EQ(t.row_y(), (std::vector<double>{0, 5, 12}));
    t.merge(0, 1, 1, 2);
    // The rectangle is left, top, right, bottom. Columns 1 and 2 run from 10 to 60, and both rows
    // from 0 to 12.
    EXPECT_EQ(t.cell_rect(0, 1), (geom::Rect{10, 0, 60, 12}));
    EXPECT_EQ(t.cell_rect(1, 2), (geom::Rect{30, 5, 60, 12}));  // a covered cell: its own square
    EXPECT_FALSE(t.cell_rect(2, 0));
    EXPECT_FALSE(t.cell_rect(0, 3));

    EXPECT_EQ(t.anchor_of(1, 2), (CellRef{0, 1}));
    EXPECT_EQ(t.anchor_of(1, 0), (CellRef{1, 0}));
    EXPECT_FALSE(t.anchor_of(5, 5));

    // A cell owns its left and top edges but not its right and bottom ones, so x = 0 hits while x
    // = 60 and y = 12 miss. The point (45, 8) is over a covered square and gives the anchor (0,1).
    // NaN compares false with everything, so it needs a defined miss.
    struct Hit {
        double x, y;
        std::optional<CellRef> cell;
    } hits[] = {
        {0, 0, CellRef{0, 0}},   {9.99, 11.9, CellRef{1, 0}}, {45, 8, CellRef{0, 1}},
        {60, 1, std::nullopt},   {1, 12, std::nullopt},       {-0.1, 1, std::nullopt},
        {1, -1, std::nullopt},   {NAN, 1, std::nullopt},
    };
    for (const Hit& h : hits) EXPECT_EQ(t.cell_at_local(h.x, h.y), h.cell) << h.x << "," << h.y;
}

TEST(TableRepair, DamagedTablesAreRepairedAndNeverReadOutOfRange) {
    TableObject t = make_table(3, 3);
    t.cells[0].pop_back();                           // short row
    t.cells[1].push_back(t.cells[1][0]);             // long row
    t.cells[2][0].row_span = 4000000000u;            // anchor far past the end
    t.cells[2][0].col_span = 4000000000u;
    t.cells[0][0] = TableObject::blank_covered_cell();  // covered cell without anchor
    t.row_heights = {22};                            // one height for three rows
    EXPECT_FALSE(t.is_well_formed());

    // Queries on the damaged table stay in range.
    EXPECT_FALSE(t.cell_rect(0, 2));
    // No anchor reaches this covered cell, so the query gives the cell itself.
    EXPECT_EQ(t.anchor_of(0, 0), (CellRef{0, 0}));
    EXPECT_FALSE(t.anchor_of(0, 2));
    (void)t.cell_at_local(5, 5);

    // Repair pads the short row, cuts the long one and fills the missing heights with 22. The lone
    // covered cell becomes an empty one, and the cell with the huge spans ends up single, so its
    // neighbours 2.1 and 2.2 keep their own places and texts.
    t.repair();
    expect_invariants(t, "repaired");
    EXPECT_EQ(t.row_heights, (std::vector<double>{22, 22, 22}));
    EXPECT_EQ(grid(t), (std::vector<std::string>{"_ 0.1 _", "1.0 1.1 1.2", "2.0 2.1 2.2"}));

    // Two merged cells that share a cell (as only a damaged file can hold) are both unmerged,
    // keeping their texts; the cells they alone covered become fresh.
    TableObject overlap = make_table(2, 3);
    overlap.cells[0][1].row_span = 2;  // covers (1,1)
    overlap.cells[1][0].col_span = 2;  // covers (1,1) too
    overlap.cells[1][1] = TableObject::blank_covered_cell();
    overlap.repair();
    // Only (1,1) was claimed twice. Once both claims are dropped it has no anchor and is refilled,
    // which is the single "_" in the drawing.
    expect_invariants(overlap, "overlap repaired");
    EXPECT_EQ(grid(overlap), (std::vector<std::string>{"0.0 0.1 0.2", "1.0 _ 1.2"}));

    // Edits on a damaged table repair it first.
    TableObject d = make_table(2, 2);
    d.cells[1].clear();
    d.row_heights.clear();
    d.merge(0, 0, 1, 1);
    expect_invariants(d, "merge on damaged");
    TableObject e = make_table(2, 2);
    // Row 0 now has five cells for two columns, so the insert has to cut it back before it can
    // append.
    e.cells[0].resize(5);
    e.insert_col(9);
    expect_invariants(e, "insert on damaged");
}

TEST(TableEquality, IgnoresLayoutsAndRowHeights) {
    TableObject a = make_table(2, 2), b = a;
    // Row heights and layouts are worked out from the contents, so a difference in them alone must
    // not make two tables unequal. The alignment set further down is real content and must.
    b.row_heights = {1, 2};
    b.cells[0][0].layout = std::make_shared<const text_layout::LaidOut>();
    EXPECT_EQ(a, b);
    b.cells[0][0].valign = richtext::VAlign::Bottom;
    EXPECT_NE(a, b);
}

TEST(TableLayout, RowHeightsFollowContents) {
    test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;
    TableObject t = make_table(3, 2);  // 10-point text: one line is 10 high, 5 per character
    t.inset = 2;
    // Three kinds of entry at once: a number below the smallest height, one that is not a number,
    // and none at all for row 2. None may break the sums, and here the text decides each height.
    t.row_min = {1, NAN};
    t.cells[0][0].content = text_of("");
    t.cells[0][1].content = text_of("");
    t.cells[1][0].content = text_of("");
    t.cells[1][1].content = text_of("");
    // Row 2: 24 characters in a 50-point column (46 wide inside): 9 per line, 3 lines, 30 + 4.
    t.cells[2][0].content = text_of("abcdefghijklmnopqrstuvwx");
    t.relayout_cells(fonts, {});
    // Row 0: row_min 1 gives the base 3, but one empty line needs 10 + 4.
    EXPECT_EQ(t.row_heights, (std::vector<double>{14, 14, 34}));
    ASSERT_TRUE(t.cells[2][0].layout);
    EXPECT_EQ(t.cells[2][0].layout->lines.size(), 3u);
    // The column's 50 points less the inset of 2 on both sides.
    EXPECT_EQ(t.cells[2][0].layout->width, 46);

    // A cell merged over rows 0 and 1 that needs 5 lines (50 + 4) grows row 1 only.
    t.merge(0, 1, 1, 1);
    // Each U+2028 breaks the line without starting a paragraph, so this is five lines, 50 + 4 = 54
    // points. Row 0 keeps its 14 and the last row spanned takes the rest, 54 − 14 = 40.
    t.cells[0][1].content = text_of("a\u2028b\u2028c\u2028d\u2028e");
    t.relayout_cells(fonts, {});
    EXPECT_EQ(t.row_heights, (std::vector<double>{14, 40, 34}));
    EXPECT_FALSE(t.cells[1][1].layout);  // covered cells are not laid out

    // Base heights alone: row_min 1 gives 3, a row without an entry 22.
    TableObject b = make_table(2, 1);
    // One line of 10 with −10 above and below needs −10 points, so the text cannot raise the row.
    b.inset = -10;  // negative padding lets the base show through
    b.row_min = {1};
    b.relayout_cells(fonts, {});
    EXPECT_EQ(b.row_heights, (std::vector<double>{3, 22}));
}

// Tables are laid out again every frame: a cell whose text, width and fonts are unchanged keeps
// its layout, while an edited cell or a resized column is laid out again as a fresh table would be.
TEST(TableLayout, OnlyChangedCellsAreLaidOutAgain) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", path, 0}});
    // Reusing a layout needs a font whose data can be read, so the test is skipped where this one
    // is missing.
    if (!fonts.font_data(0)) GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Case {
        const char* what;
        void (*change)(TableObject&);
        std::vector<bool> laid_out_again;  // cells (0,0) (0,1) (1,0) (1,1)
    };
    // The flags follow from what a cell's layout depends on. Widening column 1 touches only cells
    // 1 and 3, while the inset narrows the text width in all four. A dropped layout has to be made
    // again even though neither text nor width changed.
    const Case cases[] = {
        {"nothing changed", [](TableObject&) {}, {false, false, false, false}},
        {"a letter typed", [](TableObject& t) { t.cells[1][1].content.paragraphs[0].runs[0].text += "f"; },
         {false, false, false, true}},
        {"a column widened", [](TableObject& t) { t.col_widths[1] = 130; }, {false, true, false, true}},
        {"the inset grown", [](TableObject& t) { t.inset = 6; }, {true, true, true, true}},
        {"a layout dropped", [](TableObject& t) { t.cells[0][0].layout.reset(); }, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableObject t = make_table(2, 2);
        t.inset = 2;
        for (auto& row : t.cells)
            for (TableCell& cell : row) cell.content = text_of("a cell with words that wrap");
        t.relayout_cells(fonts, {});
        // Holding the old memos keeps them alive, so a new memo cannot be given a freed one's
        // address and pass for unchanged.
        std::vector<std::shared_ptr<const text_layout::LayoutMemo>> memos;
        for (const auto& row : t.cells)
            for (const TableCell& cell : row) memos.push_back(cell.layout_memo);
        c.change(t);
        // Copied after the change and then stripped of layouts and memos, so the copy must be laid
        // out from nothing. It shows what the reused layouts have to equal.
        TableObject fresh = t;
        for (auto& row : fresh.cells)
            for (TableCell& cell : row) cell.layout.reset(), cell.layout_memo.reset();
        fresh.relayout_cells(fonts, {});
        t.relayout_cells(fonts, {});
        for (std::size_t k = 0; k < 4; ++k) {
            const TableCell& cell = t.cells[k / 2][k % 2];
            // Another pointer means that the cell was laid out again. This catches both needless
            // work and a stale layout that was kept.
            EXPECT_EQ(cell.layout_memo != memos[k], c.laid_out_again[k]) << "cell " << k;
            ASSERT_TRUE(cell.layout);
            // Compares the layouts themselves and not the pointers, as the two tables never share
            // a newly made one.
            EXPECT_EQ(*cell.layout, *fresh.cells[k / 2][k % 2].layout) << "cell " << k;
        }
        EXPECT_EQ(t.row_heights, fresh.row_heights);
    }
}

namespace {

// The span repair as a search over every anchor above and to the left of each covered cell:
// the reference the linear repair must agree with.
void reference_normalize(TableObject& t) {
    // Taken once before the loops, so cells replaced along the way cannot alter it.
    const TableCell fresh = t.fresh_cell();
    const std::size_t nr = t.rows(), nc = t.cols();
    // Row order matters: when a covered cell is looked up, the anchors above and to its left
    // already have their spans cut to the table. A cell refilled earlier covers just its own
    // square.
    for (std::size_t r = 0; r < nr; ++r)
        for (std::size_t c = 0; c < nc; ++c) {
            TableCell& cell = t.cells[r][c];
            if (cell.is_anchor()) {
                // The minimum is taken in 64 bits and is never larger than the span itself, so the
                // cast back to 32 bits loses nothing. At column 2 of 3, a span of 4 becomes 1.
                cell.col_span = std::uint32_t(std::min<std::uint64_t>(cell.col_span, nc - c));
                cell.row_span = std::uint32_t(std::min<std::uint64_t>(cell.row_span, nr - r));
                continue;
            }
            bool found = false;
            // The index is tested and then lowered, so the loop runs from r down to 0 and stops
            // without an unsigned value wrapping round.
            for (std::size_t i = r + 1; i-- > 0 && !found;)
                for (std::size_t j = c + 1; j-- > 0 && !found;) {
                    const TableCell& a = t.cells[i][j];
                    // The loops keep i and j at or before the cell, so only the far edges need a
                    // test. An anchor at (0,1) with spans 2 × 2 reaches (1,2), since 2 < 3 and 1 <
                    // 2.
                    found = a.is_anchor() && c < j + a.col_span && r < i + a.row_span;
                }
            if (!found) cell = fresh;
        }
}

}  // namespace

TEST(TableRepair, LinearSpanRepairMatchesTheSearch) {
    std::uint32_t x = 777;
    auto next = [&x](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    };
    for (int round = 0; round < 200; ++round) {
        TableObject t = make_table(1 + next(7), 1 + next(7));
        for (auto& row : t.cells)
            for (TableCell& c : row) {
                // A quarter of the cells on average become blank covered ones, a quarter get
                // random spans, a quarter lose only the row span, and kind 3 leaves the cell as it
                // was.
                const std::uint32_t kind = next(4);
                if (kind == 0) c = TableObject::blank_covered_cell();
                if (kind == 1) {
                    c.col_span = next(4) + 1;
                    c.row_span = next(4) + 1;
                }
                if (kind == 2) c.row_span = 0;  // half-covered: still a covered cell
            }
        TableObject expect = t;
        reference_normalize(expect);
        // The result is held against the search and not against expect_invariants, because this
        // step alone may leave anchors that overlap. Sorting those out is left to repair, as the
        // overlap test above shows.
        t.normalize_spans();
        ASSERT_EQ(grid(t), grid(expect)) << "round " << round;
    }
}

TEST(TableRepair, RandomDamageNeverReadsOutOfRange) {
    std::uint32_t x = 4242;
    auto next = [&x](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    };
    // The largest value wraps round when a position is added to it in 32 bits. 7 reaches past the
    // edge of these tables, which have at most five rows and columns.
    const std::uint32_t spans[] = {0, 1, 2, 3, 7, 0xFFFFFFFFu};
    for (int round = 0; round < 150; ++round) {
        TableObject t = make_table(1 + next(5), 1 + next(5));
        for (auto& row : t.cells) {
            // Rows get 0 to 6 cells whatever the column count, so a table can have empty, short
            // and long rows together.
            row.resize(next(7));
            for (TableCell& c : row) {
                c.col_span = spans[next(6)];
                c.row_span = spans[next(6)];
            }
        }
        t.row_heights.resize(next(7), 10.0);
        // About one table in three is left with no columns at all while its rows may still hold
        // cells.
        if (next(3) == 0) t.col_widths.clear();
        // Queries on the damaged table.
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t c = 0; c < 8; ++c) {
                (void)t.anchor_of(r, c);
                (void)t.cell_rect(r, c);
            }
        (void)t.cell_at_local(5, 5);
        // One edit, which repairs first; then the grid must hold.
        const std::size_t a = next(8), b = next(8), c = next(8), d = next(8);
        switch (next(8)) {
            case 0: t.insert_row(a); break;
            case 1: t.insert_col(a); break;
            case 2: t.delete_row(a); break;
            case 3: t.delete_col(a); break;
            case 4: t.merge(a, b, c, d); break;
            case 5: t.split(a, b); break;
            // The counts run from 0 to 3, so a split into zero parts has to be survived too.
            case 6: t.split_cell(a, b, next(4), next(4)); break;
            case 7: t.repair(); break;
        }
        // Text a damaged file left in covered cells is kept, though not shown.
        expect_invariants(t, "round " + std::to_string(round), false);
        if (HasFatalFailure()) return;
    }
}

namespace {

// The merge rectangle grown pass by pass, each pass against the rectangle as it stood at its
// start, over every anchor of the table: the reference the merge must agree with.
std::array<std::size_t, 4> reference_merge_rect(const TableObject& t, std::size_t r0, std::size_t c0, std::size_t r1,
                                                std::size_t c1) {
    // The first corner must lie inside the table, which the caller sees to; only the far one is
    // clamped. The table needs at least one row and column, or the subtraction of 1 would wrap.
    std::size_t top = std::min(r0, r1), left = std::min(c0, c1);
    std::size_t bottom = std::min(std::max(r0, r1), t.rows() - 1), right = std::min(std::max(c0, c1), t.cols() - 1);
    for (bool changed = true; changed;) {
        changed = false;
        // Overlap is judged against this copy while the live edges grow. An anchor that touches
        // only the newly gained area waits for the next pass, which is certain to come because
        // growth sets changed.
        const std::size_t t0 = top, l0 = left, b0 = bottom, r0_ = right;
        for (std::size_t i = 0; i < t.rows(); ++i)
            for (std::size_t j = 0; j < t.cols(); ++j) {
                const TableCell& a = t.cells[i][j];
                if (!a.is_anchor()) continue;
                // The last row and column the anchor covers, counted inclusively. The spans are at
                // least 1 here, so a single cell ends where it starts.
                const std::size_t ar = i + a.row_span - 1, ac = j + a.col_span - 1;
                if (ac < l0 || j > r0_ || ar < t0 || i > b0) continue;
                // Only an anchor that sticks out of the rectangle calls for another pass. The
                // edges never shrink and cannot leave the table, so the loop ends.
                if (i < top || j < left || ar > bottom || ac > right) changed = true;
                top = std::min(top, i);
                left = std::min(left, j);
                bottom = std::max(bottom, ar);
                right = std::max(right, ac);
            }
    }
    return {top, left, bottom, right};
}

}  // namespace

TEST(TableEdits, MergeGrowthMatchesThePassByPassSearch) {
    std::uint32_t x = 99;
    auto next = [&x](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    };
    for (int round = 0; round < 300; ++round) {
        TableObject t = make_table(3 + next(6), 3 + next(6));
        // Six random merges first, so that the merge under test often runs into existing merged
        // cells and has to grow. Their far corners may lie past the edge and are clamped.
        for (int k = 0; k < 6; ++k) {
            const std::size_t r = next(std::uint32_t(t.rows())), c = next(std::uint32_t(t.cols()));
            t.merge(r, c, r + next(3), c + next(3));
        }
        // The first corner is kept inside, since a merge that starts outside does nothing. The
        // second may lie up to two places past the last index, to test the clamping.
        const std::size_t r0 = next(std::uint32_t(t.rows())), c0 = next(std::uint32_t(t.cols()));
        const std::size_t r1 = next(std::uint32_t(t.rows() + 2)), c1 = next(std::uint32_t(t.cols() + 2));
        // Worked out before the merge, from the spans as they were; afterwards the old anchors are
        // gone.
        const auto [top, left, bottom, right] = reference_merge_rect(t, r0, c0, r1, c1);
        const TableObject before = t;
        t.merge(r0, c0, r1, c1);
        expect_invariants(t, "round " + std::to_string(round));
        const TableCell& a = t.cells[top][left];
        // A rectangle of one square means there was nothing to join, so the drawing must be the
        // same as before. Otherwise the anchor is at the top left and spans the whole rectangle:
        // rows 1 to 3 give a row span of 3.
        if (top == bottom && left == right) {
            EXPECT_EQ(grid(t), grid(before)) << "round " << round;
        } else {
            EXPECT_EQ(a.row_span, bottom - top + 1) << "round " << round;
            EXPECT_EQ(a.col_span, right - left + 1) << "round " << round;
        }
        // The span checks do not stop the test by themselves, so this asks for any failure and
        // ends at the first round that differs.
        if (HasFailure()) return;
    }
}
