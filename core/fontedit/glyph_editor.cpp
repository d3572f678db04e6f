/*
 * Turns pointer events into changes of an outline. A press picks a drag state from the mode and
 * from what lies under the pointer, each drag event reads that state to move, scale, rotate, bend
 * or pan, and the release takes the state out and finishes a marquee or a click zoom. Selected
 * points are held as positions in the flat list that path_points builds, so the operations that
 * add, remove or retype elements also clear the selection. Move and bend work on the current
 * outline, while scale and rotate start again from a copy taken at the press.
 */
#include "fontedit/glyph_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace font_edit {

using geom::BezPath;
using geom::ElKind;
using geom::PathEl;
using geom::Point;

std::vector<PathPoint> path_points(const BezPath& path) {
    std::vector<PathPoint> out;
    out.reserve(path.size() * 2);
    for (const auto& el : path.elements()) {
        const int n = el.point_count();
        // Only the last point of an element lies on the curve: a cubic gives off, off, on.
        for (int i = 0; i < n; ++i) out.push_back({el.p[i], i == n - 1});
    }
    return out;
}

// Walks the elements and takes each one's point count off the index until it falls inside one. For
// a move followed by a cubic, index 3 becomes 2 after the move and hits the cubic's end point.
void move_path_point(BezPath& path, std::size_t index, Point pos) {
    for (auto& el : path.elements_mut()) {
        const auto n = static_cast<std::size_t>(el.point_count());
        if (index < n) {
            el.p[index] = pos;
            return;
        }
        index -= n;
    }
}

std::optional<geom::Rect> GlyphEditor::frame(const BezPath& outline) {
    std::optional<geom::Rect> box;
    for (const auto& el : outline.elements())
        for (int i = 0; i < el.point_count(); ++i) {
            const Point p = el.p[i];
            // The first point seeds a box of zero size, so an outline with a single point still
            // has a frame.
            if (!box) box = geom::Rect{p.x, p.y, p.x, p.y};
            else box = geom::Rect{std::min(box->x0, p.x), std::min(box->y0, p.y), std::max(box->x1, p.x),
                                  std::max(box->y1, p.y)};
        }
    return box;
}

namespace {

// The nearest point is searched far finer than any hit tolerance needs.
constexpr double kNearestAccuracy = 1e-3;
constexpr double kSamePosition = 1e-6;

// An element stores only the points after its start, so the start goes in slot 0 and the others
// shift up by one. element_of does the reverse.
geom::PathSeg segment_of(Point from, const PathEl& el) {
    geom::PathSeg s;
    s.kind = el.kind;
    s.p[0] = from;
    for (int i = 0; i < el.point_count(); ++i) s.p[i + 1] = el.p[i];
    return s;
}

PathEl element_of(const geom::PathSeg& s) {
    PathEl el;
    el.kind = s.kind;
    const int n = s.kind == ElKind::LineTo ? 1 : s.kind == ElKind::QuadTo ? 2 : 3;
    for (int i = 0; i < n; ++i) el.p[i] = s.p[i + 1];
    return el;
}

// The current point before element `index`: the end of the previous element, the subpath start
// after a close.
Point point_before(std::span<const PathEl> els, std::size_t index) {
    Point current, start;
    for (std::size_t i = 0; i < index && i < els.size(); ++i) {
        const auto& el = els[i];
        if (el.kind == ElKind::MoveTo) current = start = el.p[0];
        else if (el.kind == ElKind::ClosePath) current = start;
        else current = el.end_point();
    }
    return current;
}

// Limits the size of a scale factor but keeps its sign, so dragging past the anchor mirrors the
// outline. A factor of -30 becomes -20, and 0.001 becomes 0.02, which stops the outline from
// collapsing onto a line.
double signed_clamp(double s) {
    const double mag = std::clamp(std::abs(s), GlyphEditor::kMinScale, GlyphEditor::kMaxScale);
    return std::copysign(mag, s);
}

}  // namespace

