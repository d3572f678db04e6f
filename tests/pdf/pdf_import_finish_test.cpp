// Page finishing: culling, ruled tables and their cells, background samples, text frames and
// paragraph backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include "interp_fixture.h"
#include "render/image_io.h"
#include "test_layout.h"

namespace {

using namespace interp_fixture;
using namespace pdf_import;
using document::Object;
using document::TableObject;
using document::VectorPath;

// A form's own font, for text it shows.
const std::string kFormFont = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// An open red stroke with two anchors and no fill. The colour matters to the border checks, which
// expect a table to take it over from its rulings.
Object line(double x0, double y0, double x1, double y1, double width = 1) {
    VectorPath p = paint_path({}, color::Hsva::from_srgb(200, 0, 0), width, false, true, std::nullopt);
    p.anchors = {{{x0, y0}, {}, {}}, {{x1, y1}, {}, {}}};
    return p;
}

// A closed rectangle, filled with `fill` when given, stroked when `stroke`.
Object rect(double x0, double y0, double x1, double y1, std::optional<color::Hsva> fill, bool stroke = false) {
    // The default colour passed when there is no fill is only a placeholder; the has_value flag
    // decides whether the path counts as filled.
    VectorPath p = paint_path(fill.value_or(color::Hsva{}), color::Hsva::from_srgb(0, 0, 200), 1, fill.has_value(),
                              stroke, std::nullopt);
    // Four corners in order around the box; the closed flag supplies the last side, so the first
    // corner is not repeated.
    p.anchors = {{{x0, y0}, {}, {}}, {{x1, y0}, {}, {}}, {{x1, y1}, {}, {}}, {{x0, y1}, {}, {}}};
    p.closed = true;
    return p;
}

// A fragment whose centre lies at (cx, cy): 5 points a character, ascent 5.
Frag frag(std::string text, double cx, double cy, double size = 10) {
    Frag f;
    // The width is taken before the text is moved from, since its size could no longer be relied
    // on afterwards.
    f.width = 5.0 * static_cast<double>(text.size());
    f.text = std::move(text);
    f.size = size;
    f.ascent = 5;
    f.height = size;
    f.x = cx - f.width / 2;
    // The baseline lies 0.4 of the ascent, here 2 points, below the centre, as y grows downwards.
    // A one-letter fragment centred at (52.5, 126) thus starts at x 50 on baseline 128.
    f.y = cy + 0.4 * f.ascent;
    return f;
}

// Horizontal lines at the ys from x0 to x1, vertical lines at the xs from y0 to y1.
std::vector<Object> grid(const std::vector<double>& ys, const std::vector<double>& xs, double width = 1) {
    // Both lists must hold at least one position, because their first and last entries set how far
    // the crossing lines reach. Three ys and three xs give 6 objects, the number the cases expect
    // to find left when no table is made.
    std::vector<Object> out;
    for (double y : ys) out.push_back(line(xs.front(), y, xs.back(), y, width));
    for (double x : xs) out.push_back(line(x, ys.front(), x, ys.back(), width));
    return out;
}

std::vector<double> steps(double from, double step, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(from + step * i);
    return v;
}

// Looks at the given list only and does not go into groups, so a form's contents are counted by
// passing its children.
template <class T>
std::size_t count(const std::vector<Object>& objects) {
    return static_cast<std::size_t>(std::ranges::count_if(objects, [](const Object& o) { return o.get_if<T>(); }));
}

// Wraps bare objects in the form finish takes, with the second member null. The list is taken by
// value so that its objects can be moved out.
std::vector<Produced> produced(std::vector<Object> objects) {
    std::vector<Produced> out;
    for (Object& o : objects) out.push_back({std::move(o), nullptr});
    return out;
}

TEST(PdfTables, RuledGridsWithTextBecomeTables) {
    struct Case {
        const char* name;
        std::vector<Object> objects;
        std::vector<Frag> frags;
        // What is expected after extraction: the tables found, then the objects and fragments
        // nobody took. The rows and columns are compared only if there is a table, so the other
        // cases leave them at 0.
        std::size_t tables, objects_left, frags_left;
        std::size_t rows = 0, cols = 0;
    };
    const std::vector<double> r3 = {100, 120, 140}, c3 = {100, 130, 160};
    const std::vector<Frag> four = {frag("a", 115, 110), frag("b", 145, 110), frag("c", 115, 130), frag("d", 145, 130)};
    auto plus = [](std::vector<Object> a, std::vector<Object> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The 6 grid lines are filled up to 4,001 with lines far to the right of the grid. The grid
    // alone would be a table, as the first case shows, so only the number of segments can prevent
    // it.
    std::vector<Object> many = grid(r3, c3);
    for (int i = 0; many.size() < 4001; ++i) many.push_back(line(400, 300 + 7 * i, 500, 300 + 7 * i));
    // Several cases stand in pairs on either side of a limit: 31 or 32 rulings one way, a gap of 2
    // or 2.01 at a crossing, a ruling of 4.01 or 4 points. In the 2.01 case the bottom line joins
    // nothing, which leaves a single closed cell, and that is no table, just like the lone box. A
    // bar from y 99.5 to 100.5 acts as a line at 100.
    const std::vector<Case> cases = {
        {"3 × 3 lines with text in 4 cells", grid(r3, c3), four, 1, 0, 0, 2, 2},
        {"the same without text", grid(r3, c3), {frag("out", 300, 300)}, 0, 6, 1},
        {"a lone box", {rect(100, 100, 160, 140, std::nullopt, true)}, {frag("in", 130, 120)}, 0, 1, 1},
        {"three segments", {line(100, 100, 160, 100), line(100, 120, 160, 120), line(100, 100, 100, 120)},
         {frag("in", 130, 110)}, 0, 3, 1},
        {"31 × 31 rulings", grid(steps(0, 10, 31), steps(0, 10, 31)), {frag("x", 5, 5)}, 1, 0, 0, 30, 30},
        {"32 × 31 rulings", grid(steps(0, 10, 32), steps(0, 10, 31)), {frag("x", 5, 5)}, 0, 63, 1},
        {"4,001 segments", many, four, 0, 4001, 4},
        {"a line 2 short of its crossing joins",
         plus(grid({100, 120}, {100, 160}), {line(102, 140, 158, 140), line(100, 120, 100, 140), line(160, 120, 160, 140)}),
         {frag("a", 130, 110), frag("b", 130, 130)}, 1, 0, 0, 2, 1},
        {"2.01 short does not",
         plus(grid({100, 120}, {100, 160}),
              {line(102.01, 140, 157.99, 140), line(100, 120, 100, 140), line(160, 120, 160, 140)}),
         {frag("a", 130, 110), frag("b", 130, 130)}, 0, 7, 2},
        {"a ruling 4.01 long", plus(grid({100, 110}, {100, 115}), {line(100, 105, 104.01, 105)}), {frag("a", 110, 103)},
         1, 0, 0, 2, 1},
        {"4 long is none", plus(grid({100, 110}, {100, 115}), {line(100, 105, 104, 105)}), {frag("a", 110, 103)}, 0, 5, 1},
        {"filled 200 × 1 bars are rulings",
         plus({rect(0, 99.5, 200, 100.5, color::Hsva{0, 0, 0, 1}), rect(0, 119.5, 200, 120.5, color::Hsva{0, 0, 0, 1}),
               rect(0, 139.5, 200, 140.5, color::Hsva{0, 0, 0, 1})},
              {line(0, 100, 0, 140), line(100, 100, 100, 140), line(200, 100, 200, 140)}),
         {frag("a", 50, 110)}, 1, 0, 0, 2, 2},
        {"filled 200 × 30 bands are not",
         plus({rect(0, 85, 200, 115, color::Hsva{0, 0, 0, 1}), rect(0, 125, 200, 155, color::Hsva{0, 0, 0, 1})},
              {line(0, 100, 0, 140), line(100, 100, 100, 140), line(200, 100, 200, 140)}),
         {frag("a", 50, 110)}, 0, 5, 1},
    };
    for (const Case& c : cases) {
        // Extraction removes what it uses from both lists, so it works on copies and the sizes of
        // these show what it took.
        std::vector<Object> objects = c.objects;
        std::vector<Frag> frags = c.frags;
        const auto tables = extract_tables::extract(objects, frags);
        ASSERT_EQ(tables.size(), c.tables) << c.name;
        EXPECT_EQ(objects.size(), c.objects_left) << c.name;
        EXPECT_EQ(frags.size(), c.frags_left) << c.name;
        if (tables.empty()) continue;
        EXPECT_EQ(tables[0].rows(), c.rows) << c.name;
        EXPECT_EQ(tables[0].cols(), c.cols) << c.name;
        EXPECT_TRUE(tables[0].is_well_formed()) << c.name;
    }
}

TEST(PdfTables, ClusteringAndUnionFind) {
    using extract_tables::cluster_positions;
    // Positions are sorted first, and a cluster is known by its lowest member, not by a mean: 102
    // and 103 both fall to 100.
    EXPECT_EQ(cluster_positions({103, 100, 102}), (std::vector<double>{100}));
    EXPECT_EQ(cluster_positions({100, 103.01}), (std::vector<double>{100, 103.01}));
    // Distance is measured from the start of the cluster, not from the neighbour: 103.5 is only
    // 1.5 from 102 but 3.5 from 100, so it opens a new cluster. Near positions therefore cannot
    // chain into one wide cluster.
    EXPECT_EQ(cluster_positions({100, 102, 103.5}), (std::vector<double>{100, 103.5}));
    EXPECT_TRUE(cluster_positions({}).empty());
    std::vector<std::size_t> parent = {1, 2, 3, 3, 4};
    EXPECT_EQ(extract_tables::find(parent, 0), 3u);
    // The walk 0, 1, 2, 3 ends at the root 3, and every entry passed on the way now points
    // straight at it. Entry 4 is its own root and stays untouched.
    EXPECT_EQ(parent, (std::vector<std::size_t>{3, 3, 3, 3, 4}));
    EXPECT_EQ(extract_tables::find(parent, 4), 4u);
}

TEST(PdfTables, CellsPlacementBordersAndInsets) {
    // Gives nothing unless exactly one table comes out, so the assertion after each call also
    // catches a grid that was split or missed.
    const auto table_of = [](std::vector<Object> objects, std::vector<Frag> frags) {
        auto tables = extract_tables::extract(objects, frags);
        return tables.size() == 1 ? std::optional(tables[0]) : std::nullopt;
    };
    const auto text = [](const TableObject& t, std::size_t r, std::size_t c) {
        return t.cell(r, c)->content.plain_text();
    };
    // Centres on the outer frame stay out; on an inner line they go left or up.
    auto t = table_of(grid({100, 120, 140}, {100, 130, 160}),
                      {frag("edge", 100, 110), frag("x", 130, 130), frag("y", 145, 120), frag("z", 145, 135)});
    ASSERT_TRUE(t);
    // x is centred on the inner vertical line at 130 and lands in the left column; y is centred on
    // the inner horizontal line at 120 and lands in the upper row. "edge" lies on the frame at x
    // 100, which is why the first cell is empty.
    EXPECT_EQ(text(*t, 1, 0), "x");
    EXPECT_EQ(text(*t, 0, 1), "y");
    EXPECT_EQ(text(*t, 1, 1), "z");
    EXPECT_EQ(text(*t, 0, 0), "");
    // The table is placed at its first rulings, and its sizes are the distances between them, so
    // the cells cover the same area as the drawn grid.
    EXPECT_EQ(t->xform, geom::Affine::translate(100, 100));
    EXPECT_EQ(t->col_widths, (std::vector<double>{30, 30}));
    EXPECT_EQ(t->row_min, t->row_heights);

    // Fragments at one height make one paragraph of trimmed texts; 12 apart at size 10, two.
    t = table_of(grid({100, 140, 180}, {100, 130, 160}),
                 {frag("B ", 125, 120), frag(" A ", 110, 120), frag("up", 145, 110), frag("down", 145, 122)});
    ASSERT_TRUE(t);
    // "A" lies left of "B" although it comes second in the list, so the order within a line
    // follows the position on the page.
    EXPECT_EQ(text(*t, 0, 0), "A B");
    EXPECT_EQ(text(*t, 0, 1), "up\ndown");

    // A word set glyph by glyph stays one word; a space only where the page leaves a gap wider
    // than a space, or where a piece carries one, whatever order the pieces come in.
    struct Pieces {
        // At 5 points a letter, the pieces of "Cell" cover 105 to 110, 110 to 115 and so on. They
        // touch without a gap, and "e" is listed first to show that the input order does not
        // matter.
        std::vector<Frag> frags;
        const char* want;
    } pieces[] = {
        {{frag("e", 112.5, 120), frag("C", 107.5, 120), frag("l", 117.5, 120), frag("l", 122.5, 120)}, "Cell"},
        {{frag("a", 107.5, 120), frag("b", 115.5, 120)}, "a b"},   // 3 apart at size 10
        {{frag("a", 107.5, 120), frag("b", 114.5, 120)}, "ab"},    // 2 apart: kerning, not a space
        {{frag("a", 107.5, 120), frag(" ", 112.5, 120), frag("b", 117.5, 120)}, "a b"},
        {{frag("a ", 110, 120), frag("b", 117.5, 120)}, "a b"},
    };
    for (const Pieces& c : pieces) {
        t = table_of(grid({100, 140, 180}, {100, 130, 160}), c.frags);
        ASSERT_TRUE(t) << c.want;
        EXPECT_EQ(text(*t, 0, 0), c.want);
    }

    // Empty cells take the median size.
    t = table_of(grid({100, 120, 140}, {100, 130, 160}), {frag("a", 115, 110, 9), frag("b", 145, 110, 12),
                                                          frag("c", 115, 130, 10)});
    ASSERT_TRUE(t);
    EXPECT_EQ(text(*t, 1, 1), "");
    // The sizes on the page are 9, 12 and 10. Their median is 10, whereas the mean would be above
    // it.
    EXPECT_EQ(t->cell(1, 1)->content.paragraphs.at(0).runs.at(0).size, 10);
    EXPECT_EQ(t->cell(1, 1)->content.paragraphs.at(0).runs.at(0).color, richtext::default_text_color());

    struct Inset {
        double row, stroke, inset, border;
    };
    // Thin and thick strokes are brought into a range for the border: 0.1 becomes 0.5 and 5
    // becomes 3, while 1 stays as drawn. Inner and outer borders agree because all the rulings are
    // alike.
    for (const Inset& c : std::vector<Inset>{{10, 0.1, 0.6, 0.5}, {20, 5, 2, 3}, {15, 1, 0.9, 1}}) {
        t = table_of(grid({100, 100 + c.row, 100 + 2 * c.row}, {100, 150, 200}, c.stroke), {frag("a", 120, 100 + c.row / 2)});
        ASSERT_TRUE(t) << c.row;
        EXPECT_NEAR(t->inset, c.inset, 1e-12) << c.row;
        EXPECT_EQ(t->internal.width, c.border) << c.row;
        EXPECT_EQ(t->external, t->internal) << c.row;
        EXPECT_EQ(t->internal.color, color::Hsva::from_srgb(200, 0, 0)) << c.row;
    }
}

// A word set in pieces starting at x0, one piece per string, 5 points a character.
std::vector<Frag> pieces_at(double x0, double cy, std::initializer_list<const char*> parts) {
    std::vector<Frag> out;
    for (const char* p : parts) {
        // The centre given here does not matter, since x is set to the left edge right after. Each
        // piece starts where the one before it ends, so the gaps between them are zero.
        Frag f = frag(p, 0, cy);
        f.x = x0;
        x0 += f.width;
        out.push_back(std::move(f));
    }
    return out;
}

TEST(PdfTables, CellsAreTheRegionsTheirOwnRulingsClose) {
    // The anchor's place, how many rows and columns it covers, and its text.
    struct Cell {
        std::size_t row, col;
        std::uint32_t rows, cols;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Object> objects;
        std::vector<Frag> frags;
        std::vector<Cell> want;  // anchors; every other cell is covered
    };
    // Rows at 100, 120, 140 and columns at 100, 130, 160, full outer frame.
    auto frame = [](std::vector<Object> inner) {
        // Only the outer frame is fixed. Each case adds its inner lines, and where a piece of an
        // inner line is lacking, the cells on its two sides are one.
        std::vector<Object> o = {line(100, 100, 160, 100), line(100, 140, 160, 140), line(100, 100, 100, 140),
                                 line(160, 100, 160, 140)};
        o.insert(o.end(), inner.begin(), inner.end());
        return o;
    };
    auto join = [](std::vector<Frag> a, const std::vector<Frag>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // "Is" covers 120 to 130 and "sue" 130 to 145, so their centres lie in different columns; they
    // form one word because no line divides the top row. In the third case "ab" ends at 130 and
    // "cd" starts at 130.5, a gap too small for a space, yet the ruling between them keeps them in
    // two cells. "left" and "right" share a cell but lie 10.5 apart, which gives a space.
    const std::vector<Case> cases = {
        {"a header across both columns keeps its word whole",
         frame({line(100, 120, 160, 120), line(130, 120, 130, 140)}),
         join(pieces_at(120, 110, {"Is", "sue"}), {frag("a", 115, 130), frag("b", 145, 130)}),
         {{0, 0, 1, 2, "Issue"}, {1, 0, 1, 1, "a"}, {1, 1, 1, 1, "b"}}},
        {"a column merged down",
         frame({line(130, 120, 160, 120), line(130, 100, 130, 140)}),
         {frag("tall", 115, 121), frag("x", 145, 110), frag("y", 145, 130)},
         {{0, 0, 2, 1, "tall"}, {0, 1, 1, 1, "x"}, {1, 1, 1, 1, "y"}}},
        {"pieces that touch across a ruling stay apart",
         frame({line(100, 120, 160, 120), line(130, 100, 130, 140)}),
         join(pieces_at(120, 130, {"ab"}), pieces_at(130.5, 130, {"cd"})),
         {{0, 0, 1, 1, ""}, {0, 1, 1, 1, ""}, {1, 0, 1, 1, "ab"}, {1, 1, 1, 1, "cd"}}},
        {"a row without inner lines is one cell",
         frame({line(100, 120, 160, 120), line(130, 100, 130, 120)}),
         {frag("a", 115, 110), frag("b", 145, 110), frag("left", 112, 130), frag("right", 145, 130)},
         {{0, 0, 1, 1, "a"}, {0, 1, 1, 1, "b"}, {1, 0, 1, 2, "left right"}}},
    };
    for (const Case& c : cases) {
        std::vector<Object> objects = c.objects;
        std::vector<Frag> frags = c.frags;
        const auto tables = extract_tables::extract(objects, frags);
        ASSERT_EQ(tables.size(), 1u) << c.name;
        const TableObject& t = tables[0];
        ASSERT_EQ(t.rows(), 2u) << c.name;
        ASSERT_EQ(t.cols(), 2u) << c.name;
        EXPECT_TRUE(t.is_well_formed()) << c.name;
        // Every fragment in these cases lies inside the grid, so any left over would be text lost
        // from its cell.
        EXPECT_TRUE(frags.empty()) << c.name;
        std::size_t anchors = 0;
        for (std::size_t r = 0; r < 2; ++r)
            for (std::size_t k = 0; k < 2; ++k) anchors += t.cell(r, k)->is_anchor();
        // The loop below looks only at the anchors listed. Comparing the total as well catches a
        // region that was wrongly split into further anchors.
        EXPECT_EQ(anchors, c.want.size()) << c.name;
        for (const Cell& w : c.want) {
            const document::TableCell* cell = t.cell(w.row, w.col);
            ASSERT_TRUE(cell && cell->is_anchor()) << c.name << " " << w.row << "," << w.col;
            EXPECT_EQ(cell->row_span, w.rows) << c.name << " " << w.row << "," << w.col;
            EXPECT_EQ(cell->col_span, w.cols) << c.name << " " << w.row << "," << w.col;
            EXPECT_EQ(cell->content.plain_text(), w.text) << c.name << " " << w.row << "," << w.col;
        }
    }
}

TEST(PdfTables, TurnedHeadersReadAsOneLine) {
    // Letters set one by one up the page, as a vertical column header is.
    std::vector<Frag> frags;
    const char* letters[] = {"T", "o", "t", "a", "l"};
    for (int i = 0; i < 5; ++i) {
        Frag f = frag(letters[i], 0, 0);
        // The angle turns the writing direction to run up the page. All letters share x 117, and y
        // falls by 5 a letter, the width of one, so they touch along that direction. Read from the
        // top down they would come out as "latoT".
        f.angle = -std::numbers::pi / 2;
        f.x = 117;
        f.y = 150 - 5.0 * i;
        frags.push_back(f);
    }
    // An upright fragment in the second column, which gives the grid of one row and two columns
    // both kinds of text.
    frags.push_back(frag("n", 145, 130));
    std::vector<Object> objects = grid({100, 160}, {100, 130, 160});
    const auto tables = extract_tables::extract(objects, frags);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cell(0, 0)->content.plain_text(), "Total");
    EXPECT_EQ(tables[0].cell(0, 1)->content.plain_text(), "n");
}

TEST(PdfTables, ShadedCellsKeepTheirFill) {
    const color::Hsva grey = color::Hsva::from_srgb(220, 220, 220);
    struct Case {
        const char* name;
        Object box;
        std::vector<std::pair<std::size_t, std::size_t>> shaded;
    };
    // A box shades the cells it covers. Half a cell, from 130 to 145 in a column that reaches to
    // 160, is not enough, and neither is a box that covers a full row but runs on to 260, past the
    // table's edge at 160.
    const std::vector<Case> cases = {
        {"one cell, inside its lines", rect(130.5, 120.5, 159.5, 139.5, grey), {{1, 1}}},
        {"a band across a row", rect(100, 120, 160, 140, grey), {{1, 0}, {1, 1}}},
        {"half a cell stays a box", rect(130, 120, 145, 140, grey), {}},
        {"a box beyond the table stays", rect(100, 120, 260, 140, grey), {}},
    };
    for (const Case& c : cases) {
        std::vector<Object> objects = grid({100, 120, 140}, {100, 130, 160});
        // The box goes in front of the rulings in the list, which means it was painted first and
        // lies behind them.
        objects.insert(objects.begin(), c.box);
        std::vector<Frag> frags = {frag("a", 115, 110), frag("b", 145, 130)};
        const auto tables = extract_tables::extract(objects, frags);
        ASSERT_EQ(tables.size(), 1u) << c.name;
        // A box that became a cell fill must leave the page, or it would be painted twice; one
        // that shaded nothing must remain. The rulings are gone either way.
        EXPECT_EQ(objects.size(), c.shaded.empty() ? 1u : 0u) << c.name;
        for (std::size_t r = 0; r < 2; ++r)
            for (std::size_t k = 0; k < 2; ++k) {
                const bool want = std::ranges::find(c.shaded, std::pair{r, k}) != c.shaded.end();
                const auto& bg = tables[0].cell(r, k)->bg;
                EXPECT_EQ(bg.has_value(), want) << c.name << " " << r << "," << k;
                if (bg) EXPECT_EQ(*bg, document::FillStyle::solid(grey)) << c.name;
            }
    }
}

// Runs page finishing on objects and fragments made by hand, without parsing any content. Each
// call builds its own face finder.
struct FinishRun : PageRun, test_layout::FixedLayout {
    std::vector<Object> finished(std::vector<Object> objects, std::vector<Frag> frags) {
        FaceFinder faces(library);
        return finish(*inputs, produced(std::move(objects)), std::move(frags), faces);
    }
};

TEST(PdfFinish, CullsGroupsAndOrdersTheResult) {
    FinishRun run;
    // Off the page by more than 2 points goes; closer stays.
    auto out = run.finished({rect(-50, 10, -3, 20, color::Hsva{0, 0, 0, 1}), rect(-50, 30, -1, 40, color::Hsva{0, 0, 0, 1})}, {});
    // The box that ends at -3 is 3 points off the page and goes; the one that ends at -1 is within
    // the 2 points and stays.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bbox().x1, -1);

    // Content, then text frames, then tables; the table's text is in no frame.
    std::vector<Object> objects = grid({100, 120, 140}, {100, 130, 160});
    objects.insert(objects.begin(), line(10, 10, 10, 11));
    out = run.finished(objects, {frag("a", 115, 110), frag("b", 145, 130), frag("free", 300, 300)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].get_if<VectorPath>());
    const auto* frame = out[1].get_if<document::ParagraphText>();
    ASSERT_TRUE(frame);
    // Only the fragment outside the grid is left for the frames; "a" and "b" moved into the
    // table's cells before.
    EXPECT_EQ(frame->content.plain_text(), "free");
    EXPECT_TRUE(out[2].get_if<TableObject>());

    // A page of 1 point or less culls nothing.
    PageRun tiny(pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), 1, 1);
    FaceFinder faces(tiny.library);
    // The same box was culled on the normal page above, so here only the page size can have kept
    // it.
    EXPECT_EQ(finish(*tiny.inputs, produced({rect(-50, 10, -3, 20, color::Hsva{0, 0, 0, 1})}), {}, faces).size(), 1u);
}

TEST(PdfFinish, FilledBoxesBehindParagraphsBecomeBackgrounds) {
    struct Case {
        const char* name;
        Object box;
        bool background;
    };
    const color::Hsva blue = color::Hsva::from_srgb(0, 0, 255);
    // The letter covers x 50 to 55 on baseline 128. The box 20 wide also lies around it, from 48
    // to 68, but is too narrow to be a background.
    const std::vector<Case> cases = {
        {"a 200 × 50 box", rect(40, 100, 240, 150, blue), true},
        {"one 20 wide", rect(48, 100, 68, 150, blue), false},
        {"one below the text", rect(40, 200, 240, 250, blue), false},
        {"an unfilled one", rect(40, 100, 240, 150, std::nullopt, true), false},
    };
    for (const Case& c : cases) {
        FinishRun run;
        const auto out = run.finished({c.box}, {frag("H", 52.5, 126)});
        // A box that became a background is no longer an object of its own, so just the frame is
        // left. Otherwise both remain, with the frame last.
        ASSERT_EQ(out.size(), c.background ? 1u : 2u) << c.name;
        const auto* frame = out.back().get_if<document::ParagraphText>();
        ASSERT_TRUE(frame) << c.name;
        const auto& bg = frame->content.paragraphs.at(0).style.background;
        EXPECT_EQ(bg.has_value(), c.background) << c.name;
        if (bg) EXPECT_EQ(*bg, document::FillStyle::solid(blue)) << c.name;
    }
}

TEST(PdfFinish, AFormGetsItsOwnTablesAndFrames) {
    PageRun run(pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        pdf_fixture::stream("100 100 m 160 100 l S 100 120 m 160 120 l S 100 140 m 160 140 l S "
                            "100 100 m 100 140 l S 130 100 m 130 140 l S 160 100 m 160 140 l S "
                            "BT /F1 10 Tf 110 108 Td (a) Tj 300 300 Td (free) Tj ET",
                            "/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + kFormFont),
    }));
    // The form is registered under the name that the Do operator uses below, and before restart,
    // so it is in place when the content runs.
    run.resources.xobjects.set("F", run.doc.object({2, 0}));
    run.restart();
    const auto out = run_content(*run.inputs, geom::Affine::identity(), bytes("/F Do"));
    // The page itself receives nothing but the group. The table and the frame must turn up among
    // its children, which shows that the form's content was finished on its own.
    ASSERT_EQ(out.size(), 1u);
    const auto& children = out[0].get_if<document::Group>()->children;
    EXPECT_EQ(count<TableObject>(children), 1u);
    EXPECT_EQ(count<document::ParagraphText>(children), 1u);
    // All six strokes went into the table. Td moves from the start of the current line, so "free"
    // stands at (410, 408), outside the grid, and becomes the frame.
    EXPECT_EQ(count<VectorPath>(children), 0u);
}

