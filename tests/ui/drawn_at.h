// Where a text is drawn in the last frame of a headless toolkit context, read back from the
// glyphs' places in the font atlas, so that a test or a benchmark can point at a label as a user
// would.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace ui_test {

// Where a text is drawn in the last frame: the rectangle of its glyphs and its colour's alpha.
struct Drawn {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    unsigned alpha = 0;
    const ImGuiWindow* window = nullptr;
    ImVec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

// Every place where the characters of `text` (white space aside) are drawn one after another in
// a window of the last frame: the frontmost window first (an open menu before what lies under
// it), each window's in drawing order.
inline std::vector<Drawn> find_drawn(ImGuiContext* ctx, std::string_view text) {
    std::u32string ink;
    for (char32_t c : utf8::to_u32(text))
        if (c != U' ') ink += c;
    std::vector<Drawn> out;
    const ImFont* font = ctx->IO.Fonts->Fonts[0];
    std::map<std::pair<float, float>, char32_t> glyph_at;
    for (const ImFontGlyph& g : font->Glyphs)
        if (g.Visible) glyph_at.emplace(std::pair{g.U0, g.V0}, char32_t(g.Codepoint));
    for (int wi = ctx->Windows.Size - 1; wi >= 0; --wi) {
        const ImGuiWindow* w = ctx->Windows[wi];
        if (!w->Active || w->Hidden) continue;
        struct Glyph {
            char32_t c;
            const ImDrawVert* v;
        };
        std::vector<Glyph> glyphs;
        const ImVector<ImDrawVert>& vtx = w->DrawList->VtxBuffer;
        for (int i = 0; i + 2 < vtx.Size; ++i)
            if (const auto it = glyph_at.find({vtx[i].uv.x, vtx[i].uv.y}); it != glyph_at.end())
                glyphs.push_back({it->second, &vtx[i]});
        for (std::size_t s = 0; s + ink.size() <= glyphs.size() && !ink.empty(); ++s) {
            bool match = true;
            for (std::size_t k = 0; k < ink.size() && match; ++k) match = glyphs[s + k].c == ink[k];
            if (!match) continue;
            const ImDrawVert* first = glyphs[s].v;
            const ImDrawVert* last = glyphs[s + ink.size() - 1].v;
            out.push_back({first->pos.x, first->pos.y, last[2].pos.x, last[2].pos.y,
                           (first->col >> IM_COL32_A_SHIFT) & 0xFF, w});
        }
    }
    return out;
}

}  // namespace ui_test
