/*
 * Places floating windows and ties each ImGui Begin to its End through an object's lifetime. The
 * constructor settles flags, position and size before Begin, since ImGui applies them to the next
 * window begun.
 */
#include "ui/windows/windows.h"

#include <imgui.h>
#include <imgui_internal.h>  // the window's place in the last frame

#include <algorithm>

namespace ui {

float default_x(const WindowPlace& p, float display_width) {
    if (p.right < 0) return p.x;
    // Layers has right 39 and width 230, so a display 1600 wide gives 1331; one 200 wide would
    // give -69 and is held at 0.
    return std::max(display_width - p.right - p.width, 0.0f);
}

Rect keep_inside(Rect w, float right, float bottom) {
    const auto shift = [](float lo, float hi, float limit) {
        // With limit 1000, 900 to 1150 shifts by -150, while the oversized 100 to 1300 shifts only
        // by -100, to start at 0.
        if (hi > limit) return std::max(limit - hi, -lo);  // up or left, but not past 0
        return lo < 0 ? -lo : 0.0f;
    };
    const float dx = shift(w.x0, w.x1, right), dy = shift(w.y0, w.y1, bottom);
    return {w.x0 + dx, w.y0 + dy, w.x1 + dx, w.y1 + dy};
}

Window::Window(const WindowPlace& p, bool* open, const Rect* within) {
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    if (!p.collapsible) flags |= ImGuiWindowFlags_NoCollapse;
    if (!p.resizable) {
        flags |= ImGuiWindowFlags_NoResize;
        if (p.width <= 0 && p.height <= 0) flags |= ImGuiWindowFlags_AlwaysAutoResize;
    }
    if (p.centred) {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowPos({size.x * 0.5f, size.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
        flags |= ImGuiWindowFlags_NoMove;
    } else if (const ImGuiWindow* was = ImGui::FindWindowByName(p.title); was && was->WasActive) {
        // Shown in the last frame: brought back inside if the display shrank or it was dragged out.
        const ImVec2 d = ImGui::GetIO().DisplaySize;
        const Rect area = within ? *within : Rect{0, 0, d.x, d.y};
        const Rect at{was->Pos.x, was->Pos.y, was->Pos.x + was->Size.x, was->Pos.y + was->Size.y};
        // Set only when a correction is needed, so ordinary dragging is left alone.
        if (const Rect in = keep_inside(at, area.x1, area.y1); in.x0 != at.x0 || in.y0 != at.y0)
            ImGui::SetNextWindowPos({in.x0, in.y0});
    } else if (p.y >= 0 && default_x(p, ImGui::GetIO().DisplaySize.x) >= 0) {
        ImGui::SetNextWindowPos({default_x(p, ImGui::GetIO().DisplaySize.x), p.y}, ImGuiCond_FirstUseEver);
    }
    // A 0 on one axis makes ImGui fit that axis to the content.
    if (p.width > 0 || p.height > 0) ImGui::SetNextWindowSize({p.width, p.height}, ImGuiCond_FirstUseEver);
    body_ = ImGui::Begin(p.title, open, flags);
}

// ImGui requires End after every Begin, also when Begin returned false.
Window::~Window() { ImGui::End(); }

}  // namespace ui
