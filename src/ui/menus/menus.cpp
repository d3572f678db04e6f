// The menu bar drawn by the toolkit from the menus' tables. An open menu runs its body every
// frame: labels come from memory made once, the zoom label goes into a buffer on the stack, so
// an idle frame allocates nothing here.
#include "ui/menus/menus.h"

#include "ui/files/place.h"
#include "ui/pages/pages_panel.h"
#include "ui/shell/slots.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace ui {

namespace {

template <class T>
T& kept(Memory& memory, Slot<T> slot) {
    if (T* v = memory.find(slot)) return *v;
    memory.set(slot, T{});
    return *memory.find(slot);
}

MenuServices& services_of(Memory& memory) {
    if (MenuServices* const* s = memory.find(mem::kMenuServices); s && *s) return **s;
    return system_menu_services();
}

void hover_text(const char* text) {
    if (text && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

void draw_items(MenuEnv& env, std::span<const MenuItem> items, MenuLabels& labels);

// Rows of one name may repeat (two "report.pgr" in different folders): each row has an id of
// its own.
void open_recent_body(MenuEnv& env, MenuLabels& labels) {
    RecentLabels& recent = kept(env.memory, mem::kRecentLabels);
    recent.follow(env.shell.recent);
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

void submenu_body(MenuEnv& env, Submenu sub, MenuLabels& labels) {
    switch (sub) {
        case Submenu::OpenRecent: open_recent_body(env, labels); break;
        case Submenu::Import:
            import_menu(env.requests.file_action, env.view, env.page(), env.services.dialogs);
            break;
        case Submenu::Export: draw_items(env, export_menu_items(), labels); break;
        case Submenu::None: break;
    }
}

void draw_items(MenuEnv& env, std::span<const MenuItem> items, MenuLabels& labels) {
    for (const MenuItem& it : items) {
        if (it.kind == ItemKind::Separator) {
            ImGui::Separator();
            continue;
        }
        const bool enabled = item_enabled(it, env);
        const char* label = labels(it.label);
        if (it.kind == ItemKind::Submenu) {
            if (ImGui::BeginMenu(label, enabled)) {
                submenu_body(env, it.sub, labels);
                ImGui::EndMenu();
            }
            continue;
        }
        bool clicked = false;
        const bool on = it.on && it.on(env);
        if (it.kind == ItemKind::Button && !it.stays_open) {
            clicked = ImGui::MenuItem(label, nullptr, false, enabled);
        } else {
            ImGui::BeginDisabled(!enabled);
            switch (it.kind) {
                case ItemKind::Checkbox: {
                    bool value = on;
                    clicked = ImGui::Checkbox(label, &value);
                    break;
                }
                case ItemKind::Selectable: clicked = ImGui::Selectable(label, on); break;
                default: clicked = ImGui::Selectable(label, false, ImGuiSelectableFlags_DontClosePopups); break;
            }
            ImGui::EndDisabled();
        }
        // A greyed item shows no hover text.
        if (enabled && it.hover) hover_text(labels(it.hover));
        if (clicked && enabled && it.act) it.act(env);
    }
}

std::span<const MenuItem> menu_of(std::string_view title) {
    if (title == "File") return file_menu_items();
    if (title == "Edit") return edit_menu_items();
    if (title == "Format") return format_menu_items();
    if (title == "View") return view_menu_items();
    if (title == "Help") return help_menu_items();
    return {};
}

// ImGui lays a row out from left to right only: the group is measured first and started where
// it ends at the row's right end (or right after the titles, when the row is too narrow).
void draw_view_controls(MenuEnv& env, MenuLabels& labels) {
    const ShownControls shown = shown_controls(env);
    if (shown.count == 0) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    char zoom[32];
    std::snprintf(zoom, sizeof zoom, "%ld%%##zoom", zoom_percent(env.view.zoom));
    const auto label_of = [&](const ViewControl& c) { return c.kind == ControlKind::Zoom ? zoom : labels(c.label); };
    std::array<float, std::tuple_size_v<decltype(shown.at)>> width{};
    float total = style.ItemSpacing.x * float(shown.count - 1);
    for (std::size_t i = 0; i < shown.count; ++i) {
        const ViewControl& c = *shown.at[i];
        const float text = c.kind == ControlKind::Separator ? 0 : ImGui::CalcTextSize(label_of(c), nullptr, true).x;
        const bool framed = c.kind == ControlKind::Button || c.kind == ControlKind::Zoom || c.kind == ControlKind::HideBody;
        width[i] = framed ? text + 2 * style.FramePadding.x : text;
        total += width[i];
    }
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float right = window->Pos.x + window->Size.x - window->DC.MenuBarOffset.x;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(std::max(at.x, right - total), at.y));
    for (std::size_t i = 0; i < shown.count; ++i) {
        const ViewControl& c = *shown.at[i];
        bool clicked = false;
        switch (c.kind) {
            case ControlKind::Separator: ImGui::Separator(); continue;
            case ControlKind::HideBody: draw_hide_body_toggle(env.page(), true); continue;
            case ControlKind::Button:
            case ControlKind::Zoom: clicked = ImGui::Button(label_of(c)); break;
            case ControlKind::Selectable: {
                const bool on = c.on && c.on(env);
                // Body-text mode's label takes the accent colour while the mode is on.
                const bool tinted = c.act == toggle_body_text;
                if (tinted) ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[on ? ImGuiCol_CheckMark : ImGuiCol_Text]);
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

// Drawn in the menu bar of the panel the pass gives it.
void menu_bar(Pass& pass) {
    if (!ImGui::BeginMenuBar()) return;
    MenuEnv env{pass.ctx,  pass.pages,    pass.current,  pass.layout,  pass.tool,
                pass.clipboard, pass.view, pass.shell, pass.memory, pass.requests,
                services_of(pass.memory)};
    MenuLabels& labels = kept(pass.memory, mem::kMenuLabels);
    for (std::string_view title : menu_titles(env.page(), env.tool)) {
        // While a master page is edited no file action can take the page list from under it.
        const bool enabled = title != "File" || !env.shell.master_edit;
        if (!ImGui::BeginMenu(labels(title), enabled)) continue;
        draw_items(env, menu_of(title), labels);
        ImGui::EndMenu();
    }
    draw_view_controls(env, labels);
    ImGui::EndMenuBar();
}

}  // namespace ui
