// Table drawing: cells, inner lines that follow merges, the outer border, damaged tables.
#include <gtest/gtest.h>

#include "model/document_table.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::kRed;
using scene_test::kBlue;
using scene_test::kGreen;
using scene_test::all;
using scene_test::box;
using scene_test::kinds;
using Kinds = std::vector<std::string>;


// A laid-out text of one line (baseline 8) holding one glyph; `height` is its total height.
std::shared_ptr<const text_layout::LaidOut> one_line(double height = 10) {
    // The baseline of 8 set below is what puts the glyph run 8 below the text's top. The height
    // argument changes lo->height alone, so a test can pass 40 to get a block taller than its cell
    // while the glyph stays the same.
    auto lo = std::make_shared<text_layout::LaidOut>();
    text_layout::LineData line;
    line.baseline = 8;
    line.ascent = 8;
    line.descent = 2;
    text_layout::SegmentData seg;
    seg.embedded = 0;
    seg.size = 10;
    seg.width = 5;
    seg.glyphs = {{0, 1, U'A'}};
    line.segments.push_back(seg);
    lo->lines.push_back(line);
    lo->height = height;
    lo->width = 100;
    return lo;
}

// Columns 40, 60, 50 wide; rows 20 and 30 high; every cell an anchor with a red fill.
document::TableObject grid(std::size_t rows = 2, std::size_t cols = 3) {
    // Both counts must stay at 3 or below, because the two arrays are read without a bounds check.
    // The default grid has column edges at x = 0, 40, 100, 150 and row edges at y = 0, 20, 50.
    document::TableObject t;
    const double widths[] = {40, 60, 50};
    const double heights[] = {20, 30, 25};
    for (std::size_t c = 0; c < cols; ++c) t.col_widths.push_back(widths[c]);
    for (std::size_t r = 0; r < rows; ++r) {
        t.row_heights.push_back(heights[r]);
        t.cells.emplace_back();
        for (std::size_t c = 0; c < cols; ++c) {
            document::TableCell cell;
            cell.bg = document::FillStyle::solid(kRed);
            t.cells.back().push_back(cell);
        }
    }
    // The fields are colour, width, dash style and corner radius. Different colours let
    // stroke_boxes tell inner lines from the border.
    t.internal = document::FrameBorder{kBlue, 1, 0, 0};
    t.external = document::FrameBorder{kGreen, 2, 0, 0};
    t.inset = 3;
    // A translation does not commute with the scale by 2 in Draw::view, so a test that expects
    // view * xform also fails if the two are multiplied the other way round.
    t.xform = Affine::translate(100, 200);
    return t;
}

// Each call clears the scene and returns a reference to that same scene, so whatever a test needs
// from one drawing must be read or copied before the next call.
struct Draw {
    text::FontLibrary fonts;
    std::vector<text::FontData> embedded{scene_test::square_font()};
    vg::Scene scene;
    const Affine view = Affine::scale(2);

    const vg::Scene& operator()(const document::TableObject& t) {
        scene.reset();
        scene_build::draw_table(scene, t, fonts, embedded, view);
        return scene;
    }
};

// Keeps the order of recording, so a comparison with a list checks the drawing order as well as
// the positions. A straight line has a box without width or height: the vertical line at x = 40 in
// row 0 is {40, 0, 40, 20}.
std::vector<Rect> stroke_boxes(const vg::Scene& s, const vg::Color& color) {
    std::vector<Rect> out;
    for (const auto* st : all<vg::StrokeCmd>(s))
        if (std::get<vg::Color>(st->paint) == color) out.push_back(box(st->path));
    return out;
}

}  // namespace

TEST(TableDrawing, CellsThenVerticalThenHorizontalLinesThenBorder) {
    document::TableObject t = grid();
    t.cells[0][1].layout = one_line();
    Draw draw;
    const vg::Scene& s = draw(t);
    EXPECT_EQ(kinds(s), (Kinds{"fill", "fill", "glyphs", "fill",     // row 0
                               "fill", "fill", "fill",               // row 1
                               "stroke", "stroke", "stroke", "stroke",  // vertical: 2 edges × 2 rows
                               "stroke", "stroke", "stroke",         // horizontal: 1 edge × 3 columns
                               "stroke"}));                          // border
    const auto fills = all<vg::FillCmd>(s);
    EXPECT_EQ(box(fills[1]->path), Rect(40, 0, 100, 20));
    EXPECT_EQ(fills[1]->transform, draw.view * t.xform);
    // The lines run edge by edge and, within an edge, cell by cell: both rows at x = 40, then both
    // at x = 100, then the three columns at y = 20.
    EXPECT_EQ(stroke_boxes(s, scene_build::col(kBlue)),
              (std::vector<Rect>{{40, 0, 40, 20}, {40, 20, 40, 50}, {100, 0, 100, 20}, {100, 20, 100, 50},
                                 {0, 20, 40, 20}, {40, 20, 100, 20}, {100, 20, 150, 20}}));
    const auto border = all<vg::StrokeCmd>(s).back();
    geom::BezPath outline;
    outline.move_to({0, 0});
    outline.line_to({150, 0});
    outline.line_to({150, 50});
    outline.line_to({0, 50});
    outline.close_path();
    EXPECT_EQ(border->path, outline);
    EXPECT_EQ(border->style, scene_build::border_stroke(0, 2));
    EXPECT_EQ(std::get<vg::Color>(border->paint), scene_build::col(kGreen));
}

