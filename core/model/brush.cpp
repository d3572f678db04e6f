/*
 * Turns a stroke's anchors and a brush into a path to fill. Both routes first flatten the anchors
 * into a polyline with densify and measure its running length. outline_with then offsets that line
 * to both sides by a width that depends on position and direction, while spray_with walks it in
 * equal steps and drops circles around it. Fewer than two points, or sizes that are not finite,
 * give no path. Brush ids count through the built-in list first and then the page's own brushes.
 */
#include "model/brush.h"

#include <cmath>
#include <numbers>

#include "model/document_path.h"

namespace brush {

using document::Anchor;
using geom::Point;

// True when the brush draws an even width in every direction. The angle does not matter at full
// roundness, and a min above 1 would widen the stroke. The negated comparisons make NaN fail.
bool BrushDef::is_plain_round() const {
    if (!std::holds_alternative<Calligraphic>(kind) || !(roundness >= 0.999) || !(min <= 1.0))
        return false;
    for (double f : profile)
        if (!(std::abs(f - 1.0) < 0.001)) return false;
    return true;
}

namespace builtins {

const std::vector<BrushDef>& lib() {
    // Built once, on first use. A brush's position is its id, so reordering changes what an id
    // means, and adding one shifts the ids of the page brushes.
    static const std::vector<BrushDef> lib = [] {
        using P = std::array<double, 5>;
        const P flat = {1, 1, 1, 1, 1};
        constexpr double pi = std::numbers::pi;
        auto cal = [](const char* name, double roundness, double angle, P profile, double min) {
            return BrushDef{name, roundness, angle, profile, min, Calligraphic{}, true, true};
        };
        std::vector<BrushDef> v = {
            cal("Basic Round", 1.0, 0, flat, 1.0),
            cal("Tapered", 1.0, 0, {0.05, 0.6, 1.0, 0.6, 0.05}, 0),
            cal("Taper In", 1.0, 0, {0.05, 0.5, 0.8, 0.95, 1.0}, 0),
            cal("Taper Out", 1.0, 0, {1.0, 0.95, 0.8, 0.5, 0.05}, 0),
            cal("Pressure", 0.85, 0, {0.2, 0.8, 1.0, 0.8, 0.3}, 0.1),
            cal("Calligraphy 45\u00B0", 0, pi / 4, flat, 0.12),
            cal("Calligraphy 0\u00B0", 0, 0, flat, 0.12),
            cal("Calligraphy 90\u00B0", 0, pi / 2, flat, 0.12),
            cal("Marker", 0.4, pi / 6, {0.9, 1.0, 1.0, 1.0, 0.9}, 0.3),
            cal("Fountain Pen", 0.15, pi / 3, {0.4, 0.9, 1.0, 0.9, 0.4}, 0.15),
            cal("Wedge", 1.0, 0, {0.05, 0.3, 0.55, 0.8, 1.0}, 0),
            cal("Blade", 0, 0.3490658503988659, {0.1, 0.7, 1.0, 0.7, 0.1}, 0.1),
        };
        v.push_back(BrushDef{"Spray", 1.0, 0, flat, 1.0, Spray{1.6, 1.2, 0.5}, true, true});
        return v;
    }();
    return lib;
}

}  // namespace builtins

std::uint32_t builtin_count() {
    return static_cast<std::uint32_t>(builtins::lib().size());
}

std::optional<BrushDef> def(std::span<const BrushDef> page_brushes, std::uint32_t id) {
    const std::uint32_t b = builtin_count();
    if (id < b) return builtins::lib()[id];
    // The id is at least b here, so the subtraction cannot wrap. With 13 built-in brushes, id 13
    // is the page's first.
    if (id - b < page_brushes.size()) return page_brushes[id - b];
    return std::nullopt;
}

namespace {

bool anchors_finite(std::span<const Anchor> anchors) {
    for (const Anchor& a : anchors) {
        if (!a.point.is_finite()) return false;
        if (a.handle_in && !a.handle_in->is_finite()) return false;
        if (a.handle_out && !a.handle_out->is_finite()) return false;
    }
    return true;
}

// Adds only what follows a, which is already in the output: one point for a straight segment, ten
// for a curve. A missing handle sits on its own anchor.
void add_segment(const Anchor& a, const Anchor& b, std::vector<Point>& out) {
    if (!a.handle_out && !b.handle_in) {
        out.push_back(b.point);
        return;
    }
    const Point c1 = a.handle_out.value_or(a.point);
    const Point c2 = b.handle_in.value_or(b.point);
    for (int k = 1; k < 10; ++k)
        out.push_back(geom::eval_cubic(a.point, c1, c2, b.point, k / 10.0));
    out.push_back(b.point);
}

// c[i] = length of the polyline up to point i.
std::vector<double> cumulative(const std::vector<Point>& p) {
    std::vector<double> c(p.size(), 0.0);
    for (std::size_t i = 1; i < p.size(); ++i) c[i] = c[i - 1] + (p[i] - p[i - 1]).hypot();
    return c;
}

}  // namespace

std::vector<Point> densify(std::span<const Anchor> anchors, bool closed) {
    std::vector<Point> out;
    if (anchors.empty() || !anchors_finite(anchors)) return out;
    out.reserve(std::min(kMaxDensePoints, anchors.size() * 10 + 1));
    out.push_back(anchors[0].point);
    for (std::size_t i = 1; i < anchors.size() && out.size() < kMaxDensePoints; ++i)
        add_segment(anchors[i - 1], anchors[i], out);
    if (closed && anchors.size() >= 2 && out.size() < kMaxDensePoints)
        add_segment(anchors.back(), anchors.front(), out);
    // The limit is tested before each segment, so a curve can overshoot it by up to nine points,
    // which are cut off here.
    if (out.size() > kMaxDensePoints) out.resize(kMaxDensePoints);
    return out;
}

std::optional<geom::BezPath> outline_with(std::span<const Anchor> anchors, bool closed,
                                          double stroke_width, const BrushDef& def) {
    std::vector<Point> p = densify(anchors, closed);
    // The closing segment ends on the first point again. Without dropping that copy, the wrapped
    // neighbour at the seam would be the point itself.
    if (closed && p.size() >= 2 && (p.back() - p.front()).hypot() < 1e-6) p.pop_back();
    const std::size_t n = p.size();
    if (n < 2) return std::nullopt;

    double h0 = stroke_width * 0.5;
    // Also replaces a NaN width, which fails the comparison.
    if (!(h0 > 0.1)) h0 = 0.1;
    const std::vector<double> c = cumulative(p);
    double total = c[n - 1];
    // Coordinates near the limits of double overflow the length; such a path has no outline.
    if (!std::isfinite(total)) return std::nullopt;
    // Points that all coincide have length 0, and the position along the stroke is divided by
    // this.
    if (!(total > 1e-6)) total = 1e-6;

    const double sin_a = std::sin(def.angle), cos_a = std::cos(def.angle);
    std::vector<Point> left(n), right(n);
    for (std::size_t i = 0; i < n; ++i) {
        Point d;
        // The direction at a point runs from its previous neighbour to its next. A closed path
        // wraps around, and an open one uses its single neighbour at each end.
        if (i == 0)
            d = p[1] - (closed ? p[n - 1] : p[0]);
        else if (i == n - 1)
            d = (closed ? p[0] : p[n - 1]) - p[n - 2];
        else
            d = p[i + 1] - p[i - 1];
        const Point u = d / std::max(d.hypot(), 1e-6);

        double f = 1.0;
        // The profile runs from start to end, so a closed stroke, which has no ends, ignores it.
        if (!closed) {
            const double t = std::clamp(c[i] / total, 0.0, 1.0);
            const double x = 4.0 * t;
            const int k = static_cast<int>(std::floor(x));  // t is finite and in [0, 1]
            // Blends between the five profile values, spaced a quarter of the length apart. At t =
            // 0.6, x is 2.4 and k is 2, so the profile 0.05, 0.6, 1, 0.6, 0.05 gives 0.6 * 1 + 0.4
            // * 0.6 = 0.84. k reaches 4 only at the very end.
            f = k <= 3 ? (1.0 - (x - k)) * def.profile[k] + (x - k) * def.profile[k + 1]
                       : def.profile[4];
        }
        double g = 1.0;
        // The sine of the angle between nib and stroke, scaled to run from roundness to 1. With
        // roundness 0.15, a stroke along the nib gets 0.15 of the width and one across it gets all
        // of it.
        if (!(def.roundness >= 1.0))
            g = std::abs(sin_a * u.x - cos_a * u.y) * (1.0 - def.roundness) + def.roundness;
        // The minimum applies before the profile, so a taper can still go thinner than min.
        const double h = std::fmax(g, def.min) * f * h0;
        // A brush read from a damaged file must not hand NaN to the renderer.
        if (!std::isfinite(h)) return std::nullopt;
        const Point o{-u.y * h, u.x * h};
        left[i] = p[i] + o;
        right[i] = p[i] - o;
    }

    geom::BezPath out;
    out.reserve(2 * n + 3);
    out.move_to(left[0]);
    for (std::size_t i = 1; i < n; ++i) out.line_to(left[i]);
    // A closed stroke becomes two rings. The right one runs backwards, so a nonzero fill leaves
    // the area between them as the stroke and the middle empty. An open stroke is one loop, out
    // along the left side and back along the right.
    if (closed) {
        out.close_path();
        out.move_to(right[n - 1]);
    } else {
        out.line_to(right[n - 1]);
    }
    for (std::size_t i = n - 1; i-- > 0;) out.line_to(right[i]);
    out.close_path();
    if (!out.is_finite()) return std::nullopt;
    return out;
}

std::optional<geom::BezPath> spray_with(std::span<const Anchor> anchors, bool closed,
                                        double stroke_width, const BrushDef& def) {
    const Spray* spray = std::get_if<Spray>(&def.kind);
    if (!spray) return std::nullopt;
    const std::vector<Point> p = densify(anchors, closed);
    const std::size_t n = p.size();
    if (n < 2) return std::nullopt;
    const std::vector<double> c = cumulative(p);
    const double total = c[n - 1];
    // An infinite length would never end the walk below.
    if (!std::isfinite(total)) return std::nullopt;

    const double w = stroke_width > 0.1 ? stroke_width : 0.1;
    double r = (spray->size > 0.05 ? spray->size : 0.05) * (w * 0.5);
    if (!(r > 0.3)) r = 0.3;
    // A step of at least half the radius, itself at least 0.3, means the walk below moves forward
    // every time.
    const double step = std::max((spray->spacing > 0.1 ? spray->spacing : 0.1) * w, r * 0.5);
    const double reach = spray->scatter > 0.0 ? spray->scatter * w : 0.0;
    if (!std::isfinite(r) || !std::isfinite(step) || !std::isfinite(reach)) return std::nullopt;

    // The seed is fixed, so the same stroke gets the same dots whenever it is rebuilt. It must not
    // be 0, or the shifts below would yield 0 forever.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    geom::BezPath out;
    // One allocation for the whole trail (no dot is larger than r): regrowing a trail of
    // thousands of dots every frame costs far more than drawing it.
    // Dots of an enormous radius take more arcs each; the element budget bounds them too.
    const std::size_t per_dot = geom::circle_element_count(r, 0.2);
    // Dots of up to six elements keep the full count; at twelve each, half as many are allowed.
    const std::size_t max_dots = std::min(kMaxSprayDots, kMaxSprayDots * 6 / per_dot);
    const double expected = std::floor(total / step) + 1.0;
    // Compared as doubles first, because converting a value too large for size_t is undefined.
    const std::size_t dot_count = expected < double(max_dots) ? std::size_t(expected) : max_dots;
    out.reserve(dot_count * per_dot);
    std::size_t i = 1;  // d only grows, so the segment search moves forward
    std::size_t dots = 0;
    // A stroke of length 0 still gets one dot, at d = 0.
    for (double d = 0.0; d <= total && dots < max_dots; d += step, ++dots) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        while (i < n && c[i] < d) ++i;
        const std::size_t seg = std::min(i, n - 1);
        const Point a = p[seg - 1], b = p[seg];
        const double t =
            std::clamp((d - c[seg - 1]) / std::max(c[seg] - c[seg - 1], 1e-6), 0.0, 1.0);
        const Point pos = a + (b - a) * t;
        const Point e = b - a;
        const double l = std::max(e.hypot(), 1e-6);
        const Point normal{-e.y / l, e.x / l};
        // The top 53 bits become a fraction in [0, 1), stretched to [-1, 1) to choose the side and
        // distance from the line.
        const double side = static_cast<double>(x >> 11) * 0x1p-53 * 2.0 - 1.0;
        const Point centre = pos + normal * (side * reach);
        const double bsel = static_cast<double>((x >> 5) & 0xFFFF) / 65535.0;
        // The inner terms reduce to bsel itself, so the radius runs from 0.7 r to r; a bsel of 0.5
        // gives 0.85 r.
        const double radius = (((bsel * 2.0 - 1.0) * 0.5 + 0.5) * 0.3 + 0.7) * r;
        geom::append_circle(out, centre, radius, 0.2);
    }
    return out;
}

std::vector<Point> densify(const document::VectorPath& path) {
    return densify(path.anchors, path.closed);
}

std::optional<geom::BezPath> outline_with(const document::VectorPath& path, const BrushDef& def) {
    return outline_with(path.anchors, path.closed, path.stroke_width, def);
}

std::optional<geom::BezPath> spray_with(const document::VectorPath& path, const BrushDef& def) {
    return spray_with(path.anchors, path.closed, path.stroke_width, def);
}

}  // namespace brush
