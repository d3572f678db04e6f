#include "ui/shell/theme.h"

#include <imgui.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ui {

namespace {

// Found by path: the toolkit's own bitmap font lacks the glyphs the panels need.
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/dejavu/",
    "/usr/local/share/fonts/",
};

std::string find_font(const char* file) {
    std::error_code ec;
    for (const char* dir : kFontDirs) {
        std::string path = std::string(dir) + file;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

// Latin, Greek (Ω), Cyrillic, punctuation (dashes, “ ”, …, •), letterlike symbols, arrows and
// mathematical operators, the box drawing and block characters of the DOS code pages that the
// text import preview shows (▾ among the geometric shapes), and ✖.
constexpr ImWchar kRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F,
                               0x20A0, 0x20CF, 0x2100, 0x215F, 0x2190, 0x21FF, 0x2200, 0x22FF,
                               0x2500, 0x25FF, 0x2716, 0x2716, 0};
// Strong and italic labels are short Latin texts.
constexpr ImWchar kLabelRanges[] = {0x0020, 0x024F, 0};

}  // namespace

Theme theme(const Memory& memory) { return memory.get(mem::kTheme, Theme{}); }

Theme load_interface_fonts(ImFontAtlas& atlas, float size) {
    Theme t;
    if (const std::string regular = find_font("DejaVuSans.ttf"); !regular.empty())
        atlas.AddFontFromFileTTF(regular.c_str(), size, nullptr, kRanges);
    else atlas.AddFontDefault();
    if (const std::string bold = find_font("DejaVuSans-Bold.ttf"); !bold.empty())
        t.strong = atlas.AddFontFromFileTTF(bold.c_str(), size, nullptr, kLabelRanges);
    if (const std::string oblique = find_font("DejaVuSans-Oblique.ttf"); !oblique.empty())
        t.italic = atlas.AddFontFromFileTTF(oblique.c_str(), size, nullptr, kLabelRanges);
    return t;
}

}  // namespace ui
