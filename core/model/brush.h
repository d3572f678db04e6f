// Brushes: calligraphic outlines and spray trails drawn in place of a path's plain stroke, and
// the built-in brush library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "model/document_anchor.h"
#include "base/geom.h"
#include "base/saved.h"

namespace document {
struct VectorPath;
}

namespace brush {

struct Calligraphic {
    bool operator==(const Calligraphic&) const = default;
};

struct Spray {
    double spacing = 1.6;  // distance between dots, in stroke widths
    double scatter = 1.2;  // greatest sideways offset, in stroke widths
    double size = 0.5;     // dot diameter as a fraction of the stroke width
    bool operator==(const Spray&) const = default;
};

using BrushKind = std::variant<Calligraphic, Spray>;

struct BrushDef {
    std::string name;
    double roundness = 1.0;                           // 1 round nib, 0 flat nib
    double angle = 0.0;                               // nib angle, radians
    std::array<double, 5> profile = {1, 1, 1, 1, 1};  // width at 0, ¼, ½, ¾ and all of the length
    double min = 1.0;                                 // lower bound of the nib factor
    BrushKind kind = Calligraphic{};
    bool builtin = false;
    bool saved = false;

    // Drawn as an ordinary round-capped stroke: a calligraphic brush that is round, unprofiled and
    // not bounded below 1.
    bool is_plain_round() const;

    bool operator==(const BrushDef&) const = default;
};

namespace builtins {
// The built-in library, built once on first use (thread-safe) and never changed.
const std::vector<BrushDef>& lib();
}  // namespace builtins

// Brush ids 0 … builtin_count() − 1 name the built-in brushes; builtin_count() + i names entry i
// of the page's own brushes.
std::uint32_t builtin_count();
std::optional<BrushDef> def(std::span<const BrushDef> page_brushes, std::uint32_t id);

// Safety bounds for damaged or extreme paths; outlines are recomputed every frame.
inline constexpr std::size_t kMaxDensePoints = 1u << 20;
inline constexpr std::size_t kMaxSprayDots = 100000;

// The main contour as a polyline: straight segments add their end point, curved ones ten points.
// Empty when any coordinate is not finite; stops after kMaxDensePoints points.
std::vector<geom::Point> densify(std::span<const document::Anchor> anchors, bool closed);
std::vector<geom::Point> densify(const document::VectorPath& path);

// The calligraphic outline (non-zero fill); none with fewer than two points, a length that is
// not finite, or definition values that give no finite width.
std::optional<geom::BezPath> outline_with(std::span<const document::Anchor> anchors, bool closed,
                                          double stroke_width, const BrushDef& def);
std::optional<geom::BezPath> outline_with(const document::VectorPath& path, const BrushDef& def);

// The spray dots, one closed circle each, the same on every call; none unless the brush is a
// spray and the path gives two points and a finite length. At most kMaxSprayDots dots (fewer
// when huge dots need more than the usual six elements each).
std::optional<geom::BezPath> spray_with(std::span<const document::Anchor> anchors, bool closed,
                                        double stroke_width, const BrushDef& def);
std::optional<geom::BezPath> spray_with(const document::VectorPath& path, const BrushDef& def);

}  // namespace brush

// The data of "Spray".
template <>
struct saved::Fields<brush::Spray> {
    using S = brush::Spray;
    static constexpr std::tuple list{
        key<&S::spacing>("spacing", kRequired),
        key<&S::scatter>("scatter", kRequired),
        key<&S::size>("size", kRequired),
    };
};

template <>
struct saved::Fields<brush::BrushDef> {
    using B = brush::BrushDef;
    static constexpr std::tuple list{
        key<&B::name>("name", kRequired),
        key<&B::roundness>("roundness", kRequired, 1.0),
        key<&B::angle>("angle", kRequired),
        key<&B::profile>("profile", kRequired, 1.0),
        key<&B::min>("min", kRequired, 1.0),
        key<&B::kind>("kind"),
        key<&B::builtin>("builtin"),
        key<&B::saved>("saved"),
    };
};