// A table's rulings and a paragraph's background box leave the page's objects; whatever was
// drawn before them keeps all it holds: a form's text, a path's points.
TEST(PdfFinish, ObjectsBeforeTakenOnesKeepWhatTheyHold) {
    struct Case {
        const char* name;
        std::string after;  // drawn after a stroked line and a form with a line of text
        std::size_t tables;
        bool background;
    };
    // Three horizontal and three vertical strokes, each a path of its own, which make two rows and
    // two columns.
    const std::string rulings = "100 100 m 160 100 l S 100 120 m 160 120 l S 100 140 m 160 140 l S "
                                "100 100 m 100 140 l S 130 100 m 130 140 l S 160 100 m 160 140 l S ";
    // In the first case "free" lies outside the grid and so gives the page a frame to find. In the
    // second the box covers x 40 to 240 and y 100 to 150, and the letter starts inside it.
    const std::vector<Case> cases = {
        {"a ruled table", rulings + "BT /F1 10 Tf 110 108 Td (a) Tj 300 300 Td (free) Tj ET", 1, false},
        {"a paragraph's background box", "0 0 1 rg 40 100 200 50 re f 0 g BT /F1 10 Tf 50 128 Td (H) Tj ET", 0, true},
    };
    for (const Case& c : cases) {
        PageRun run(pdf_fixture::build_pdf({
            "<< /Type /Catalog >>",
            pdf_fixture::stream("BT /F1 10 Tf 300 400 Td (Header) Tj ET",
                                "/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + kFormFont),
        }));
        run.fonts.names.insert("F1");
        run.resources.xobjects.set("F", run.doc.object({2, 0}));
        run.restart();
        // The line and the form are drawn first, so they sit ahead of everything that finishing
        // takes out of the list.
        const auto out = run_content(*run.inputs, geom::Affine::identity(), bytes("5 5 m 50 5 l S /F Do " + c.after));
        EXPECT_EQ(count<TableObject>(out), c.tables) << c.name;
        // The search covers the page's own objects only. "Header" is inside the form's group and
        // cannot be mistaken for the frame.
        const auto frame = std::ranges::find_if(out, [](const Object& o) { return o.get_if<document::ParagraphText>(); });
        ASSERT_NE(frame, out.end()) << c.name;
        EXPECT_EQ(frame->get_if<document::ParagraphText>()->content.paragraphs.at(0).style.background.has_value(),
                  c.background)
            << c.name;
        ASSERT_GE(out.size(), 2u) << c.name;
        // Taking later objects out must neither move these two nor empty them, so they are checked
        // by place and by what they hold: both points of the line, then the form's single frame.
        const auto* path = out[0].get_if<VectorPath>();
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(path->anchors.size(), 2u) << c.name;
        const auto* form = out[1].get_if<document::Group>();
        ASSERT_TRUE(form) << c.name;
        ASSERT_EQ(form->children.size(), 1u) << c.name;
        const auto* text = form->children[0].get_if<document::ParagraphText>();
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->content.plain_text(), "Header") << c.name;
    }
}

