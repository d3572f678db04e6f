/*
 * Draws the one-row bar of the full-text view and applies its clicks to the page. The row runs in
 * two passes: first each button is laid out and its click taken, which may change the page's
 * theme, then the buttons are painted from the resulting state. Leaving the mode comes last, after
 * painting, and clears the page's editing state together with the mode flag.
 */
#include "ui/canvas/full_text_bar.h"

#include "model/document.h"
#include "ui/shell/slots.h"

#include <imgui.h>

namespace ui {

void leave_full_text(document::Document& page) {
    page.full_text = false;
    page.edit_para.reset();
    page.edit_path.clear();
    page.edit_text.reset();
    page.edit_cell.reset();
    page.anchor = page.caret;
    page.select_none();
}

namespace {

struct BarButton {
    const char* label;
    const char* tooltip;
};
// The position in this table is the value stored in `full_text_theme`: a click on "Dark" stores 2,
// and the button whose index equals the stored value is drawn selected. Reordering the entries
// changes what stored values mean.
constexpr BarButton kThemes[] = {
    {"Colored", "Actual text colours + each block's own background"},
    {"Light", "Black text on white"},
    {"Dark", "Light text on near-black"},
};
constexpr BarButton kExit{"Full Text", "Exit full-text mode"};

// Serves both the clickable area and the right alignment of the exit button, so the two agree. A
// label 60 wide with a horizontal padding of 4 gives 68.
ImVec2 button_size(const char* label) {
    const ImVec2 t = ImGui::CalcTextSize(label);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    return {t.x + 2 * pad.x, ImGui::GetFrameHeight()};
}

struct Placed {
    ImVec2 min, max;
    bool hovered;
};

// The button's interaction only; painted later.
Placed place(const char* label, bool& clicked) {
    // The label is also the ImGui ID, so two buttons in this row must not share one.
    clicked = ImGui::InvisibleButton(label, button_size(label));
    return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemHovered()};
}

void paint(const Placed& p, const char* label, const char* tooltip, bool selected) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // `ImGuiCol_COUNT` stands for "no fill" here. Selection wins over hovering.
    const ImGuiCol fill = selected ? ImGuiCol_Header : p.hovered ? ImGuiCol_HeaderHovered : ImGuiCol_COUNT;
    if (fill != ImGuiCol_COUNT) dl->AddRectFilled(p.min, p.max, ImGui::GetColorU32(fill), ImGui::GetStyle().FrameRounding);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    dl->AddText({p.min.x + pad.x, p.min.y + pad.y}, ImGui::GetColorU32(ImGuiCol_Text), label);
    if (p.hovered) ImGui::SetTooltip("%s", tooltip);
}

}  // namespace

std::vector<const char*> full_text_bar_texts() {
    std::vector<const char*> out = {"Theme", kExit.label, kExit.tooltip};
    for (const BarButton& b : kThemes) {
        out.push_back(b.label);
        out.push_back(b.tooltip);
    }
    return out;
}

std::array<bool, 4> full_text_bar_body(document::Document& page) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Theme");
    Placed themes[3];
    for (std::size_t i = 0; i < 3; ++i) {
        ImGui::SameLine();
        bool clicked = false;
        themes[i] = place(kThemes[i].label, clicked);
        if (clicked) page.full_text_theme = std::uint8_t(i);
    }
    // Right-aligned: ImGui lays out left to right only, so the button is placed by its width.
    ImGui::SameLine();
    const float w = button_size(kExit.label).x;
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    // With the cursor at 200, 300 available and a width of 70, the button starts at 430. With only
    // 40 available the sum would give 170, over the theme buttons, so the cursor position 200
    // wins.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - w));
    bool exit = false;
    const Placed exit_at = place(kExit.label, exit);

    std::array<bool, 4> shown{};
    for (std::size_t i = 0; i < 3; ++i) {
        shown[i] = page.full_text_theme == i;
        paint(themes[i], kThemes[i].label, kThemes[i].tooltip, shown[i]);
    }
    shown[3] = true;
    paint(exit_at, kExit.label, kExit.tooltip, true);
    if (exit) leave_full_text(page);
    return shown;
}

// ---- The pass's panel ----

void full_text_bar(Pass& pass) { full_text_bar_body(pass.page()); }

}  // namespace ui
