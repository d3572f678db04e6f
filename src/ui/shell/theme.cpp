/*
 * Loads the interface's faces from disk into the toolkit's atlas and reports the optional ones in
 * a Theme, which later lookups read from a memory slot. The bold and oblique files are sought only
 * once the regular one is found, since its folder is where they are expected.
 */
#include "ui/shell/theme.h"

#include "ui/shell/ui_font.h"

#include <imgui.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ui {

namespace {

// The bold or oblique face beside the regular one; empty when it is not there.
std::string beside(const std::filesystem::path& regular, const char* file) {
    // With an error code the check does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    const std::filesystem::path p = regular.parent_path() / file;
    return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string{};
}

// Strong and italic labels are short Latin texts.
constexpr ImWchar kLabelRanges[] = {0x0020, 0x024F, 0};

}  // namespace

Theme theme(const Memory& memory) { return memory.get(mem::kTheme, Theme{}); }

Theme load_interface_fonts(ImFontAtlas& atlas, float size) {
    Theme t;
    const char* regular = find_ui_font();
    if (!regular) {
        atlas.AddFontDefault();
        return t;
    }
    // The atlas keeps the pointer to the ranges until it is built, so they must be arrays that
    // outlive this call.
    atlas.AddFontFromFileTTF(regular, size, nullptr, kUiGlyphRanges);
    if (const std::string bold = beside(regular, "DejaVuSans-Bold.ttf"); !bold.empty())
        t.strong = atlas.AddFontFromFileTTF(bold.c_str(), size, nullptr, kLabelRanges);
    if (const std::string oblique = beside(regular, "DejaVuSans-Oblique.ttf"); !oblique.empty())
        t.italic = atlas.AddFontFromFileTTF(oblique.c_str(), size, nullptr, kLabelRanges);
    return t;
}

void dark_style(ImGuiStyle& style) {
    ImGui::StyleColorsDark(&style);
    for (ImGuiCol c : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_MenuBarBg}) style.Colors[c].w = 1;
}

}  // namespace ui
