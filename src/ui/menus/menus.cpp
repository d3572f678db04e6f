#include "ui/menus/menus.h"

#include "ui/shell/slots.h"

#include <imgui.h>

#include <string>

namespace ui {

// Drawn in the menu bar of the panel the pass gives it.
void menu_bar(Pass&) {
    if (!ImGui::BeginMenuBar()) return;
    for (std::string_view title : kMenuTitles) {
        const std::string label(title);
        if (ImGui::BeginMenu(label.c_str())) ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

}  // namespace ui
