// One node of a path contour. Kept apart from the path record so that geometry code (brushes,
// tools, importers) can use it without the whole object model.
#pragma once

#include <optional>

#include "base/geom.h"
#include "base/saved.h"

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

template <>
struct saved::Fields<document::Anchor> {
    using A = document::Anchor;
    static constexpr std::tuple list{
        key<&A::point>("point", kRequired),
        key<&A::handle_in>("handle_in"),
        key<&A::handle_out>("handle_out"),
    };
};

