// Live shapes: rectangles, regular polygons and stars that stay editable by their parameters.
// A path holding one keeps the shape's outline as its anchors.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <span>
#include <vector>

#include "model/document_anchor.h"
#include "base/geom.h"
#include "base/saved.h"

namespace document {

// Sides or points beyond this are not built: a count read from a damaged file could otherwise
// ask for billions of vertices.
inline constexpr std::uint32_t kMaxShapeCount = 10000;

enum class LiveShapeKind : std::uint8_t { Rect, Polygon, Star };
// Variant names as stored in files, in enumerator order.
inline constexpr std::array<std::string_view, 3> kLiveShapeKindNames{"Rect", "Polygon", "Star"};

struct LiveShape {
    LiveShapeKind kind = LiveShapeKind::Rect;
    geom::Point center;
    double radius = 0.0;    // Polygon, Star: centre to outer corners
    double width = 0.0;     // Rect, before rotation; absolute value used
    double height = 0.0;    // Rect, before rotation; absolute value used
    double rotation = 0.0;  // radians; positive turns clockwise on a y-down page
    std::uint32_t count =
        0;  // Polygon sides, Star points; below 3 acts as 3, above kMaxShapeCount as that
    double ratio = 0.0;   // Star inner radius / radius, clamped to [0.02, 0.98] when used
    double corner = 0.0;  // corner rounding radius; negative acts as 0

    // Corner points of the outline before rounding, in outline order.
    std::vector<geom::Point> vertices() const;
    // The outline with rounded corners: what a live-shape path holds as its (closed) anchors.
    std::vector<Anchor> anchors() const;

    bool operator==(const LiveShape&) const = default;
};

// The closed polygon with every corner rounded by a cubic arc of radius r; the tangent distance
// is capped at half of each adjacent edge so that neighbouring corners never overlap.
std::vector<Anchor> round_corners(std::span<const geom::Point> points, double r);

}  // namespace document

template <>
struct saved::Fields<document::LiveShape> {
    using S = document::LiveShape;
    static constexpr std::tuple list{
        key<&S::kind>("kind", kRequired),
        key<&S::center>("center", kRequired),
        key<&S::radius>("radius", kRequired),
        key<&S::width>("width"),
        key<&S::height>("height"),
        key<&S::rotation>("rotation", kRequired),
        key<&S::count>("count", kRequired),
        key<&S::ratio>("ratio", kRequired),
        key<&S::corner>("corner", kRequired),
    };
};

