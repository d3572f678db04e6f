// Tables of the Word export: grid, borders, rows and cells with their merges.
#include <fmt/format.h>

#include <algorithm>

#include "docx/docx_export.h"
#include "docx/docx_export_detail.h"
#include "model/document_table.h"

namespace docx_export {

std::string border(std::string_view side, double width, color::Hsva color) {
    // A zero, tiny or negative width is written as an explicit "none", so the side is still
    // stated.
    if (width <= 0.000001) return fmt::format("<w:{} w:val=\"none\"/>", side);
    // Border sizes are in eighths of a point: a width of 0.5 gives 4, while 0.1 rounds to 1 and is
    // raised to 2, a quarter point.
    return fmt::format("<w:{} w:val=\"single\" w:sz=\"{}\" w:color=\"{}\"/>", side,
                       std::max<std::int64_t>(nearest(width * 8.0), 2), detail::rrggbb(color));
}

namespace {

using document::TableCell;
using document::TableObject;

// The anchor points into the table's own cells, so a Cover is good only while that table lives
// unchanged. A null anchor means that no merged area covers the cell.
struct Cover {
    const TableCell* anchor = nullptr;
    std::size_t row = 0;
};

// For each covered cell (a span not set), the anchor that covers it: of the anchors whose area
// holds it, the one in the lowest row and then the rightmost column. Painting the anchors in
// reading order leaves exactly that one, in time linear in the merged areas, where searching
// back from every covered cell would grow with the square of a long merge.
std::vector<std::vector<Cover>> covering_anchors(const TableObject& table) {
    const std::size_t rows = table.rows();
    const std::size_t cols = table.cols();
    // The result is a full rows by cols grid even where a table row is shorter, so it can be
    // indexed with any row and column inside the table.
    std::vector<std::vector<Cover>> out(rows, std::vector<Cover>(cols));
    for (std::size_t r = 0; r < rows; ++r) {
        const auto& row = table.cells[r];
        for (std::size_t c = 0; c < std::min(cols, row.size()); ++c) {
            const TableCell& a = row[c];
            // An anchor of one row and one column covers nothing but itself.
            if (!a.is_anchor() || (a.row_span == 1 && a.col_span == 1)) continue;
            // Spans are cut to the rows and columns left: a row_span of 5 at row 3 of 6 becomes 3
            // and ends at row 6.
            const std::size_t r_end = r + std::min<std::size_t>(a.row_span, rows - r);
            const std::size_t c_end = c + std::min<std::size_t>(a.col_span, cols - c);
            // Later anchors overwrite earlier ones, so the scan order decides the result. Each row
            // is bounded by its own size, since rows may differ in length, and anchors inside the
            // area are passed over because they stand for themselves.
            for (std::size_t rr = r; rr < r_end; ++rr)
                for (std::size_t cc = c; cc < std::min(c_end, table.cells[rr].size()); ++cc)
                    if (!table.cells[rr][cc].is_anchor()) out[rr][cc] = {&a, r};
        }
    }
    return out;
}

}  // namespace

// Each row is walked with a column cursor. An anchor writes a full cell, a cell merged from above
// writes an empty continuation, and a cell merged from the left writes nothing, because the
// gridSpan before it already takes up its column.
std::string table_xml(const document::TableObject& table, const text::FontLibrary& fonts,
                      NoteExport& notes) {
    const std::size_t cols = table.cols();
    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    const auto& ext = table.external;
    // The two directions of inside lines may be set apart; one that is unset takes the shared
    // internal line.
    const auto& h = table.internal_h ? *table.internal_h : table.internal;
    const auto& v = table.internal_v ? *table.internal_v : table.internal;
    out += border("top", ext.width, ext.color);
    out += border("left", ext.width, ext.color);
    out += border("bottom", ext.width, ext.color);
    out += border("right", ext.width, ext.color);
    out += border("insideH", h.width, h.color);
    out += border("insideV", v.width, v.color);
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (const double w : table.col_widths) out += fmt::format("<w:gridCol w:w=\"{}\"/>", tw(w));
    out += "</w:tblGrid>";

    const auto anchors = covering_anchors(table);
    for (std::size_t r = 0; r < table.rows(); ++r) {
        out += "<w:tr>";
        // row_min may be shorter than the table. A row without an entry, or with a minimum of 22
        // or less, gets no height and is sized by its content; "atLeast" lets the others grow.
        if (r < table.row_min.size()) {
            const double min_h = std::max(table.row_min[r], 3.0);
            if (min_h > 22.0)
                out += fmt::format(
                    "<w:trPr><w:trHeight w:hRule=\"atLeast\" w:val=\"{}\"/></w:trPr>", tw(min_h));
        }
        const auto& row = table.cells[r];
        std::size_t c = 0;
        while (c < cols && c < row.size()) {
            const TableCell& cell = row[c];
            if (cell.is_anchor()) {
                // A span running past the last column is cut: col_span 4 at column 3 of 5 gives 2.
                const std::size_t span = std::min<std::size_t>(cell.col_span, cols - c);
                out += "<w:tc><w:tcPr>";
                // The cell properties keep the schema's order: gridSpan, vMerge, shd, vAlign.
                if (span > 1) out += fmt::format("<w:gridSpan w:val=\"{}\"/>", span);
                if (cell.row_span > 1) out += "<w:vMerge w:val=\"restart\"/>";
                // The is_solid test has to come first, since std::get throws on another kind of
                // fill. Such fills write no shading.
                if (cell.bg && cell.bg->is_solid())
                    out += fmt::format(
                        "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"{}\"/>",
                        detail::rrggbb(std::get<document::FillStyle::Solid>(cell.bg->kind).color));
                if (cell.valign == richtext::VAlign::Middle)
                    out += "<w:vAlign w:val=\"center\"/>";
                else if (cell.valign == richtext::VAlign::Bottom)
                    out += "<w:vAlign w:val=\"bottom\"/>";
                out += "</w:tcPr>";
                // Word requires a paragraph in every cell, so an empty one still gets "<w:p/>".
                if (cell.content.paragraphs.empty()) {
                    out += "<w:p/>";
                } else {
                    // The paragraphs are gathered apart from the output because cmt_close_block
                    // takes the cell's content as a whole, after runs_xml has seen all of its
                    // runs.
                    std::string content;
                    for (const auto& p : cell.content.paragraphs) {
                        content += "<w:p>";
                        content += ppr_framed(p.style, p.style_name, {});
                        content += runs_xml(p.runs, fonts, notes);
                        content += "</w:p>";
                    }
                    out += notes.cmt_close_block(std::move(content));
                }
                out += "</w:tc>";
                // The step is at least 1 so that the loop moves on whatever the span is.
                c += std::max<std::size_t>(span, 1);
                continue;
            }
            const auto [anchor, anchor_row] = anchors[r][c];
            // An anchor in this same row lies to the left and has already written its gridSpan, so
            // a cell here would be one too many.
            if (!anchor || anchor_row == r) {
                ++c;
                continue;
            }
            // The continuation repeats the anchor's width, as Word joins cells vertically only
            // where their columns agree. With a 2 by 3 anchor at row 0, column 1, row 1 writes one
            // cell of span 3 at column 1 and goes on at column 4.
            const std::size_t span =
                std::min<std::size_t>(std::max<std::uint32_t>(anchor->col_span, 1), cols - c);
            out += "<w:tc><w:tcPr>";
            if (span > 1) out += fmt::format("<w:gridSpan w:val=\"{}\"/>", span);
            out += "<w:vMerge/></w:tcPr><w:p/></w:tc>";
            c += span;
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

}  // namespace docx_export
