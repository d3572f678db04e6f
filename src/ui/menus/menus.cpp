// The menu bar drawn by the toolkit from the menus' tables. An open menu runs its body every
// frame: labels come from memory made once, the zoom label goes into a buffer on the stack, so
// an idle frame allocates nothing here.
#include "ui/menus/menus.h"

#include "ui/files/place.h"
#include "ui/menus/document_menus.h"
#include "ui/menus/format_items.h"
#include "ui/shell/theme.h"
#include "ui/pages/pages_panel.h"
#include "ui/shell/slots.h"
#include "ui/windows/update_check.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace ui {

namespace {

// Gives the value kept in `slot`, storing a default-made one the first time it is asked for.
// `find` runs again after `set`, because the first call had nothing to point at. Callers hold the
// reference while other slots are being set, so they rely on `Memory` leaving stored values where
// they are.
template <class T>
T& kept(Memory& memory, Slot<T> slot) {
    if (T* v = memory.find(slot)) return *v;
    memory.set(slot, T{});
    return *memory.find(slot);
}

// Belongs to the item submitted last, so it must be called right after that item and before
// another is drawn. Null text shows nothing. The text goes through "%s" so that a percent sign in
// a file name is not read as a format.
void hover_text(const char* text) {
    if (text && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// Declared ahead because the two call each other: `draw_items` opens a submenu through
// `submenu_body`, which comes back here for submenus that are plain tables.
void draw_items(MenuEnv& env, std::span<const MenuItem> items, MenuLabels& labels);

// Rows of one name may repeat (two "report.pgr" in different folders): each row has an id of
// its own.
void open_recent_body(MenuEnv& env, MenuLabels& labels) {
    RecentLabels& recent = kept(env.memory, mem::kRecentLabels);
    recent.follow(env.shell.recent);
    // A click is only noted while the rows are drawn and acted on after the last one, since
    // clearing changes the list that the labels and indexes follow. Opening goes before clearing,
    // while the index still fits the list.
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < recent.labels.size(); ++i) {
        ImGui::PushID(int(i));
        if (ImGui::MenuItem(recent.labels[i].c_str())) chosen = i;
        hover_text(recent.hovers[i].c_str());
        ImGui::PopID();
    }
    ImGui::Separator();
    const bool clear = ImGui::MenuItem(labels("Clear Menu"));
    if (chosen) open_recent(env, *chosen);
    if (clear) clear_recent(env);
}

// Master names may repeat: each row has an id of its own.
template <class Row>
void master_rows(MenuEnv& env, Row row) {
    // `row` gets a pointer into the master's own name, good only while the list is unchanged. For
    // that reason the callers note the chosen index and change masters after the loop.
    for (std::size_t i = 0; i < env.shell.masters.size(); ++i) {
        ImGui::PushID(int(i));
        row(i, env.shell.masters[i].first.c_str());
        ImGui::PopID();
    }
}

void master_settings_body(MenuEnv& env, MenuLabels& labels) {
    const Theme* theme = env.memory.find(mem::kTheme);
    // Holds the master's index, then which variant (1 for even pages, 2 for the first page) and
    // its new state. Ticking "Different even pages" on the third master gives {2, {1, true}}.
    std::optional<std::pair<std::size_t, std::pair<std::uint8_t, bool>>> changed;
    master_rows(env, [&](std::size_t i, const char* name) {
        // Push and pop hang on the same test, so the font stack stays balanced when there is no
        // theme or no strong font.
        if (theme && theme->strong) ImGui::PushFont(theme->strong);
        ImGui::TextUnformatted(name);
        if (theme && theme->strong) ImGui::PopFont();
        const document::Master& m = env.shell.masters[i].second;
        // The boxes edit local copies: a variant counts as on when the master has a value for it,
        // and the master itself changes only through `set_master_variant` below.
        bool even = m.even.has_value(), first = m.first.has_value();
        if (ImGui::Checkbox(labels("Different even pages"), &even)) changed = {i, {1, even}};
        if (ImGui::Checkbox(labels("Different first page"), &first)) changed = {i, {2, first}};
        ImGui::Separator();
    });
    if (changed) set_master_variant(env.shell, changed->first, changed->second.first, changed->second.second);
}

void assign_master_body(MenuEnv& env, MenuLabels& labels) {
    document::Document& page = env.page();
    // Inherit is stored as no master at all. It is cleared before the rows are drawn, so none of
    // them is highlighted in the frame of the click: an empty `page.master` equals no name.
    if (ImGui::Selectable(labels("Inherit"), !page.master)) page.master.reset();
    hover_text(labels("Use the master flowing from earlier pages (or the first master)"));
    std::optional<std::size_t> chosen;
    master_rows(env, [&](std::size_t i, const char* name) {
        if (ImGui::Selectable(name, page.master == env.shell.masters[i].first)) chosen = i;
    });
    if (chosen) page.master = env.shell.masters[*chosen].first;
}

// Serves both Edit Master and Delete Master. Editing is only put into the frame's requests, while
// deleting happens here, once the rows are done. Any `sub` other than EditMaster deletes, so
// another submenu sent here would need a test of its own.
void master_list_body(MenuEnv& env, Submenu sub) {
    std::optional<std::size_t> chosen;
    master_rows(env, [&](std::size_t i, const char* name) {
        if (ImGui::MenuItem(name)) chosen = i;
    });
    if (!chosen) return;
    if (sub == Submenu::EditMaster) env.requests.master_action = master_action::Edit{*chosen, 0};
    else delete_master(env.shell, env.page(), *chosen);
}

// Only submenus that are plain tables have a case. The rest give an empty span, for which
// `draw_items` draws nothing.
std::span<const MenuItem> submenu_items(Submenu sub) {
    switch (sub) {
        case Submenu::Export: return export_menu_items();
        case Submenu::Arrange: return arrange_menu_items();
        case Submenu::OffsetPath: return offset_path_menu_items();
        case Submenu::Pathfinder: return pathfinder_menu_items();
        case Submenu::Align: return align_menu_items();
        case Submenu::Distribute: return distribute_menu_items();
        case Submenu::AutoCorrect: return autocorrect_menu_items();
        case Submenu::WrapMode: return wrap_mode_menu_items();
        case Submenu::BodyTemplate: return body_template_menu_items();
        default: return {};
    }
}

// Submenus whose rows depend on the program's state have bodies of their own; the others fall to
// the default and are drawn from their tables.
void submenu_body(MenuEnv& env, Submenu sub, MenuLabels& labels) {
    switch (sub) {
        case Submenu::OpenRecent: open_recent_body(env, labels); break;
        case Submenu::Import:
            import_menu(env.requests.file_action, env.view, env.page(), env.services.dialogs);
            break;
        case Submenu::EditMaster:
        case Submenu::DeleteMaster: master_list_body(env, sub); break;
        case Submenu::MasterSettings: master_settings_body(env, labels); break;
        case Submenu::AssignMaster: assign_master_body(env, labels); break;
        default: draw_items(env, submenu_items(sub), labels); break;
    }
}

// A marker rather than a text to show: `draw_items` compares the stored label with it and puts the
// label made for the current page in its place.
constexpr std::string_view kUpdateMasterItem = "##update_master";

// "Update “name” from Current Page" while the page names a master, made again only when the
// name changes; none otherwise.
const char* update_master_label(MenuEnv& env) {
    const std::optional<std::string>& name = env.page().master;
    if (!name) return nullptr;
    // The slot holds the name together with the label made from it, so comparing names tells
    // whether the label is stale. It stays out of `MenuLabels`, whose keys are views of string
    // literals and would dangle on a string made here. The pointer returned lasts until the slot
    // is set again.
    auto* kept_label = env.memory.find(mem::kUpdateMasterLabel);
    if (!kept_label || kept_label->first != *name) {
        env.memory.set(mem::kUpdateMasterLabel,
                       std::pair{*name, "Update \u201C" + *name + "\u201D from Current Page"});
        kept_label = env.memory.find(mem::kUpdateMasterLabel);
    }
    return kept_label->second.c_str();
}

// Takes each item in turn: separators and blocks are finished first, then the label is found, then
// a submenu opens or a control is drawn, and last the action runs. The action comes after the
// hover text, which needs the item just drawn.
void draw_items(MenuEnv& env, std::span<const MenuItem> items, MenuLabels& labels) {
    for (const MenuItem& it : items) {
        if (it.kind == ItemKind::Separator) {
            ImGui::Separator();
            continue;
        }
        const bool enabled = item_enabled(it, env);
        if (it.kind == ItemKind::Block) {
            if (it.sub == Submenu::CharacterBlock) format_character_items(enabled, env.page());
            continue;
        }
        const char* label = it.label == kUpdateMasterItem ? update_master_label(env) : labels(it.label);
        // There is no label when the page names no master, and the item is then left out rather
        // than greyed.
        if (!label) continue;
        if (it.kind == ItemKind::Submenu) {
            // `EndMenu` may be called only when `BeginMenu` returned true; a disabled submenu
            // returns false, so its body never runs.
            if (ImGui::BeginMenu(label, enabled)) {
                submenu_body(env, it.sub, labels);
                ImGui::EndMenu();
            }
            continue;
        }
        bool clicked = false;
        const bool on = it.on && it.on(env);
        // `MenuItem` closes the menu on a click and takes the enabled state itself. The other
        // controls are greyed by the `BeginDisabled` pair, which has to close on every path.
        if (it.kind == ItemKind::Button && !it.stays_open) {
            clicked = ImGui::MenuItem(label, nullptr, false, enabled);
        } else {
            ImGui::BeginDisabled(!enabled);
            switch (it.kind) {
                case ItemKind::Checkbox: {
                    // The box writes its flip into this copy, which is then dropped. `act` makes
                    // the real change, and the next frame reads it back through `on`.
                    bool value = on;
                    clicked = ImGui::Checkbox(label, &value);
                    break;
                }
                case ItemKind::Selectable: clicked = ImGui::Selectable(label, on); break;
                // Reached by a Button that stays open: a Selectable closes the menu on a click
                // unless this flag is given.
                default: clicked = ImGui::Selectable(label, false, ImGuiSelectableFlags_DontClosePopups); break;
            }
            ImGui::EndDisabled();
        }
        // A greyed item shows no hover text.
        if (enabled && it.hover) hover_text(labels(it.hover));
        if (clicked && enabled && it.act) it.act(env);
    }
}

// Takes the titles as stored, not as shown. "Table" has no table of items and gets an empty span
// here; `menu_bar` draws it with `table_menu_body`.
std::span<const MenuItem> menu_of(std::string_view title) {
    if (title == "File") return file_menu_items();
    if (title == "Edit") return edit_menu_items();
    if (title == "View") return view_menu_items();
    if (title == "Format") return format_menu_items();
    if (title == "Page") return page_menu_items();
    if (title == "Object") return object_menu_items();
    if (title == "Text") return text_menu_items();
    if (title == "Help") return help_menu_items();
    return {};
}

// "New table" with the grid size of the next table, then the edits of the table in use.
void table_menu_body(MenuEnv& env, MenuLabels& labels) {
    // Found once, so the edit chosen below applies to the same cell that decided whether the edits
    // are listed.
    const std::optional<TableTarget> target = table_menu(env.page(), env.tool).target;
    ImGui::TextUnformatted(labels("New table"));
    if (env.table_tool) {
        static constexpr std::uint32_t lo = kGridMin, hi = kGridMax;
        const auto grid = [&](const char* id, const char* format, std::uint32_t& value) {
            // The drag works on a copy, and the tool's value is written only when the drag reports
            // a change, passed through `grid_size`. At a speed of 0.1, ten pixels of movement make
            // one step. AlwaysClamp holds typed numbers to the limits too.
            std::uint32_t v = value;
            ImGui::SetNextItemWidth(ImGui::GetFontSize() * 5);
            if (ImGui::DragScalar(id, ImGuiDataType_U32, &v, 0.1f, &lo, &hi, format, ImGuiSliderFlags_AlwaysClamp))
                value = grid_size(v);
        };
        grid("##rows", "rows %u", env.table_tool->rows);
        ImGui::SameLine();
        grid("##cols", "cols %u", env.table_tool->cols);
    }
    ImGui::TextDisabled("%s", labels("Drag on the canvas to place it."));
    // With no table in reach the menu ends after the "New table" part.
    if (!target) return;
    std::optional<TableEdit> chosen;
    for (const TableMenuItem& it : table_menu_items()) {
        if (it.rule_before) ImGui::Separator();
        if (ImGui::MenuItem(labels(it.label))) chosen = it.edit;
    }
    if (chosen) apply_table_edit(env.page(), target, *chosen);
}

// ImGui lays a row out from left to right only: the group is measured first and started where
// it ends at the row's right end (or right after the titles, when the row is too narrow).
void draw_view_controls(MenuEnv& env, MenuLabels& labels) {
    const ShownControls shown = shown_controls(env);
    // Must come before the total below: `count - 1` is unsigned and would wrap to a huge number at
    // zero.
    if (shown.count == 0) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    char zoom[32];
    // Text from "##" on is part of the id but is not drawn: a zoom of 1.5625 gives "156%##zoom"
    // and shows "156%". The buffer has room for the longest `long`.
    std::snprintf(zoom, sizeof zoom, "%ld%%##zoom", zoom_percent(env.view.zoom));
    const auto label_of = [&](const ViewControl& c) { return c.kind == ControlKind::Zoom ? zoom : labels(c.label); };
    std::array<float, std::tuple_size_v<decltype(shown.at)>> width{};
    float total = style.ItemSpacing.x * float(shown.count - 1);
    for (std::size_t i = 0; i < shown.count; ++i) {
        const ViewControl& c = *shown.at[i];
        // The `true` leaves out what follows "##", so the width is that of the visible text.
        // Controls drawn with a frame add its padding on both sides. A new control kind has to be
        // measured here the way it is drawn below, or the group misses the right end.
        const float text = c.kind == ControlKind::Separator ? 0 : ImGui::CalcTextSize(label_of(c), nullptr, true).x;
        const bool framed = c.kind == ControlKind::Button || c.kind == ControlKind::Zoom || c.kind == ControlKind::HideBody;
        width[i] = framed ? text + 2 * style.FramePadding.x : text;
        total += width[i];
    }
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The bar's left inset is used again as the right margin. In a window at 0 and 1000 wide, with
    // an inset of 8 and a total of 300, the group starts at 692; if the titles already reach 720,
    // it starts at 720.
    const float right = window->Pos.x + window->Size.x - window->DC.MenuBarOffset.x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(std::max(at.x, right - total), at.y));
    for (std::size_t i = 0; i < shown.count; ++i) {
        const ViewControl& c = *shown.at[i];
        bool clicked = false;
        switch (c.kind) {
            // `continue` goes on to the next control, so separators and the hide-body toggle skip
            // the shared hover text and click handling below.
            case ControlKind::Separator: ImGui::Separator(); continue;
            case ControlKind::HideBody: draw_hide_body_toggle(env.page(), true); continue;
            case ControlKind::Button:
            case ControlKind::Zoom: clicked = ImGui::Button(label_of(c)); break;
            case ControlKind::Selectable: {
                const bool on = c.on && c.on(env);
                // Body-text mode's label takes the accent colour while the mode is on.
                const bool tinted = c.act == toggle_body_text;
                if (tinted) ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[on ? ImGuiCol_CheckMark : ImGuiCol_Text]);
                // The measured width is passed because a Selectable without one stretches over the
                // space that is left.
                clicked = ImGui::Selectable(label_of(c), on, 0, ImVec2(width[i], 0));
                if (tinted) ImGui::PopStyleColor();
                break;
            }
        }
        hover_text(c.hover ? labels(c.hover) : nullptr);
        if (clicked && c.act) c.act(env);
    }
}

}  // namespace

