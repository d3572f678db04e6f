#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The window icon decoded from the embedded PNG, straight RGBA, size × size pixels; empty when it
// cannot be decoded or has another size.
std::vector<std::uint8_t> icon_rgba(int size);

}  // namespace platform
