/*
 * Builds, measures and converts Bézier paths. walk() turns raw path elements into subpath and
 * segment events, and the bounding box, flattening, segment list and path area are small visitors
 * run over it; arc length and winding then work on the flattened polylines. Lengths of single
 * segments come from halving them until chord and control polygon agree or a depth limit is met.
 * The shape builders choose their number of arcs from the radius and the tolerance.
 */
#include "base/geom.h"

#include <limits>

namespace geom {

std::optional<Affine> Affine::inverse() const {
    const double det = determinant();
    // Singular and non-finite transforms have no usable inverse and are refused before the
    // division.
    if (!std::isfinite(det) || det == 0.0 || !is_finite()) return std::nullopt;
    const double inv = 1.0 / det;
    Affine r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    // The translation is undone after the linear part: scaling by 2 with e = 10 inverts to a scale
    // of 0.5 with e = -(0.5 * 10) = -5.
    r.e = -(r.a * e + r.c * f);
    r.f = -(r.b * e + r.d * f);
    // A determinant can be nonzero and still so small that its reciprocal overflows, as with
    // 1e-310, so the result is checked as well.
    if (!r.is_finite()) return std::nullopt;
    return r;
}

// Control points are moved like end points, since an affine map of a Bézier curve is the curve of
// the mapped points.
void BezPath::apply_affine(const Affine& t) {
    for (auto& el : els_)
        for (int i = 0, n = el.point_count(); i < n; ++i) el.p[i] = t.apply(el.p[i]);
}

bool BezPath::is_finite() const {
    for (const auto& el : els_)
        for (int i = 0, n = el.point_count(); i < n; ++i)
            if (!el.p[i].is_finite()) return false;
    return true;
}

}  // namespace geom

// ---- Curves ------------------------------------------------------------------------------------

namespace geom {

// NaN, infinite, zero and negative tolerances become the default, and tiny ones are raised to the
// minimum, so the divisions and subdivision loops that use the result get a positive finite
// number.
double sane_tolerance(double tolerance) {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0)) return kDefaultTolerance;
    return std::max(tolerance, kMinTolerance);
}

namespace {

// Roots of a·t² + b·t + c = 0 that lie strictly inside (0, 1), written to out; returns the count.
int unit_roots(double a, double b, double c, double out[2]) {
    int n = 0;
    // Roots at exactly 0 or 1 are left out because the callers have already included the curve's
    // end points.
    auto keep = [&](double t) {
        if (t > 0.0 && t < 1.0) out[n++] = t;
    };
    const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
    if (scale == 0.0) return 0;
    // The test is relative to the largest coefficient, so curves of any size are judged alike;
    // with a this small, dividing by it would be unstable and the equation is solved as a linear
    // one.
    if (std::abs(a) <= 1e-12 * scale) {
        if (b != 0.0) keep(-c / b);
        return n;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    // The form that avoids cancellation between b and the root of the discriminant.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    // For 2t² - 3t + 1 the discriminant is 1 and q is 2, giving roots 1 and 0.5, of which only 0.5
    // is kept. A double root is written twice, which does no harm to a bounding box.
    if (q != 0.0) {
        keep(q / a);
        keep(c / q);
    } else {
        keep(-b / (2.0 * a));
    }
    return n;
}

// The box must already hold a point of the shape, which is why callers start it as a zero-size box
// on the first control point.
void include(Rect& r, Point p) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
}

// Equal parameter steps that keep a piece within tolerance, given the bound on the second
// derivative's magnitude: the chord of a piece of parameter length h strays at most h²/8 · max|B''|.
int pieces_for(double max_second_derivative, double tolerance) {
    // Solving h²/8 · M <= tolerance for h = 1/n: M = 200 and a tolerance of 0.25 give sqrt(200 /
    // 2) = 10 pieces.
    const double n = std::ceil(std::sqrt(max_second_derivative / (8.0 * tolerance)));
    // The limit is tested before the cast because converting a double beyond the range of int is
    // undefined.
    if (!(n < kMaxPiecesPerCurve)) return kMaxPiecesPerCurve;  // also catches NaN
    // A curve with no second derivative gives n = 0 but still needs one piece to reach its end.
    return std::max(1, static_cast<int>(n));
}

// Visits every segment of a path with the element rules of flatten(); the visitor gets
// on_move(start) for every subpath, on_line(a, b), on_quad(a, c, b), on_cubic(a, c1, c2, b) and
// on_end(closed) when a subpath ends.
template <class V>
void walk(const BezPath& path, V&& v) {
    bool in_sub = false, have_current = false;
    Point current, start;
    // Opens a subpath on demand. With no current point yet, a drawing element starts at its own
    // first point, so a path that opens with a line to (5, 5) yields a move to (5, 5) and a
    // zero-length line. After a close, the new subpath starts where the closed one did.
    auto begin = [&](Point first) {
        if (in_sub) return;
        if (!have_current) current = first;
        start = current;
        have_current = in_sub = true;
        v.on_move(start);
    };
    for (const PathEl& el : path.elements()) {
        switch (el.kind) {
            case ElKind::MoveTo:
                // A move ends the running subpath as an open one. A move with nothing drawn after
                // it still produces on_move and on_end(false).
                if (in_sub) v.on_end(false);
                in_sub = false;
                have_current = true;
                current = el.p[0];
                begin(current);
                break;
            case ElKind::LineTo:
                begin(el.p[0]);
                v.on_line(current, el.p[0]);
                current = el.p[0];
                break;
            case ElKind::QuadTo:
                begin(el.p[0]);
                v.on_quad(current, el.p[0], el.p[1]);
                current = el.p[1];
                break;
            case ElKind::CurveTo:
                begin(el.p[0]);
                v.on_cubic(current, el.p[0], el.p[1], el.p[2]);
                current = el.p[2];
                break;
            case ElKind::ClosePath:
                if (in_sub) v.on_end(true);
                in_sub = false;
                // Drawing may go on after a close without a move, and then continues from the
                // start of the closed subpath.
                current = start;
                break;
        }
    }
    if (in_sub) v.on_end(false);
}

}  // namespace

