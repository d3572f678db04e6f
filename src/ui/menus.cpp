#include "ui/menus.h"

#include <imgui.h>

#include <string>

namespace ui {

void draw_menu_bar() {
    if (!ImGui::BeginMainMenuBar()) return;
    for (std::string_view title : kMenuTitles) {
        const std::string label(title);
        if (ImGui::BeginMenu(label.c_str())) ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
}

}  // namespace ui
