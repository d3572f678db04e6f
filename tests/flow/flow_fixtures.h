// Small page objects the flow tests place around their frames.
#pragma once

#include <cstdint>

#include "model/document_object.h"

namespace flow_test {

// An image of w × h pixels placed unscaled at (x, y).
inline document::ImageObject image(double x, double y, std::uint32_t w, std::uint32_t h, std::uint32_t seq) {
    document::ImageObject i;
    i.image.width = w;
    i.image.height = h;
    i.xform = geom::Affine::translate(x, y);
    i.seq = seq;
    return i;
}

}  // namespace flow_test
