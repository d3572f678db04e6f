// The Font and Paragraph dialogs drawn by the text ribbon in headless passes: a page editing one
// frame, with presses where a dialog window drew its controls.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/ribbon_rig.h"
#include "ui/ui_probe.h"

namespace ui_test {

struct Dialogs : Ribbon {
    using Ribbon::Ribbon;

    const ImGuiWindow* dialog(const char* title) const { return rig.ui.shown(title); }
    // Presses where the window titled `title` drew this text.
    void press(const char* title, const std::u32string& label, std::size_t index = 0) {
        const ImGuiWindow* w = dialog(title);
        ASSERT_NE(w, nullptr) << title << " is not shown";
        const auto at = text_at(w, label, index);
        ASSERT_TRUE(at) << "nothing in " << title << " reads " << std::string(label.begin(), label.end());
        click_at(*at);
    }
    // Presses the window's close button.
    void close(const char* title) {
        const ImGuiWindow* w = dialog(title);
        ASSERT_NE(w, nullptr);
        const ImVec2 at(w->Pos.x + w->Size.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                        w->Pos.y + ImGui::GetStyle().FramePadding.y + ImGui::GetFontSize() * 0.5f);
        click_at(at);
    }
};

}  // namespace ui_test
