// The menus that act on the selection, the text being edited, the table in use and the master
// pages: Object, Table, Format, Text and Page. Their enable tests and the routines behind their
// items are plain functions over the page and the shell, so tests reach them without the toolkit;
// the tables of items are read by the drawing in menus.cpp.
//
// [SECTION] Object
// [SECTION] Table
// [SECTION] Format
// [SECTION] Text
// [SECTION] Page and master pages
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/document.h"
#include "text/richtext.h"
#include "ui/menus/menus.h"

namespace ui {

// ---- [SECTION] Object --------------------------------------------------------------------------

// Rule J: two open paths selected, or one open path with exactly two anchors selected.
bool can_join(const document::Document& page);
// Some valid selected path has its stroke on and wider than 0.05 pt.
bool can_outline_stroke(const document::Document& page);
// Some valid selected path is closed.
bool can_offset_path(const document::Document& page);
// The paragraph frame being edited (its top-level object), else the primary selection.
std::optional<std::size_t> chain_target(const document::Document& page);
// The chain target is a valid paragraph frame in a flow.
bool can_change_chain(const document::Document& page);
// Two or more entries whose topmost (greatest index) is a valid path.
bool can_clip_topmost_path(const document::Document& page);

// Runs an object command so that the text, frame or cell being edited stays on its object: an
// index follows its object to its new place, and editing ends when the object is no longer at
// the top level of the page (taken into a group, or removed).
void keeping_edit_targets(document::Document& page, void (*command)(document::Document&));

std::span<const MenuItem> object_menu_items();
std::span<const MenuItem> arrange_menu_items();
std::span<const MenuItem> offset_path_menu_items();
std::span<const MenuItem> pathfinder_menu_items();
std::span<const MenuItem> align_menu_items();
std::span<const MenuItem> distribute_menu_items();

// ---- [SECTION] Table ---------------------------------------------------------------------------

struct TableMenuItem {
    const char* label;
    TableEdit edit;
    bool rule_before;  // a separator above the item
};
std::span<const TableMenuItem> table_menu_items();

// The grid size of the next table: values typed past either end store 1 or 50.
inline constexpr std::uint32_t kGridMin = 1, kGridMax = 50;
std::uint32_t grid_size(long long typed) noexcept;

// `table_edit` at the target, if any; cell editing ends in every case.
void apply_table_edit(document::Document& page, const std::optional<TableTarget>& target, TableEdit edit);

// ---- [SECTION] Format --------------------------------------------------------------------------

// Copy Style: the caret paragraph's style and the caret's run (else the paragraph's first run),
// with the font file the run's embedded font names on this page. Nothing without a paragraph.
void copy_style(const document::Document& page, Shell& shell, Memory& memory);

// Pastes spacing, indents and alignment onto every paragraph the selection touches, and the
// run's character attributes onto the selected text (or the typing style at a caret). A run
// naming an embedded font is given this page's slot for `font_file`, added when missing.
void paste_style(document::Document& page, const std::optional<richtext::ParagraphStyle>& para,
                 const std::optional<richtext::TextRun>& run, const document::FontBlob& font_file);

std::span<const MenuItem> format_menu_items();
std::span<const MenuItem> autocorrect_menu_items();
std::span<const MenuItem> wrap_mode_menu_items();

// ---- [SECTION] Text ----------------------------------------------------------------------------

// Deletes the selection, splits the paragraph at the caret and makes the new paragraph start on
// the next page.
void insert_page_break(document::Document& page);

std::span<const MenuItem> text_menu_items();

// ---- [SECTION] Page and master pages -----------------------------------------------------------

using MasterList = std::vector<std::pair<std::string, document::Master>>;

// "Master n", n one more than the number of masters, raised until no master has that name.
std::string new_master_name(const MasterList& masters);
// Appends a master made from the page (or an empty one at the page's size); returns its index.
std::size_t add_master_from_page(Shell& shell, const document::Document& page);
std::size_t add_empty_master(Shell& shell, const document::Document& page);
// Replaces the first master of the page's master name by the page; false when there is none.
bool update_master_from_page(Shell& shell, const document::Document& page);
// Removes the master at `index` only; the page's assignment is cleared when no master of that
// name is left.
void delete_master(Shell& shell, document::Document& page, std::size_t index);
// Turns the even (1) or first-page (2) variant on, as a copy of the default, or off.
void set_master_variant(Shell& shell, std::size_t index, std::uint8_t variant, bool on);

std::span<const MenuItem> page_menu_items();
std::span<const MenuItem> body_template_menu_items();

}  // namespace ui
