// Files compiled into the program by cmake/embed.cmake.
#pragma once

#include <cstdint>
#include <span>

namespace embedded {

// The program's picture, 256 × 256 RGBA PNG: the window icon and the start screen's logo.
std::span<const std::uint8_t> app_image_png();

}  // namespace embedded