// A coordinate's extremes lie at the curve's ends or where its derivative is zero. For (0, 0), (1,
// 2), (2, 0) the y root is t = 0.5 with y = 1, so the box is 1 high although the control point is
// at 2.
Rect quad_bounds(Point p0, Point p1, Point p2) {
    Rect r{p0.x, p0.y, p0.x, p0.y};
    include(r, p2);
    // B'(t)/2 = (p1 − p0) + t (p0 − 2p1 + p2): one root per coordinate.
    const Point a = p0 - p1 * 2.0 + p2;
    const Point b = p1 - p0;
    double ts[2];
    int n = 0;
    // A zero here means the derivative is constant in this coordinate, so the ends already give
    // its extremes.
    if (a.x != 0.0) ts[n++] = -b.x / a.x;
    if (a.y != 0.0) ts[n++] = -b.y / a.y;
    for (int i = 0; i < n; ++i)
        if (ts[i] > 0.0 && ts[i] < 1.0) include(r, eval_quad(p0, p1, p2, ts[i]));
    return r;
}

Rect cubic_bounds(Point p0, Point p1, Point p2, Point p3) {
    Rect r{p0.x, p0.y, p0.x, p0.y};
    include(r, p3);
    // B'(t)/3 = a t² + b t + c per coordinate.
    const Point a = p3 - p2 * 3.0 + p1 * 3.0 - p0;
    const Point b = (p2 - p1 * 2.0 + p0) * 2.0;
    const Point c = p1 - p0;
    double ts[2];
    // The whole point is included although the root belongs to x alone; it lies on the curve, so
    // the box cannot grow too large.
    for (int i = 0, n = unit_roots(a.x, b.x, c.x, ts); i < n; ++i)
        include(r, eval_cubic(p0, p1, p2, p3, ts[i]));
    for (int i = 0, n = unit_roots(a.y, b.y, c.y, ts); i < n; ++i)
        include(r, eval_cubic(p0, p1, p2, p3, ts[i]));
    return r;
}

// Returns none for an empty or non-finite path, and a zero-size box for a path that is a single
// move.
std::optional<Rect> bounding_box(const BezPath& path) {
    if (path.empty() || !path.is_finite()) return std::nullopt;
    struct V {
        std::optional<Rect> box;
        void add(const Rect& r) { box = box ? box->united(r) : r; }
        void on_move(Point p) { add({p.x, p.y, p.x, p.y}); }
        void on_line(Point, Point b) { add({b.x, b.y, b.x, b.y}); }
        void on_quad(Point a, Point c, Point b) { add(quad_bounds(a, c, b)); }
        void on_cubic(Point a, Point c1, Point c2, Point b) { add(cubic_bounds(a, c1, c2, b)); }
        // The closing line joins two points already in the box, so it adds nothing.
        void on_end(bool) {}
    } v;
    walk(path, v);
    return v.box;
}

