/*
 * Checks the affine maps and path helpers of geom: the order in which products apply, which
 * matrices have an inverse, and what a transform keeps of a path.
 */
#include "geom.h"

#include <gtest/gtest.h>

#include <limits>

using geom::Affine;
using geom::Point;

TEST(Affine, ComposesRightToLeftAndInverts) {
    // The right factor applies first: (1,1) scales to (2,3) and then moves to (12,23); the other
    // order would give (22,63).
    const Affine t = Affine::translate(10, 20) * Affine::scale(2, 3);
    const Point p = t.apply({1, 1});
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 23);
    const auto inv = (t * Affine::rotate(0.7)).inverse();
    ASSERT_TRUE(inv);
    const Point back = inv->apply((t * Affine::rotate(0.7)).apply({5, -4}));
    EXPECT_NEAR(back.x, 5, 1e-12);
    EXPECT_NEAR(back.y, -4, 1e-12);
}

TEST(Affine, SingularOrNonFiniteHasNoInverse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second matrix has determinant 1·4 − 2·2 = 0; the last has an invertible linear part and
    // is refused for its infinite offset alone.
    for (const Affine& t : {Affine::scale(0, 1), Affine{1, 2, 2, 4, 0, 0}, Affine{nan, 0, 0, 1, 0, 0},
                            Affine::translate(std::numeric_limits<double>::infinity(), 0)})
        EXPECT_FALSE(t.inverse()) << t.a << " " << t.b << " " << t.c << " " << t.d;
}

TEST(BezPath, TransformKeepsQuadraticsAndDetectsNonFinite) {
    geom::BezPath p;
    p.move_to({0, 0});
    p.quad_to({1, 1}, {2, 0});
    p.close_path();
    const auto q = p.transformed(Affine::scale(2));
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q.elements()[1].kind, geom::ElKind::QuadTo);
    EXPECT_EQ(q.elements()[1].p[1], (Point{4, 0}));
    EXPECT_TRUE(q.is_finite());
    p.line_to({std::numeric_limits<double>::quiet_NaN(), 0});
    EXPECT_FALSE(p.is_finite());
}
