#include "ui/text/dialog_parts.h"

#include <imgui.h>

#include <algorithm>

#include "ui/shell/widgets.h"

namespace ui {

bool dialog_end_buttons(bool& done) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float width = button_width("Cancel") + gap + button_width("Apply") + gap + button_width("OK");
    // After an item on the same line (the caller's SameLine), never over it.
    ImGui::SetCursorPosX(std::max(ImGui::GetWindowContentRegionMax().x - width, ImGui::GetCursorPosX()));
    if (ImGui::Button("Cancel")) done = true;
    ImGui::SameLine();
    const bool apply = ImGui::Button("Apply");
    ImGui::SameLine();
    if (ImGui::Button("OK")) {
        done = true;
        return true;
    }
    return apply;
}

}  // namespace ui