// p0 is not appended: the caller already holds it as the end of the previous piece. The last point
// is p2 itself rather than an evaluated one, so neighbouring pieces meet exactly.
void flatten_quad(Point p0, Point p1, Point p2, double tolerance, std::vector<Point>& out) {
    // B'' = 2 (p0 − 2p1 + p2), constant.
    const int n = pieces_for(2.0 * (p0 - p1 * 2.0 + p2).hypot(), sane_tolerance(tolerance));
    for (int i = 1; i < n; ++i) out.push_back(eval_quad(p0, p1, p2, double(i) / n));
    out.push_back(p2);
}

void flatten_cubic(Point p0, Point p1, Point p2, Point p3, double tolerance,
                   std::vector<Point>& out) {
    // B'' runs linearly between 6 (p0 − 2p1 + p2) and 6 (p1 − 2p2 + p3).
    const double m =
        6.0 * std::max((p0 - p1 * 2.0 + p2).hypot(), (p1 - p2 * 2.0 + p3).hypot());
    // The length of a vector that changes linearly is greatest at one of the two ends, so m bounds
    // B'' over the whole curve.
    const int n = pieces_for(m, sane_tolerance(tolerance));
    for (int i = 1; i < n; ++i) out.push_back(eval_cubic(p0, p1, p2, p3, double(i) / n));
    out.push_back(p3);
}

// Gives one polyline for each subpath, or an empty list if any point is not finite.
std::vector<Polyline> flatten(const BezPath& path, double tolerance) {
    std::vector<Polyline> result;
    if (!path.is_finite()) return result;
    struct V {
        double tol;
        std::vector<Polyline>& out;
        Polyline cur;
        void on_move(Point p) { cur.points.assign(1, p); }
        void on_line(Point, Point b) {
            // Drops zero-length lines. back() is valid because walk() calls on_move before it
            // reports a segment.
            if (!(cur.points.back() == b)) cur.points.push_back(b);
        }
        void on_quad(Point a, Point c, Point b) { flatten_quad(a, c, b, tol, cur.points); }
        void on_cubic(Point a, Point c1, Point c2, Point b) {
            flatten_cubic(a, c1, c2, b, tol, cur.points);
        }
        void on_end(bool closed) {
            cur.closed = closed;
            // A closed polyline does not repeat its first point, so a square drawn with four lines
            // back to its start keeps 4 points, not 5. Code that reads the polylines adds the
            // closing edge itself.
            if (closed && cur.points.size() > 1 && cur.points.back() == cur.points.front())
                cur.points.pop_back();
            out.push_back(std::move(cur));
            // The moved-from polyline is reset before the next subpath uses it.
            cur = {};
        }
    } v{sane_tolerance(tolerance), result, {}};
    walk(path, v);
    return result;
}

// Sums the chords of the flattened path, so curves come out slightly short by an amount that
// depends on the tolerance. Open subpaths get no closing edge.
double arc_length(const BezPath& path, double tolerance) {
    double total = 0.0;
    for (const Polyline& pl : flatten(path, tolerance)) {
        const auto& p = pl.points;
        for (std::size_t i = 1; i < p.size(); ++i) total += (p[i] - p[i - 1]).hypot();
        if (pl.closed && p.size() > 1) total += (p.front() - p.back()).hypot();
    }
    return total;
}

// ---- Segments and arc length -----------------------------------------------------------------

