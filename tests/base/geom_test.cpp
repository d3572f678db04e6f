#include "base/geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using geom::Affine;
using geom::Point;

TEST(Affine, ComposesRightToLeftAndInverts) {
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
    for (const Affine& t :
         {Affine::scale(0, 1), Affine{1, 2, 2, 4, 0, 0}, Affine{nan, 0, 0, 1, 0, 0},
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

// ---- curves -------------------------------------------------------------------------------------

namespace {

using geom::BezPath;
using geom::Rect;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Curve {
    const char* name;
    std::vector<Point> pts;  // 3 for a quadratic, 4 for a cubic
};

Point eval(const Curve& c, double t) {
    return c.pts.size() == 3 ? geom::eval_quad(c.pts[0], c.pts[1], c.pts[2], t)
                             : geom::eval_cubic(c.pts[0], c.pts[1], c.pts[2], c.pts[3], t);
}

BezPath as_path(const Curve& c) {
    BezPath p;
    p.move_to(c.pts[0]);
    if (c.pts.size() == 3)
        p.quad_to(c.pts[1], c.pts[2]);
    else
        p.curve_to(c.pts[1], c.pts[2], c.pts[3]);
    return p;
}

const std::vector<Curve>& curves() {
    static const std::vector<Curve> cs = {
        {"arch", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}},
        {"s-bend", {{0, 0}, {120, -40}, {-20, 90}, {100, 50}}},
        {"loop", {{0, 0}, {200, 100}, {-100, 100}, {100, 0}}},
        {"cusp", {{0, 0}, {100, 100}, {0, 100}, {100, 0}}},
        {"straight", {{0, 0}, {10, 10}, {20, 20}, {30, 30}}},
        {"quad-peak", {{0, 0}, {50, 100}, {100, 0}}},
        {"quad-tight", {{0, 0}, {1000, 3}, {0, 6}}},
        {"tiny", {{1, 1}, {1.001, 1.002}, {1.003, 0.999}, {1.002, 1}}},
    };
    return cs;
}

double dist_to_segment(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double len2 = ab.dot(ab);
    const double t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
    return (p - (a + ab * t)).hypot();
}

double dist_to_polyline(Point p, const std::vector<Point>& pl) {
    double d = (p - pl[0]).hypot();
    for (std::size_t i = 1; i < pl.size(); ++i)
        d = std::min(d, dist_to_segment(p, pl[i - 1], pl[i]));
    return d;
}

}  // namespace

TEST(GeomBounds, CurvesUseExtremesNotControlPoints) {
    for (const Curve& c : curves()) {
        SCOPED_TRACE(c.name);
        const auto box = geom::bounding_box(as_path(c));
        ASSERT_TRUE(box);
        // Every point of the curve lies inside, and every side is touched by the curve.
        Rect sampled{kInf, kInf, -kInf, -kInf};
        for (int i = 0; i <= 20000; ++i) {
            const Point p = eval(c, i / 20000.0);
            sampled = sampled.united({p.x, p.y, p.x, p.y});
        }
        const double eps = 1e-9 * (1 + box->width() + box->height());
        EXPECT_LE(box->x0, sampled.x0 + eps);
        EXPECT_LE(box->y0, sampled.y0 + eps);
        EXPECT_GE(box->x1, sampled.x1 - eps);
        EXPECT_GE(box->y1, sampled.y1 - eps);
        const double slack = 1e-5 * (1 + box->width() + box->height());
        EXPECT_NEAR(box->x0, sampled.x0, slack);
        EXPECT_NEAR(box->y0, sampled.y0, slack);
        EXPECT_NEAR(box->x1, sampled.x1, slack);
        EXPECT_NEAR(box->y1, sampled.y1, slack);
    }
    // The arch's control points reach y = 100, the curve only 75; the quadratic peak reaches 50.
    EXPECT_DOUBLE_EQ(geom::bounding_box(as_path(curves()[0]))->y1, 75);
    EXPECT_DOUBLE_EQ(geom::bounding_box(as_path(curves()[5]))->y1, 50);
}

TEST(GeomBounds, PathsOfSeveralSubpathsAndDegenerateInput) {
    BezPath p;
    p.move_to({-5, 3});  // a lone move-to still counts as a point
    p.move_to({10, 10});
    p.line_to({20, 10});
    p.close_path();
    p.line_to({10, 40});  // starts again at (10, 10)
    EXPECT_EQ(*geom::bounding_box(p), (Rect{-5, 3, 20, 40}));
    EXPECT_FALSE(geom::bounding_box(BezPath{}));
    p.line_to({kNan, 0});
    EXPECT_FALSE(geom::bounding_box(p));
}

TEST(GeomFlatten, StaysWithinToleranceAndAdaptsToBend) {
    for (const Curve& c : curves()) {
        std::size_t previous = 0;
        for (double tol : {1.0, 0.25, 0.01, 1e-4}) {
            SCOPED_TRACE(std::string(c.name) + " tol " + std::to_string(tol));
            const auto lines = geom::flatten(as_path(c), tol);
            ASSERT_EQ(lines.size(), 1u);
            const auto& pl = lines[0].points;
            EXPECT_FALSE(lines[0].closed);
            EXPECT_EQ(pl.front(), c.pts.front());
            EXPECT_EQ(pl.back(), c.pts.back());
            double worst = 0;
            for (int i = 0; i <= 4000; ++i)
                worst = std::max(worst, dist_to_polyline(eval(c, i / 4000.0), pl));
            EXPECT_LE(worst, tol);
            EXPECT_GE(pl.size(), previous);  // finer tolerance, never fewer points
            previous = pl.size();
        }
    }
    // A straight cubic is one line; a gentle arc at a coarse tolerance only a few.
    EXPECT_EQ(geom::flatten(as_path(curves()[4]), 0.25)[0].points.size(), 2u);
    EXPECT_LE(geom::flatten(as_path(curves()[0]), 1.0)[0].points.size(), 12u);
}

TEST(GeomFlatten, SubpathRulesAndClosing) {
    BezPath p;
    p.line_to({5, 5});  // no current point: starts at its own point
    p.line_to({6, 5});
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({10, 10});
    p.line_to({0, 0});  // explicit return, then close: the first point is not repeated
    p.close_path();
    p.line_to({0, 7});  // after a close: a new subpath from the closed one's start
    const auto lines = geom::flatten(p);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (geom::Polyline{{{5, 5}, {6, 5}}, false}));
    EXPECT_EQ(lines[1], (geom::Polyline{{{0, 0}, {10, 0}, {10, 10}}, true}));
    EXPECT_EQ(lines[2], (geom::Polyline{{{0, 0}, {0, 7}}, false}));
    EXPECT_DOUBLE_EQ(geom::arc_length(p), 1 + (10 + 10 + std::sqrt(200.0)) + 7);
}

TEST(GeomFlatten, NonFiniteAndExtremeInputStayBounded) {
    for (Point bad : {Point{kNan, 0}, Point{0, kInf}, Point{-kInf, kNan}}) {
        BezPath p;
        p.move_to({0, 0});
        p.curve_to({1, 1}, bad, {3, 0});
        EXPECT_TRUE(geom::flatten(p).empty());
        EXPECT_EQ(geom::arc_length(p), 0);
        EXPECT_EQ(geom::signed_area(p), 0);
        EXPECT_EQ(geom::winding(p, {1, 0}), 0);
        EXPECT_TRUE(geom::stroke_outline(p, {}).empty());
    }
    // A huge curve at a silly tolerance: the work per curve is capped.
    std::vector<Point> out;
    geom::flatten_cubic({-1e300, 0}, {1e300, 1e300}, {-1e300, 1e300}, {1e300, 0}, 1e-12, out);
    EXPECT_LE(out.size(), std::size_t(geom::kMaxPiecesPerCurve));
    EXPECT_EQ(out.back(), (Point{1e300, 0}));
    // Tolerances that are not positive numbers fall back to the default.
    for (double t : {0.0, -1.0, kNan, kInf})
        EXPECT_EQ(geom::sane_tolerance(t), geom::kDefaultTolerance);
}

TEST(GeomMeasure, LengthAreaAndWinding) {
    const BezPath c = geom::circle({50, 50}, 100, 1e-4);
    EXPECT_NEAR(geom::arc_length(c, 1e-4), 2 * M_PI * 100, 1e-3);
    EXPECT_NEAR(geom::signed_area(c), M_PI * 100 * 100, 0.05);
    // Clockwise on the page is positive; the reverse is negative.
    BezPath r = geom::rect_path({0, 0, 10, 20});
    EXPECT_DOUBLE_EQ(geom::signed_area(r), 200);
    BezPath rev;
    rev.move_to({0, 0});
    rev.line_to({0, 20});
    rev.line_to({10, 20});
    rev.line_to({10, 0});
    EXPECT_DOUBLE_EQ(geom::signed_area(rev), -200);  // unclosed counts as closed
    // The area under a parabola is two thirds of its box.
    BezPath q;
    q.move_to({0, 0});
    q.quad_to({50, -100}, {100, 0});
    q.close_path();
    EXPECT_NEAR(std::abs(geom::signed_area(q)), 2.0 / 3.0 * 100 * 50, 1e-9);
    // Winding: a ring of two opposite contours has a hole.
    BezPath ring = geom::circle({0, 0}, 10);
    BezPath inner = geom::circle({0, 0}, 5).transformed(Affine::scale(1, -1));
    ring.append(inner);
    EXPECT_EQ(geom::winding(ring, {7.5, 0.1}), 1);
    EXPECT_EQ(geom::winding(ring, {0.1, 0.2}), 0);
    EXPECT_EQ(geom::winding(ring, {20, 0}), 0);
    EXPECT_EQ(geom::winding(rev, {5, 5}), -1);
}

TEST(GeomShapes, CirclesEllipsesAndRoundedRectsKeepTheirTolerance) {
    for (double r : {0.3, 10.0, 700.0, 5000.0}) {
        for (double tol : {0.2, 0.05, 1e-3}) {
            SCOPED_TRACE(std::to_string(r) + " / " + std::to_string(tol));
            const BezPath c = geom::circle({3, 4}, r, tol);
            EXPECT_EQ(c.elements()[0].p[0], (Point{3 + r, 4}));
            double worst = 0;
            for (const auto& pl : geom::flatten(c, tol / 100))
                for (Point p : pl.points)
                    worst = std::max(worst, std::abs((p - Point{3, 4}).hypot() - r));
            EXPECT_LE(worst, tol);
        }
    }
    // Four arcs with the classic constant when they are good enough.
    const BezPath small = geom::circle({0, 0}, 10, 0.05);
    ASSERT_EQ(small.size(), 6u);
    EXPECT_NEAR(small.elements()[1].p[0].y, 10 * geom::kCircleK, 1e-12);
    EXPECT_EQ(*geom::bounding_box(geom::ellipse({0, 0}, 30, 10)), (Rect{-30, -10, 30, 10}));
    EXPECT_TRUE(geom::circle({0, 0}, kNan).empty());
    // The radius of a rounded rectangle is clamped to half the shorter side.
    const BezPath rr = geom::rounded_rect({100, 40, 0, 0}, 50);
    EXPECT_NEAR(geom::signed_area(rr), 100 * 40 - (4 - M_PI) * 20 * 20, 0.5);
    EXPECT_EQ(*geom::bounding_box(rr), (Rect{0, 0, 100, 40}));
    EXPECT_EQ(geom::rounded_rect({0, 0, 10, 10}, kNan), geom::rect_path({0, 0, 10, 10}));
    EXPECT_EQ(geom::rounded_rect({0, 0, 10, 10}, -2), geom::rect_path({0, 0, 10, 10}));
}

// ---- strokes ------------------------------------------------------------------------------------

TEST(GeomStroke, PolylineAreaForEveryJoinAndCap) {
    // An L of two 100-long legs, width 10, turning clockwise at (100, 0). The legs cover
    // 2 × 1000 − 25 (their overlap); the outer corner square [100, 105] × [−5, 0] is filled by
    // the join: all of it (miter), a quarter disc (round) or half of it (bevel). Caps add a
    // 5 × 10 box (square) or a half disc (round) at each end.
    BezPath l;
    l.move_to({0, 0});
    l.line_to({100, 0});
    l.line_to({100, 100});
    struct Case {
        geom::LineJoin join;
        double join_area;
    };
    struct CapCase {
        geom::LineCap cap;
        double caps_area;
    };
    for (const Case& j :
         {Case{geom::LineJoin::Miter, 25.0}, Case{geom::LineJoin::Round, 25 * M_PI / 4},
          Case{geom::LineJoin::Bevel, 12.5}}) {
        for (const CapCase& c :
             {CapCase{geom::LineCap::Butt, 0.0}, CapCase{geom::LineCap::Square, 100.0},
              CapCase{geom::LineCap::Round, 25 * M_PI}}) {
            SCOPED_TRACE(int(j.join) * 10 + int(c.cap));
            const BezPath s = geom::stroke_outline(l, {10, j.join, c.cap, 4}, 0.01);
            ASSERT_FALSE(s.empty());
            for (const auto& el : s.elements()) ASSERT_NE(el.kind, geom::ElKind::CurveTo);
            // Chords of round parts cut off at most their length × tolerance.
            EXPECT_NEAR(std::abs(geom::signed_area(s)), 1975 + j.join_area + c.caps_area, 0.4);
            const Rect box = *geom::bounding_box(s);
            const double reach = c.cap == geom::LineCap::Butt ? 0 : 5;
            EXPECT_NEAR(box.x0, -reach, 1e-9);
            EXPECT_NEAR(box.y1, 100 + reach, 1e-9);
            EXPECT_NEAR(box.y0, -5, 1e-9);
            EXPECT_NEAR(box.x1, 105, 1e-9);
        }
    }
}

TEST(GeomStroke, MiterLimitClosedContoursAndCurves) {
    // A 20° spike: its miter is 1/sin(10°) ≈ 5.76 widths long, past a limit of 4.
    BezPath spike;
    spike.move_to({0, 0});
    spike.line_to({100, 0});
    spike.line_to({0, 100 * std::tan(20 * M_PI / 180)});
    const auto tip = [&](double limit) {
        return geom::bounding_box(geom::stroke_outline(spike, {2, geom::LineJoin::Miter,
                                                               geom::LineCap::Butt, limit}))
            ->x1;
    };
    EXPECT_LT(tip(4), 101.1);  // bevelled
    // Full miter: the tip lies 1/sin(10°) out along the bisector, 10° off the x axis.
    EXPECT_NEAR(tip(10), 100 + std::cos(10 * M_PI / 180) / std::sin(10 * M_PI / 180), 1e-6);

    // A closed square stroked with miters is a square ring: two opposite contours.
    const BezPath ring = geom::stroke_outline(geom::rect_path({0, 0, 100, 100}),
                                              {10, geom::LineJoin::Miter, geom::LineCap::Round, 4});
    EXPECT_NEAR(std::abs(geom::signed_area(ring)), 110 * 110 - 90 * 90, 1e-6);
    EXPECT_NE(geom::winding(ring, {-2, 50}), 0);
    EXPECT_EQ(geom::winding(ring, {50, 50}), 0);
    EXPECT_EQ(*geom::bounding_box(ring), (Rect{-5, -5, 105, 105}));

    // A circle stroked: the band between radii 45 and 55, within the tolerance.
    const BezPath band = geom::stroke_outline(geom::circle({0, 0}, 50, 1e-3), {10}, 0.01);
    EXPECT_NEAR(std::abs(geom::signed_area(band)), M_PI * (55 * 55 - 45 * 45), 5);
    EXPECT_EQ(geom::winding(band, {0, 0}), 0);
    EXPECT_NE(geom::winding(band, {50, 0.5}), 0);
}

TEST(GeomStroke, DegenerateInputGivesNothing) {
    BezPath l;
    l.move_to({0, 0});
    l.line_to({10, 0});
    for (double w : {0.0, -1.0, kNan, kInf}) EXPECT_TRUE(geom::stroke_outline(l, {w}).empty()) << w;
    BezPath dot;
    dot.move_to({1, 1});
    dot.line_to({1, 1});
    EXPECT_TRUE(geom::stroke_outline(dot, {4}).empty());
    // A closed contour of two points is a line there and back: its ends look like the join.
    BezPath back = l;
    back.close_path();
    EXPECT_NEAR(std::abs(geom::signed_area(
                    geom::stroke_outline(back, {2, geom::LineJoin::Bevel, geom::LineCap::Square}))),
                20, 1e-9);
    EXPECT_NEAR(std::abs(geom::signed_area(geom::stroke_outline(
                    back, {2, geom::LineJoin::Round, geom::LineCap::Butt}, 1e-4))),
                20 + M_PI, 1e-3);
    BezPath far;
    far.move_to({0, 0});
    far.line_to({1e200, 0});
    EXPECT_TRUE(geom::stroke_outline(far, {1}).empty());
    // Odd numbers for the style still give a sane outline.
    EXPECT_FALSE(
        geom::stroke_outline(l, {1, geom::LineJoin::Miter, geom::LineCap::Butt, kNan}, kNan)
            .empty());
}

TEST(GeomStroke, AwkwardPolylinesGiveFiniteOutlines) {
    // Coincident points, reversals, hairpins and tiny segments next to long ones, every join and
    // cap: the outline must stay finite and cover the centre line. (Segments shorter than the
    // width once made the inner joins cut holes.)
    std::uint64_t x = 0x243f6a8885a308d3ull;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return double(x >> 11) * 0x1p-53;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const double tiny = trial % 3 == 0 ? 1e-7 : trial % 3 == 1 ? 1e-3 : 0.5;
        BezPath p;
        Point cur{next() * 100, next() * 100};
        p.move_to(cur);
        const int n = 2 + int(next() * 8);
        for (int i = 0; i < n; ++i) {
            const double r = next();
            if (r < 0.2) {
                p.line_to(cur);  // coincident
            } else if (r < 0.4) {
                cur = cur + Point{next() - 0.5, next() - 0.5} * tiny;  // tiny step
                p.line_to(cur);
            } else if (r < 0.8) {
                cur = {next() * 100, next() * 100};
                p.line_to(cur);
            } else {
                const Point c1{next() * 100, next() * 100}, c2{next() * 100, next() * 100};
                cur = {next() * 100, next() * 100};
                p.curve_to(c1, c2, cur);
            }
        }
        if (next() < 0.3) p.close_path();
        const geom::StrokeStyle style{0.1 + next() * 20, geom::LineJoin(trial % 3),
                                      geom::LineCap((trial / 3) % 3), 1 + next() * 10};
        const BezPath s = geom::stroke_outline(p, style, 0.1);
        ASSERT_TRUE(s.is_finite()) << trial;
        // Coverage is checked where the outline has some body (a butt-capped speck has none).
        if (s.empty() || geom::arc_length(p) < 1) continue;
        // Points of the centre line lie inside the outline (non-zero) or on its boundary.
        for (const auto& pl : geom::flatten(p, 0.1))
            for (Point q : pl.points) {
                if (geom::winding(s, q, 0.1) != 0) continue;
                // On the boundary, or off it by less than the tolerance.
                bool near_inside = false;
                for (int k = 0; k < 16 && !near_inside; ++k) {
                    const Point d{std::cos(k * M_PI / 8), std::sin(k * M_PI / 8)};
                    near_inside = geom::winding(s, q + d * 0.1, 0.1) != 0;
                }
                EXPECT_TRUE(near_inside) << "trial " << trial << " at " << q.x << "," << q.y;
            }
    }
}

