/*
 * Derives results from the drawing tools' state: the box around a drag's snapshot, the live-shape
 * path between two drag points, and the pen path after its last anchor is taken back. Building a
 * shape leaves the drag unchanged, so it can be repeated while the drag goes on.
 */
#include "tools/tool_states.h"

#include <algorithm>
#include <cmath>

namespace tools {

std::optional<geom::Rect> snapshot_box(const Snapshot& snapshot) {
    std::optional<geom::Rect> u;
    for (const auto& [index, obj] : snapshot) {
        const geom::Rect b = obj.bbox();
        u = u ? u->united(b) : b;
    }
    return u;
}

std::optional<document::VectorPath> ShapeState::build(const std::optional<document::FillStyle>& fill,
                                                       const std::optional<color::Hsva>& stroke,
                                                       double stroke_width) const {
    if (!start || !current) return std::nullopt;
    const geom::Point d = *current - *start;
    // Written so that a drag of NaN length gives no outline either.
    if (!(d.hypot() > 1.0)) return std::nullopt;
    document::LiveShape shape;
    switch (kind) {
        case 1:
        case 2:
            shape.kind = kind == 1 ? document::LiveShapeKind::Polygon : document::LiveShapeKind::Star;
            // The press is the centre here, whereas a rectangle has it as a corner. A drag by (3,
            // 4) gives radius 5 and a rotation of about 0.93 radians.
            shape.center = *start;
            shape.radius = d.hypot();
            shape.rotation = std::atan2(d.y, d.x);
            shape.count = std::max<std::uint32_t>(kind == 1 ? sides : points, 3);
            shape.ratio = kind == 1 ? 1.0 : std::clamp(ratio, 0.05, 0.95);
            break;
        default:
            shape.kind = document::LiveShapeKind::Rect;
            shape.center = (*start + *current) / 2;
            shape.width = std::abs(d.x);
            shape.height = std::abs(d.y);
            break;
    }
    shape.corner = std::max(corner, 0.0);
    // The empty rectangle only supplies the fill and stroke attributes; its anchors are replaced
    // by the shape's.
    document::VectorPath path = document::VectorPath::rect({0, 0}, {0, 0}, fill, stroke, stroke_width);
    path.anchors = shape.anchors();
    path.closed = true;
    path.shape = shape;
    return path;
}

bool PenState::undo_point() {
    if (!path) return false;
    if (path->anchors.size() > 1)
        path->anchors.pop_back();
    else
        path.reset();
    return true;
}

}  // namespace tools
