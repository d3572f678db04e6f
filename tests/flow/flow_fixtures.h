// Small page objects the flow tests place around their frames.
#pragma once

#include <cstdint>

#include "model/document_object.h"
#include "model/page.h"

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

// Pages whose body rectangle is 100 × 100: 172 × 172 with 36-point margins.
inline page::PageLayout small_layout() {
    page::PageLayout l;
    l.size = page::PageSize::Custom;
    l.custom = {172, 172};
    l.margins = {36, 36, 36, 36};
    return l;
}

}  // namespace flow_test