TEST(GeomSegment, SplitKeepsTheCurveAndItsKind) {
    const geom::PathSeg segs[] = {
        {geom::ElKind::LineTo, {{0, 0}, {10, 4}, {}, {}}},
        {geom::ElKind::QuadTo, {{0, 0}, {5, 12}, {10, 0}, {}}},
        {geom::ElKind::CurveTo, {{0, 0}, {3, 9}, {8, -7}, {12, 2}}},
    };
    for (const geom::PathSeg& s : segs) {
        for (double t : {0.0, 0.3, 0.5, 1.0}) {
            const auto [a, b] = s.split(t);
            EXPECT_EQ(a.kind, s.kind);
            EXPECT_EQ(b.kind, s.kind);
            // Each half runs over its share of the parameter range.
            for (double u : {0.0, 0.25, 0.7, 1.0}) {
                const Point pa = a.eval(u), wa = s.eval(t * u);
                const Point pb = b.eval(u), wb = s.eval(t + (1 - t) * u);
                EXPECT_NEAR(pa.x, wa.x, 1e-12);
                EXPECT_NEAR(pa.y, wa.y, 1e-12);
                EXPECT_NEAR(pb.x, wb.x, 1e-12);
                EXPECT_NEAR(pb.y, wb.y, 1e-12);
            }
        }
    }
}

