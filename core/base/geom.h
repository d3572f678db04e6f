// 2D geometry layer: points, rectangles, affine transforms and Bézier paths.
// Units are whatever the caller uses (page points almost everywhere); y grows
// downwards on pages, but nothing here depends on that.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/saved.h"

namespace geom {

struct Point {
    double x = 0.0;
    double y = 0.0;

    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}

    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
    constexpr Point operator/(double s) const { return {x / s, y / s}; }
    constexpr Point operator-() const { return {-x, -y}; }
    constexpr Point& operator+=(Point o) { x += o.x; y += o.y; return *this; }
    constexpr Point& operator-=(Point o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Point&) const = default;

    double hypot() const { return std::hypot(x, y); }
    constexpr double dot(Point o) const { return x * o.x + y * o.y; }
    constexpr double cross(Point o) const { return x * o.y - y * o.x; }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    static constexpr Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }
};

struct Rect {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

    constexpr Rect() = default;
    constexpr Rect(double ax0, double ay0, double ax1, double ay1)
        : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}
    static constexpr Rect from_points(Point a, Point b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    static constexpr Rect from_origin_size(Point o, double w, double h) {
        return {o.x, o.y, o.x + w, o.y + h};
    }
    constexpr double width() const { return x1 - x0; }
    constexpr double height() const { return y1 - y0; }
    constexpr Point origin() const { return {x0, y0}; }
    constexpr Point center() const { return {(x0 + x1) * 0.5, (y0 + y1) * 0.5}; }
    constexpr bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    constexpr Rect united(const Rect& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    constexpr Rect intersected(const Rect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    constexpr Rect inflated(double dx, double dy) const { return {x0 - dx, y0 - dy, x1 + dx, y1 + dy}; }
    constexpr bool is_empty() const { return !(x1 > x0 && y1 > y0); }
    constexpr bool operator==(const Rect&) const = default;
};

// x' = a·x + c·y + e,  y' = b·x + d·y + f  (the PDF/Cairo coefficient order).
struct Affine {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

    static constexpr Affine identity() { return {}; }
    static constexpr Affine translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static constexpr Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr Affine scale(double s) { return {s, 0, 0, s, 0, 0}; }
    static Affine rotate(double radians) {
        const double s = std::sin(radians), co = std::cos(radians);
        return {co, s, -s, co, 0, 0};
    }

    // (this * o) applies o first, then this.
    constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b,     b * o.a + d * o.b,     a * o.c + c * o.d,
                b * o.c + d * o.d,     a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    constexpr Point apply_vector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr double determinant() const { return a * d - b * c; }
    bool is_finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(e) && std::isfinite(f);
    }
    // None when the transform is singular (or not finite): callers must not divide by zero.
    std::optional<Affine> inverse() const;
    constexpr bool operator==(const Affine&) const = default;
};

enum class ElKind : std::uint8_t { MoveTo, LineTo, QuadTo, CurveTo, ClosePath };

// One path element. p[0] is the end point for MoveTo/LineTo; for QuadTo p[0] is
// the control point and p[1] the end; for CurveTo p[0], p[1] are controls and p[2] the end.
struct PathEl {
    ElKind kind = ElKind::MoveTo;
    Point p[3] = {};

    constexpr bool operator==(const PathEl& o) const {
        if (kind != o.kind) return false;
        const int n = point_count();
        for (int i = 0; i < n; ++i)
            if (!(p[i] == o.p[i])) return false;
        return true;
    }
    constexpr int point_count() const {
        switch (kind) {
            case ElKind::MoveTo:
            case ElKind::LineTo: return 1;
            case ElKind::QuadTo: return 2;
            case ElKind::CurveTo: return 3;
            case ElKind::ClosePath: return 0;
        }
        return 0;
    }
    constexpr Point end_point() const {
        const int n = point_count();
        return n ? p[n - 1] : Point{};
    }
};

// A Bézier path of move, line, quadratic, cubic and close elements. Quadratics
// stay quadratics: exporters and the path model rely on seeing them as such.
class BezPath {
public:
    BezPath() = default;
    explicit BezPath(std::vector<PathEl> els) : els_(std::move(els)) {}

    void move_to(Point p) { els_.push_back({ElKind::MoveTo, {p, {}, {}}}); }
    void line_to(Point p) { els_.push_back({ElKind::LineTo, {p, {}, {}}}); }
    void quad_to(Point c, Point p) { els_.push_back({ElKind::QuadTo, {c, p, {}}}); }
    void curve_to(Point c1, Point c2, Point p) { els_.push_back({ElKind::CurveTo, {c1, c2, p}}); }
    void close_path() { els_.push_back({ElKind::ClosePath, {}}); }
    void push(const PathEl& el) { els_.push_back(el); }
    void append(const BezPath& o) { els_.insert(els_.end(), o.els_.begin(), o.els_.end()); }
    void clear() { els_.clear(); }
    void reserve(std::size_t n) { els_.reserve(n); }

    std::span<const PathEl> elements() const { return els_; }
    std::vector<PathEl>& elements_mut() { return els_; }
    std::size_t size() const { return els_.size(); }
    bool empty() const { return els_.empty(); }

    void apply_affine(const Affine& t);
    BezPath transformed(const Affine& t) const {
        BezPath r = *this;
        r.apply_affine(t);
        return r;
    }
    // True when every coordinate is finite; non-finite paths are never drawn or stroked.
    bool is_finite() const;

    bool operator==(const BezPath&) const = default;

private:
    std::vector<PathEl> els_;
};


// ---- Curves ----------------------------------------------------------------------------------
//
// Tolerance. Every "tolerance" in this layer is a distance in the path's own units (page points
// for the model): the largest distance allowed between the exact geometry (a curve, a circle, the
// exact outline of a stroke) and the polylines, polygons or cubic arcs that stand in for it.
// 0.25 is about a quarter of a pixel at 100 % zoom. A tolerance that is not a positive finite
// number is replaced by kDefaultTolerance; tolerances below kMinTolerance are raised to it.
// Work per curve is capped (kMaxPiecesPerCurve), so a tiny tolerance on a huge curve stays bounded
// at the price of a larger error.
//
// Non-finite input (NaN or infinite coordinates) yields nothing from the functions below: no
// bounding box, no polylines, no outline, length and area 0. It never hangs or crashes.

inline constexpr double kDefaultTolerance = 0.25;
inline constexpr double kMinTolerance = 1e-9;
inline constexpr int kMaxPiecesPerCurve = 1 << 16;
// The magic number of the four-arc circle: control points lie at k·r along the tangents.
inline constexpr double kCircleK = 0.5522847498307936;

// A positive finite tolerance, by the rules above.
double sane_tolerance(double tolerance);

constexpr Point eval_quad(Point p0, Point p1, Point p2, double t) {
    const double u = 1.0 - t;
    return p0 * (u * u) + p1 * (2.0 * u * t) + p2 * (t * t);
}
constexpr Point eval_cubic(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1.0 - t;
    return p0 * (u * u * u) + p1 * (3.0 * u * u * t) + p2 * (3.0 * u * t * t) + p3 * (t * t * t);
}

// Tight boxes: the end points and the curve's extremes (zeros of the derivative), never the
// control points themselves.
Rect quad_bounds(Point p0, Point p1, Point p2);
Rect cubic_bounds(Point p0, Point p1, Point p2, Point p3);
// The tight box of every point the path passes through (a lone move-to counts as a point).
// None for an empty or non-finite path.
std::optional<Rect> bounding_box(const BezPath& path);

// Appends the flattened curve to out, without its start point p0 and ending exactly at its end
// point. The curve is cut into the fewest equal parameter steps for which the bound on the
// second derivative guarantees the distance to the curve is within tolerance, so the number of
// points follows the curve's bend: straight-ish curves give one line.
void flatten_quad(Point p0, Point p1, Point p2, double tolerance, std::vector<Point>& out);
void flatten_cubic(Point p0, Point p1, Point p2, Point p3, double tolerance,
                   std::vector<Point>& out);

// One subpath as a polyline. A closed polyline has an implied edge from its last point to its
// first; the last point never repeats the first.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
    bool operator==(const Polyline&) const = default;
};