std::optional<SegmentHit> GlyphEditor::nearest_element(std::span<const PathEl> elements, Point pos,
                                                       double tolerance) {
    std::optional<SegmentHit> best;
    double best_d = 0.0;
    Point current, start;
    const auto consider = [&](const geom::PathSeg& seg, std::size_t index, SegmentHit::Kind kind) {
        const auto near = seg.nearest(pos, kNearestAccuracy);
        const double d = std::sqrt(near.dist_sq);
        // Written as a negated test so that a NaN distance is rejected too.
        if (!(d <= tolerance)) return;
        // On a tie the earlier element stays the hit.
        if (best && !(d < best_d)) return;
        const int last = seg.kind == ElKind::LineTo ? 1 : seg.kind == ElKind::QuadTo ? 2 : 3;
        best = SegmentHit{seg.p[0], seg.p[last], index, near.t, kind};
        best_d = d;
    };
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& el = elements[i];
        switch (el.kind) {
            case ElKind::MoveTo:
                current = start = el.p[0];
                break;
            case ElKind::LineTo:
            case ElKind::QuadTo:
            case ElKind::CurveTo:
                consider(segment_of(current, el), i, SegmentHit::Kind::Segment);
                current = el.end_point();
                break;
            case ElKind::ClosePath:
                // A contour that already ends on its start has no visible closing segment, so none
                // is offered. Otherwise the hit carries the index of the close element itself, and
                // callers insert in front of it.
                if ((start - current).hypot() >= 1e-9)
                    consider(geom::PathSeg{ElKind::LineTo, {current, start, {}, {}}}, i, SegmentHit::Kind::Closing);
                current = start;
                break;
        }
    }
    return best;
}

void GlyphEditor::pointer_down(BezPath& outline, bool shift, bool alt, Point pos, double tolerance) {
    marquee.reset();
    switch (mode) {
        case EditMode::Select: {
            const auto box = frame(outline);
            if (!box) return;
            const Point center = box->center();
            // The rotation knob sits above the middle of the top edge. With a tolerance of 4 it is
            // 12 units above the box and is grabbed within 6. Knob and corners are tested before
            // the box, whose widened area also covers the corners.
            const Point knob{center.x, box->y1 + 3.0 * tolerance};
            const double grab = 1.5 * tolerance;
            if ((pos - knob).hypot() <= grab) {
                drag.state = Drag::Rotate{outline, center, std::atan2(pos.y - center.y, pos.x - center.x)};
                return;
            }
            const Point corners[4] = {{box->x0, box->y0}, {box->x1, box->y0}, {box->x0, box->y1}, {box->x1, box->y1}};
            for (int i = 0; i < 4; ++i)
                if ((pos - corners[i]).hypot() <= grab) {
                    // The corners are ordered so that i and 3 - i are diagonal opposites: grabbing
                    // the lower left one (0) anchors the upper right one (3).
                    drag.state = Drag::Scale{outline, corners[3 - i], pos, shift};
                    return;
                }
            if (box->x0 - tolerance <= pos.x && pos.x < box->x1 + tolerance && box->y0 - tolerance <= pos.y &&
                pos.y < box->y1 + tolerance)
                drag.state = Drag::Move{pos};
            return;
        }
        case EditMode::Points: {
            const auto points = path_points(outline);
            std::optional<std::size_t> hit;
            double hit_d = 0.0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double d = (points[i].pos - pos).hypot();
                if (d <= tolerance && (!hit || d < hit_d)) hit = i, hit_d = d;
            }
            if (hit) {
                // A contour that returns to its start lists that corner twice (its move and its
                // last segment's end): the two are one point to the user, drawn one over the
                // other, and are taken together so a drag keeps the contour closed.
                std::vector<std::size_t> same;
                for (std::size_t i = 0; i < points.size(); ++i)
                    if (points[i].on_curve == points[*hit].on_curve && points[i].pos == points[*hit].pos)
                        same.push_back(i);
                if (shift) {
                    // The hit point alone decides whether the whole group is added or removed, so
                    // points at one place cannot end up half selected.
                    const bool was = selection.contains(*hit);
                    for (std::size_t i : same)
                        if (was) selection.erase(i);
                        else selection.insert(i);
                } else if (!selection.contains(*hit)) {
                    // Reached only when the pressed point was not selected. Pressing a selected
                    // one keeps the selection, so the whole group can be dragged.
                    selection = {same.begin(), same.end()};
                }
                drag.state = Drag::Move{pos};
                return;
            }
            const auto seg = nearest_element(outline.elements(), pos, tolerance);
            if (!seg) {
                // With shift held the old selection stays, and the release adds the marquee's
                // points to it.
                if (!shift) selection.clear();
                drag.state = Drag::Marquee{pos};
                marquee = geom::Rect{pos.x, pos.y, pos.x, pos.y};
                return;
            }
            selection.clear();
            if (seg->kind == SegmentHit::Kind::Closing) {
                auto& els = outline.elements_mut();
                // The control point starts at the middle of the chord, so the new curve looks
                // straight until the first drag. It is inserted at the close element's index,
                // which pushes the close up by one, so seg->element now names the curve.
                PathEl quad{ElKind::QuadTo, {Point::lerp(seg->start, seg->end, 0.5), seg->end, {}}};
                els.insert(els.begin() + static_cast<std::ptrdiff_t>(seg->element), quad);
            }
            drag.state = Drag::Bend{seg->element};
            return;
        }
        case EditMode::Zoom:
            // The press may still turn out to be a click. If the pointer never moves far enough to
            // pan, pointer_up zooms instead, and alt selects zooming out.
            drag.state = Drag::Pan{pos, false, alt};
            return;
    }
}

