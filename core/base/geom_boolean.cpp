// Boolean combinations through Clipper 1 on flattened, integer-scaled polygons.
#include "base/geom_boolean.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace geom {

namespace {

namespace cl = ClipperLib;

// 1/1024 point: far below the accuracy asked for, and an exact binary fraction.
constexpr double kScale = 1024.0;

bool usable(Point p) {
    return std::abs(p.x) <= kMaxBooleanCoordinate && std::abs(p.y) <= kMaxBooleanCoordinate;
}

// NaN fails the comparisons in usable(), so it is dropped with the huge values.
void push_scaled(cl::Path& out, Point p) {
    if (!usable(p)) return;
    const cl::IntPoint q(static_cast<cl::cInt>(std::llround(p.x * kScale)),
                         static_cast<cl::cInt>(std::llround(p.y * kScale)));
    if (out.empty() || !(out.back() == q)) out.push_back(q);
}

cl::Paths to_polygons(const CubicContours& contours) {
    cl::Paths out;
    out.reserve(contours.size());
    std::vector<Point> pts;
    for (const CubicContour& c : contours) {
        cl::Path poly;
        push_scaled(poly, c.start);
        Point cur = c.start;
        for (const CubicSeg& s : c.segs) {
            pts.clear();
            // A segment with an unusable point is skipped whole: flattening it would only give
            // points that are dropped anyway, up to the per-curve cap of them.
            if (usable(cur) && usable(s.c1) && usable(s.c2) && usable(s.p))
                flatten_cubic(cur, s.c1, s.c2, s.p, kBooleanFlatness, pts);
            else
                pts.push_back(s.p);
            for (Point p : pts) push_scaled(poly, p);
            cur = s.p;
        }
        if (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
        if (poly.size() >= 3) out.push_back(std::move(poly));
    }
    return out;
}

cl::PolyFillType fill_type(FillRule r) { return r == FillRule::EvenOdd ? cl::pftEvenOdd : cl::pftNonZero; }

// The operand's inside as non-overlapping polygons, outer ones positive and holes negative, so
// that any number of resolved operands together fill their union under the non-zero rule.
cl::Paths resolve(const FilledShape& shape) {
    cl::Clipper c;
    c.AddPaths(to_polygons(shape.contours), cl::ptSubject, true);
    cl::Paths out;
    c.Execute(cl::ctUnion, out, fill_type(shape.rule), fill_type(shape.rule));
    return out;
}

cl::Paths run(cl::ClipType type, const cl::Paths& subject, const cl::Paths& clip) {
    cl::Clipper c;
    c.AddPaths(subject, cl::ptSubject, true);
    c.AddPaths(clip, cl::ptClip, true);
    cl::Paths out;
    c.Execute(type, out, cl::pftNonZero, cl::pftNonZero);
    return out;
}

void append_contour(CubicContours& out, const cl::Path& poly) {
    if (poly.size() < 3) return;
    const auto pt = [](const cl::IntPoint& q) { return Point{double(q.X) / kScale, double(q.Y) / kScale}; };
    CubicContour c;
    c.start = pt(poly[0]);
    c.segs.reserve(poly.size());
    Point cur = c.start;
    for (std::size_t i = 1; i <= poly.size(); ++i) {
        const Point p = pt(poly[i % poly.size()]);
        c.segs.push_back(line_as_cubic(cur, p));
        cur = p;
    }
    out.push_back(std::move(c));
}

// Outer contours first, each followed by its holes, then the islands inside those holes.
void append_tree(CubicContours& out, const cl::PolyNode& node) {
    for (const cl::PolyNode* child : node.Childs) {
        append_contour(out, child->Contour);
        for (const cl::PolyNode* hole : child->Childs) append_contour(out, hole->Contour);
    }
    for (const cl::PolyNode* child : node.Childs)
        for (const cl::PolyNode* hole : child->Childs) append_tree(out, *hole);
}

CubicContours combine_polygons(std::span<const FilledShape> operands, BoolOp op) {
    cl::Paths acc = resolve(operands[0]);
    cl::Clipper last;
    switch (op) {
        case BoolOp::Unite:
            for (const FilledShape& s : operands.subspan(1)) {
                cl::Paths r = resolve(s);
                acc.insert(acc.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
            }
            last.AddPaths(acc, cl::ptSubject, true);
            break;
        case BoolOp::MinusFront: {
            cl::Paths front;
            for (const FilledShape& s : operands.subspan(1)) {
                cl::Paths r = resolve(s);
                front.insert(front.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
            }
            last.AddPaths(acc, cl::ptSubject, true);
            last.AddPaths(front, cl::ptClip, true);
            break;
        }
        case BoolOp::Intersect:
        case BoolOp::Exclude: {
            const cl::ClipType type = op == BoolOp::Intersect ? cl::ctIntersection : cl::ctXor;
            // Every step but the last gives polygons for the next; the last one a tree.
            for (std::size_t i = 1; i + 1 < operands.size(); ++i) {
                acc = run(type, acc, resolve(operands[i]));
                if (acc.empty() && op == BoolOp::Intersect) return {};
            }
            last.AddPaths(acc, cl::ptSubject, true);
            if (operands.size() > 1) last.AddPaths(resolve(operands.back()), cl::ptClip, true);
            break;
        }
    }
    const cl::ClipType final_type = op == BoolOp::MinusFront  ? cl::ctDifference
                                    : op == BoolOp::Intersect ? (operands.size() > 1 ? cl::ctIntersection : cl::ctUnion)
                                    : op == BoolOp::Exclude   ? (operands.size() > 1 ? cl::ctXor : cl::ctUnion)
                                                              : cl::ctUnion;
    cl::PolyTree tree;
    last.Execute(final_type, tree, cl::pftNonZero, cl::pftNonZero);
    CubicContours out;
    append_tree(out, tree);
    return out;
}

// ---- Stroke pieces ---------------------------------------------------------------------------

// Pieces of a stroke, each wound the same way, so that their union under the non-zero rule is
// everything any of them covers. Neighbouring pieces overlap, and the clipper slows down badly
// with many overlaps in one sweep: runs of consecutive pieces are united first, and the runs,
// which overlap only at their ends and where the path crosses itself, at the end.
struct Pieces {
    double half;       // half the width
    double arc_step;   // largest angle between arc points that keeps within the tolerance
    double overlap;    // how far bars reach past their inner ends
    cl::Path poly;
    cl::Paths run;
    cl::Paths runs;

    static constexpr std::size_t kRun = 32;

    void begin() { poly.clear(); }
    void add(Point p) { push_scaled(poly, p); }
    void end() {
        if (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
        if (poly.size() < 3) return;
        if (!cl::Orientation(poly)) cl::ReversePath(poly);
        run.push_back(poly);
        if (run.size() >= kRun) flush();
    }
    void flush() {
        if (run.empty()) return;
        cl::Clipper c;
        c.AddPaths(run, cl::ptSubject, true);
        cl::Paths out;
        c.Execute(cl::ctUnion, out, cl::pftNonZero, cl::pftNonZero);
        runs.insert(runs.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
        run.clear();
    }

    // The arc around c of radius `half` from direction angle a, turning by `sweep`, with c first.
    void wedge(Point c, double a, double sweep) {
        begin();
        add(c);
        const int n = std::max(1, int(std::ceil(std::abs(sweep) / arc_step)));
        for (int k = 0; k <= n; ++k) {
            const double t = a + sweep * k / n;
            add(c + Point{std::cos(t), std::sin(t)} * half);
        }
        end();
    }

    // The bar along an edge; `ext_a` and `ext_b` lengthen it past its ends, so that it overlaps
    // its neighbours rather than meeting them edge to edge, which the clipper joins slowly.
    void edge(Point a, Point b, Point n, double ext_a, double ext_b) {
        const Point d = (b - a) / (b - a).hypot();
        a -= d * ext_a;
        b += d * ext_b;
        begin();
        add(a + n);
        add(b + n);
        add(b - n);
        add(a - n);
        end();
    }

    // The join at v from the edge along unit direction d1 to the one along d2.
    void join(Point v, Point d1, Point d2, LineJoin kind, double miter_limit) {
        const double cross = d1.cross(d2), dot = d1.dot(d2);
        if (cross == 0 && dot > 0) return;  // straight on
        // The outer side of the turn; a full reversal turns round the front.
        const double side = cross > 0 ? -1.0 : 1.0;
        const Point o1 = Point{-d1.y, d1.x} * (side * half), o2 = Point{-d2.y, d2.x} * (side * half);
        if (kind == LineJoin::Round) {
            double sweep = std::atan2(o1.cross(o2), o1.dot(o2));
            if (cross == 0) sweep = o1.cross(d1) > 0 ? M_PI : -M_PI;
            wedge(v, std::atan2(o1.y, o1.x), sweep);
            return;
        }
        begin();
        add(v);
        add(v + o1);
        // The miter's tip lies half / cos(φ/2) out along the bisector of the two normals, φ the
        // turn; past the limit (as a multiple of the width) the join is a bevel.
        const double c = 1 + dot;  // 1 + cos φ
        if (kind == LineJoin::Miter && c > 0) {
            const Point tip = (o1 + o2) / c;
            if (tip.hypot() <= miter_limit * half) add(v + tip);
        }
        add(v + o2);
        end();
    }

    void cap(Point end_point, Point d, LineCap kind) {
        const Point n{-d.y * half, d.x * half};
        if (kind == LineCap::Square) {
            begin();
            add(end_point + n);
            add(end_point + n + d * half);
            add(end_point - n + d * half);
            add(end_point - n);
            end();
        } else if (kind == LineCap::Round) {
            // From the normal through the forward direction to the other side.
            wedge(end_point, std::atan2(n.y, n.x), -M_PI);
        }
    }
};

void stroke_polyline(Pieces& pcs, std::vector<Point> pts, bool closed, const StrokeStyle& style) {
    // Edges need a direction: repeated points carry none.
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (closed && pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
    if (pts.size() < 2) return;
    const std::size_t n = pts.size();
    const std::size_t edges = closed ? n : n - 1;
    std::vector<Point> dir(edges);
    for (std::size_t i = 0; i < edges; ++i) {
        const Point d = pts[(i + 1) % n] - pts[i];
        dir[i] = d / d.hypot();
        // Open ends stay where they are; everywhere else the bars overlap a little.
        const double ext_a = !closed && i == 0 ? 0.0 : pcs.overlap;
        const double ext_b = !closed && i + 1 == edges ? 0.0 : pcs.overlap;
        pcs.edge(pts[i], pts[(i + 1) % n], Point{-dir[i].y, dir[i].x} * pcs.half, ext_a, ext_b);
    }
    double limit = style.miter_limit;
    if (std::isnan(limit)) limit = 4.0;
    limit = std::clamp(limit, 1.0, 1e6);
    for (std::size_t i = 1; i < edges; ++i) pcs.join(pts[i], dir[i - 1], dir[i], style.join, limit);
    if (closed) {
        pcs.join(pts[0], dir[edges - 1], dir[0], style.join, limit);
    } else {
        pcs.cap(pts[n - 1], dir[edges - 1], style.cap);
        pcs.cap(pts[0], -dir[0], style.cap);
    }
}

}  // namespace

CubicContours stroke_area(const BezPath& path, const StrokeStyle& style, double tolerance) {
    const double w = style.width;
    if (!(w > 0.0 && w <= kMaxBooleanCoordinate) || !path.is_finite()) return {};
    const double tol = sane_tolerance(tolerance);
    const double half = w / 2;
    try {
        // Half the tolerance to the centre line, half to the arcs; arcs never finer than a
        // thousand steps to the turn.
        const double chord = std::min(tol * 0.5 / half, 1.0);
        Pieces pcs{half, std::max(2 * std::acos(1 - chord), 2 * M_PI / 1000), tol * 0.1, {}, {}, {}};
        for (Polyline& pl : flatten(path, tol * 0.5)) stroke_polyline(pcs, std::move(pl.points), pl.closed, style);
        pcs.flush();
        cl::Clipper c;
        c.AddPaths(pcs.runs, cl::ptSubject, true);
        cl::PolyTree tree;
        c.Execute(cl::ctUnion, tree, cl::pftNonZero, cl::pftNonZero);
        CubicContours out;
        append_tree(out, tree);
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const cl::clipperException&) {
        return {};
    }
}

CubicContours offset(const FilledShape& shape, double d) {
    if (!(std::abs(d) <= kMaxBooleanCoordinate)) return {};
    try {
        cl::ClipperOffset co;
        // Arcs within the flattening tolerance, but never more than a few hundred steps to a
        // full turn however large the distance.
        co.ArcTolerance = std::max(kBooleanFlatness, std::abs(d) * 1e-4) * kScale;
        co.AddPaths(resolve(shape), cl::jtRound, cl::etClosedPolygon);
        cl::PolyTree tree;
        co.Execute(tree, d * kScale);
        CubicContours out;
        append_tree(out, tree);
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const cl::clipperException&) {
        return {};
    }
}

CubicContours combine(std::span<const FilledShape> operands, BoolOp op) {
    if (operands.empty()) return {};
    // Clipper reports its own failures (a coordinate out of range, memory) by throwing; they end
    // here as an empty result, which every caller treats as "nothing to do".
    try {
        return combine_polygons(operands, op);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const cl::clipperException&) {
        return {};
    }
}

}  // namespace geom