// Element rules used by every walker of a BezPath here: a drawing element without a current
// point starts a subpath at its first point; after a close the current point is the start of
// the closed subpath, and a following drawing element starts a new subpath there.
std::vector<Polyline> flatten(const BezPath& path, double tolerance = kDefaultTolerance);

// Length of the path, summed over its subpaths (a close adds the closing edge). Computed on a
// flattening at the given tolerance, so it is at most a hair short: the relative error is of the
// order of (tolerance / curve size)².
double arc_length(const BezPath& path, double tolerance = 1e-3);

// One drawing segment of a path: a line (p[0], p[1]), a quadratic (p[0..2]) or a cubic (p[0..3]).
struct PathSeg {
    ElKind kind = ElKind::LineTo;
    Point p[4] = {};

    Point eval(double t) const;
    // Arc length, within `accuracy` of the exact length.
    double arclen(double accuracy) const;
    // The parameter at which the arc length from the start reaches s (clamped to the segment),
    // within `accuracy` in length.
    double inv_arclen(double s, double accuracy) const;
    // De Casteljau: the two halves of the segment cut at parameter t, of the same kind.
    std::pair<PathSeg, PathSeg> split(double t) const;
    // The point of the segment nearest to p: its parameter and squared distance, the distance
    // within `accuracy` of the exact minimum. Non-finite input gives an infinite distance.
    struct Nearest {
        double t = 0.0;
        double dist_sq = 0.0;
    };
    Nearest nearest(Point p, double accuracy) const;
    bool operator==(const PathSeg&) const = default;
};

