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

}  // namespace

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
