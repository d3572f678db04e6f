/*
 * Chooses the table cell that the table controls act on and applies their structural edits to it.
 * A target holds indices, not pointers, so `table_edit` checks it against the page with
 * `table_cell_live` and only then follows the pointer from `target_table`, which that check has
 * shown to be non-null.
 */
#include "ui/canvas/table_target.h"

namespace ui {

std::optional<TableTarget> table_target(const document::Document& page) {
    if (page.edit_cell) return TableTarget{page.edit_cell->table, page.edit_cell->row, page.edit_cell->col};
    if (page.primary && *page.primary < page.objects.size() &&
        page.objects[*page.primary].get_if<document::TableObject>())
        return TableTarget{*page.primary, 0, 0};
    return std::nullopt;
}

document::TableObject* target_table(document::Document& page, const TableTarget& target) {
    if (target.table >= page.objects.size()) return nullptr;
    return page.objects[target.table].get_if<document::TableObject>();
}

bool table_cell_live(const document::Document& page, const TableTarget& target) {
    if (target.table >= page.objects.size()) return false;
    const auto* t = page.objects[target.table].get_if<document::TableObject>();
    return t && target.row < t->rows() && target.col < t->cols();
}

bool table_edit(document::Document& page, const TableTarget& target, TableEdit edit) {
    // Comes before the check, so a stale target ends cell editing too.
    page.edit_cell.reset();
    if (!table_cell_live(page, target)) return false;
    document::TableObject& t = *target_table(page, target);
    switch (edit) {
        // With the target in row 2, above passes index 2 and below passes 3; below the last row
        // that index equals `rows()`.
        case TableEdit::RowAbove: t.insert_row(target.row); break;
        case TableEdit::RowBelow: t.insert_row(target.row + 1); break;
        case TableEdit::ColLeft: t.insert_col(target.col); break;
        case TableEdit::ColRight: t.insert_col(target.col + 1); break;
        case TableEdit::DeleteRow: t.delete_row(target.row); break;
        case TableEdit::DeleteCol: t.delete_col(target.col); break;
        case TableEdit::Split: t.split_cell(target.row, target.col, 2, 2); break;
    }
    return true;
}

}  // namespace ui
