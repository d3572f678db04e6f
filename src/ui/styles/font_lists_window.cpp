// The Document Fonts window, which keeps the font pickers to a curated list, and the Missing
// Fonts window, which names the fonts an opened document asked for and what stands in for each.
#include <imgui.h>

#include <algorithm>

#include "text/text.h"
#include "ui/shell/slots.h"
#include "ui/shell/ui_font.h"
#include "ui/shell/widgets.h"
#include "ui/styles/font_editor.h"

namespace ui {

void document_fonts_window(Pass& pass) {
    std::vector<std::string>& list = pass.shell.doc_fonts;
    ImGui::TextUnformatted("Limit the font pickers to a curated set (empty = every system font).");
    ImGui::Separator();
    const std::size_t count = pass.fonts.faces().size();
    ImGui::BeginChild("##doc-fonts", ImVec2(0, std::min(300.0f, ImGui::GetFrameHeightWithSpacing() * float(count) + 4)));
    // Only the rows in view are laid out: a system may have thousands of faces.
    ImGuiListClipper clipper;
    clipper.Begin(int(count));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::string name = pass.fonts.name(std::size_t(i));
            bool ticked = doc_font_ticked(list, name);
            ImGui::PushID(i);
            if (ImGui::Checkbox(name.c_str(), &ticked)) {
                set_doc_font(list, name, ticked);
                pass.shell.unsaved = true;
            }
            ImGui::PopID();
        }
    ImGui::EndChild();
    ImGui::Separator();
    if (ImGui::Button("Use all fonts (clear set)") && !list.empty()) {
        list.clear();
        pass.shell.unsaved = true;
    }
}

void missing_fonts_window(Pass& pass) {
    auto& subs = pass.shell.font_substitutions;
    bold_text("Some fonts are not installed");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 340);
    ImGui::TextDisabled(
        "This document refers to fonts that aren't on this system. A close match stands in for each — the text "
        "stays editable, but line breaks and looks may differ.");
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 6));
    const float small = 10.5f / kUiFontSize;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(9, 2));
    if (ImGui::BeginTable("##missing-fonts", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        ImGui::SetWindowFontScale(small);
        ImGui::TableNextColumn();
        ImGui::TextDisabled("Missing font");
        ImGui::TableNextColumn();
        ImGui::TextDisabled("Substituted with");
        ImGui::SetWindowFontScale(1);
        for (const auto& [requested, used] : subs) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            bold_text(requested.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(used.c_str());
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::SetWindowFontScale(small);
    ImGui::TextDisabled("Install the missing font and reopen the document to restore its original look.");
    ImGui::SetWindowFontScale(1);
    ImGui::Dummy(ImVec2(0, 4));
    const float w = ImGui::CalcTextSize("OK").x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - w));
    // The window is the last of the frame: emptying the list now is emptying it at the frame's end.
    if (ImGui::Button("OK")) subs.clear();
}

}  // namespace ui
