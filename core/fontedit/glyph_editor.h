// The pointer-driven editor of one glyph outline (font units, y up): selection of points, the drag
// in progress, the rubber band and the view's zoom and pan, in three modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "base/geom.h"

namespace font_edit {

// One point of a path in element order: move, line and curve ends on the curve, the control
// points of curves off it. Selection, deletion and moving use positions in this list.
struct PathPoint {
    geom::Point pos;
    bool on_curve = true;
    bool operator==(const PathPoint&) const = default;
};

std::vector<PathPoint> path_points(const geom::BezPath& path);
// Replaces the point at `index` of path_points(path); an index past the end changes nothing.
void move_path_point(geom::BezPath& path, std::size_t index, geom::Point pos);

enum class EditMode : std::uint8_t { Select = 0, Points = 1, Zoom = 2 };

struct Drag {
    struct None {};
    struct Move {
        geom::Point last;
    };
    struct Marquee {
        geom::Point start;
    };
    struct Scale {
        geom::BezPath initial_outline;
        geom::Point anchor;
        geom::Point start;
        bool uniform = false;
    };
    struct Rotate {
        geom::BezPath initial_outline;
        geom::Point center;
        double start_angle = 0.0;
    };
    struct Pan {
        geom::Point start;
        bool moved = false;
        bool zoom_out = false;
    };
    struct Bend {
        std::size_t element = 0;
    };
    std::variant<None, Move, Marquee, Scale, Rotate, Pan, Bend> state;
};

// The segment of a path nearest to a position.
struct SegmentHit {
    enum class Kind : std::uint8_t { Segment, Closing };
    geom::Point start;
    geom::Point end;
    // The drawing element, or the close element for the implicit closing segment.
    std::size_t element = 0;
    double t = 0.0;
    Kind kind = Kind::Segment;
};

struct GlyphEditor {
    // The rubber band while a marquee drag runs, as pressed and dragged (not normalised).
    std::optional<geom::Rect> marquee;
    Drag drag;
    std::set<std::size_t> selection;
    double zoom = 1.0;
    geom::Point pan;
    EditMode mode = EditMode::Select;

    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 16.0;
    static constexpr double kMinScale = 0.02;
    static constexpr double kMaxScale = 20.0;

    // `tolerance` is the hit distance in font units; `outline` changes only when the press grabs
    // an implicit closing segment, which becomes a real element to bend.
    void pointer_down(geom::BezPath& outline, bool shift, bool alt, geom::Point pos, double tolerance);
    void pointer_drag(geom::BezPath& outline, geom::Point pos);
    void pointer_up(geom::BezPath& outline, geom::Point pos);
    // Adds an on-curve point on the segment nearest to `pos`, keeping the shape; false when no
    // segment is within `tolerance`.
    bool insert_point(geom::BezPath& outline, geom::Point pos, double tolerance);
    // Removes the selected on-curve points with the control points that led to or from them.
    void delete_selected(geom::BezPath& outline);
    void clear_selection();

    // The box of all points, on and off the curve; none without points.
    static std::optional<geom::Rect> frame(const geom::BezPath& outline);
    static std::optional<SegmentHit> nearest_element(std::span<const geom::PathEl> elements, geom::Point pos,
                                                     double tolerance);
};

}  // namespace font_edit
