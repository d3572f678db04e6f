// Boolean combinations of filled outlines: union, difference, intersection and exclusion of
// shapes given as contours of cubic segments. The work is done on polygons: curves are flattened
// finely enough for a result within 0.1 point of the exact outline, and the polygons are
// combined in integer coordinates (1/1024 point), so results are exact for the polygons and
// never depend on floating-point luck. Results come back as closed contours of straight cubics:
// outer contours run one way, holes the other, so they fill correctly under the non-zero rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geom.h"

namespace geom {

// One cubic segment of a contour: it starts where the previous one ended (or at the contour's
// start) and runs through the control points c1 and c2 to p.
struct CubicSeg {
    Point c1, c2, p;
    bool operator==(const CubicSeg&) const = default;
};

struct CubicContour {
    Point start;
    std::vector<CubicSeg> segs;
    bool operator==(const CubicContour&) const = default;
};

using CubicContours = std::vector<CubicContour>;

// The straight line from `from` to `to` as a cubic, with its control points at the factors
// 0.6666 and 0.3333 back from the end (rounded thirds, kept so that results stay reproducible).
constexpr CubicSeg line_as_cubic(Point from, Point to) {
    const Point d = to - from;
    return {to - d * 0.6666, to - d * 0.3333, to};
}

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

// One operand: its contours (every one taken as closed) and the rule that decides its inside.
struct FilledShape {
    CubicContours contours;
    FillRule rule = FillRule::NonZero;
};

enum class BoolOp : std::uint8_t {
    Unite,       // everything covered by any operand
    MinusFront,  // the first operand less everything covered by the others
    Intersect,   // what every operand covers
    Exclude,     // operand by operand: what exactly one of the result so far and the next covers
};

// Flattening tolerance of the curves (points): half the promised accuracy, leaving the rest to
// the stroker and the integer grid.
inline constexpr double kBooleanFlatness = 0.05;
// Coordinates beyond this magnitude (points) are dropped before the integer conversion, like
// non-finite ones: the integer grid cannot hold them.
inline constexpr double kMaxBooleanCoordinate = 1e9;

// The combination of the operands, each first resolved by itself under its own fill rule (so
// that operands drawn in opposite directions do not cancel where they overlap). A single operand
// gives that operand resolved; none, or an empty combination, gives an empty list.
CubicContours combine(std::span<const FilledShape> operands, BoolOp op);

// The shape (resolved under its fill rule) grown by d (d > 0: every point within d of it is
// added, so corners grow round) or shrunk by |d| (d < 0: every point within |d| of its outside is
// removed). This is the shape united with, or less, the round-joined stroke of width 2|d| along
// its outline, computed without the folds a wide stroke makes on the inside of its turns. Empty
// when nothing is left, or for a d that is not finite or beyond the coordinate limit.
CubicContours offset(const FilledShape& shape, double d);

// The area the stroke of the path covers (every subpath taken as drawn: open ones get caps, closed
// ones a join where they close), as non-overlapping contours with holes wound the other way. Each
// segment, join and cap is a piece of its own before they are united, so a stroke wider than the
// shape it runs around covers that shape whole, as the drawn stroke does, instead of leaving the
// fold of its inner edge as a hole. Curves and round parts are polygons within `tolerance`.
// Empty for a width that is not positive and finite, or a non-finite path.
CubicContours stroke_area(const BezPath& path, const StrokeStyle& style, double tolerance);

}  // namespace geom
