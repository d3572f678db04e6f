// Finding and pressing what a headless pass drew: the interface fonts loaded as the window loads
// them, the glyphs a window drew with where they lie, and pointer presses at a place (one frame
// to move, one to press, one to let go).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/headless_ui.h"
#include "ui/shell/theme.h"

namespace ui_test {

// Builds the atlas again with the interface's regular, bold and oblique faces, as the window does.
inline ui::Theme use_interface_fonts(HeadlessUi& ui) {
    ImGui::SetCurrentContext(ui.ctx());
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ui::Theme theme = ui::load_interface_fonts(*io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ui.memory().set(ui::mem::kTheme, theme);
    return theme;
}

struct DrawnGlyph {
    char32_t c = 0;
    ImVec2 min, max;  // the glyph's quad on screen
    const ImFont* font = nullptr;
};

// The glyphs of every font of the atlas that the window drew in its last frame, in drawing order.
inline std::vector<DrawnGlyph> drawn_glyphs(const ImGuiWindow* window) {
    std::map<std::pair<float, float>, std::pair<char32_t, const ImFont*>> glyph_at;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible) glyph_at.emplace(std::pair{g.U0, g.V0}, std::pair{char32_t(g.Codepoint), font});
    std::vector<DrawnGlyph> out;
    const ImVector<ImDrawVert>& v = window->DrawList->VtxBuffer;
    for (int i = 0; i + 2 < v.Size; ++i)
        if (const auto it = glyph_at.find({v[i].uv.x, v[i].uv.y}); it != glyph_at.end())
            out.push_back({it->second.first, v[i].pos, v[i + 2].pos, it->second.second});
    return out;
}

// The box of the glyphs where the window drew `text` first (its characters in a row, white
// space left out).
struct TextBox {
    ImVec2 min, max;
};
inline std::optional<TextBox> text_box(const ImGuiWindow* window, std::u32string text) {
    std::erase(text, U' ');
    if (text.empty()) return std::nullopt;
    const std::vector<DrawnGlyph> g = drawn_glyphs(window);
    for (std::size_t i = 0; i + text.size() <= g.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < text.size() && same; ++k) same = g[i + k].c == text[k];
        if (same) return TextBox{g[i].min, g[i + text.size() - 1].max};
    }
    return std::nullopt;
}

// Where the window drew `text` first: the middle of its glyph at `index` (white space not
// counted).
inline std::optional<ImVec2> text_at(const ImGuiWindow* window, std::u32string text, std::size_t index = 0) {
    std::erase(text, U' ');
    const std::vector<DrawnGlyph> g = drawn_glyphs(window);
    for (std::size_t i = 0; index < text.size() && i + text.size() <= g.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < text.size() && same; ++k) same = g[i + k].c == text[k];
        if (same) return ImVec2((g[i + index].min.x + g[i + index].max.x) / 2, (g[i + index].min.y + g[i + index].max.y) / 2);
    }
    return std::nullopt;
}

// The font of the glyph `text_at` finds.
inline const ImFont* font_at(const ImGuiWindow* window, std::u32string text, std::size_t index = 0) {
    std::erase(text, U' ');
    const std::vector<DrawnGlyph> g = drawn_glyphs(window);
    for (std::size_t i = 0; index < text.size() && i + text.size() <= g.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < text.size() && same; ++k) same = g[i + k].c == text[k];
        if (same) return g[i + index].font;
    }
    return nullptr;
}

// Whether the window filled a rectangle of this colour over the point (a button's background):
// a plain rectangle is four vertices of one colour, its first corner the smallest, its third the
// largest.
inline bool filled_at(const ImGuiWindow* window, ImVec2 p, ImU32 colour) {
    const ImVector<ImDrawVert>& v = window->DrawList->VtxBuffer;
    for (int i = 0; i + 3 < v.Size; ++i) {
        if (v[i].col != colour || v[i + 1].col != colour || v[i + 2].col != colour || v[i + 3].col != colour) continue;
        const ImVec2 a = v[i].pos, c = v[i + 2].pos;
        if (a.x <= p.x && p.x <= c.x && a.y <= p.y && p.y <= c.y) return true;
    }
    return false;
}

// Moves the pointer to `p`, presses the primary button and lets it go: three frames of `frame`.
inline void click_at(const std::function<void()>& frame, ImVec2 p) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p;
    io.MouseDown[0] = false;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
}

// Presses at `from`, moves to `to` in one frame and lets go there.
inline void drag(const std::function<void()>& frame, ImVec2 from, ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    io.MouseDown[0] = false;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MousePos = to;
    frame();
    io.MouseDown[0] = false;
    frame();
}

// Types into the number field at `p` as a user does: Ctrl+click lets the field take text (all of
// its text chosen, so the typed text replaces it), then the text; the field takes the value as
// it is typed.
inline void type_at(const std::function<void()>& frame, ImVec2 p, const char* text) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p;
    io.MouseDown[0] = false;
    io.KeyCtrl = true;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    io.KeyCtrl = false;
    frame();
    io.AddInputCharactersUTF8(text);
    frame();
    frame();
}

// The middle of the control of this width that follows where the window drew `label` in a row
// (one item spacing after it); at `along` of its width when given (0 its left end, 1 its right).
inline std::optional<ImVec2> after_label(const ImGuiWindow* window, const std::u32string& label, float width,
                                         float along = 0.5f) {
    const auto box = text_box(window, label);
    if (!box) return std::nullopt;
    return ImVec2(box->max.x + ImGui::GetStyle().ItemSpacing.x + width * along, (box->min.y + box->max.y) / 2);
}

// Moves the pointer away from everything, for frames that must see no pointer.
inline void pointer_away() {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {-FLT_MAX, -FLT_MAX};
    io.MouseDown[0] = false;
}

}  // namespace ui_test
