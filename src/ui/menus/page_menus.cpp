// The Table menu's edits on the table in use, and the Page menu: body templates and master pages.
#include "ui/menus/document_menus.h"

#include "ui/pages/master_edit.h"

#include <algorithm>

namespace ui {

// ---- [SECTION] Table ---------------------------------------------------------------------------

namespace {

constexpr TableMenuItem kTableItems[] = {
    {"Insert Row Above", TableEdit::RowAbove, true},
    {"Insert Row Below", TableEdit::RowBelow, false},
    {"Insert Column Left", TableEdit::ColLeft, false},
    {"Insert Column Right", TableEdit::ColRight, false},
    {"Delete Row", TableEdit::DeleteRow, true},
    {"Delete Column", TableEdit::DeleteCol, false},
    {"Split Cell (2\u00D72)", TableEdit::Split, true},
};

}  // namespace

std::span<const TableMenuItem> table_menu_items() { return kTableItems; }

// Clamps while the value is still a signed long long and narrows afterwards. A typed -1 thus
// becomes kGridMin; narrowed first, it would turn into 4294967295 and be taken for a huge grid.
std::uint32_t grid_size(long long typed) noexcept {
    return std::uint32_t(std::clamp<long long>(typed, kGridMin, kGridMax));
}

void apply_table_edit(document::Document& page, const std::optional<TableTarget>& target, TableEdit edit) {
    // Cell editing ends before the table changes, because inserted or deleted rows and columns can
    // shift the cell it names. It ends even when there is no target and nothing else happens.
    page.edit_cell.reset();
    if (target) table_edit(page, *target, edit);
}

// ---- [SECTION] Page and master pages -----------------------------------------------------------

std::string new_master_name(const MasterList& masters) {
    // A deletion leaves a gap in the numbers: the next free one is taken, never a name in use.
    for (std::size_t n = masters.size() + 1;; ++n) {
        // With "Master 1", "Master 3" and "Master 4" left, the search starts at 3 + 1 = 4, finds
        // that name taken and settles on "Master 5"; the gap at 2 is not refilled. The list is
        // finite, so a free number is always reached.
        std::string name = "Master " + std::to_string(n);
        if (std::ranges::none_of(masters, [&](const auto& m) { return m.first == name; })) return name;
    }
}

namespace {

// The name is worked out from the list before the new entry joins it. The returned index is the
// last place in the list and holds until a deletion shifts it.
std::size_t append_master(Shell& shell, document::Document page) {
    document::Master m;
    m.page = std::move(page);
    shell.masters.emplace_back(new_master_name(shell.masters), std::move(m));
    shell.unsaved = true;
    return shell.masters.size() - 1;
}

}  // namespace

std::size_t add_master_from_page(Shell& shell, const document::Document& page) {
    return append_master(shell, master_snapshot(page));
}

// Only the paper settings are carried over, so the master matches the page in size; the rest of
// the document keeps its defaults.
std::size_t add_empty_master(Shell& shell, const document::Document& page) {
    document::Document blank;
    blank.orientation = page.orientation;
    blank.page_size = page.page_size;
    blank.page_custom = page.page_custom;
    return append_master(shell, std::move(blank));
}

// Returns false and leaves the shell untouched when the page names no master or the name is not in
// the list.
bool update_master_from_page(Shell& shell, const document::Document& page) {
    if (!page.master) return false;
    const auto it = std::ranges::find(shell.masters, *page.master, &MasterList::value_type::first);
    if (it == shell.masters.end()) return false;
    // The whole entry is replaced, so its earlier even and first variants go as well. The name
    // stays, so a page that refers to the master by name still finds it.
    it->second = document::Master{};
    it->second.page = master_snapshot(page);
    shell.unsaved = true;
    return true;
}

void delete_master(Shell& shell, document::Document& page, std::size_t index) {
    if (index >= shell.masters.size()) return;
    // Taken out before the erase destroys the entry, because the name is still needed to check the
    // page's assignment.
    const std::string name = std::move(shell.masters[index].first);
    shell.masters.erase(shell.masters.begin() + std::ptrdiff_t(index));
    shell.unsaved = true;
    // Two masters may share a name. If one with this name remains, the page's assignment still
    // leads to a master and is kept. Only the page passed in is adjusted.
    const bool name_left = std::ranges::find(shell.masters, name, &MasterList::value_type::first) != shell.masters.end();
    if (!name_left && page.master == name) page.master.reset();
}

void set_master_variant(Shell& shell, std::size_t index, std::uint8_t variant, bool on) {
    if (index >= shell.masters.size()) return;
    document::Master& m = shell.masters[index].second;
    // Variant 1 selects the even page; any other value selects the first page.
    std::optional<document::Document>& slot = variant == 1 ? m.even : m.first;
    // Switching a variant on starts it as a copy of the master's main page and replaces what the
    // slot held; switching it off discards the variant.
    if (on) slot = m.page;
    else slot.reset();
    shell.unsaved = true;
}

namespace {

bool not_editing(const MenuEnv& e) { return !e.shell.master_edit; }
bool masters_exist(const MenuEnv& e) { return !e.shell.masters.empty(); }
bool not_editing_with_masters(const MenuEnv& e) { return not_editing(e) && masters_exist(e); }

constexpr MenuItem kSeparator{.kind = ItemKind::Separator};

constexpr MenuItem kPageMenu[] = {
    // While a master is edited it stands in the page list: a template would move the current
    // page and the parked page would come back to the wrong place.
    {.kind = ItemKind::Submenu, .label = "Body Template", .enabled = not_editing, .sub = Submenu::BodyTemplate},
    kSeparator,
    {.label = "New Master from Current Page",
     .enabled = not_editing,
     .act = [](MenuEnv& e) { add_master_from_page(e.shell, e.page()); }},
    {.label = "New Empty Master",
     .hover = "A blank template at this page's size \u2014 draw headers/footers/decoration on it",
     .enabled = not_editing,
     .act =
         [](MenuEnv& e) {
             // The request names the new master by its place in the list, so it has to be handled
             // before the list shifts.
             const std::size_t index = add_empty_master(e.shell, e.page());
             e.requests.master_action = master_action::Edit{index, 0};
         }},
    {.kind = ItemKind::Submenu, .label = "Edit Master", .enabled = not_editing_with_masters, .sub = Submenu::EditMaster},
    {.kind = ItemKind::Submenu,
     .label = "Master Settings",
     .enabled = not_editing_with_masters,
     .sub = Submenu::MasterSettings},
    {.kind = ItemKind::Submenu, .label = "Assign Master", .enabled = masters_exist, .sub = Submenu::AssignMaster},
    // Drawn with the page's master name in place of this label while the page names one.
    {.label = "##update_master",
     .enabled = not_editing,
     .act = [](MenuEnv& e) { update_master_from_page(e.shell, e.page()); }},
    // The edited master is known by its place in the list, which a deletion would shift.
    {.kind = ItemKind::Submenu,
     .label = "Delete Master",
     .enabled = not_editing_with_masters,
     .sub = Submenu::DeleteMaster},
};

template <std::uint8_t Choice>
bool template_on(const MenuEnv& e) {
    const page::PageTemplate& t = e.page().body_template;
    switch (Choice) {
        case 0: return std::holds_alternative<page::PageTemplate::Margins>(t.kind);
        case 1: return std::holds_alternative<page::PageTemplate::Blank>(t.kind);
        // Three template kinds share this choice, so a page with Columns or Blocks also shows "Two
        // columns" as selected.
        case 2:
            return std::holds_alternative<page::PageTemplate::TwoColumn>(t.kind) || std::holds_alternative<page::PageTemplate::Columns>(t.kind) ||
                   std::holds_alternative<page::PageTemplate::Blocks>(t.kind);
        default: return std::holds_alternative<page::PageTemplate::Magazine>(t.kind);
    }
}

// Choice is a template argument so that the lambda needs no capture and the finished item can
// stand in a constexpr table. The same number drives both the mark and the request.
template <std::uint8_t Choice>
constexpr MenuItem body_template(std::string_view label) {
    return {.kind = ItemKind::Selectable,
            .label = label,
            .on = template_on<Choice>,
            .act =
                [](MenuEnv& e) {
                    // Picking the entry that is already on makes no request, so a page with Blocks
                    // is not replaced by a click on "Two columns".
                    if (!template_on<Choice>(e)) e.requests.body_template = Choice;
                }};
}

constexpr MenuItem kBodyTemplateMenu[] = {
    body_template<0>("Margins"),
    body_template<1>("Blank"),
    body_template<2>("Two columns"),
    body_template<3>("Magazine"),
};

}  // namespace

std::span<const MenuItem> page_menu_items() { return kPageMenu; }
std::span<const MenuItem> body_template_menu_items() { return kBodyTemplateMenu; }

}  // namespace ui