void GlyphEditor::pointer_drag(BezPath& outline, Point pos) {
    if (auto* m = std::get_if<Drag::Move>(&drag.state)) {
        const Point d = pos - m->last;
        // The offset is taken from the previous event, so the last position has to advance each
        // time or the movement would add up.
        m->last = pos;
        if (mode == EditMode::Select) {
            outline.apply_affine(geom::Affine::translate(d.x, d.y));
            return;
        }
        const auto points = path_points(outline);
        for (std::size_t i : selection)
            if (i < points.size()) move_path_point(outline, i, points[i].pos + d);
    } else if (auto* q = std::get_if<Drag::Marquee>(&drag.state)) {
        marquee = geom::Rect{q->start.x, q->start.y, pos.x, pos.y};
    } else if (auto* s = std::get_if<Drag::Scale>(&drag.state)) {
        const auto axis = [](double p, double start, double anchor) {
            // The factor is the pointer's distance from the anchor over the distance at the press:
            // anchor 0, press at 100 and pointer at 150 give 1.5. An axis with no extent between
            // press and anchor keeps 1 instead of dividing by zero.
            return std::abs(start - anchor) < 1e-9 ? 1.0 : (p - anchor) / (start - anchor);
        };
        double sx = axis(pos.x, s->start.x, s->anchor.x), sy = axis(pos.y, s->start.y, s->anchor.y);
        if (s->uniform) {
            // Uniform scaling takes the larger size for both axes and leaves each sign alone, so
            // 1.5 and -2 become 2 and -2.
            const double m = std::max(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        sx = signed_clamp(sx);
        sy = signed_clamp(sy);
        const geom::Affine t = geom::Affine::translate(s->anchor.x, s->anchor.y) * geom::Affine::scale(sx, sy) *
                               geom::Affine::translate(-s->anchor.x, -s->anchor.y);
        // Applied to the outline as it was at the press, so factors do not multiply from event to
        // event and rounding does not build up.
        outline = s->initial_outline.transformed(t);
    } else if (auto* r = std::get_if<Drag::Rotate>(&drag.state)) {
        // Only the turn since the press counts, so the outline does not jump when the knob is
        // grabbed off its centre.
        const double a = std::atan2(pos.y - r->center.y, pos.x - r->center.x) - r->start_angle;
        const geom::Affine t = geom::Affine::translate(r->center.x, r->center.y) * geom::Affine::rotate(a) *
                               geom::Affine::translate(-r->center.x, -r->center.y);
        outline = r->initial_outline.transformed(t);
    } else if (auto* p = std::get_if<Drag::Pan>(&drag.state)) {
        const Point d = pos - p->start;
        // A movement of one unit or less is ignored, so a slightly unsteady press still counts as
        // a click.
        if (d.hypot() > 1.0) {
            p->moved = true;
            pan -= d;
        }
    } else if (auto* b = std::get_if<Drag::Bend>(&drag.state)) {
        auto& els = outline.elements_mut();
        if (b->element >= els.size()) return;
        PathEl& el = els[b->element];
        if (el.kind == ElKind::MoveTo || el.kind == ElKind::ClosePath) return;
        const Point from = point_before(els, b->element);
        const Point to = el.end_point();
        // Picks the control point that makes the curve pass through the pointer at its midpoint,
        // where a quadratic is a quarter of each end plus half the control. From (0,0) to (100,0)
        // with the pointer at (50,40) the control is (50,80). A line or cubic becomes a quadratic
        // here.
        el = PathEl{ElKind::QuadTo, {pos * 2.0 - (from + to) / 2.0, to, {}}};
    }
}

void GlyphEditor::pointer_up(BezPath& outline, Point pos) {
    // The state is taken out first, so the drag is over whichever branch runs below.
    auto ended = std::exchange(drag.state, Drag::None{});
    if (auto* q = std::get_if<Drag::Marquee>(&ended)) {
        const auto r = geom::Rect::from_points(q->start, pos);
        const auto points = path_points(outline);
        // The right and top edges are exclusive, so a marquee of zero width or height selects
        // nothing.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (r.x0 <= points[i].pos.x && points[i].pos.x < r.x1 && r.y0 <= points[i].pos.y && points[i].pos.y < r.y1)
                selection.insert(i);
        marquee.reset();
    } else if (auto* p = std::get_if<Drag::Pan>(&ended); p && !p->moved) {
        const double factor = p->zoom_out ? 2.0 / 3.0 : 1.5;
        const double old_zoom = zoom;
        zoom = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
        // Keeps the clicked position where it is in the view, as (start - pan) * zoom stays the
        // same. Zooming from 1 to 1.5 at 100 with pan 0 moves pan to about 33.3. At a zoom limit
        // the ratio is 1 and pan stays put.
        pan = p->start - (p->start - pan) * (old_zoom / zoom);
    }
}

bool GlyphEditor::insert_point(BezPath& outline, Point pos, double tolerance) {
    const auto hit = nearest_element(outline.elements(), pos, tolerance);
    if (!hit) return false;
    auto& els = outline.elements_mut();
    const auto at = els.begin() + static_cast<std::ptrdiff_t>(hit->element);
    if (hit->kind == SegmentHit::Kind::Closing) {
        // Goes in front of the close, so the closing segment now runs from the new point to the
        // start.
        els.insert(at, PathEl{ElKind::LineTo, {Point::lerp(hit->start, hit->end, hit->t), {}, {}}});
    } else {
        // Splitting a curve at t gives two of the same kind that together trace the old one. The
        // first half overwrites the element before the insert, which may move the storage and
        // leave the iterator invalid.
        const auto [a, b] = segment_of(hit->start, *at).split(hit->t);
        *at = element_of(a);
        els.insert(at + 1, element_of(b));
    }
    selection.clear();
    return true;
}

void GlyphEditor::delete_selected(BezPath& outline) {
    if (selection.empty()) return;
    const auto points = path_points(outline);
    std::vector<Point> deleted;
    // Off-curve points are passed over. If nothing else is selected, the outline stays as it is
    // and only the selection is cleared.
    for (std::size_t i : selection)
        if (i < points.size() && points[i].on_curve) deleted.push_back(points[i].pos);
    if (deleted.empty()) {
        selection.clear();
        return;
    }
    // Matching by position rather than index removes both the start of a contour and the segment
    // end that returns to it. Any other end point at the same place goes too.
    const auto is_deleted = [&](Point p) {
        return std::any_of(deleted.begin(), deleted.end(),
                           [&](Point d) { return (d - p).hypot() <= kSamePosition; });
    };
    BezPath out;
    // open means the current contour already has a start in the output; kept means the previous
    // end point survived.
    bool open = false, kept = false;
    for (const auto& el : outline.elements()) {
        switch (el.kind) {
            case ElKind::MoveTo:
                if (is_deleted(el.p[0])) {
                    open = kept = false;
                } else {
                    out.push(el);
                    open = kept = true;
                }
                break;
            case ElKind::LineTo:
            case ElKind::QuadTo:
            case ElKind::CurveTo: {
                const Point p = el.end_point();
                if (is_deleted(p)) {
                    kept = false;
                    break;
                }
                // If the contour's start was deleted, the first surviving point becomes its start.
                // If only the previous point was, a straight line bridges the gap, because this
                // segment's control points belonged to a curve from the deleted point. Deleting B
                // from A, B, C leaves a line from A to C.
                if (!open) out.move_to(p);
                else if (!kept) out.line_to(p);
                else out.push(el);
                open = kept = true;
                break;
            }
            case ElKind::ClosePath:
                // A contour whose points were all deleted has no start in the output, so its close
                // is dropped as well.
                if (open) out.push(el);
                break;
        }
    }
    outline = std::move(out);
    selection.clear();
}

// Also abandons the drag in progress, so later drag events do nothing until the next press.
// Changes the drag has already made to the outline stay.
void GlyphEditor::clear_selection() {
    selection.clear();
    marquee.reset();
    drag.state = Drag::None{};
}

}  // namespace font_edit
