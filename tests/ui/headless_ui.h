// The user-interface pass without a window: a toolkit context of the window's size whose
// frames the test runs, over an application object without a window.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <vector>

#include "app.h"
#include "ui/draw.h"
#include "ui/memory.h"

namespace ui_test {

class HeadlessUi {
public:
    explicit HeadlessUi(float width = 1280, float height = 800) {
        previous_ = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {width, height};
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessUi() {
        ImGui::DestroyContext(ctx_);
        ImGui::SetCurrentContext(previous_);
    }
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    ImGuiContext* ctx() const { return ctx_; }
    ui::Memory& memory() const { return ui::memory(ctx_); }

    // One toolkit frame around `body`, with these key presses.
    void frame(const std::function<void()>& body, const std::vector<ui::KeyPress>& keys = {}) {
        ImGui::SetCurrentContext(ctx_);
        ImGui::NewFrame();
        memory().keys.assign(keys);
        body();
        ImGui::EndFrame();
    }

    // One pass of the application's interface.
    void pass(app::App& a, const std::vector<ui::KeyPress>& keys = {}) {
        frame(
            [&] {
                ui::draw(ctx_, a.pages, a.current, a.layout, a.tool, a.pen, a.ellipse_drag, a.shape, a.table_tool,
                         a.brush, a.select_drag, a.direct_drag, a.gradient_drag, a.clipboard, a.text_clipboard,
                         a.fonts, a.view, a.canvas_state, a.shell);
            },
            keys);
    }

    // A window or panel drawn in the last frame, by name.
    ImGuiWindow* shown(const char* name) const {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->Active ? w : nullptr;
    }

private:
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* ctx_ = nullptr;
};

}  // namespace ui_test
