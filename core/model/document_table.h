// Tables: a grid of cells holding rich text, with merged cells, grid lines and an affine
// placement on the page.
//
// A cell with both spans non-zero is an anchor and covers the rectangle its spans give; any
// other cell is covered and holds no text of its own. Grid invariants: every row holds one cell
// per column (the column count is col_widths.size()) and row_heights holds one entry per row.
// The structural edits keep them; `repair` restores them on a table built from outside data, and
// every operation checks its indices so that a damaged table is never read out of range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/revision.h"
#include "base/color.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "base/geom.h"
#include "base/saved.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text
namespace text_layout {
struct LaidOut;
struct LayoutMemo;
}  // namespace text_layout

namespace document {

// A row and a column.
struct CellRef {
    std::size_t row = 0;
    std::size_t col = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

struct TableCell {
    richtext::RichText content;
    std::uint32_t col_span = 1;
    std::uint32_t row_span = 1;
    std::optional<FillStyle> bg;
    richtext::VAlign valign = richtext::VAlign::Top;
    // Cached layout of `content`, never saved. Shared so that copies of a page (undo
    // snapshots) do not duplicate it; replaced whole, never edited. The memo of the last
    // layout survives edits, so that unchanged paragraphs are not laid out again.
    std::shared_ptr<const text_layout::LaidOut> layout;
    std::shared_ptr<const text_layout::LayoutMemo> layout_memo;
    // The state of `content`, renewed by every writer (see document::mark_changed).
    std::uint64_t revision = next_revision();

    bool is_anchor() const noexcept { return col_span != 0 && row_span != 0; }

    // Ignores the cached layout.
    friend bool operator==(const TableCell& a, const TableCell& b);
};

// Font, size and colour of new cells.
struct TableTextStyle {
    std::uint64_t font = 0;
    double size = 16.0;
    color::Hsva color = richtext::default_text_color();
};

inline constexpr double kTableDefaultRowHeight = 22.0;
inline constexpr double kTableMinRowHeight = 3.0;
inline constexpr double kTableDefaultColWidth = 72.0;
inline constexpr double kTableMinSplitWidth = 24.0;
inline constexpr std::uint32_t kTableMaxSplitParts = 50;

struct TableObject {
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;
    geom::Affine xform;
    std::vector<double> col_widths;
    // Derived: relayout_cells recomputes it whole.
    std::vector<double> row_heights;
    // May be shorter than the rows; a row without an entry has the minimum 22.
    std::vector<double> row_min;
    std::vector<std::vector<TableCell>> cells;
    FrameBorder internal;
    std::optional<FrameBorder> internal_h;
    std::optional<FrameBorder> internal_v;
    FrameBorder external;
    double inset = 3.0;
    std::uint32_t seq = 0;

    std::size_t rows() const noexcept { return cells.size(); }
    std::size_t cols() const noexcept { return col_widths.size(); }

    // The cell at (row, col); null when the table has no such cell.
    const TableCell* cell(std::size_t row, std::size_t col) const noexcept;
    TableCell* cell_mut(std::size_t row, std::size_t col) noexcept;

    // Whether the invariants hold: rows of the column count, one height per row, anchors inside
    // the table, covered cells without spans, and every cell covered by exactly one anchor (its
    // own or a merged one). Linear in the cells; every structural edit checks it first.
    bool is_well_formed() const;
    // Restores the invariants of a table read from a file or built by an importer: rows are
    // padded with fresh cells or cut to the column count, row_heights is resized with 22, and
    // the spans are repaired.
    void repair();

    // Font, size and colour of the first run of the first paragraph of the first anchor cell.
    TableTextStyle text_style() const;
    // One empty run in the table's text style, both spans 1, alignment Top, no layout.
    TableCell fresh_cell() const;
    static TableCell fresh_cell(const TableTextStyle& style);
    static TableCell blank_covered_cell();

    // Column and row boundaries: 0, then running sums; one more entry than columns or rows.
    std::vector<double> col_x() const;
    std::vector<double> row_y() const;

    // The anchor that covers a cell (the cell itself when nothing does); none when the table has
    // no such cell.
    std::optional<CellRef> anchor_of(std::size_t row, std::size_t col) const;
    // The cell's area with its spans, table-local; none when the table has no such cell.
    std::optional<geom::Rect> cell_rect(std::size_t row, std::size_t col) const;
    // The anchor cell under a table-local point; none outside the table and on its right and
    // bottom edges.
    std::optional<CellRef> cell_at_local(double x, double y) const;

    // Lays out every anchor cell and recomputes row_heights.
    void relayout_cells(const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

    void insert_row(std::size_t at);
    void insert_col(std::size_t at);
    void delete_row(std::size_t row);
    void delete_col(std::size_t col);
    // Merges the rectangle with the given corners (in any order), grown to hold every merged
    // cell it touches. Nothing happens when its top-left corner lies outside the table.
    void merge(std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1);
    // Unmerges a merged anchor cell.
    void split(std::size_t row, std::size_t col);
    // Splits a single cell into cols × rows parts (at most 50 each), or unmerges a merged cell.
    void split_cell(std::size_t row, std::size_t col, std::uint32_t cols, std::uint32_t rows);
    // Clamps anchors to the table and replaces covered cells that no anchor covers with fresh
    // cells. Linear in the number of cells.
    void normalize_spans();
    void set_range_valign(std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1,
                          richtext::VAlign valign);

    // Ignores row_heights (derived) and the cells' cached layouts.
    friend bool operator==(const TableObject& a, const TableObject& b);

private:
    // The edits on a table known to be well formed: split_cell checks once, then runs many.
    void insert_row_unchecked(std::size_t at);
    void insert_col_unchecked(std::size_t at);
    void merge_unchecked(std::size_t r0, std::size_t c0, std::size_t r1, std::size_t c1);
};

}  // namespace document

// A cell's cached layout is not saved.
template <>
struct saved::Fields<document::TableCell> {
    using C = document::TableCell;
    static constexpr std::tuple list{
        key<&C::content>("content", kRequired),
        key<&C::col_span>("col_span"),
        key<&C::row_span>("row_span"),
        key<&C::bg>("bg"),
        key<&C::valign>("valign"),
    };
};

template <>
struct saved::Fields<document::TableObject> {
    using T = document::TableObject;
    static constexpr std::tuple list{
        key<&T::opacity>("opacity", 0, 1.0),
        key<&T::blend>("blend"),
        key<&T::shadow>("shadow"),
        key<&T::xform>("xform", kRequired),
        key<&T::col_widths>("col_widths", kRequired, 72.0),
        key<&T::row_heights>("row_heights", kRequired | kDerived, 22.0),
        key<&T::row_min>("row_min", 0, 22.0),
        key<&T::cells>("cells", kRequired),
        key<&T::internal>("internal", kRequired),
        key<&T::internal_h>("internal_h"),
        key<&T::internal_v>("internal_v"),
        key<&T::external>("external", kRequired),
        key<&T::inset>("inset", 0, 3.0),
        key<&T::seq>("seq", kRequired),
    };
};

