#include "ui/shell/memory.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace ui {

namespace {

// One memory per context; the context's shutdown hook drops it.
std::map<ImGuiContext*, Memory>& memories() {
    static std::map<ImGuiContext*, Memory> m;
    return m;
}

void drop(ImGuiContext* ctx, ImGuiContextHook*) { memories().erase(ctx); }

}  // namespace

Memory& memory(ImGuiContext* ctx) {
    auto& all = memories();
    auto it = all.find(ctx);
    if (it != all.end()) return it->second;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = drop;
    ImGui::AddContextHook(ctx, &hook);
    return all[ctx];
}

}  // namespace ui
