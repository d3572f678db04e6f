// One node of a path contour. Kept apart from the path record so that geometry code (brushes,
// tools, importers) can use it without the whole object model.
#pragma once

#include <optional>

#include "base/geom.h"

namespace document {

// The segment from anchor A to anchor B is a cubic when A has handle_out or B has handle_in (a
// missing control point is replaced by that anchor's own point), otherwise a straight line.
struct Anchor {
    geom::Point point;
    std::optional<geom::Point> handle_in;   // control point towards the previous node
    std::optional<geom::Point> handle_out;  // control point towards the next node

    bool operator==(const Anchor&) const = default;
};

}  // namespace document
