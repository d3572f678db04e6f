#include "ui/shell/color_button.h"

#include <imgui.h>

namespace ui {

namespace {

// The picker reads and writes hue, saturation and value directly; it offers no display in RGB
// (which would show linear-light numbers as if they were sRGB), no options menu that could
// switch to it, and no colour dragging, whose payload is RGB.
constexpr ImGuiColorEditFlags kPicker = ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV |
                                        ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf |
                                        ImGuiColorEditFlags_NoOptions | ImGuiColorEditFlags_NoDragDrop |
                                        ImGuiColorEditFlags_NoSidePreview;
// In frame heights, as the toolkit's own colour popups are.
constexpr float kPickerWidth = 12;
constexpr ImGuiColorEditFlags kSwatch =
    ImGuiColorEditFlags_AlphaPreviewHalf | ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop;

}  // namespace

SwatchColor swatch_color(const color::Hsva& colour) {
    const auto b = colour.to_srgba_unmultiplied();
    return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
}

bool color_button(const char* salt, color::Hsva& colour) {
    ImGui::PushID(salt);
    ImGui::BeginGroup();
    const SwatchColor s = swatch_color(colour);
    if (ImGui::ColorButton("##swatch", ImVec4(s.r, s.g, s.b, s.a), kSwatch)) ImGui::OpenPopup("##picker");
    bool changed = false;
    if (ImGui::BeginPopup("##picker")) {
        float hsva[4] = {colour.h, colour.s, colour.v, colour.a};
        ImGui::SetNextItemWidth(ImGui::GetFrameHeight() * kPickerWidth);
        if (ImGui::ColorPicker4("##hsva", hsva, kPicker)) {
            const color::Hsva picked{hsva[0], hsva[1], hsva[2], hsva[3]};
            // Compared exactly: the picker reports a change for a press that moved nothing.
            changed = picked.h != colour.h || picked.s != colour.s || picked.v != colour.v || picked.a != colour.a;
            if (changed) colour = picked;
        }
        ImGui::EndPopup();
    }
    ImGui::EndGroup();
    ImGui::PopID();
    return changed;
}

}  // namespace ui
