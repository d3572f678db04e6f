/*
 * Turns boxes, ellipses and Bézier elements into contours of anchors, and turns those contours
 * back into Bézier paths, bounds, arrowheads and shadow outlines. One segment rule ties the two
 * directions together: a side is a curve as soon as either of its facing handles exists, otherwise
 * a line. The bounds and the arrowhead directions repeat that rule without building a path, so a
 * change to it must be made in each of them. Rectangles have a single source of anchors, used both
 * to build a rectangle and to recognise one by rebuilding it and comparing.
 */
#include "model/document_path.h"
#include "model/path_outline.h"

#include <array>
#include <cmath>
#include <span>

namespace document {

using geom::BezPath;
using geom::Point;

namespace {

// Handle length of a quarter arc as a fraction of its radius; the rounded corners and the ellipse
// both scale it.
constexpr double kK = geom::kCircleK;

// Leaves the anchors empty for the caller to fill, and the path closed, which paths_from_bez
// overrides for open contours.
VectorPath with_defaults(std::optional<FillStyle> fill, std::optional<color::Hsva> stroke,
                         double stroke_width) {
    VectorPath p;
    p.closed = true;
    p.fill = std::move(fill);
    p.stroke_on = stroke.has_value();
    p.stroke = stroke.value_or(paint_srgb(30, 30, 30));
    p.stroke_width = stroke_width;
    return p;
}

Anchor plain(Point p) {
    return {p, std::nullopt, std::nullopt};
}

struct Box {
    double x0, y0, x1, y1;
};

// Sorting the corners keeps both sides non-negative, which clamp_radius needs for its half-side
// limit.
Box box_of(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Needs at least one anchor. Handles are ignored, so a curve bulging past its anchor points does
// not widen the box.
Box anchor_box(const std::vector<Anchor>& anchors) {
    Box b{anchors[0].point.x, anchors[0].point.y, anchors[0].point.x, anchors[0].point.y};
    for (const Anchor& a : anchors) {
        b.x0 = std::min(b.x0, a.point.x);
        b.y0 = std::min(b.y0, a.point.y);
        b.x1 = std::max(b.x1, a.point.x);
        b.y1 = std::max(b.y1, a.point.y);
    }
    return b;
}

// Clamped to half the shorter side; negative or NaN counts as 0.
double clamp_radius(const Box& b, double radius) {
    // NaN fails every comparison, so it has to be tested by name. With a 10 by 4 box, a radius of
    // 5 comes out as 2.
    const double r = std::isnan(radius) || radius < 0 ? 0.0 : radius;
    return std::min(std::min(b.x1 - b.x0, b.y1 - b.y0) / 2, r);
}

// The anchors of a rectangle, 4 for sharp corners or 8 for rounded ones, in a fixed array so
// that recognising a rectangle (asked every frame of the selection) allocates nothing.
struct RectAnchors {
    std::array<Anchor, 8> list;
    std::size_t count = 0;
    // The span points into this object, so the object must outlive it; callers keep it in a local
    // variable.
    std::span<const Anchor> view() const { return {list.data(), count}; }
};

RectAnchors rect_anchor_list(const Box& b, double radius) {
    const double r = clamp_radius(b, radius);
    // Written as a negation so that a NaN radius, as from a box with infinite coordinates, also
    // gives sharp corners. A box with no width or height ends here too, since its radius is
    // clamped to 0.
    if (!(r >= 1e-6))
        return {{plain({b.x0, b.y0}), plain({b.x1, b.y0}), plain({b.x1, b.y1}), plain({b.x0, b.y1})}, 4};
    const double k = kK * r;
    // Each corner arc runs from an "out" anchor to the next "in" anchor, and the straight sides
    // run from "in" to "out", where no handle faces the side. The last "out" pairs with the first
    // "in", so the top left arc exists only when the contour is closed.
    const auto in = [](Point p, Point h) { return Anchor{p, h, std::nullopt}; };
    const auto out = [](Point p, Point h) { return Anchor{p, std::nullopt, h}; };
    const auto [x0, y0, x1, y1] = b;
    return {{
                in({x0 + r, y0}, {x0 + r - k, y0}), out({x1 - r, y0}, {x1 - r + k, y0}),
                in({x1, y0 + r}, {x1, y0 + r - k}), out({x1, y1 - r}, {x1, y1 - r + k}),
                in({x1 - r, y1}, {x1 - r + k, y1}), out({x0 + r, y1}, {x0 + r - k, y1}),
                in({x0, y1 - r}, {x0, y1 - r + k}), out({x0, y0 + r}, {x0, y0 + r - k}),
            },
            8};
}

std::vector<Anchor> rect_anchors(const Box& b) {
    const RectAnchors a = rect_anchor_list(b, 0);
    return {a.view().begin(), a.view().end()};
}

std::vector<Anchor> round_rect_anchors(const Box& b, double radius) {
    const RectAnchors a = rect_anchor_list(b, radius);
    return {a.view().begin(), a.view().end()};
}

}  // namespace

// ---- constructors -------------------------------------------------------------------------------

VectorPath VectorPath::rect(Point a, Point b, std::optional<FillStyle> fill,
                            std::optional<color::Hsva> stroke, double stroke_width) {
    VectorPath p = with_defaults(std::move(fill), stroke, stroke_width);
    p.anchors = rect_anchors(box_of(a, b));
    return p;
}

VectorPath VectorPath::round_rect(Point a, Point b, double radius, std::optional<FillStyle> fill,
                                  std::optional<color::Hsva> stroke, double stroke_width) {
    VectorPath p = with_defaults(std::move(fill), stroke, stroke_width);
    p.anchors = round_rect_anchors(box_of(a, b), radius);
    return p;
}

VectorPath VectorPath::ellipse(Point a, Point b, std::optional<FillStyle> fill,
                               std::optional<color::Hsva> stroke, double stroke_width) {
    VectorPath p = with_defaults(std::move(fill), stroke, stroke_width);
    // Halved absolute differences make any two opposite corners work. Corners (0, 0) and (20, 10)
    // give the centre (10, 5), radii 10 and 5, and anchors (10, 0), (20, 5), (10, 10), (0, 5) in
    // that order.
    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
    const double rx = std::abs(b.x - a.x) / 2, ry = std::abs(b.y - a.y) / 2;
    const double kx = kK * rx, ky = kK * ry;
    p.anchors = {
        {{cx, cy - ry}, Point{cx - kx, cy - ry}, Point{cx + kx, cy - ry}},
        {{cx + rx, cy}, Point{cx + rx, cy - ky}, Point{cx + rx, cy + ky}},
        {{cx, cy + ry}, Point{cx + kx, cy + ry}, Point{cx - kx, cy + ry}},
        {{cx - rx, cy}, Point{cx - rx, cy + ky}, Point{cx - rx, cy - ky}},
    };
    return p;
}

// ---- Bézier conversion --------------------------------------------------------------------------

namespace {

// A missing handle collapses onto its own anchor point when the other one exists, so one handle is
// enough for a cubic.
void append_segment(BezPath& out, const Anchor& a, const Anchor& b) {
    if (a.handle_out)
        out.curve_to(*a.handle_out, b.handle_in.value_or(b.point), b.point);
    else if (b.handle_in)
        out.curve_to(a.point, *b.handle_in, b.point);
    else
        out.line_to(b.point);
}

}  // namespace

void append_contour(BezPath& out, std::span<const Anchor> anchors, bool closed) {
    if (anchors.empty()) return;
    out.move_to(anchors[0].point);
    // A lone point stays a bare move, with no closing segment even when the contour is closed.
    if (anchors.size() == 1) return;
    for (std::size_t i = 1; i < anchors.size(); ++i)
        append_segment(out, anchors[i - 1], anchors[i]);
    if (closed) {
        // The closing side is written out before close_path because it may be curved, and
        // close_path alone would join the ends with a straight line. It repeats the start point,
        // which paths_from_bez merges away again.
        append_segment(out, anchors.back(), anchors.front());
        out.close_path();
    }
}

namespace {

// Follows append_contour segment by segment, so that the box is that of the built path.
struct BoundsOf {
    std::optional<geom::Rect> box;
    bool finite = true;

