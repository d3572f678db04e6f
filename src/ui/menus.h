#pragma once

#include <array>
#include <string_view>

namespace ui {

inline constexpr std::array<std::string_view, 9> kMenuTitles = {
    "File", "Edit", "Format", "View", "Page", "Object", "Table", "Text", "Help"};

// The main menu bar across the top of the window; returns its height.
float draw_menu_bar();

}  // namespace ui
