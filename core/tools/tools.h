// Drawing tools: what the pen, brush and shape tools share with the page's own path edits.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

// The dash and gap lengths (points) of a dash pattern for a stroke width: none for 0 (solid),
// [3w, 2w] for 1 (dashed), [0.01w, 1.8w] for 2 (dotted) and any other pattern. The width is
// first raised to 0.5 when it is not above that (a NaN width counts as 0.5), so that hairlines
// still show their pattern.
std::optional<std::vector<double>> pattern_dashes(std::uint8_t pattern, double width);

}  // namespace tools