namespace {

// Bounds the recursion when the accuracy cannot be reached, for example because rounding at large
// coordinates keeps the chord and the polygon apart.
constexpr int kMaxArcDepth = 24;

// Doubles as the index of the segment's last control point; every kind other than the two curves
// counts as a line.
int degree(ElKind k) { return k == ElKind::CurveTo ? 3 : k == ElKind::QuadTo ? 2 : 1; }

std::pair<PathSeg, PathSeg> halve(const PathSeg& s) { return s.split(0.5); }

// Chord and control-polygon lengths: the arc lies between them.
std::pair<double, double> chord_and_poly(const PathSeg& s) {
    const int n = degree(s.kind);
    double poly = 0;
    for (int i = 0; i < n; ++i) poly += (s.p[i + 1] - s.p[i]).hypot();
    return {(s.p[n] - s.p[0]).hypot(), poly};
}

double arclen_rec(const PathSeg& s, double accuracy, int depth) {
    const auto [chord, poly] = chord_and_poly(s);
    if (s.kind == ElKind::LineTo || poly - chord <= accuracy || depth >= kMaxArcDepth) {
        // A cubic piece with chord 8 and polygon 12 is taken as (2 * 8 + 2 * 12) / 4 = 10.
        const int n = degree(s.kind);
        // Gravesen's estimate: exact for lines, error far below poly − chord for curves.
        return (2 * chord + (n - 1) * poly) / (n + 1);
    }
    const auto [a, b] = halve(s);
    // Each half gets half the accuracy, so the allowances of all the pieces add up to no more than
    // the caller's.
    return arclen_rec(a, accuracy / 2, depth + 1) + arclen_rec(b, accuracy / 2, depth + 1);
}

// Finds the parameter at which the arc length from the start of s reaches target. t0 and t1 are
// where the piece s lies in the original segment, so the result needs no mapping back.
double inv_rec(const PathSeg& s, double t0, double t1, double target, double accuracy, int depth) {
    const auto [chord, poly] = chord_and_poly(s);
    if (s.kind == ElKind::LineTo || poly - chord <= accuracy || depth >= kMaxArcDepth) {
        const int n = degree(s.kind);
        const double len = (2 * chord + (n - 1) * poly) / (n + 1);
        // Within a settled piece the parameter is taken to run evenly with length. A piece of no
        // length answers with its start instead of dividing by zero.
        const double f = len > 0 ? std::clamp(target / len, 0.0, 1.0) : 0.0;
        return t0 + (t1 - t0) * f;
    }
    const auto [a, b] = halve(s);
    const double mid = (t0 + t1) / 2;
    const double left = arclen_rec(a, accuracy / 2, depth + 1);
    if (target <= left) return inv_rec(a, t0, mid, target, accuracy / 2, depth + 1);
    // The right half is searched for what remains: with target 10 and a left half of length 6, it
    // looks for 4 within mid..t1.
    return inv_rec(b, mid, t1, target - left, accuracy / 2, depth + 1);
}

}  // namespace

Point PathSeg::eval(double t) const {
    switch (kind) {
        case ElKind::QuadTo: return eval_quad(p[0], p[1], p[2], t);
        case ElKind::CurveTo: return eval_cubic(p[0], p[1], p[2], p[3], t);
        default: return p[0] + (p[1] - p[0]) * t;
    }
}

// De Casteljau's scheme: each level blends neighbouring points, the first blend becoming a control
// point of the left part and the last one of the right. Heights 0, 4, 0 at t = 0.5 split into 0,
// 2, 2 and 2, 2, 0, sharing the point at t.
std::pair<PathSeg, PathSeg> PathSeg::split(double t) const {
    PathSeg a = *this, b = *this;
    const int n = degree(kind);
    Point q[4];
    for (int i = 0; i <= n; ++i) q[i] = p[i];
    a.p[0] = q[0];
    b.p[n] = q[n];
    for (int level = 1; level <= n; ++level) {
        // Working upwards in place is sound because q[i + 1] still holds the previous level's
        // value when q[i] is written.
        for (int i = 0; i <= n - level; ++i) q[i] = Point::lerp(q[i], q[i + 1], t);
        a.p[level] = q[0];
        b.p[n - level] = q[n - level];
    }
    return {a, b};
}