TEST(TableDrawing, MergedCellsHaveNoInnerLineAndOneFill) {
    document::TableObject t = grid();
    t.cells[0][0].col_span = 2;
    t.cells[0][1] = document::TableObject::blank_covered_cell();
    t.cells[0][1].bg = document::FillStyle::solid(kBlue);  // a covered cell's own fill stays hidden
    t.cells[0][1].layout = one_line();
    ASSERT_TRUE(t.is_well_formed());
    Draw draw;
    const vg::Scene& s = draw(t);
    const auto fills = all<vg::FillCmd>(s);
    // Six cells less the covered one give 5 fills, and the anchor's fill spans both columns, 40 +
    // 60 = 100.
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(box(fills[0]->path), Rect(0, 0, 100, 20));
    for (const auto* f : fills) EXPECT_EQ(std::get<vg::Color>(f->paint), scene_build::col(kRed));
    EXPECT_TRUE(all<vg::GlyphRunCmd>(s).empty());
    // No line at x = 40 in row 0; the line below the merged cell is still drawn cell by cell.
    EXPECT_EQ(stroke_boxes(s, scene_build::col(kBlue)),
              (std::vector<Rect>{{40, 20, 40, 50}, {100, 0, 100, 20}, {100, 20, 100, 50},
                                 {0, 20, 40, 20}, {40, 20, 100, 20}, {100, 20, 150, 20}}));

    // Merged across rows: no horizontal line inside.
    document::TableObject v = grid();
    // The merged cell reaches from y = 0 to 50 in the last column, so of the seven lines the one
    // from (100, 20) to (150, 20) is missing.
    v.cells[0][2].row_span = 2;
    v.cells[1][2] = document::TableObject::blank_covered_cell();
    ASSERT_TRUE(v.is_well_formed());
    EXPECT_EQ(stroke_boxes(draw(v), scene_build::col(kBlue)),
              (std::vector<Rect>{{40, 0, 40, 20}, {40, 20, 40, 50}, {100, 0, 100, 20}, {100, 20, 100, 50},
                                 {0, 20, 40, 20}, {40, 20, 100, 20}}));
}

TEST(TableDrawing, InnerLineStylesByDirection) {
    const vg::Color blue = scene_build::col(kBlue), red = scene_build::col(kRed);
    struct Case {
        const char* name;
        std::size_t rows, cols;
        // Overrides for the horizontal and vertical inner lines; without a value the direction
        // uses t.internal. The cases make them red, so the counts show which setting a line came
        // from.
        std::optional<document::FrameBorder> h, v;
        std::size_t blue_lines, red_lines;
    };
    // Two rows and three columns give 2 × 2 vertical and 1 × 3 horizontal lines, 7 in all.
    // Removing the vertical ones leaves 3; giving the horizontal ones their own border leaves 4
    // blue and 3 red. The green outer border is in neither count.
    const Case cases[] = {
        {"internal both ways", 2, 3, std::nullopt, std::nullopt, 7, 0},
        {"internal_v of width 0 removes vertical lines", 2, 3, std::nullopt,
         document::FrameBorder{kRed, 0, 0, 0}, 3, 0},
        {"internal_h replaces horizontal lines", 2, 3, document::FrameBorder{kRed, 1.5, 0, 0},
         std::nullopt, 4, 3},
        {"one column: no vertical lines", 2, 1, std::nullopt, std::nullopt, 1, 0},
        {"one row: no horizontal lines", 1, 3, std::nullopt, std::nullopt, 2, 0},
    };
    Draw draw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document::TableObject t = grid(c.rows, c.cols);
        t.internal_h = c.h;
        t.internal_v = c.v;
        const vg::Scene& s = draw(t);
        EXPECT_EQ(stroke_boxes(s, blue).size(), c.blue_lines);
        EXPECT_EQ(stroke_boxes(s, red).size(), c.red_lines);
        for (const auto* st : all<vg::StrokeCmd>(s))
            if (std::get<vg::Color>(st->paint) == red) {
                EXPECT_EQ(st->style.width, 1.5);
            }
    }
}

TEST(TableDrawing, DashedInnerLinesRestartAtEveryCellEdge) {
    document::TableObject t = grid();
    t.internal = document::FrameBorder{kBlue, 2, 1, 0};
    Draw draw;
    const vg::Scene& s = draw(t);
    int inner = 0;
    for (const auto* st : all<vg::StrokeCmd>(s)) {
        if (std::get<vg::Color>(st->paint) != scene_build::col(kBlue)) continue;
        ++inner;
        // For style 1 the dash is 3 widths and the gap 2 widths, so width 2 gives 6 and 4. As each
        // cell edge is its own stroke with offset 0, the pattern starts afresh there.
        EXPECT_EQ(st->style.dashes, (std::vector<double>{6, 4}));
        EXPECT_EQ(st->style.dash_offset, 0);
        ASSERT_EQ(st->path.size(), 2u) << "one segment per stroke";
        EXPECT_EQ(st->path.elements()[0].kind, geom::ElKind::MoveTo);
    }
    EXPECT_EQ(inner, 7);
}

