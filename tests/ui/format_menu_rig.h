// The Format menu's character commands in a menu of the test's own: a window with a menu bar
// holding "Format", opened and chosen from where they are drawn.
#pragma once

#include <imgui.h>

#include <gtest/gtest.h>

#include "model/document.h"
#include "ui/drawn_at.h"
#include "ui/headless_ui.h"
#include "ui/menus/format_items.h"
#include "ui/ui_probe.h"

namespace ui_test {

inline void format_menu_frame(HeadlessUi& ui, document::Document& doc, bool enabled) {
    ui.frame([&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({600, 500});
        ImGui::Begin("format_host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_MenuBar);
        if (ImGui::BeginMenuBar()) {
            if (ImGui::BeginMenu("Format")) {
                ui::format_character_items(enabled, doc);
                ImGui::EndMenu();
            }
            ImGui::EndMenuBar();
        }
        ImGui::End();
    });
}

inline bool menu_open() { return !GImGui->OpenPopupStack.empty(); }

// Opens the menu with a click on its title.
inline void open_format_menu(HeadlessUi& ui, document::Document& doc, bool enabled) {
    const auto frame = [&] { format_menu_frame(ui, doc, enabled); };
    pointer_away();
    frame();
    const auto title = find_drawn(ui.ctx(), "Format");
    ASSERT_FALSE(title.empty());
    click_at(frame, title.front().centre());
    ASSERT_TRUE(menu_open());
}

// Chooses the item shown with this label, opening the menu first when it is closed.
inline void choose_format_item(HeadlessUi& ui, document::Document& doc, const char* label, bool enabled = true) {
    const auto frame = [&] { format_menu_frame(ui, doc, enabled); };
    if (!menu_open()) open_format_menu(ui, doc, enabled);
    const auto item = find_drawn(ui.ctx(), label);
    ASSERT_FALSE(item.empty()) << label;
    click_at(frame, item.front().centre());
    pointer_away();
    frame();
}

}  // namespace ui_test