// The drawing segments of a path in order, by the element rules above; a close adds the closing
// line when its subpath does not end where it started. None for a non-finite path.
std::vector<PathSeg> segments(const BezPath& path);

// Signed area, every subpath taken as closed. Exact for lines and curves (Green's theorem).
// Positive when the contour turns from +x towards +y (clockwise on a y-down page).
double signed_area(const BezPath& path);
double signed_area(std::span<const Point> polygon);

// Winding number of the path around p (every subpath closed); the non-zero rule fills where it
// is not 0. Curves are flattened at the given tolerance.
int winding(const BezPath& path, Point p, double tolerance = kDefaultTolerance);

// ---- Shapes ----------------------------------------------------------------------------------
// Closed outlines, starting at the rightmost point (circle, ellipse) or just right of the
// top-left corner (rectangles) and turning clockwise on a y-down page (from +x towards +y). Arcs
// are cubics: four per full turn when that meets the tolerance (the error of the k above is
// 2.7e-4 of the radius), twice as many for every further halving.

BezPath rect_path(const Rect& r);
BezPath circle(Point center, double radius, double tolerance = kDefaultTolerance);
// The same outline appended to out (no temporary path: sprays add thousands of dots per frame).
void append_circle(BezPath& out, Point center, double radius, double tolerance = kDefaultTolerance);
void append_ellipse(BezPath& out, Point center, double rx, double ry,
                    double tolerance = kDefaultTolerance);
// The number of elements circle() gives for that radius and tolerance.
std::size_t circle_element_count(double radius, double tolerance = kDefaultTolerance);
BezPath ellipse(Point center, double rx, double ry, double tolerance = kDefaultTolerance);
// The radius is clamped to [0, half the shorter side]; below 1e-6 the corners are sharp.
BezPath rounded_rect(const Rect& r, double radius, double tolerance = kDefaultTolerance);

// ---- Strokes ---------------------------------------------------------------------------------

// Same codes as the model's `join` and `cap` bytes.
enum class LineJoin : std::uint8_t { Round = 0, Miter = 1, Bevel = 2 };
enum class LineCap : std::uint8_t { Round = 0, Butt = 1, Square = 2 };

struct StrokeStyle {
    double width = 1.0;
    LineJoin join = LineJoin::Round;
    LineCap cap = LineCap::Round;
    // A miter longer than miter_limit × width becomes a bevel (PDF and SVG semantics).
    double miter_limit = 4.0;
};

// Coordinates beyond this magnitude are refused by the stroker: offsets of such points cannot be
// computed without overflow.
inline constexpr double kMaxStrokeCoordinate = 1e15;

// The area covered by stroking the path: closed polygons (line elements only) to be filled with
// the non-zero rule; they may overlap themselves. Open subpaths get caps at both ends, closed ones
// a join where they close (a closed contour of two points is a line there and back, its ends
// shaped by the join). Subpaths of fewer than two distinct points give nothing. Empty for a
// non-finite path, a width that is not positive and finite, or coordinates beyond
// kMaxStrokeCoordinate.
BezPath stroke_outline(const BezPath& path, const StrokeStyle& style,
                       double tolerance = kDefaultTolerance);

}  // namespace geom

template <>
struct saved::Fields<geom::Point> {
    static constexpr std::tuple list{
        key<&geom::Point::x>("x", kRequired),
        key<&geom::Point::y>("y", kRequired),
    };
};