// A pointer kept in the slot takes the place of the system's services; an empty slot or a null
// pointer falls back to them.
MenuServices& menu_services(Memory& memory) {
    if (MenuServices* const* s = memory.find(mem::kMenuServices); s && *s) return **s;
    return system_menu_services();
}

// Drawn in the menu bar of the panel the pass gives it.
namespace {

// The environment mostly refers into the pass, so what an item writes lands in the pass itself and
// the environment must not outlive it.
MenuEnv env_of(Pass& pass) {
    return MenuEnv{pass.ctx,  pass.pages,    pass.current,  pass.layout,  pass.tool,
                   pass.clipboard, pass.view, pass.shell, pass.memory, pass.requests,
                   menu_services(pass.memory), &pass.fonts, &pass.table_tool};
}

}  // namespace

// The keys that menu labels show and no panel reads: they act as a click on the item would,
// only while the item (and the submenu holding it) is enabled.
void menu_keys(Pass& pass) {
    if (ImGui::GetIO().WantTextInput) return;
    FrameKeys& keys = pass.memory.keys;
    document::Document& doc = pass.page();
    // Runs before the test for editing, so the character format keys still work while text, a
    // paragraph or a cell is edited; the two keys below do not.
    format_character_keys(keys, doc);
    if (doc.edit_text || doc.edit_para || doc.edit_cell) return;
    // The menus' surroundings are gathered only for a frame that has one of the keys.
    const bool select_all = keys.take_command('a') != nullptr;
    const bool unite = keys.take_command('u', true) != nullptr;
    if (!select_all && !unite) return;
    MenuEnv env = env_of(pass);
    const auto press = [&](std::span<const MenuItem> items, std::string_view label) {
        // Items are found by their stored label, so the strings below must match the tables
        // exactly, with both spaces and the glyphs. A label that is not found leaves the key
        // without effect.
        const MenuItem* it = find_item(items, label);
        if (it && it->act && item_enabled(*it, env)) it->act(env);
    };
    if (select_all) press(edit_menu_items(), "Select All  \u2318A");
    if (unite) {
        // The key has to check the parent itself: with the mouse, a disabled Pathfinder submenu
        // would never open to offer Unite.
        const MenuItem* sub = find_item(object_menu_items(), "Pathfinder");
        if (sub && item_enabled(*sub, env)) press(pathfinder_menu_items(), "Unite  \u21E7\u2318U");
    }
}

void menu_bar(Pass& pass) {
    // When this returns false, `EndMenuBar` must not be called, hence the early return.
    if (!ImGui::BeginMenuBar()) return;
    MenuEnv env = env_of(pass);
    MenuLabels& labels = kept(pass.memory, mem::kMenuLabels);
    for (std::string_view title : menu_titles(env.page(), env.tool)) {
        // While a master page is edited no file action can take the page list from under it.
        const bool enabled = title != "File" || !env.shell.master_edit;
        if (!ImGui::BeginMenu(labels(title), enabled)) continue;
        if (title == "Table") table_menu_body(env, labels);
        else draw_items(env, menu_of(title), labels);
        ImGui::EndMenu();
    }
    draw_view_controls(env, labels);
    ImGui::EndMenuBar();
}

}  // namespace ui
