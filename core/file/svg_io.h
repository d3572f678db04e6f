// SVG drawings read as plain vector paths: one path per contour, with a flat fill, a flat stroke
// and a stroke width; text, images, gradients (beyond their first stop), patterns, opacities,
// clipping, masks, fill rules, caps, joins, dashes and markers are not carried over.
//
// Reading is two steps: `read` resolves the XML (styles, shapes, references, units, transforms)
// into a tree of groups and path nodes in 32-bit numbers; `walk` turns the tree into paths.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "model/document.h"

namespace svg_io {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Paint {
    enum class Kind : std::uint8_t { Color, LinearGradient, RadialGradient, Pattern };
    Kind kind = Kind::Color;
    Rgb color;                // Color only
    std::vector<Rgb> stops;   // gradients: the stop colours in order
};

struct Stroke {
    Paint paint;
    float width = 1;
};

struct Pt {
    float x = 0, y = 0;
    bool operator==(const Pt&) const = default;
};

struct Segment {
    enum class Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
    Kind kind = Kind::Move;
    // Move, Line: p[0]; Quad: control p[0], end p[1]; Cubic: p[0], p[1], end p[2].
    std::array<Pt, 3> p{};
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f): every ancestor's transform and the node's own.
using Transform = std::array<float, 6>;  // a, b, c, d, e, f

struct PathNode {
    Transform transform{1, 0, 0, 1, 0, 0};
    std::optional<Paint> fill;
    std::optional<Stroke> stroke;
    std::vector<Segment> segments;  // before the transform
};
struct ImageNode {};
struct TextNode {};

struct Node;
struct Group {
    std::vector<Node> children;  // document order
};
struct Node {
    std::variant<Group, PathNode, ImageNode, TextNode> v;
};

// What one drawing may expand to: `use` chains nest at most kMaxUseDepth deep, elements (counted
// again for every `use` that draws them) stop at kMaxNodes, path data and point lists read stop
// at the file's size plus kExtraGeometryBytes, and the file's own entities may add at most
// kMaxEntityBytes of text.
inline constexpr int kMaxDepth = 256;
inline constexpr int kMaxUseDepth = 16;
inline constexpr std::size_t kMaxNodes = 200'000;
inline constexpr std::size_t kExtraGeometryBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxEntityBytes = std::size_t{4} << 20;

// The drawing as a tree in the user units of its outermost viewport (CSS pixels); none when the
// bytes are not an SVG document.
std::optional<Group> read(std::span<const std::uint8_t> bytes);

// Appends the paths of the group's subtree, in document order.
void walk(const Group& group, std::vector<document::VectorPath>& out);

// None when the bytes are not an SVG document or no path of at least two anchors results.
std::optional<std::vector<document::VectorPath>> decode(std::span<const std::uint8_t> bytes);

}  // namespace svg_io
