#include "ui/text/dialog_parts.h"

#include <imgui.h>

#include <algorithm>

#include "ui/shell/widgets.h"

namespace ui {

DialogEnd dialog_end_buttons() {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float width = button_width("Cancel") + gap + button_width("Apply") + gap + button_width("OK");
    // After an item on the same line (the caller's SameLine), never over it.
    ImGui::SetCursorPosX(std::max(ImGui::GetWindowContentRegionMax().x - width, ImGui::GetCursorPosX()));
    DialogEnd end = DialogEnd::None;
    if (ImGui::Button("Cancel")) end = DialogEnd::Cancel;
    ImGui::SameLine();
    if (ImGui::Button("Apply")) end = DialogEnd::Apply;
    ImGui::SameLine();
    if (ImGui::Button("OK")) end = DialogEnd::Ok;
    return end;
}

}  // namespace ui