    void add(const geom::Rect& r) { box = box ? box->united(r) : r; }
    // Once false it stays false, so one bad point anywhere voids the whole box.
    void check(Point p) { finite = finite && std::isfinite(p.x) && std::isfinite(p.y); }
    void point(Point p) {
        check(p);
        add({p.x, p.y, p.x, p.y});
    }
    // p0 needs no check: it is the end of the previous segment or the contour's first point, both
    // checked already.
    void cubic(Point p0, Point p1, Point p2, Point p3) {
        check(p1);
        check(p2);
        check(p3);
        // After a non-finite point the result is discarded anyway, so the curve is not measured.
        if (finite) add(geom::cubic_bounds(p0, p1, p2, p3));
    }
    void segment(const Anchor& a, const Anchor& b) {
        if (a.handle_out)
            cubic(a.point, *a.handle_out, b.handle_in.value_or(b.point), b.point);
        else if (b.handle_in)
            cubic(a.point, a.point, *b.handle_in, b.point);
        else
            point(b.point);
    }
    // A line adds only its end point, since its start is already in the box from the step before.
    void contour(std::span<const Anchor> anchors, bool closed) {
        if (anchors.empty()) return;
        point(anchors[0].point);
        if (anchors.size() == 1) return;
        for (std::size_t i = 1; i < anchors.size(); ++i) segment(anchors[i - 1], anchors[i]);
        if (closed) segment(anchors.back(), anchors.front());
    }
};

}  // namespace

std::optional<geom::Rect> VectorPath::bounds() const {
    BoundsOf b;
    b.contour(anchors, closed);
    for (const auto& s : subpaths) b.contour(s, true);
    if (!b.finite) return std::nullopt;
    return b.box;
}

void append_outline(BezPath& out, const VectorPath& path) {
    append_contour(out, path.anchors, path.closed);
    for (const auto& s : path.subpaths) append_contour(out, s, true);
}

BezPath VectorPath::to_bez() const {
    BezPath out;
    append_outline(out, *this);
    return out;
}

std::vector<VectorPath> paths_from_bez(const BezPath& bez, const std::optional<FillStyle>& fill) {
    std::vector<VectorPath> result;
    std::vector<Anchor> contour;
    bool closed = false;
    // Flushes the contour collected so far and resets the state for the next one. Contours of
    // fewer than two anchors are dropped.
    auto finish = [&] {
        if (contour.size() >= 2) {
            // A closed contour that returns to its start has that point twice. The duplicate's
            // incoming handle moves to the first anchor before it is removed, or the closing curve
            // would lose its shape. A square written by to_bez arrives as five anchors and leaves
            // as four.
            if (closed && (contour.back().point - contour.front().point).hypot() <= 1e-6) {
                contour.front().handle_in = contour.back().handle_in;
                contour.pop_back();
            }
            VectorPath p = with_defaults(fill, std::nullopt, 1.0);
            p.closed = closed;
            p.anchors = std::move(contour);
            result.push_back(std::move(p));
        }
        // Needed after the move above as well, to bring the vector back to a known empty state.
        contour.clear();
        closed = false;
    };
    // Raises a quadratic to the same curve as a cubic: each handle lies two thirds of the way from
    // its end to the control point. From (0, 0) over (3, 3) to (6, 0) the handles are (2, 2) and
    // (4, 2).
    constexpr double two_thirds = 2.0 / 3.0;
    for (const geom::PathEl& el : bez.elements()) {
        switch (el.kind) {
            case geom::ElKind::MoveTo:
                finish();
                contour.push_back(plain(el.p[0]));
                break;
            case geom::ElKind::LineTo:
                contour.push_back(plain(el.p[0]));
                break;
            case geom::ElKind::QuadTo: {
                if (contour.empty()) break;
                const Point c = el.p[0], p = el.p[1];
                Anchor& last = contour.back();
                last.handle_out = last.point + (c - last.point) * two_thirds;
                contour.push_back({p, p + (c - p) * two_thirds, std::nullopt});
                break;
            }
            case geom::ElKind::CurveTo:
                if (!contour.empty()) contour.back().handle_out = el.p[0];
                contour.push_back({el.p[2], el.p[1], std::nullopt});
                break;
            case geom::ElKind::ClosePath:
                // Only marks the contour; it is flushed at the next MoveTo or after the loop.
                closed = true;
                break;
        }
    }
    // No MoveTo follows the last contour, so it is flushed here.
    finish();
    return result;
}

std::optional<VectorPath> compound_path_from_bez(const BezPath& bez,
                                                 const std::optional<FillStyle>& fill) {
    std::vector<VectorPath> paths = paths_from_bez(bez, fill);
    if (paths.empty()) return std::nullopt;
    // The first contour keeps its own closed flag. Those of the others are dropped, because
    // subpaths count as closed everywhere.
    VectorPath first = std::move(paths[0]);
    for (std::size_t i = 1; i < paths.size(); ++i)
        first.subpaths.push_back(std::move(paths[i].anchors));
    return first;
}

BezPath quad_bez(const std::array<Point, 4>& c) {
    BezPath p;
    p.move_to(c[0]);
    p.line_to(c[1]);
    p.line_to(c[2]);
    p.line_to(c[3]);
    p.close_path();
    return p;
}

// ---- rectangles ---------------------------------------------------------------------------------

std::optional<double> VectorPath::detect_rect() const {
    if (!closed || !subpaths.empty() || (anchors.size() != 4 && anchors.size() != 8))
        return std::nullopt;
    const Box b = anchor_box(anchors);
    // In the built order the first anchor of a rounded rectangle sits one radius to the right of
    // the left edge, so the radius can be read from it.
    const double radius = anchors.size() == 4 ? 0.0 : anchors[0].point.x - b.x0;
    if (radius < 0) return std::nullopt;
    const RectAnchors built = rect_anchor_list(b, radius);
    const std::span<const Anchor> want = built.view();
    // Eight anchors with a radius near zero rebuild as four and are rejected here, which also
    // keeps the loop below within both lists.
    if (want.size() != anchors.size()) return std::nullopt;
    // The tolerance is a thousandth of width plus height: 0.5 for a 300 by 200 box, and never
    // below 0.001.
    const double t = std::max((b.x1 - b.x0) + (b.y1 - b.y0), 1.0) * 0.001;
    const auto near = [t](Point p, Point q) { return (p - q).hypot() <= t; };
    const auto same_handle = [&](const std::optional<Point>& h, const std::optional<Point>& g) {
        return h.has_value() == g.has_value() && (!h || near(*h, *g));
    };
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const Anchor &a = anchors[i], &w = want[i];
        if (!near(a.point, w.point) || !same_handle(a.handle_in, w.handle_in) ||
            !same_handle(a.handle_out, w.handle_out))
            return std::nullopt;
    }
    return radius;
}

void VectorPath::set_corner_radius(double r) {
    if (anchors.empty()) return;
    // The anchors of a rounded rectangle touch all four sides, so repeated radius changes keep the
    // same box. For other outlines the box covers the anchor points only, not the bulge of curves.
    anchors = round_rect_anchors(anchor_box(anchors), r);
    subpaths.clear();
    closed = true;
    // A live rectangle's outline is rebuilt from its parameters on the next
    // move or scale: the new radius must be among them, or the change is lost.
    if (shape && shape->kind == LiveShapeKind::Rect) shape->corner = std::max(r, 0.0);
}

// ---- decorations --------------------------------------------------------------------------------

namespace {

BezPath polygon(std::initializer_list<Point> pts) {
    BezPath p;
    bool first = true;
    for (Point q : pts) {
        if (first)
            p.move_to(q);
        else
            p.line_to(q);
        first = false;
    }
    p.close_path();
    return p;
}

}  // namespace

std::optional<BezPath> arrow_shape(std::uint8_t kind, Point t, Point d, double w) {
    // The unit normal to d; the sizes below are right only if d has length 1.
    const Point n{-d.y, d.x};
    switch (kind) {
        case 1: {
            // The tip is the path's end and the base lies behind it. With w = 2, the tip at the
            // origin and d = (1, 0), the base corners are (-16, 6) and (-16, -6).
            const Point b = t - d * (8 * w);
            return polygon({t, b + n * (3 * w), b - n * (3 * w)});
        }
        case 2:
            return geom::circle(t, 2.5 * w, 0.05);
        case 3: {
            // Half the side, equal to the circle's radius. Circle, square and bar are centred on
            // the path's end, so half of each reaches beyond it.
            const double s = 2.5 * w;
            return polygon(
                {t + d * s + n * s, t + d * s - n * s, t - d * s - n * s, t - d * s + n * s});
        }
        case 4: {
            const Point a = d * (0.75 * w), b = n * (4 * w);
            return polygon({t + a + b, t + a - b, t - a - b, t - a + b});
        }
        default:
            return std::nullopt;
    }
}

std::vector<BezPath> VectorPath::arrowheads() const {
    std::vector<BezPath> out;
    if (!stroke_on || closed || anchors.size() < 2) return out;
    // Strokes thinner than 0.5 get heads of the size for 0.5, so the heads do not shrink away with
    // them.
    const double w = std::max(stroke_width, 0.5);
    const auto add = [&](std::uint8_t kind, Point tip, Point reference) {
        if (kind == 0) return;
        const Point v = tip - reference;
        const double len = v.hypot();
        // Coinciding points give no direction to divide by; the negated test also drops a NaN
        // length.
        if (!(len > 1e-6)) return;
        if (auto shape = arrow_shape(kind, tip, v / len, w)) out.push_back(std::move(*shape));
    };
    // The direction comes from the nearest control point of the end segment: the end's own handle,
    // then the neighbour's facing handle, then the neighbour's point. This follows append_segment,
    // so the head lines up with the curve as drawn.
    const Anchor &first = anchors[0], &second = anchors[1];
    add(arrow_start, first.point,
        first.handle_out.value_or(second.handle_in.value_or(second.point)));
    const Anchor &last = anchors.back(), &prev = anchors[anchors.size() - 2];
    add(arrow_end, last.point, last.handle_in.value_or(prev.handle_out.value_or(prev.point)));
    return out;
}

BezPath path_shadow_silhouette(const VectorPath& path) {
    // Any fill decides the silhouette alone; the stroke's width is not added to it.
    if (path.fill) return path.to_bez();
    // A stroke that is off, no wider than 0.05 or of NaN width gives an empty path.
    if (!path.stroke_on || !(path.stroke_width > 0.05)) return {};
    geom::StrokeStyle style;
    style.width = path.stroke_width;
    // Values other than 1 and 2 fall back to round, for joins and caps alike.
    style.join = path.join == 1   ? geom::LineJoin::Miter
                 : path.join == 2 ? geom::LineJoin::Bevel
                                  : geom::LineJoin::Round;
    style.cap = path.cap == 1   ? geom::LineCap::Butt
                : path.cap == 2 ? geom::LineCap::Square
                                : geom::LineCap::Round;
    style.miter_limit = 4.0;
    return geom::stroke_outline(path.to_bez(), style, 0.25);
}

// ---- others -------------------------------------------------------------------------------------

Anchor* VectorPath::anchor_mut(std::size_t i) {
    if (i < anchors.size()) return &anchors[i];
    // Cannot wrap around, since i is at least the size here. With 4 main anchors and a first
    // subpath of 3, index 5 becomes 1 in that subpath. The returned pointer goes stale when its
    // anchor list is resized or replaced.
    i -= anchors.size();
    for (auto& s : subpaths) {
        if (i < s.size()) return &s[i];
        i -= s.size();
    }
    return nullptr;
}

}  // namespace document
