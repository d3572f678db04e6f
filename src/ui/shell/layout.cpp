/*
 * Turns the window's rectangle into strips: each Panel constructor takes its strip from the shared
 * Carve, which shrinks, and opens a toolkit window over it; the destructor draws the dividing line
 * and ends that window. Construction order therefore decides the layout, and CentralPanel, which
 * only reads the rest, has to come after the last panel. Sizes measured from content travel
 * through Memory::panel_sizes from one pass to the next.
 */
#include "ui/shell/layout.h"

#include <imgui.h>

#include <algorithm>

namespace ui {

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

}  // namespace

// The strip starts as the whole free rectangle and has one edge pulled in; the free part then
// begins at that edge. With heights 0 to 100 free, a Top of 30 leaves 30 to 100, and a Top of 200
// after it is cut to 70 and leaves nothing.
Rect Carve::take(Side side, float size) {
    Rect r = free_;
    switch (side) {
        case Side::Top:
            size = std::clamp(size, 0.0f, free_.height());
            r.y1 = r.y0 + size;
            free_.y0 = r.y1;
            break;
        case Side::Bottom:
            size = std::clamp(size, 0.0f, free_.height());
            r.y0 = r.y1 - size;
            free_.y1 = r.y0;
            break;
        case Side::Left:
            size = std::clamp(size, 0.0f, free_.width());
            r.x1 = r.x0 + size;
            free_.x0 = r.x1;
            break;
        case Side::Right:
            size = std::clamp(size, 0.0f, free_.width());
            r.x0 = r.x1 - size;
            free_.x1 = r.x0;
            break;
    }
    return r;
}

Panel::Panel(Memory& memory, Carve& carve, const char* name, std::uint32_t id, Side side, std::optional<float> fixed,
             int extra_flags)
    : memory_(memory), id_(id), side_(side), measured_(!fixed && (side == Side::Top || side == Side::Bottom)) {
    float size = kMinPanelSize;
    if (fixed) size = *fixed;
    else if (auto it = memory.panel_sizes.find(id); it != memory.panel_sizes.end()) size = it->second;
    rect_ = carve.take(side, size);
    ImGui::SetNextWindowPos({rect_.x0, rect_.y0});
    // At least 1, because the toolkit takes a size of 0 as a wish to fit the content, and a
    // used-up Carve gives 0.
    ImGui::SetNextWindowSize({std::max(rect_.width(), 1.0f), std::max(rect_.height(), 1.0f)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
    ImGui::Begin(name, nullptr, kPanelFlags | extra_flags);
    ImGui::PopStyleVar();
}

Panel::~Panel() {
    // The size the content took, for the next pass.
    if (measured_) {
        const ImGuiStyle& st = ImGui::GetStyle();
        // The cursor stands one item spacing below the last item, so that gap comes off and the
        // bottom padding goes on: cursor 40, spacing 4 and padding 8 give 44.
        const float used = ImGui::GetCursorPos().y - st.ItemSpacing.y + st.WindowPadding.y;
        memory_.panel_sizes[id_] = std::max(used, kMinPanelSize);
    }
    // The line between the panel and what lies inside it.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 c = ImGui::GetColorU32(ImGuiCol_Separator);
    switch (side_) {
        case Side::Top: dl->AddLine({rect_.x0, rect_.y1 - 0.5f}, {rect_.x1, rect_.y1 - 0.5f}, c); break;
        case Side::Bottom: dl->AddLine({rect_.x0, rect_.y0 + 0.5f}, {rect_.x1, rect_.y0 + 0.5f}, c); break;
        case Side::Left: dl->AddLine({rect_.x1 - 0.5f, rect_.y0}, {rect_.x1 - 0.5f, rect_.y1}, c); break;
        case Side::Right: dl->AddLine({rect_.x0 + 0.5f, rect_.y0}, {rect_.x0 + 0.5f, rect_.y1}, c); break;
    }
    ImGui::End();
}

CentralPanel::CentralPanel(const Carve& carve, const char* name) : rect_(carve.rest()) {
    ImGui::SetNextWindowPos({rect_.x0, rect_.y0});
    ImGui::SetNextWindowSize({std::max(rect_.width(), 1.0f), std::max(rect_.height(), 1.0f)});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
    // Without a border: the toolkit clips a window's drawing inside its border, and the page
    // showed through that pixel wide frame (under the start screen, along the top ruler).
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(name, nullptr, kPanelFlags | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar(3);
}

CentralPanel::~CentralPanel() { ImGui::End(); }

}  // namespace ui
