// The ribbon rows of the "Table" and "View" tabs: the next table's size and the worked-on
// table's structure and vertical alignment; guide visibility, snapping and clearing. What the
// controls decide are the plain functions below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/document.h"
#include "ui/canvas/table_target.h"

namespace ui {

// How many columns and rows the "Split" button cuts the cell into.
struct SplitCounts {
    std::uint32_t cols = 2;
    std::uint32_t rows = 2;
    friend bool operator==(const SplitCounts&, const SplitCounts&) = default;
};
// Splits the target cell (or unmerges a merged one); editing ends either way. True when the
// cell was there to split.
bool split_target(document::Document& page, const TableTarget& target, SplitCounts counts);

// The cells the V-align buttons reach: a cell range selected in the same table, else the cell
// alone, held to the table's grid; none when the target's cell is gone.
struct CellBlock {
    std::size_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
    friend bool operator==(const CellBlock&, const CellBlock&) = default;
};
std::optional<CellBlock> valign_block(const document::Document& page, const TableTarget& target);
// The alignment of the block's first corner cell, which the buttons show selected.
std::optional<richtext::VAlign> shown_valign(const document::Document& page, const TableTarget& target);
// Sets the block's alignment; true when there was a block.
bool set_block_valign(document::Document& page, const TableTarget& target, richtext::VAlign valign);

// A count typed or dragged into a field of range lo … hi: rounded and held to the range; none
// for what is not a number.
std::optional<std::uint32_t> count_in_range(double value, std::uint32_t lo, std::uint32_t hi);

}  // namespace ui
