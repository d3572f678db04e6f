// The table the table controls work on: the "Table" menu's title and items and the table
// ribbon all take it from here, so they never disagree about which cell they mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/document.h"

namespace ui {

// A table object's index with the cell the controls start from.
struct TableTarget {
    std::size_t table = 0;
    std::size_t row = 0, col = 0;
    friend bool operator==(const TableTarget&, const TableTarget&) = default;
};

// The edited cell, else a selected table's first cell; none otherwise. The edited cell is
// returned as the page holds it: an edit that came from an older state of the page may name a
// cell the table no longer has, so whoever changes the table checks it first (`table_cell_live`).
std::optional<TableTarget> table_target(const document::Document& page);

// The target's table, when the object at its index still is a table.
document::TableObject* target_table(document::Document& page, const TableTarget& target);
// Whether the target's table still is a table and still has the target's cell.
bool table_cell_live(const document::Document& page, const TableTarget& target);

// The structural edits the Table menu and the table ribbon offer at the target's cell.
enum class TableEdit : std::uint8_t { RowAbove, RowBelow, ColLeft, ColRight, DeleteRow, DeleteCol, Split };

// Applies the edit at the target's cell when the target still names a table holding that row
// and column; in every case cell editing ends. True when the table was edited.
bool table_edit(document::Document& page, const TableTarget& target, TableEdit edit);

}  // namespace ui
