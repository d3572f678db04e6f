/*
 * Draws the table and view ribbon rows, and holds the table edits behind their buttons. The
 * functions at the top contain no drawing: they check that the target cell still exists, work out
 * the affected block and change the table. The drawing helpers read the page, lay out one row and
 * call those functions on a click. table_ribbon finds its target once per frame and hands the same
 * one to each group, so an edit by an early button is seen by the groups after it.
 */
#include "ui/canvas/table_ribbon.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/text/ribbon_parts.h"

namespace ui {

// Closes the open cell edit first, even when the target turns out to be gone and false is
// returned. split_cell takes the columns before the rows.
bool split_target(document::Document& page, const TableTarget& target, SplitCounts counts) {
    page.edit_cell.reset();
    if (!table_cell_live(page, target)) return false;
    target_table(page, target)->split_cell(target.row, target.col, counts.cols, counts.rows);
    return true;
}

// The block has inclusive corners. It is the selected range if that belongs to the target table,
// else the target cell alone; a range in another table is ignored.
std::optional<CellBlock> valign_block(const document::Document& page, const TableTarget& target) {
    if (!table_cell_live(page, target)) return std::nullopt;
    // The dereference relies on the check above having confirmed that this object is a table.
    const auto& t = *page.objects[target.table].get_if<document::TableObject>();
    CellBlock b{target.row, target.col, target.row, target.col};
    if (page.cell_range && page.cell_range->table == target.table) {
        const document::CellRange& r = *page.cell_range;
        b = {r.row0, r.col0, r.row1, r.col1};
    }
    // A range kept from before the table shrank would reach past its grid.
    b.r0 = std::min(b.r0, t.rows() - 1);
    // For example, a range over rows 1 to 4 in a table that now has 3 rows becomes 1 to 2.
    b.r1 = std::min(b.r1, t.rows() - 1);
    b.c0 = std::min(b.c0, t.cols() - 1);
    b.c1 = std::min(b.c1, t.cols() - 1);
    return b;
}

// The cell at the block's r0, c0 corner speaks for the whole block, so a block of mixed alignments
// shows that one's value. An empty result leaves the buttons unlit.
std::optional<richtext::VAlign> shown_valign(const document::Document& page, const TableTarget& target) {
    const auto b = valign_block(page, target);
    if (!b) return std::nullopt;
    const document::TableCell* c = page.objects[target.table].get_if<document::TableObject>()->cell(b->r0, b->c0);
    if (!c) return std::nullopt;
    return c->valign;
}

bool set_block_valign(document::Document& page, const TableTarget& target, richtext::VAlign valign) {
    const auto b = valign_block(page, target);
    if (!b) return false;
    target_table(page, target)->set_range_valign(b->r0, b->c0, b->r1, b->c1, valign);
    return true;
}

std::optional<std::uint32_t> count_in_range(double value, std::uint32_t lo, std::uint32_t hi) {
    if (!std::isfinite(value)) return std::nullopt;
    // Rounds first, then clamps, so with limits 1 and 50 a value of 0.4 becomes 1, 2.5 becomes 3
    // and 99 becomes 50. The clamp must come before the cast, because converting a double outside
    // the integer's range is undefined; clamp would also let a NaN through, hence the test above.
    return std::uint32_t(std::clamp(std::round(value), double(lo), double(hi)));
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

using ribbon::separator;

// The split counts (columns, rows), kept across frames and tables; the id is one of the table
// ribbon's own.
constexpr Slot<std::pair<std::uint32_t, std::uint32_t>> kSplitCounts{220};

// The format is left empty here because count_field fills it in for each field.
constexpr DragLimits kGridSize{.min = 1, .max = 50, .speed = 0.1f, .format = "", .width = 64};
constexpr DragLimits kSplitSize{.min = 1, .max = 10, .speed = 0.05f, .format = "", .width = 44};

// The row's strong name and the separator after it.
void heading(WrapRow& row, const char* name) {
    // The width is passed on before the widget is drawn, and the other items of a row follow the
    // same order.
    row.item(text_width(name));
    bold_text(name);
    separator(row);
}

void weak_text(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

// A count field showing its prefix before the number; true when the count changed.
bool count_field(const char* id, const char* format, std::uint32_t& count, DragLimits limits) {
    // limits is a by-value copy, so setting the format does not touch the shared constants.
    limits.format = format;
    double v = count;
    if (!drag_value(id, v, limits)) return false;
    const auto held = count_in_range(v, std::uint32_t(limits.min), std::uint32_t(limits.max));
    // A move that rounds back to the same count, such as 2 to 2.3, is not reported as a change.
    if (!held || *held == count) return false;
    count = *held;
    return true;
}

// The fields write straight into the tool's drag state, so their return values are not needed
// here.
void new_table_size(tools::TableDrag& drag, WrapRow& row) {
    row.item(text_width("New"));
    ImGui::TextUnformatted("New");
    row.item(kGridSize.width);
    count_field("##table_rows", "rows %.0f", drag.rows, kGridSize);
    row.item(kGridSize.width);
    count_field("##table_cols", "cols %.0f", drag.cols, kGridSize);
    row.item(text_width("· drag on canvas to place"));
    weak_text("· drag on canvas to place");
}

// The loop goes on after a click, so the remaining buttons are still drawn in the frame of the
// edit.
void structure_buttons(document::Document& page, const TableTarget& target, WrapRow& row) {
    static constexpr std::pair<const char*, TableEdit> kButtons[] = {{"+Row", TableEdit::RowBelow},
                                                                     {"+Col", TableEdit::ColRight},
                                                                     {"\u2212Row", TableEdit::DeleteRow},
                                                                     {"\u2212Col", TableEdit::DeleteCol}};
    for (const auto& [label, edit] : kButtons) {
        row.item(button_width(label));
        if (ImGui::Button(label)) table_edit(page, target, edit);
    }
}

void split_controls(Memory& memory, document::Document& page, const TableTarget& target, WrapRow& row) {
    // Stored as columns, then rows, starting at 2 by 2, and written back only when a field
    // changes.
    const auto kept = memory.get(kSplitCounts, {2u, 2u});
    SplitCounts counts{kept.first, kept.second};
    bool changed = false;
    row.item(kSplitSize.width);
    // Using |= calls count_field each time; a short-circuiting || would leave out the second field
    // in a frame where the first one changed.
    changed |= count_field("##split_cols", "C%.0f", counts.cols, kSplitSize);
    hover_text("Split into columns");
    row.item(kSplitSize.width);
    changed |= count_field("##split_rows", "R%.0f", counts.rows, kSplitSize);
    hover_text("Split into rows");
    if (changed) memory.set(kSplitCounts, std::pair{counts.cols, counts.rows});
    row.item(button_width("Split"));
    if (ImGui::Button("Split")) split_target(page, target, counts);
}

void valign_buttons(document::Document& page, const TableTarget& target, WrapRow& row) {
    static constexpr std::pair<const char*, richtext::VAlign> kButtons[] = {
        {"Top", richtext::VAlign::Top}, {"Middle", richtext::VAlign::Middle}, {"Bottom", richtext::VAlign::Bottom}};
    row.item(text_width("V-align"));
    ImGui::TextUnformatted("V-align");
    // Read once before the loop, so the lit button follows a click in the next frame.
    const auto shown = shown_valign(page, target);
    // Icons are numbered on from 4 in the order of kButtons, so reordering the buttons would pair
    // them with the wrong pictures.
    std::uint8_t icon = 4;
    for (const auto& [hover, valign] : kButtons) {
        row.item(kIconButtonWidth);
        if (ribbon_icon_button(shown == valign, icon++, hover)) set_block_valign(page, target, valign);
    }
}

}  // namespace

void table_ribbon(Pass& pass) {
    document::Document& page = pass.page();
    WrapRow row;
    heading(row, "Table");
    new_table_size(pass.table_tool, row);
    const auto target = table_target(page);
    // Without a target the row ends after the new-table size fields.
    if (!target) return;
    separator(row);
    // A delete here may remove the target cell. The split and alignment code that follows checks
    // the cell again before touching the table.
    structure_buttons(page, *target, row);
    split_controls(pass.memory, page, *target, row);
    separator(row);
    valign_buttons(page, *target, row);
}

void view_ribbon(Pass& pass) {
    document::Document& page = pass.page();
    WrapRow row;
    heading(row, "View");
    // An ImGui checkbox is a square as high as a frame, followed by the inner spacing and its
    // label.
    const float box = frame_height() + ImGui::GetStyle().ItemInnerSpacing.x;
    row.item(box + text_width("Guides"));
    ImGui::Checkbox("Guides", &page.guides_visible);
    row.item(box + text_width("Snap to guides"));
    ImGui::Checkbox("Snap to guides", &page.snap_to_guides);
    row.item(button_width("Clear guides"));
    // Greys the button out when there is nothing to clear. EndDisabled is called unconditionally,
    // so the pair stays balanced even though a click empties the list in between.
    ImGui::BeginDisabled(page.guides.empty());
    if (ImGui::Button("Clear guides")) page.guides.clear();
    ImGui::EndDisabled();
    separator(row);
    row.item(text_width("Drag from a ruler to add a guide."));
    weak_text("Drag from a ruler to add a guide.");
}

}  // namespace ui
