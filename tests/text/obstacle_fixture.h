// Wrap obstacles of simple outlines for the layout tests.
#pragma once

#include "base/geom.h"
#include "text/laid_out.h"

namespace obstacle_fixture {

// The rectangle (x0, y0)–(x1, y1) with the given margins.
inline text_layout::WrapObstacle box(double x0, double y0, double x1, double y1, text_layout::Margins m = {}) {
    geom::BezPath p;
    p.move_to({x0, y0});
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
    p.close_path();
    return *text_layout::WrapObstacle::from_bez(p, m);
}

}  // namespace obstacle_fixture
