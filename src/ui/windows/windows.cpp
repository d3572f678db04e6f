#include "ui/windows/windows.h"

#include <imgui.h>

namespace ui {

Window::Window(const WindowPlace& p, bool* open) {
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
    } else if (p.x >= 0 && p.y >= 0) {
        ImGui::SetNextWindowPos({p.x, p.y}, ImGuiCond_FirstUseEver);
    }
    if (p.width > 0 || p.height > 0) ImGui::SetNextWindowSize({p.width, p.height}, ImGuiCond_FirstUseEver);
    body_ = ImGui::Begin(p.title, open, flags);
}

Window::~Window() { ImGui::End(); }

}  // namespace ui
