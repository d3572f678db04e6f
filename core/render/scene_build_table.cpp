// Table drawing: cell fills and texts, inner lines that follow merged cells, the outer border.
#include <algorithm>
#include <functional>

#include "model/document_table.h"
#include "render/scene_build.h"
#include "text/laid_out.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;

namespace {

// The area a cell covers with its spans, clamped to the table, from the table's edges; none
// when the lists of a damaged table leave the cell without an edge.
std::optional<geom::Rect> spanned_rect(const document::TableCell& cell, std::size_t row,
                                       std::size_t col, std::span<const double> xs,
                                       std::span<const double> ys) {
    // A cell needs the edge before it and the edge after it. Adding 1 on the left, not subtracting
    // on the right, keeps the test correct for empty lists, where an unsigned size minus 1 would
    // wrap.
    if (row + 1 >= ys.size() || col + 1 >= xs.size()) return std::nullopt;
    // A stored span of 0 counts as 1, so the cell still covers its own row and column.
    const std::size_t cs = std::max<std::size_t>(cell.col_span, 1);
    const std::size_t rs = std::max<std::size_t>(cell.row_span, 1);
    // The test above guarantees that this subtraction can't wrap. With 5 edges, column 2 and a
    // span of 5, min(5, 2) gives 2, so the right edge is index 4, the last one.
    const std::size_t x1 = col + std::min(cs, xs.size() - 1 - col);
    const std::size_t y1 = row + std::min(rs, ys.size() - 1 - row);
    return geom::Rect{xs[col], ys[row], xs[x1], ys[y1]};
}

// The cell's text origin in table space: inside the inset, moved down by its vertical alignment.
Affine cell_text_origin(const document::TableCell& cell, const geom::Rect& r, double inset) {
    const double avail = r.height() - 2 * inset;
    // The layout is read without a test, so callers must check that the cell has one, as
    // draw_table and cell_text_transform do.
    const double height = cell.layout->height;
    double dy = 0;
    // Text taller than the available height stays at the top inset, because the offset can't go
    // below 0. In a cell 60 high with inset 5 and text 20 high, Middle moves it by 15 and Bottom
    // by 30.
    if (cell.valign == richtext::VAlign::Middle) dy = std::max((avail - height) / 2, 0.0);
    else if (cell.valign == richtext::VAlign::Bottom) dy = std::max(avail - height, 0.0);
    return Affine::translate(r.x0 + inset, r.y0 + inset + dy);
}

void draw_cell_text(vg::Scene& scene, const document::TableCell& cell, const geom::Rect& r,
                    double inset, const Affine& t, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded) {
    draw_laid_full(scene, cell.layout->lines, t * cell_text_origin(cell, r, inset), fonts, embedded,
                   std::nullopt);
}

void stroke_segment(vg::Scene& scene, const Affine& t, const vg::Stroke& s, const vg::Color& c,
                    geom::Point a, geom::Point b) {
    scene.stroke_line(s, t, c, std::nullopt, a, b);
}

}  // namespace

// Calls f row by row, from left to right, for cells that own their area. The edge lists are built
// once here and shared by the whole walk.
void each_drawn_cell(const document::TableObject& table,
                     const std::function<void(std::size_t, std::size_t, const document::TableCell&,
                                              const geom::Rect&)>& f) {
    const std::vector<double> xs = table.col_x();
    const std::vector<double> ys = table.row_y();
    // A table read from outside may have rows and heights that disagree: only rows with both
    // cells and a height, and columns with a width, are drawn.
    const std::size_t rows = std::min(table.rows(), table.row_heights.size());
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < table.cols(); ++c) {
            const document::TableCell* cell = table.cell(r, c);
            // Positions covered by a merged cell aren't anchors. Their area is reported once,
            // through the anchor's spanned rectangle.
            if (!cell || !cell->is_anchor()) continue;
            if (const auto rect = spanned_rect(*cell, r, c, xs, ys)) f(r, c, *cell, *rect);
        }
}

