/*
 * Draws the main menu bar from the title table and reads its height while the bar is still the
 * current window.
 */
#include "ui/menus.h"

#include <imgui.h>

#include <string>

namespace ui {

float draw_menu_bar() {
    if (!ImGui::BeginMainMenuBar()) return 0;
    for (std::string_view title : kMenuTitles) {
        const std::string label(title);
        if (ImGui::BeginMenu(label.c_str())) ImGui::EndMenu();
    }
    const float h = ImGui::GetWindowSize().y;
    ImGui::EndMainMenuBar();
    return h;
}

}  // namespace ui
