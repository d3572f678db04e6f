#include "model/document_shape.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/document_path.h"

using document::Anchor;
using document::LiveShape;
using document::LiveShapeKind;
using geom::Point;

namespace {

LiveShape polygon(std::uint32_t n, double radius, double corner = 0) {
    LiveShape s;
    s.kind = LiveShapeKind::Polygon;
    s.center = {50, 50};
    s.radius = radius;
    s.count = n;
    s.corner = corner;
    return s;
}

LiveShape star(std::uint32_t n, double ratio) {
    LiveShape s = polygon(n, 20);
    s.kind = LiveShapeKind::Star;
    s.ratio = ratio;
    return s;
}

LiveShape rect(double w, double h, double corner = 0, double rotation = 0) {
    LiveShape s;
    s.kind = LiveShapeKind::Rect;
    s.center = {100, 100};
    s.width = w;
    s.height = h;
    s.corner = corner;
    s.rotation = rotation;
    s.radius = 999;  // ignored by rectangles
    return s;
}

}  // namespace

TEST(LiveShape, PolygonAndStarCounts) {
    for (std::uint32_t n : {0u, 1u, 2u, 3u}) EXPECT_EQ(polygon(n, 10).vertices().size(), 3u) << n;
    EXPECT_EQ(polygon(7, 10).vertices().size(), 7u);
    EXPECT_EQ(star(2, 0.5).vertices().size(), 6u);
    // A damaged file cannot ask for billions of vertices.
    EXPECT_EQ(polygon(0xFFFFFFFFu, 10).vertices().size(), document::kMaxShapeCount);
    EXPECT_EQ(star(0xFFFFFFFFu, 0.5).vertices().size(), 2 * std::size_t(document::kMaxShapeCount));
}

TEST(LiveShape, VertexPositions) {
    // Point 0 at angle θ; positive angles turn clockwise on the page (towards +y).
    LiveShape p = polygon(4, 10);
    p.rotation = M_PI / 2;
    const auto v = p.vertices();
    EXPECT_NEAR(v[0].x, 50, 1e-12);
    EXPECT_NEAR(v[0].y, 60, 1e-12);
    EXPECT_NEAR(v[1].x, 40, 1e-12);
    // Stars alternate outer and inner points, the ratio clamped to [0.02, 0.98].
    struct Case {
        double ratio, inner;
    };
    for (const Case& c :
         {Case{0.5, 10}, Case{1.5, 0.98 * 20}, Case{0, 0.02 * 20}, Case{-1, 0.02 * 20}}) {
        const auto sv = star(5, c.ratio).vertices();
        EXPECT_NEAR((sv[0] - Point{50, 50}).hypot(), 20, 1e-12);
        EXPECT_NEAR((sv[1] - Point{50, 50}).hypot(), c.inner, 1e-12) << c.ratio;
        EXPECT_NEAR(std::atan2(sv[1].y - 50, sv[1].x - 50), M_PI / 5, 1e-12);
    }
    // Rectangles: top-left first, absolute sizes, rotation about the centre.
    EXPECT_EQ(rect(-40, 20).vertices(), rect(40, 20).vertices());
    EXPECT_EQ(rect(40, 20).vertices(),
              (std::vector<Point>{{80, 90}, {120, 90}, {120, 110}, {80, 110}}));
    const auto r = rect(40, 20, 0, M_PI / 2).vertices();
    EXPECT_NEAR(r[0].x, 110, 1e-12);  // (−20, −10) turned a quarter clockwise is (10, −20)
    EXPECT_NEAR(r[0].y, 80, 1e-12);
}

TEST(LiveShape, RectAnchorsComeFromRoundRect) {
    const auto sharp = rect(100, 40, -5).anchors();
    ASSERT_EQ(sharp.size(), 4u);
    EXPECT_EQ(sharp[0].point, (Point{50, 80}));
    const auto round = rect(100, 40, 50).anchors();
    ASSERT_EQ(round.size(), 8u);
    // Radius clamped to 20: the first anchor sits 20 right of the corner.
    EXPECT_EQ(round[0].point, (Point{70, 80}));
    document::VectorPath p;
    p.anchors = round;
    p.closed = true;
    EXPECT_EQ(p.detect_rect(), 20);
    // Rotated, the same outline turned about the centre.
    const auto turned = rect(100, 40, 10, M_PI / 2).anchors();
    ASSERT_EQ(turned.size(), 8u);
    EXPECT_NEAR(turned[0].point.x, 120, 1e-12);  // (−40, −20) → (20, −40)
    EXPECT_NEAR(turned[0].point.y, 60, 1e-12);
    ASSERT_TRUE(turned[0].handle_in);
    EXPECT_NEAR(turned[0].handle_in->x, 120, 1e-12);
}

TEST(LiveShape, PolygonCornersRoundWithinHalfEdges) {
    // A square polygon: 90° corners, d = 100 / tan 45° capped at half the edge (≈ 7.07).
    const auto a = polygon(4, 10, 100).anchors();
    ASSERT_EQ(a.size(), 8u);
    const double half_edge = std::sqrt(200.0) / 2;
    for (std::size_t i = 0; i < 8; i += 2) {
        const Anchor &t1 = a[i], &t2 = a[i + 1];
        EXPECT_FALSE(t1.handle_in);
        ASSERT_TRUE(t1.handle_out);
        ASSERT_TRUE(t2.handle_in);
        EXPECT_FALSE(t2.handle_out);
        // Neighbouring corner curves meet in the middle of each edge.
        EXPECT_NEAR((t2.point - a[(i + 2) % 8].point).hypot(), 0, 1e-9);
        EXPECT_NEAR((*t1.handle_out - t1.point).hypot(), geom::kCircleK * half_edge, 1e-9);
    }
    // Corner 0 (or negative): exactly the vertices, no handles.
    for (double corner : {0.0, -4.0}) {
        const auto plain = polygon(5, 10, corner).anchors();
        const auto v = polygon(5, 10).vertices();
        ASSERT_EQ(plain.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(plain[i], (Anchor{v[i], std::nullopt, std::nullopt}));
    }
    LiveShape s = star(5, 0.5);
    s.corner = 1;
    EXPECT_EQ(s.anchors().size(), 20u);
}

TEST(LiveShape, RoundCornersSmallRadiusAndCoincidentPoints) {
    // A right angle with room to spare: d = r.
    const std::vector<Point> tri = {{0, 0}, {100, 0}, {0, 100}};
    const auto a = document::round_corners(tri, 5);
    ASSERT_EQ(a.size(), 6u);
    EXPECT_NEAR(a[0].point.y, 5, 1e-12);  // on the incoming edge from (0, 100)
    EXPECT_NEAR(a[1].point.x, 5, 1e-12);  // on the outgoing edge to (100, 0)
    // Two coincident neighbours stay plain; the others are rounded.
    const std::vector<Point> dup = {{0, 0}, {100, 0}, {100, 0}, {100, 100}};
    const auto d = document::round_corners(dup, 5);
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[2], (Anchor{{100, 0}, std::nullopt, std::nullopt}));
    EXPECT_EQ(d[3], (Anchor{{100, 0}, std::nullopt, std::nullopt}));
    EXPECT_TRUE(d[0].handle_out);
    // Fewer than three points, or a negligible radius: plain anchors.
    EXPECT_EQ(document::round_corners(std::vector<Point>{{0, 0}, {1, 1}}, 5).size(), 2u);
    EXPECT_EQ(document::round_corners(tri, 1e-7).size(), 3u);
}
