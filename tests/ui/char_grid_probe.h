// For tests of the Insert Character window: a font file to give the page, and where the window's
// grid shows a character.
#pragma once

#include <imgui_internal.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "model/document.h"
#include "ui/drawn_at.h"
#include "ui/shell/ui_font.h"

namespace ui_test {

// The interface's own font file read whole; none when it is not installed.
inline document::FontBlob interface_font_blob() {
    const char* path = ui::find_ui_font();
    if (!path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
}

// Where the grid (not the filter field) shows this character in the last frame.
inline std::optional<ImVec2> char_grid_cell(ImGuiContext* ctx, const char* c) {
    for (const Drawn& d : find_drawn(ctx, c))
        if (d.window && std::string_view(d.window->Name).find("##char_grid") != std::string_view::npos)
            return d.centre();
    return std::nullopt;
}

}  // namespace ui_test