TEST(GeomSegment, NearestPointWithinTheAccuracy) {
    const geom::PathSeg line{geom::ElKind::LineTo, {{0, 0}, {10, 0}, {}, {}}};
    struct LineCase {
        Point q;
        double t, d;
    };
    for (const LineCase& c : {LineCase{{4, 3}, 0.4, 3}, LineCase{{-3, 4}, 0, 5}, LineCase{{13, -4}, 1, 5}}) {
        const auto n = line.nearest(c.q, 0.001);
        EXPECT_DOUBLE_EQ(n.t, c.t);
        EXPECT_DOUBLE_EQ(std::sqrt(n.dist_sq), c.d);
    }
    const geom::PathSeg dot{geom::ElKind::LineTo, {{2, 2}, {2, 2}, {}, {}}};
    EXPECT_DOUBLE_EQ(dot.nearest({5, 6}, 0.001).dist_sq, 25);

    // A quarter circle seen from its centre: every point is at the radius (up to the cubic's
    // own error), the case where the search has the least to prune.
    const double k = geom::kCircleK * 100;
    const geom::PathSeg arc{geom::ElKind::CurveTo, {{100, 0}, {100, k}, {k, 100}, {0, 100}}};
    EXPECT_NEAR(std::sqrt(arc.nearest({0, 0}, 0.001).dist_sq), 100, 0.03);

    const geom::PathSeg curves[] = {
        {geom::ElKind::QuadTo, {{0, 0}, {50, 80}, {100, 0}, {}}},
        {geom::ElKind::CurveTo, {{0, 0}, {30, -60}, {90, 80}, {120, 0}}},
        {geom::ElKind::CurveTo, {{0, 0}, {100, 100}, {0, 100}, {100, 0}}},  // a loop
    };
    const Point probes[] = {{50, 10}, {50, 100}, {-30, 5}, {60, 0}, {140, -20}};
    for (const geom::PathSeg& s : curves) {
        for (Point q : probes) {
            double best = std::numeric_limits<double>::infinity();
            for (int i = 0; i <= 100000; ++i) best = std::min(best, (s.eval(i / 100000.0) - q).hypot());
            for (double acc : {0.001, 0.05}) {
                const auto n = s.nearest(q, acc);
                const double d = std::sqrt(n.dist_sq);
                EXPECT_LE(d, best + acc);
                EXPECT_GE(d, best - 1e-3);
                EXPECT_NEAR((s.eval(n.t) - q).hypot(), d, 1e-9);
            }
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(line.nearest({nan, 0}, 0.001).dist_sq, std::numeric_limits<double>::infinity());
}