TEST(PdfFinish, BackgroundSamples) {
    using S = BgSampler;
    const color::Hsva grey = color::Hsva::from_srgb(100, 100, 100);
    color::Hsva half = grey;
    // Just under half opaque, which is too faint for the box to count as a background.
    half.a = 127.0f / 255.0f;
    struct Case {
        const char* name;
        Object object;
        std::size_t samples;
    };
    // The 12 and 13 point boxes stand on either side of the smallest size sampled. The rule is 200
    // long, so its short side alone rules it out. The group itself adds no sample, only its two
    // children do.
    const std::vector<Case> cases = {
        {"a 12 × 200 rule", rect(0, 0, 12, 200, grey), 0},
        {"a 13 × 13 box", rect(0, 0, 13, 13, grey), 1},
        {"alpha 127", rect(0, 0, 50, 50, half), 0},
        {"no fill", rect(0, 0, 50, 50, std::nullopt, true), 0},
        {"a group's children", document::Group{{rect(0, 0, 50, 50, grey), rect(0, 0, 60, 60, grey)}}, 2},
    };
    for (const Case& c : cases) {
        std::vector<S::Sample> samples;
        S::from_objects(std::span(&c.object, 1), samples);
        EXPECT_EQ(samples.size(), c.samples) << c.name;
    }

    // An image of two pixels, the left one transparent, over a grey box.
    document::ImageObject img;
    img.image.width = 2;
    img.image.height = 1;
    img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255});
    // The transform works in pixels: at 10 points each, the two cover x 0 to 20 and y 0 to 10,
    // with the transparent one on the left up to x 10.
    img.xform = geom::Affine{10, 0, 0, 10, 0, 0};
    const std::vector<Object> page = {rect(0, 0, 20, 20, grey), img};
    std::vector<S::Sample> samples;
    S::from_objects(page, samples);
    // Samples are gathered in painting order, but the lookup takes the first one that gives a
    // value at the point. Reversing puts the topmost object first; without it the box would hide
    // the image.
    std::ranges::reverse(samples);
    // The luminance weights add up to 1, so a grey has its own level as luminance, here 100/255 or
    // about 0.392.
    const float grey_lum = 100.0f / 255.0f * (0.299f + 0.587f + 0.114f);
    // The point falls on the transparent pixel, so the lookup passes on to the box beneath.
    EXPECT_NEAR(*S::lum(samples, 5, 5), grey_lum, 1e-6);
    EXPECT_NEAR(*S::lum(samples, 15, 5), 1.0f, 1e-6);
    EXPECT_NEAR(*S::lum(samples, 0, 0), grey_lum, 1e-6);
    EXPECT_NEAR(*S::lum(samples, 15, 15), grey_lum, 1e-6);  // below the image, on the box
    EXPECT_FALSE(S::lum(samples, 20, 5));                     // the right edge is outside
    EXPECT_FALSE(S::lum(samples, 5, 20));                     // and the bottom one
    EXPECT_FALSE(S::lum({}, 5, 5));

    // The same picture kept as its file is decoded only once a point falls on it; a file that
    // does not decode lets the box below show through.
    const auto png = image_io::encode_png(std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}, 2, 1);
    ASSERT_TRUE(png);
    auto damaged = *png;
    // The closing chunk of a PNG takes 12 bytes, so cutting 20 also damages the chunk before it.
    // The header at the front is intact, which is why the picture can still be set up for later
    // decoding.
    damaged.resize(damaged.size() - 20);
    for (const bool intact : {true, false}) {
        SCOPED_TRACE(intact ? "intact" : "damaged");
        const auto later = image_io::deferred(std::make_shared<const std::vector<std::uint8_t>>(intact ? *png : damaged));
        ASSERT_TRUE(later);
        document::ImageObject lazy = img;
        lazy.image = *later;
        const std::vector<Object> lazy_page = {rect(0, 0, 20, 20, grey), lazy};
        std::vector<S::Sample> lazy_samples;
        S::from_objects(lazy_page, lazy_samples);
        std::ranges::reverse(lazy_samples);
        // The image gets its sample while still undecoded, even when the file is damaged, because
        // nothing has read its pixels yet.
        ASSERT_EQ(lazy_samples.size(), 2u);
        EXPECT_NEAR(*S::lum(lazy_samples, 15, 15), grey_lum, 1e-6);
        // The point at (15, 15) lies below the image, so the lookup above answered from the box
        // and left the file alone.
        EXPECT_FALSE(later->rgba.ready());
        EXPECT_NEAR(*S::lum(lazy_samples, 5, 5), grey_lum, 1e-6);
        EXPECT_NEAR(*S::lum(lazy_samples, 15, 5), intact ? 1.0f : grey_lum, 1e-6);
        // The lookups went through a copy of the picture, yet the first handle sees the result, so
        // both share one decoding. It also counts as done when it failed.
        EXPECT_TRUE(later->rgba.ready());
    }
}

}  // namespace
