// SVG drawings placed on a page are outside data: reading must never crash or hang, and every
// path it gives must have at least two anchors at finite points.
#include "file/svg_io.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto paths = svg_io::decode(std::span<const std::uint8_t>(data, size));
    if (!paths) return 0;
    if (paths->empty()) std::abort();
    for (const auto& p : *paths) {
        if (p.anchors.size() < 2) std::abort();
        for (const auto& a : p.anchors)
            if (!std::isfinite(a.point.x) || !std::isfinite(a.point.y)) std::abort();
    }
    return 0;
}
