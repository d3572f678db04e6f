// SVG drawings read as plain vector paths: one path per contour, with a flat fill, a flat stroke
// and a stroke width; text, images, gradients (beyond their first stop), patterns, opacities,
// clipping and masks are not carried over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/document.h"

namespace svg_io {

// None when the bytes are not an SVG document or no path of at least two anchors results.
std::optional<std::vector<document::VectorPath>> decode(std::span<const std::uint8_t> bytes);

}  // namespace svg_io
