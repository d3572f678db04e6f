// Text on a path: a whole rich text laid along a vector path, one placement per glyph and one
// caret stop per flat position. Paragraphs run on along the path; there is no line breaking.
#pragma once

#include "base/color.h"
#include "base/geom.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace richtext {
struct RichText;
}

namespace text {

class FontLibrary;
struct FontData;

struct PathGlyph {
    std::optional<std::uint32_t> embedded;
    // From the glyph's own frame (origin where it starts on the path, x along the path) to page
    // coordinates.
    geom::Affine transform;
    std::uint64_t font = 0;
    double size = 0;
    color::Hsva color;
    double scale_x = 1;
    std::uint32_t index = 0;  // flat character position
    std::optional<color::Hsva> underline_color;
    char32_t ch = 0;
    std::uint32_t glyph = 0;
    bool bold = false, italic = false, underline = false, strikethrough = false, dstrike = false;
    std::uint8_t underline_style = 0;
    std::uint8_t effect = 0;
    bool operator==(const PathGlyph&) const = default;
};

struct PathStop {
    std::uint32_t index = 0;
    geom::Affine transform;
    bool operator==(const PathStop&) const = default;
};

struct PathLayout {
    std::vector<PathGlyph> glyphs;
    std::vector<PathStop> stops;
};

// Runs whose face cannot be had are skipped (they only count their characters); a path without
// segments gives nothing at all.
PathLayout layout_rich_on_path(const richtext::RichText& rt, const geom::BezPath& path,
                               const FontLibrary& fonts, std::span<const FontData> embedded);

// Placement along a path at a distance from its start: rotation to the path's direction there and
// translation to the point. Segment lengths are measured once.
class PathPlacer {
public:
    explicit PathPlacer(const geom::BezPath& path);
    double length() const { return total_; }
    // None when the path has no segments.
    std::optional<geom::Affine> at(double s) const;

private:
    std::vector<geom::PathSeg> segs_;
    std::vector<double> lens_;
    double total_ = 0;
};

}  // namespace text
