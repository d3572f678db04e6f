#include "tools/tools.h"

namespace tools {

std::optional<std::vector<double>> pattern_dashes(std::uint8_t pattern, double width) {
    if (pattern == 0) return std::nullopt;
    // Written as a negated comparison so that NaN takes the floor too.
    double w = width;
    if (!(w > 0.5)) w = 0.5;
    if (pattern == 1) return std::vector<double>{3.0 * w, 2.0 * w};
    return std::vector<double>{0.01 * w, 1.8 * w};
}

}  // namespace tools
