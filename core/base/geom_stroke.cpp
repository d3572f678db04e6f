// Stroke expansion through AGG's stroke generator, fed with our own flattening.
#include <agg_vcgen_stroke.h>

#include "base/geom.h"

namespace geom {

namespace {

agg::line_join_e agg_join(LineJoin j) {
    switch (j) {
        case LineJoin::Miter:
            return agg::miter_join_revert;  // past the limit: bevel
        case LineJoin::Bevel:
            return agg::bevel_join;
        case LineJoin::Round:
            break;
    }
    return agg::round_join;
}

agg::line_cap_e agg_cap(LineCap c) {
    switch (c) {
        case LineCap::Butt:
            return agg::butt_cap;
        case LineCap::Square:
            return agg::square_cap;
        case LineCap::Round:
            break;
    }
    return agg::round_cap;
}

bool within_limits(const std::vector<Polyline>& lines) {
    for (const Polyline& pl : lines)
        for (Point p : pl.points)
            if (!(std::abs(p.x) <= kMaxStrokeCoordinate && std::abs(p.y) <= kMaxStrokeCoordinate))
                return false;
    return true;
}

// AGG derives join directions from each segment, and a segment of nearly zero length (a
// duplicated click, a degenerate curve end) gives a direction of noise and an outline with holes.
// Points closer than eps to the last kept one are merged into it; the end point is kept so caps
// stay in place.
void merge_close_points(Polyline& pl, double eps) {
    auto& p = pl.points;
    if (p.size() < 2) return;
    std::size_t kept = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        if ((p[i] - p[kept]).hypot() >= eps)
            p[++kept] = p[i];
        else if (i == p.size() - 1 && kept > 0)
            p[kept] = p[i];
    }
    p.resize(kept + 1);
    if (pl.closed && p.size() > 1 && (p.back() - p.front()).hypot() < eps) p.pop_back();
}

}  // namespace

BezPath stroke_outline(const BezPath& path, const StrokeStyle& style, double tolerance) {
    BezPath out;
    const double w = style.width;
    if (!(w > 0.0 && w <= kMaxStrokeCoordinate) || !path.is_finite()) return out;
    // Nearly half the budget to the centre line, half to the round joins and caps, the rest to
    // merging near-coincident points: the outline of a changed centre line lies within the
    // change of the true outline.
    // Raised relative to the width so that a round join never needs more than a few thousand
    // vertices.
    const double tol = std::max(sane_tolerance(tolerance), w * 1e-6);
    std::vector<Polyline> lines = flatten(path, tol * 0.45);
    if (!within_limits(lines)) return out;
    for (Polyline& pl : lines) merge_close_points(pl, tol * 0.05);

    agg::vcgen_stroke gen;
    gen.width(w);
    gen.line_join(agg_join(style.join));
    double limit = style.miter_limit;
    if (std::isnan(limit)) limit = 4.0;
    gen.miter_limit(std::clamp(limit, 1.0, 1e6));
    // AGG keeps the chords of its arcs within 0.125 / scale of the circle.
    gen.approximation_scale(0.125 / (tol * 0.5));
    // On the inside of a turn AGG's default miter point overshoots when a segment is shorter
    // than the width and cuts holes into the non-zero fill; passing through the vertex does not.
    gen.inner_join(agg::inner_jag);

    // Both sides of every point plus joins and caps: reserving once saves regrowing a large
    // outline several times.
    const std::size_t per_point = style.join == LineJoin::Round ? 4 : 3;
    std::size_t estimate = 0;
    for (const Polyline& pl : lines) estimate += per_point * pl.points.size() + 32;
    out.reserve(estimate);

    for (const Polyline& pl : lines) {
        if (pl.points.size() < 2) continue;
        // A closed contour of two points runs there and back: AGG draws nothing for it, but its
        // two 180° joins look exactly like caps (round, or flat once a miter passes any limit).
        const bool there_and_back = pl.closed && pl.points.size() == 2;
        gen.line_cap(there_and_back
                         ? (style.join == LineJoin::Round ? agg::round_cap : agg::butt_cap)
                         : agg_cap(style.cap));
        gen.remove_all();
        gen.add_vertex(pl.points[0].x, pl.points[0].y, agg::path_cmd_move_to);
        for (std::size_t i = 1; i < pl.points.size(); ++i)
            gen.add_vertex(pl.points[i].x, pl.points[i].y, agg::path_cmd_line_to);
        if (pl.closed && !there_and_back)
            gen.add_vertex(0, 0,
                           unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close));
        gen.rewind(0);
        bool open_poly = false;
        double x = 0, y = 0;
        for (unsigned cmd; !agg::is_stop(cmd = gen.vertex(&x, &y));) {
            if (agg::is_move_to(cmd)) {
                if (open_poly) out.close_path();
                out.move_to({x, y});
                open_poly = true;
            } else if (agg::is_vertex(cmd)) {
                out.line_to({x, y});
            } else if (agg::is_end_poly(cmd) && open_poly) {
                out.close_path();
                open_poly = false;
            }
        }
        if (open_poly) out.close_path();
    }
    return out;
}

}  // namespace geom
