// One positioned glyph, as the text layer shapes it and the vector renderer draws it.
#pragma once

#include <cstdint>

namespace vg {

struct Glyph {
    std::uint32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Glyph&) const = default;
};

}  // namespace vg
