/*
 * Inverts affine maps, and walks a path's elements to transform their points in place or to check
 * that they are finite.
 */
#include "geom.h"

namespace geom {

std::optional<Affine> Affine::inverse() const {
    const double det = determinant();
    if (!std::isfinite(det) || det == 0.0 || !is_finite()) return std::nullopt;
    const double inv = 1.0 / det;
    Affine r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    r.e = -(r.a * e + r.c * f);
    r.f = -(r.b * e + r.d * f);
    // A tiny determinant such as 1e-310 passes the first test, but its reciprocal overflows to
    // infinity and is caught here.
    if (!r.is_finite()) return std::nullopt;
    return r;
}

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
