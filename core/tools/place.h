// Placing objects that are made in one step rather than drawn point by point.
#pragma once

#include <cstddef>

#include "model/document.h"

namespace tools {

// Appends an empty body frame (at least 24 × 24) with its top-left corner at (x, y), in the
// page's current font and text colour at 16 points, and selects it; its index. The body flow
// gives it its id and flow.
std::size_t place_body(document::Document& page, double x, double y, double width, double height);

}  // namespace tools