TEST(TableDrawing, OuterBorderCornersAndWidth) {
    Draw draw;
    document::TableObject t = grid(1, 2);
    // The table is now 100 × 6. Two corners of radius 5 would need 10 along the short side, so the
    // radius drops to half the height, 3.
    t.row_heights = {6};
    t.external.corner = 5;
    const auto strokes = stroke_boxes(draw(t), scene_build::col(kGreen));
    ASSERT_EQ(strokes.size(), 1u);
    const auto* border = all<vg::StrokeCmd>(draw.scene).back();
    EXPECT_EQ(border->path, geom::rounded_rect({0, 0, 100, 6}, 3, 0.1)) << "corner 5 on 6 high is 3";

    t.external.width = 0;
    EXPECT_TRUE(stroke_boxes(draw(t), scene_build::col(kGreen)).empty());
    // A tiny width counts as zero: the border is left out instead of being drawn as a hairline.
    t.external.width = 1e-7;
    EXPECT_TRUE(stroke_boxes(draw(t), scene_build::col(kGreen)).empty());
}

TEST(TableDrawing, CellTextIsPlacedByItsAlignment) {
    struct Case {
        richtext::VAlign valign;
        double text_height;
        // Expected shift below the top inset: half the free space for Middle, (24 - 10) / 2 = 7,
        // and all of it for Bottom, 24 - 10 = 14. A text 40 high would give a negative shift,
        // which is held at 0.
        double dy;
    };
    // Row 1 is 30 high with inset 3: 24 available.
    const Case cases[] = {
        {richtext::VAlign::Top, 10, 0},
        {richtext::VAlign::Middle, 10, 7},
        {richtext::VAlign::Bottom, 10, 14},
        {richtext::VAlign::Justify, 10, 0},
        {richtext::VAlign::Bottom, 40, 0},  // taller than the cell: from the top inset, uncut
        {richtext::VAlign::Middle, 40, 0},
    };
    Draw draw;
    for (const Case& c : cases) {
        document::TableObject t = grid();
        t.cells[1][1].layout = one_line(c.text_height);
        t.cells[1][1].valign = c.valign;
        const vg::Scene& s = draw(t);
        const auto runs = all<vg::GlyphRunCmd>(s);
        ASSERT_EQ(runs.size(), 1u);
        // Cell (1, 1) begins at (40, 20). The inset moves the text by 3 both ways, dy follows, and
        // the last translation goes down to the baseline.
        EXPECT_EQ(runs[0]->transform, draw.view * t.xform * Affine::translate(40 + 3, 20 + 3 + c.dy) *
                                          Affine::translate(0, 8))
            << int(c.valign) << " " << c.text_height;
        EXPECT_TRUE(all<vg::PushLayerCmd>(s).empty()) << "cell text is not clipped";
    }
}

TEST(TableDrawing, DamagedTablesDrawWhatIsInRange) {
    struct Case {
        const char* name;
        void (*damage)(document::TableObject&);
        // A cell is drawn if its row has a height and its column has a width. Losing the last
        // height leaves 3 cells, losing the last width leaves 2 × 2 = 4, and surplus heights or
        // cells add nothing. Spans beyond the table are cut at its edge, so that cell still gives
        // one fill.
        std::size_t fills;
    };
    const Case cases[] = {
        {"fewer heights than rows", [](document::TableObject& t) { t.row_heights.pop_back(); }, 3},
        {"no heights", [](document::TableObject& t) { t.row_heights.clear(); }, 0},
        {"more heights than rows", [](document::TableObject& t) { t.row_heights.push_back(9); }, 6},
        {"a short row", [](document::TableObject& t) { t.cells[1].pop_back(); }, 5},
        {"a long row", [](document::TableObject& t) { t.cells[0].push_back(t.cells[0][0]); }, 6},
        {"fewer widths than cells", [](document::TableObject& t) { t.col_widths.pop_back(); }, 4},
        {"no widths", [](document::TableObject& t) { t.col_widths.clear(); }, 0},
        {"spans past the table",
         [](document::TableObject& t) {
             t.cells[1][2].col_span = 40;
             t.cells[1][2].row_span = 9;
         },
         6},
        {"no cells", [](document::TableObject& t) { t.cells.clear(); }, 0},
    };
    Draw draw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document::TableObject t = grid();
        for (auto& row : t.cells)
            for (auto& cell : row) cell.layout = one_line();
        c.damage(t);
        const vg::Scene& s = draw(t);
        EXPECT_EQ(all<vg::FillCmd>(s).size(), c.fills);
        for (const auto* f : all<vg::FillCmd>(s)) {
            const Rect r = box(f->path);
            EXPECT_GE(r.x0, 0);
            EXPECT_LE(r.x1, 150);
            // The largest total height among the cases: 20 + 30 plus the surplus 9.
            EXPECT_LE(r.y1, 59);
        }
    }
}
