// Laid-out text as a value: lines, segments, glyphs and caret stops, and the
// wrap obstacles text flows around. The model keeps these results; only the
// code that makes them needs the line breaker (text_layout.h).
//
// A layout holds no reference to the text it was made from and is rebuilt,
// never edited. Coordinates are points, x to the right from the left edge of
// the layout width, y downwards from the top of the layout.
#pragma once

#include "base/color.h"
#include "base/geom.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace text_layout {

struct PlacedGlyph {
    double x = 0;            // from the segment's (or marker's) x
    std::uint32_t id = 0;    // glyph id
    char32_t ch = 0;         // the character the glyph stands for
    bool operator==(const PlacedGlyph&) const = default;
};

struct Segment {
    std::vector<PlacedGlyph> glyphs;
    std::optional<std::uint32_t> embedded;  // index into the embedded font list
    std::uint32_t font = 0;                 // font library index when not embedded
    double size = 0;        // shaped size (already reduced for super/subscript, small caps)
    color::Hsva color;
    double scale_x = 1;
    double shift = 0;       // the glyph baseline is at line baseline − shift
    double x = 0;
    double width = 0;
    std::optional<color::Hsva> underline_color;
    std::optional<color::Hsva> highlight;
    std::optional<char32_t> fill;  // leader or spring filler: drawn by repeating it over width
    bool bold = false, italic = false, underline = false, strikethrough = false, dstrike = false;
    std::uint8_t underline_style = 0;
    std::uint8_t effect = 0;
    bool operator==(const Segment&) const = default;
};

struct ListMarker {
    std::vector<PlacedGlyph> glyphs;
    std::optional<std::uint32_t> embedded;
    std::uint32_t font = 0;
    double x = 0;
    double size = 0;
    color::Hsva color;
    bool operator==(const ListMarker&) const = default;
};

struct CaretStop {
    std::uint32_t pos = 0;  // flat text position
    double x = 0;
    bool operator==(const CaretStop&) const = default;
};

// One stretch of text in one free segment of a visual line. A visual line cut
// by a wrap obstacle is two Lines placed from the same top.
struct Line {
    std::vector<Segment> segments;  // in increasing x
    std::vector<CaretStop> stops;   // in increasing position (equal positions may repeat)
    std::optional<ListMarker> marker;
    double baseline = 0;
    double ascent = 0;
    double descent = 0;  // positive
    std::uint32_t start = 0;
    std::uint32_t paragraph = 0;

    double top() const { return baseline - ascent; }
    double bottom() const { return baseline + descent; }
    double height() const { return ascent + descent; }
    bool operator==(const Line&) const = default;
};

struct CaretBox {
    double x = 0, top = 0, height = 0;
    bool operator==(const CaretBox&) const = default;
};

struct LaidOut {
    // Set only when an early stop at a height limit happened: the flat position
    // of the first paragraph not laid out.
    std::optional<std::uint32_t> stopped_at;
    std::vector<Line> lines;
    double width = 0;   // the requested width, or 10,000,000 for "no limit"
    double height = 0;  // y after the last laid-out paragraph and its space after

    // Index of the line a flat position belongs to (0 when there are no lines).
    std::size_t line_of(std::uint32_t pos) const;
    // Where the caret of a position is drawn; none without lines.
    std::optional<CaretBox> caret_at(std::uint32_t pos) const;
    // The position nearest to a point: the closest stop in x on the lines
    // nearest in y (all lines within 0.5 of the best distance take part).
    std::uint32_t index_at(double x, double y) const;
    // The position reached by moving `delta` lines up (negative) or down.
    std::uint32_t move_vertical(std::uint32_t pos, std::int32_t delta) const;

    bool operator==(const LaidOut&) const = default;
};

// The width that stands for "no limit".
inline constexpr double kUnlimitedWidth = 10'000'000.0;

struct Edge {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Edge&) const = default;
};

struct Margins {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
};

// An area text flows around: a flattened outline plus the distances text keeps from it.
struct WrapObstacle {
    std::vector<Edge> edges;
    geom::Rect bounds;  // the edges' end points' box grown by the margins
    Margins margins;

    // None when the path has no edges.
    static std::optional<WrapObstacle> from_bez(const geom::BezPath& path, const Margins& margins);
    bool operator==(const WrapObstacle&) const = default;
};

}  // namespace text_layout
