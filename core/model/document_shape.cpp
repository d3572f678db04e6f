/*
 * Turns the parameters of a live shape into geometry: plain corner points first, then path anchors
 * with handles where corners are rounded. vertices() gives the sharp outline and anchors() passes
 * it to round_corners(), except that a rectangle is built as a rounded box about the origin and
 * then turned and moved into place. Nothing is cached, so a call works from the fields as they
 * are.
 */
#include "model/document_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/document_path.h"

namespace document {

using geom::Point;

namespace {

Point rotated(Point c, double cos_t, double sin_t, Point p) {
    return {c.x + (p.x * cos_t - p.y * sin_t), c.y + (p.x * sin_t + p.y * cos_t)};
}

}  // namespace

std::vector<Point> LiveShape::vertices() const {
    const std::uint32_t n = std::clamp<std::uint32_t>(count, 3, kMaxShapeCount);
    const double ct = std::cos(rotation), st = std::sin(rotation);
    constexpr double pi = std::numbers::pi;
    std::vector<Point> v;
    switch (kind) {
        case LiveShapeKind::Rect: {
            const double hw = std::abs(width) / 2, hh = std::abs(height) / 2;
            for (Point p : {Point{-hw, -hh}, Point{hw, -hh}, Point{hw, hh}, Point{-hw, hh}})
                v.push_back(rotated(center, ct, st, p));
            break;
        }
        case LiveShapeKind::Polygon:
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const double a = rotation + 2 * pi * i / n;
                v.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
            }
            break;
        case LiveShapeKind::Star: {
            const double inner = radius * std::clamp(ratio, 0.02, 0.98);
            v.reserve(2 * std::size_t(n));
            for (std::uint32_t k = 0; k < 2 * n; ++k) {
                const double rho = k % 2 == 0 ? radius : inner;
                // Half a polygon step per point, so outer and inner corners alternate: with n = 5
                // the outer ones sit at 0, 72 and 144 degrees and the inner ones at 36 and 108,
                // before rotation.
                const double a = rotation + pi * k / n;
                v.push_back({center.x + rho * std::cos(a), center.y + rho * std::sin(a)});
            }
            break;
        }
    }
    return v;
}

std::vector<Anchor> LiveShape::anchors() const {
    if (kind == LiveShapeKind::Rect) {
        const double hw = std::abs(width) / 2, hh = std::abs(height) / 2;
        const VectorPath box =
            VectorPath::round_rect({-hw, -hh}, {hw, hh}, corner, std::nullopt, std::nullopt, 0);
        const double ct = std::cos(rotation), st = std::sin(rotation);
        return box.map_points([&](Point p) { return rotated(center, ct, st, p); }).anchors;
    }
    return round_corners(vertices(), std::max(corner, 0.0));
}

std::vector<Anchor> round_corners(std::span<const Point> pts, double r) {
    const std::size_t m = pts.size();
    std::vector<Anchor> out;
    // Written as a negated test so that a NaN radius also takes the sharp-cornered way out.
    if (m < 3 || !(r >= 1e-6)) {
        for (Point p : pts) out.push_back({p, std::nullopt, std::nullopt});
        return out;
    }
    out.reserve(2 * m);
    for (std::size_t i = 0; i < m; ++i) {
        const Point p = pts[i];
        const Point h = pts[(i + 1) % m] - p;
        const Point l = pts[(i + m - 1) % m] - p;
        const double hl = h.hypot(), ll = l.hypot();
        // A repeated point has no edge direction to divide by, so it stays a sharp anchor.
        if (hl < 1e-9 || ll < 1e-9) {
            out.push_back({p, std::nullopt, std::nullopt});
            continue;
        }
        const Point hu = h / hl, lu = l / ll;
        const double alpha = std::acos(std::clamp(lu.dot(hu), -1.0, 1.0));
        const double tan_half = std::tan(alpha / 2);
        // A right angle has tan_half = 1, so r = 10 gives d = 10, cut to 6 when an adjacent edge
        // is 12 long. Edges folded back on themselves bring tan_half near zero, where the division
        // would blow up.
        double d = tan_half <= 1e-6 ? r : r / tan_half;
        d = std::min({d, ll / 2, hl / 2});
        const double k = geom::kCircleK * d;
        out.push_back({p + lu * d, std::nullopt, p + lu * (d - k)});
        out.push_back({p + hu * d, p + hu * (d - k), std::nullopt});
    }
    return out;
}

}  // namespace document