// Returns the parameter and the squared distance. Non-finite input yields an infinite distance,
// which loses to any finite one when candidates are compared.
PathSeg::Nearest PathSeg::nearest(Point q, double accuracy) const {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const int n = degree(kind);
    for (int i = 0; i <= n; ++i)
        if (!p[i].is_finite()) return {0.0, kInf};
    if (!q.is_finite()) return {0.0, kInf};
    if (kind == ElKind::LineTo) {
        const Point d = p[1] - p[0];
        const double len_sq = d.dot(d);
        // Projects q on the line and clamps to its ends; a line of no length answers with t = 0.
        const double t = len_sq > 0 ? std::clamp((q - p[0]).dot(d) / len_sq, 0.0, 1.0) : 0.0;
        const Point r = eval(t) - q;
        return {t, r.dot(r)};
    }
    // Branch and bound over de Casteljau pieces: a piece lies inside the box of its control
    // points, so the distance to that box bounds it from below, and any point of it from above.
    // A piece is dropped once it cannot beat the best by more than the accuracy, and settled once
    // its bounds are that close, so the work follows the accuracy rather than the curve's size.
    const double acc = sane_tolerance(accuracy);
    // Both ends are tried first, since the later evaluations are all at midpoints and would never
    // hit t = 0 or 1.
    Nearest best{0.0, (p[0] - q).dot(p[0] - q)};
    if (const double e = (p[n] - q).dot(p[n] - q); e < best.dist_sq) best = {1.0, e};
    struct Piece {
        PathSeg seg;
        double t0, t1;
        int depth;
    };
    std::vector<Piece> stack{{*this, 0.0, 1.0, 0}};
    while (!stack.empty()) {
        const Piece piece = stack.back();
        stack.pop_back();
        Rect box{piece.seg.p[0].x, piece.seg.p[0].y, piece.seg.p[0].x, piece.seg.p[0].y};
        for (int i = 1; i <= n; ++i) include(box, piece.seg.p[i]);
        // Zero when q lies within the box's span on this axis, otherwise the gap to the nearer
        // side.
        const double dx = std::max({box.x0 - q.x, 0.0, q.x - box.x1});
        const double dy = std::max({box.y0 - q.y, 0.0, q.y - box.y1});
        const double lower = std::hypot(dx, dy);
        const double best_d = std::sqrt(best.dist_sq);
        // With a best distance of 5 and an accuracy of 0.1, a piece whose box is 4.95 away is
        // dropped, since it could gain 0.05 at most.
        if (lower >= best_d - acc) continue;
        const double tm = (piece.t0 + piece.t1) / 2;
        const Point mid = piece.seg.eval(0.5) - q;
        if (const double m = mid.dot(mid); m < best.dist_sq) best = {tm, m};
        // The midpoint has already been offered as the best, so a settled piece can be left
        // without splitting it.
        if (std::sqrt(mid.dot(mid)) - lower <= acc || piece.depth >= kMaxArcDepth * 2) continue;
        const auto [a, b] = piece.seg.split(0.5);
        stack.push_back({a, piece.t0, tm, piece.depth + 1});
        stack.push_back({b, tm, piece.t1, piece.depth + 1});
    }
    return best;
}

double PathSeg::arclen(double accuracy) const { return arclen_rec(*this, sane_tolerance(accuracy), 0); }

double PathSeg::inv_arclen(double s, double accuracy) const {
    // Written so that NaN also returns 0, as zero and negative lengths do. A length beyond the end
    // is clamped to the end in inv_rec.
    if (!(s > 0)) return 0.0;
    return inv_rec(*this, 0.0, 1.0, s, sane_tolerance(accuracy), 0);
}

// Lists the path's pieces with curves left as curves. A move with nothing drawn gives no segment,
// and a non-finite path gives an empty list.
std::vector<PathSeg> segments(const BezPath& path) {
    std::vector<PathSeg> out;
    if (!path.is_finite()) return out;
    struct V {
        std::vector<PathSeg>& out;
        Point start, last;
        void on_move(Point p) { start = last = p; }
        void on_line(Point a, Point b) { out.push_back({ElKind::LineTo, {a, b, {}, {}}}); last = b; }
        void on_quad(Point a, Point c, Point b) { out.push_back({ElKind::QuadTo, {a, c, b, {}}}); last = b; }
        void on_cubic(Point a, Point c1, Point c2, Point b) {
            out.push_back({ElKind::CurveTo, {a, c1, c2, b}});
            last = b;
        }
        void on_end(bool closed) {
            // The closing line is added only when the drawing did not already return to its start,
            // so a triangle of two lines and a close has three segments.
            if (closed && !(last == start)) out.push_back({ElKind::LineTo, {last, start, {}, {}}});
        }
    } v{out, {}, {}};
    walk(path, v);
    return out;
}

namespace {

// ½ ∮ (x dy − y dx) over one curve: the integrand is a polynomial of degree at most 5 for a
// cubic, which three-point Gauss–Legendre integrates exactly.
template <class Eval, class Deriv>
double curve_area(Eval&& eval, Deriv&& deriv) {
    static constexpr double kNode = 0.3872983346207417;  // √(3/5) / 2
    // The nodes are moved from the usual -1..1 interval to 0..1, and the weights are halved to add
    // up to 1.
    static constexpr double ts[3] = {0.5 - kNode, 0.5, 0.5 + kNode};
    static constexpr double ws[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) sum += ws[i] * eval(ts[i]).cross(deriv(ts[i]));
    return 0.5 * sum;
}

}  // namespace

