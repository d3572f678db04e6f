#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The window icon, drawn by the program: straight RGBA, size × size pixels.
std::vector<std::uint8_t> make_icon_rgba(int size);

}  // namespace platform
