#pragma once

#include <array>
#include <string_view>

namespace ui {

inline constexpr std::array<std::string_view, 9> kMenuTitles = {
    "File", "Edit", "Format", "View", "Page", "Object", "Table", "Text", "Help"};

}  // namespace ui