// Sums ½ (x dy − y dx) along the outline, so direction sets the sign: rect_path from (0, 0) to (2,
// 3) gives 6 and the same outline reversed gives -6. Non-finite paths give 0.
double signed_area(const BezPath& path) {
    if (!path.is_finite()) return 0.0;
    struct V {
        double area = 0.0;
        Point start, last;
        void on_move(Point p) { start = last = p; }
        void on_line(Point a, Point b) {
            area += 0.5 * a.cross(b);
            last = b;
        }
        void on_quad(Point a, Point c, Point b) {
            area += curve_area([&](double t) { return eval_quad(a, c, b, t); },
                               [&](double t) { return ((c - a) * (1.0 - t) + (b - c) * t) * 2.0; });
            last = b;
        }
        void on_cubic(Point a, Point c1, Point c2, Point b) {
            area += curve_area([&](double t) { return eval_cubic(a, c1, c2, b, t); },
                               [&](double t) {
                                   const double u = 1.0 - t;
                                   return ((c1 - a) * (u * u) + (c2 - c1) * (2.0 * u * t) +
                                           (b - c2) * (t * t)) *
                                          3.0;
                               });
            last = b;
        }
        // Open subpaths are closed with a straight edge too, because area needs a closed outline.
        // If the outline is back at its start, the cross product is zero.
        void on_end(bool) { area += 0.5 * last.cross(start); }
    } v;
    walk(path, v);
    return v.area;
}

// The index wraps so that the last point joins the first. An empty polygon skips the loop and
// gives 0.
double signed_area(std::span<const Point> polygon) {
    double area = 0.0;
    for (std::size_t i = 0, n = polygon.size(); i < n; ++i)
        area += polygon[i].cross(polygon[(i + 1) % n]);
    return 0.5 * area;
}

// Counts the edges crossed by a ray from p towards larger x, upward ones as +1 and downward ones
// as -1. In a rect_path from (0, 0) to (2, 2), p = (1, 1) meets only the upward edge at x = 2,
// giving 1. Open subpaths count as closed.
int winding(const BezPath& path, Point p, double tolerance) {
    if (!p.is_finite()) return 0;
    int w = 0;
    for (const Polyline& pl : flatten(path, tolerance)) {
        const auto& pts = pl.points;
        for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
            const Point a = pts[i], b = pts[(i + 1) % n];
            const double side = (b - a).cross(p - a);
            // Each edge includes its lower end and leaves out its upper one, so a vertex level
            // with p is not counted for both edges that meet there.
            if (a.y <= p.y) {
                if (b.y > p.y && side > 0.0) ++w;
            } else if (b.y <= p.y && side < 0.0) {
                --w;
            }
        }
    }
    return w;
}

// ---- Shapes ------------------------------------------------------------------------------------