// Gives the same text origin that drawing uses, in table space: the table's own transform and the
// view are not included. The result is empty when the cell, its layout or its edges are missing.
std::optional<Affine> cell_text_transform(const document::TableObject& table, std::size_t row,
                                          std::size_t col) {
    const document::TableCell* cell = table.cell(row, col);
    if (!cell || !cell->layout) return std::nullopt;
    const auto rect = spanned_rect(*cell, row, col, table.col_x(), table.row_y());
    if (!rect) return std::nullopt;
    return cell_text_origin(*cell, *rect, table.inset);
}

void draw_table(vg::Scene& scene, const document::TableObject& table,
                const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                const Affine& view) {
    const Affine t = view * table.xform;
    const std::vector<double> xs = table.col_x();
    const std::vector<double> ys = table.row_y();
    // The same row limit as in each_drawn_cell, so lines are drawn for the rows that cells are
    // drawn for.
    const std::size_t rows = std::min(table.rows(), table.row_heights.size());
    const std::size_t cols = table.cols();

    // Each cell is filled and then gets its text before the next cell is visited. The lines come
    // after all cells, so no fill can cover half of a line's width.
    each_drawn_cell(table, [&](std::size_t, std::size_t, const document::TableCell& cell, const geom::Rect& rect) {
        if (cell.bg) fill_shape_ruled(scene, *cell.bg, t, rect);
        if (cell.layout) draw_cell_text(scene, cell, rect, table.inset, t, fonts, embedded);
    });

    // Each inner segment is stroked alone, so a dash pattern starts afresh at every cell edge.
    const document::FrameBorder& vertical = table.internal_v ? *table.internal_v : table.internal;
    // An inner vertical line needs a column on each side, so a single column has none. A width
    // near 0 turns the lines off.
    if (vertical.width > 1e-6 && cols >= 2 && rows >= 1) {
        const vg::Stroke s = border_stroke(vertical.style, vertical.width);
        const vg::Color color = col(vertical.color);
        for (std::size_t c = 1; c < cols; ++c)
            for (std::size_t r = 0; r < rows; ++r)
                if (table.anchor_of(r, c - 1) != table.anchor_of(r, c))
                    stroke_segment(scene, t, s, color, {xs[c], ys[r]}, {xs[c], ys[r + 1]});
    }
    // The same scheme turned round: the horizontal override wins over the common inner border, and
    // each segment is tested against the row above.
    const document::FrameBorder& horizontal = table.internal_h ? *table.internal_h : table.internal;
    if (horizontal.width > 1e-6 && rows >= 2 && cols >= 1) {
        const vg::Stroke s = border_stroke(horizontal.style, horizontal.width);
        const vg::Color color = col(horizontal.color);
        for (std::size_t r = 1; r < rows; ++r)
            for (std::size_t c = 0; c < cols; ++c)
                if (table.anchor_of(r - 1, c) != table.anchor_of(r, c))
                    stroke_segment(scene, t, s, color, {xs[c], ys[r]}, {xs[c + 1], ys[r]});
    }

    const document::FrameBorder& ext = table.external;
    if (ext.width > 1e-6) {
        // The lists hold edge positions counted from the table's corner, so their last entries are
        // the full width and height.
        const double w = xs.back(), h = ys.back();
        BezPath outline;
        if (ext.corner > 1e-6) {
            // Half the shorter side is the most a corner can take: a 200 by 50 table with corner
            // 40 gets radius 25.
            const double radius = std::max(std::min({ext.corner, w / 2, h / 2}), 0.0);
            outline = geom::rounded_rect({0, 0, w, h}, radius, 0.1);
        } else {
            outline.move_to({0, 0});
            outline.line_to({w, 0});
            outline.line_to({w, h});
            outline.line_to({0, h});
            outline.close_path();
        }
        scene.stroke(border_stroke(ext.style, ext.width), t, col(ext.color), std::nullopt, outline);
    }
}

}  // namespace scene_build
