// The user-interface pass without a window: a toolkit context of the window's size whose
// frames the test runs, over an application object without a window.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app.h"
#include "ui/shell/draw.h"
#include "ui/shell/memory.h"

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

    // One toolkit frame around `body`, with these key presses and events (the key presses are
    // also events, after those given).
    void frame(const std::function<void()>& body, const std::vector<ui::KeyPress>& keys = {},
               const ui::FrameEvents& events = {}, ui::WheelInput wheel = {}) {
        ImGui::SetCurrentContext(ctx_);
        ImGui::NewFrame();
        memory().keys.assign(keys);
        memory().events = events;
        for (const ui::KeyPress& k : keys) memory().events.push_back(ui::event_of(k));
        memory().wheel = wheel;
        body();
        ImGui::EndFrame();
    }

    // One pass of the application's interface.
    void pass(app::App& a, const std::vector<ui::KeyPress>& keys = {}, const ui::FrameEvents& events = {},
              ui::WheelInput wheel = {}) {
        frame(
            [&] {
                ui::draw(ctx_, a.pages, a.current, a.layout, a.tool, a.pen, a.ellipse_drag, a.shape, a.table_tool,
                         a.brush, a.select_drag, a.direct_drag, a.gradient_drag, a.clipboard, a.text_clipboard,
                         a.fonts, a.view, a.ruler_grab, a.shell);
            },
            keys, events, wheel);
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

// The characters drawn into a window in its last frame, in drawing order, read back from where
// each glyph's picture lies in the font atlas. White space draws nothing and is not among them.
inline std::u32string drawn_text(const ImGuiWindow* window) {
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::map<std::pair<float, float>, char32_t> glyph_at;
    for (const ImFontGlyph& g : font->Glyphs)
        if (g.Visible) glyph_at.emplace(std::pair{g.U0, g.V0}, char32_t(g.Codepoint));
    std::u32string out;
    for (const ImDrawVert& v : window->DrawList->VtxBuffer)
        if (const auto it = glyph_at.find({v.uv.x, v.uv.y}); it != glyph_at.end()) out += it->second;
    return out;
}

}  // namespace ui_test