namespace {

// Arcs per quarter turn for a radius: the four-arc error is about 2.73e-4 r and falls 64-fold
// with every halving of the arc angle.
int arcs_per_quarter(double radius, double tolerance) {
    double err = 2.73e-4 * radius;
    int n = 1;
    // Radius 1000 with tolerance 0.01 starts at an error of 0.273; one doubling brings it to about
    // 0.0043, so 2 arcs are used. The limit of 256 ends the loop for huge radii.
    while (err > tolerance && n < 256) {
        n *= 2;
        err /= 64.0;
    }
    return n;
}

// cos and sin of i/n of a full turn, exact on the axes so that shapes close on exact points.
Point unit_at(int i, int n) {
    // Step n falls on the same axis point as step 0, so a full turn ends exactly where it began.
    if ((4 * i) % n == 0) {
        static constexpr Point axes[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        return axes[((4 * i) / n) % 4];
    }
    const double a = 2.0 * M_PI * i / n;
    return {std::cos(a), std::sin(a)};
}

// Appends the elliptical arc from step i0 to i1 of n steps per turn (curve_to only).
void append_arcs(BezPath& out, Point c, double rx, double ry, int i0, int i1, int n) {
    // The handle length for an arc of angle 2π/n is 4/3 · tan(angle / 4). The path must already
    // stand at step i0, because no move or line leads there.
    const double k = n == 4 ? kCircleK : 4.0 / 3.0 * std::tan(M_PI / (2.0 * n));
    for (int i = i0; i < i1; ++i) {
        const Point u0 = unit_at(i, n), u1 = unit_at(i + 1, n);
        const Point p0{c.x + rx * u0.x, c.y + ry * u0.y};
        const Point p1{c.x + rx * u1.x, c.y + ry * u1.y};
        // The derivatives by angle at both ends. Scaled by k they give the handles, so
        // neighbouring arcs join smoothly.
        const Point t0{-rx * u0.y, ry * u0.x}, t1{-rx * u1.y, ry * u1.x};
        out.curve_to(p0 + t0 * k, p1 - t1 * k, p1);
    }
}

}  // namespace

// Runs in the same direction as the ellipses when x0 < x1 and y0 < y1, so their signed areas and
// windings agree in sign.
BezPath rect_path(const Rect& r) {
    BezPath p;
    p.move_to({r.x0, r.y0});
    p.line_to({r.x1, r.y0});
    p.line_to({r.x1, r.y1});
    p.line_to({r.x0, r.y1});
    p.close_path();
    return p;
}

BezPath circle(Point center, double radius, double tolerance) {
    return ellipse(center, radius, radius, tolerance);
}

void append_circle(BezPath& out, Point center, double radius, double tolerance) {
    append_ellipse(out, center, radius, radius, tolerance);
}

void append_ellipse(BezPath& out, Point center, double rx, double ry, double tolerance) {
    // Unusable input leaves out untouched; a zero radius is accepted and gives a path collapsed on
    // a point or a line.
    if (!center.is_finite() || !std::isfinite(rx) || !std::isfinite(ry) || rx < 0 || ry < 0)
        return;
    // The larger radius decides, since the error grows with it.
    const int n = 4 * arcs_per_quarter(std::max(rx, ry), sane_tolerance(tolerance));
    out.move_to({center.x + rx, center.y});
    append_arcs(out, center, rx, ry, 0, n, n);
    out.close_path();
}

// Must stay in step with append_ellipse: the arcs plus one move and one close. Radius 1000 with
// tolerance 0.01 gives 4 * 2 + 2 = 10.
std::size_t circle_element_count(double radius, double tolerance) {
    if (!std::isfinite(radius) || radius < 0) return 0;
    return 4 * std::size_t(arcs_per_quarter(radius, sane_tolerance(tolerance))) + 2;
}

BezPath ellipse(Point center, double rx, double ry, double tolerance) {
    BezPath p;
    append_ellipse(p, center, rx, ry, tolerance);
    return p;
}

BezPath rounded_rect(const Rect& rect, double radius, double tolerance) {
    // The corners are put in order first, because the clamp below needs a half that is not
    // negative.
    const Rect r = Rect::from_points(rect.origin(), {rect.x1, rect.y1});
    if (!(std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1)))
        return {};
    const double half = std::min(r.width(), r.height()) / 2;
    // Limits the radius so that opposite corners cannot overlap: a 10 by 4 box asked for radius 5
    // gets 2. An infinite radius is limited the same way, and NaN means square corners.
    const double rad = std::isnan(radius) ? 0.0 : std::clamp(radius, 0.0, half);
    if (rad < 1e-6) return rect_path(r);
    const int q = arcs_per_quarter(rad, sane_tolerance(tolerance));
    const int n = 4 * q;
    BezPath p;
    p.move_to({r.x0 + rad, r.y0});
    p.line_to({r.x1 - rad, r.y0});
    // Quarter turns are counted from the +x axis, so the corner at (x1, y0) spans steps 3q to 4q,
    // from (0, -1) to (1, 0). Each line ends on the point where the next arc starts, as
    // append_arcs requires.
    append_arcs(p, {r.x1 - rad, r.y0 + rad}, rad, rad, 3 * q, 4 * q, n);
    p.line_to({r.x1, r.y1 - rad});
    append_arcs(p, {r.x1 - rad, r.y1 - rad}, rad, rad, 0, q, n);
    p.line_to({r.x0 + rad, r.y1});
    append_arcs(p, {r.x0 + rad, r.y1 - rad}, rad, rad, q, 2 * q, n);
    p.line_to({r.x0, r.y0 + rad});
    append_arcs(p, {r.x0 + rad, r.y0 + rad}, rad, rad, 2 * q, 3 * q, n);
    p.close_path();
    return p;
}

}  // namespace geom
