#include "base/geom_boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using geom::BoolOp;
using geom::CubicContour;
using geom::CubicContours;
using geom::FilledShape;
using geom::FillRule;
using geom::Point;

// A closed polygon as a contour of straight cubics, in the order given.
CubicContour polygon(std::vector<Point> pts) {
    CubicContour c{pts[0], {}};
    for (std::size_t i = 1; i <= pts.size(); ++i) c.segs.push_back(geom::line_as_cubic(pts[i - 1], pts[i % pts.size()]));
    return c;
}

// Clockwise on a y-down page; reversed() runs the other way.
CubicContour square(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}
CubicContour reversed(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

geom::BezPath to_bez(const CubicContours& cs) {
    geom::BezPath b;
    for (const CubicContour& c : cs) {
        b.move_to(c.start);
        for (const auto& s : c.segs) b.curve_to(s.c1, s.c2, s.p);
        b.close_path();
    }
    return b;
}

double area(const CubicContours& cs) { return std::abs(geom::signed_area(to_bez(cs))); }

TEST(BooleanCombine, AreasOfTwoOverlappingSquares) {
    // [0, 100]² and [50, 150]²: each 10 000, overlapping by 2 500.
    struct Case {
        BoolOp op;
        double area;
    };
    const Case cases[] = {
        {BoolOp::Unite, 17500}, {BoolOp::MinusFront, 7500}, {BoolOp::Intersect, 2500}, {BoolOp::Exclude, 15000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        const FilledShape ops[] = {{{square(0, 0, 100, 100)}}, {{square(50, 50, 150, 150)}}};
        EXPECT_NEAR(area(geom::combine(ops, c.op)), c.area, 1e-6);
        // Drawn the other way round, the second square must not cancel the first where they meet.
        const FilledShape flipped[] = {{{square(0, 0, 100, 100)}}, {{reversed(50, 50, 150, 150)}}};
        EXPECT_NEAR(area(geom::combine(flipped, c.op)), c.area, 1e-6);
    }
}

TEST(BooleanCombine, EachOperandKeepsItsOwnFillRule) {
    // A frame: the outer and inner squares drawn the same way, so only even-odd leaves the hole.
    const CubicContours frame = {square(0, 0, 100, 100), square(25, 25, 75, 75)};
    struct Case {
        const char* what;
        FillRule rule;
        double alone, with_disjoint_square, with_plug;
    };
    const Case cases[] = {
        {"even-odd keeps the hole", FillRule::EvenOdd, 7500, 17500, 10000},
        {"non-zero fills it", FillRule::NonZero, 10000, 20000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilledShape alone[] = {{frame, c.rule}};
        EXPECT_NEAR(area(geom::combine(alone, BoolOp::Unite)), c.alone, 1e-6);
        const FilledShape two[] = {{frame, c.rule}, {{square(200, 0, 300, 100)}}};
        EXPECT_NEAR(area(geom::combine(two, BoolOp::Unite)), c.with_disjoint_square, 1e-6);
        // A square over the hole closes it again.
        const FilledShape plug[] = {{frame, c.rule}, {{square(20, 20, 80, 80)}}};
        EXPECT_NEAR(area(geom::combine(plug, BoolOp::Unite)), c.with_plug, 1e-6);
    }
}

TEST(BooleanCombine, HolesComeBackAfterTheirOuterContourAndRunTheOtherWay) {
    const FilledShape ops[] = {{{square(0, 0, 100, 100)}}, {{square(25, 25, 75, 75)}}};
    const CubicContours ring = geom::combine(ops, BoolOp::MinusFront);
    ASSERT_EQ(ring.size(), 2u);
    const double outer = geom::signed_area(to_bez({ring[0]}));
    const double hole = geom::signed_area(to_bez({ring[1]}));
    EXPECT_NEAR(std::abs(outer), 10000, 1e-6);
    EXPECT_NEAR(std::abs(hole), 2500, 1e-6);
    EXPECT_LT(outer * hole, 0) << "a hole must wind against its outer contour";
    // The result's edges are straight cubics whose ends meet.
    for (const CubicContour& c : ring) {
        Point at = c.start;
        for (const auto& s : c.segs) {
            EXPECT_EQ(s, geom::line_as_cubic(at, s.p));
            at = s.p;
        }
        EXPECT_EQ(at, c.start);
    }
}

TEST(BooleanCombine, ChainsOverManyOperands) {
    // Three squares in a row, each overlapping the next by 50 × 100.
    const FilledShape ops[] = {
        {{square(0, 0, 100, 100)}}, {{square(50, 0, 150, 100)}}, {{square(100, 0, 200, 100)}}};
    struct Case {
        BoolOp op;
        double area;
    };
    const Case cases[] = {
        {BoolOp::Unite, 20000},
        {BoolOp::MinusFront, 5000},
        {BoolOp::Intersect, 0},  // the first and last squares only touch
        // ((A xor B) xor C): [0,50] and [100,150] after the first step, then [0,50] and [150,200].
        {BoolOp::Exclude, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        EXPECT_NEAR(area(geom::combine(ops, c.op)), c.area, 1e-6);
    }
    EXPECT_TRUE(geom::combine(ops, BoolOp::Intersect).empty());
}

TEST(BooleanCombine, CurvesStayWithinATenthOfAPoint) {
    // A circle of radius 100 as four cubic arcs: the result's area within the flattening error.
    const double r = 100, k = geom::kCircleK * r;
    CubicContour circle{{r, 0}, {}};
    circle.segs = {{{r, k}, {k, r}, {0, r}},
                   {{-k, r}, {-r, k}, {-r, 0}},
                   {{-r, -k}, {-k, -r}, {0, -r}},
                   {{k, -r}, {r, -k}, {r, 0}}};
    const FilledShape one[] = {{{circle}}};
    const CubicContours out = geom::combine(one, BoolOp::Unite);
    const double exact = std::abs(geom::signed_area(to_bez({circle})));
    // A band of 0.1 pt around the circumference bounds the error.
    EXPECT_NEAR(area(out), exact, 2 * M_PI * r * 0.1);
    for (const CubicContour& c : out)
        for (const auto& s : c.segs) EXPECT_NEAR(s.p.hypot(), r, 0.1);
}

TEST(BooleanCombine, UnusableCoordinatesAreDroppedNotConverted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Point bad;
    };
    const Case cases[] = {{"NaN", {nan, 50}}, {"infinite", {inf, 0}}, {"huge", {1e300, -1e300}}, {"past the grid", {2e9, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The square with one stray corner between its own: the stray one goes, the square stays.
        const FilledShape ops[] = {{{polygon({{0, 0}, {100, 0}, c.bad, {100, 100}, {0, 100}})}}};
        EXPECT_NEAR(area(geom::combine(ops, BoolOp::Unite)), 10000, 1e-6);
        // A contour made only of such points contributes nothing.
        const FilledShape only_bad[] = {{{polygon({c.bad, c.bad, c.bad})}}, {{square(0, 0, 10, 10)}}};
        EXPECT_NEAR(area(geom::combine(only_bad, BoolOp::Unite)), 100, 1e-6);
    }
}

TEST(BooleanCombine, NothingInNothingOut) {
    EXPECT_TRUE(geom::combine({}, BoolOp::Unite).empty());
    const FilledShape flat[] = {{{polygon({{0, 0}, {10, 0}, {20, 0}})}}};
    EXPECT_TRUE(geom::combine(flat, BoolOp::Unite).empty());
    const FilledShape no_contours[] = {{{}}, {{square(0, 0, 10, 10)}}};
    EXPECT_TRUE(geom::combine(no_contours, BoolOp::Intersect).empty());
}

TEST(BooleanOffset, GrowsRoundAndShrinksSharp) {
    const CubicContours frame = {square(0, 0, 100, 100), reversed(40, 40, 60, 60)};  // a 20 × 20 hole
    struct Case {
        const char* what;
        CubicContours shape;
        double d;
        double area;
        std::size_t contours;
    };
    const Case cases[] = {
        {"grown: the corners become quarter circles", {square(0, 0, 100, 100)}, 10, 10000 + 4000 + M_PI * 100, 1},
        {"shrunk: the corners stay sharp", {square(0, 0, 100, 100)}, -10, 80 * 80, 1},
        {"shrunk past the middle: nothing", {square(0, 0, 100, 100)}, -60, 0, 0},
        {"shrunk to exactly nothing", {square(0, 0, 100, 100)}, -50, 0, 0},
        {"growing closes a small hole", frame, 10, 120 * 120 - (400 - M_PI * 100), 1},
        {"shrinking widens it", frame, -5, 90 * 90 - (30 * 30 - (100 - 25 * M_PI)), 2},
        {"either way round, the same", {reversed(0, 0, 100, 100)}, 10, 10000 + 4000 + M_PI * 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CubicContours out = geom::offset({c.shape}, c.d);
        EXPECT_NEAR(area(out), c.area, std::max(1.0, c.area * 0.002));
        EXPECT_EQ(out.size(), c.contours);
    }
}

TEST(BooleanOffset, RefusesDistancesItCannotHold) {
    const CubicContours sq = {square(0, 0, 100, 100)};
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_TRUE(geom::offset({sq}, d).empty()) << d;
    // Large but representable: a big rounded square whose arcs keep within 1e-4 of the distance
    // (10 points here), so the missing area stays below that band along the circumference.
    EXPECT_NEAR(area(geom::offset({sq}, 1e5)), 1e4 + 4e7 + M_PI * 1e10, 2 * M_PI * 1e5 * 10);
}

geom::BezPath polyline(std::vector<Point> pts, bool closed) {
    geom::BezPath b;
    b.move_to(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) b.line_to(pts[i]);
    if (closed) b.close_path();
    return b;
}

TEST(StrokeArea, CapsJoinsAndWidths) {
    using geom::LineCap;
    using geom::LineJoin;
    const geom::BezPath line = polyline({{0, 0}, {100, 0}}, false);
    const geom::BezPath corner = polyline({{0, 0}, {100, 0}, {100, 100}}, false);
    // A turn of about 174°: its miter would reach 20 widths out.
    const geom::BezPath spike = polyline({{0, 0}, {100, 0}, {0, 10}}, false);
    const double bevel_spike = area(geom::stroke_area(spike, {10, LineJoin::Bevel, LineCap::Butt, 4}, 0.1));
    struct Case {
        const char* what;
        geom::BezPath path;
        geom::StrokeStyle style;
        double area;
        double within = 0.5;
    };
    const Case cases[] = {
        {"butt caps", line, {10, LineJoin::Round, LineCap::Butt, 4}, 1000},
        {"square caps", line, {10, LineJoin::Round, LineCap::Square, 4}, 1100},
        {"round caps", line, {10, LineJoin::Round, LineCap::Round, 4}, 1000 + M_PI * 25, 1.5},
        // Two 100 × 10 bars overlapping by 5 × 5, plus the outer corner.
        {"miter", corner, {10, LineJoin::Miter, LineCap::Butt, 4}, 1975 + 25},
        {"bevel", corner, {10, LineJoin::Bevel, LineCap::Butt, 4}, 1975 + 12.5},
        {"round join", corner, {10, LineJoin::Round, LineCap::Butt, 4}, 1975 + M_PI * 25 / 4},
        {"a miter past its limit is a bevel", spike, {10, LineJoin::Miter, LineCap::Butt, 4}, bevel_spike},
        {"a closed contour of two points: round ends", polyline({{0, 0}, {100, 0}}, true),
         {10, LineJoin::Round, LineCap::Butt, 4}, 1000 + M_PI * 25, 1.5},
        {"a closed contour of two points: flat ends", polyline({{0, 0}, {100, 0}}, true),
         {10, LineJoin::Miter, LineCap::Round, 4}, 1000},
        // Wider than the square: the drawn stroke covers the middle too.
        {"wider than the shape, mitred", polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true),
         {30, LineJoin::Miter, LineCap::Butt, 4}, 50 * 50},
        {"wider than the shape, round", polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true),
         {30, LineJoin::Round, LineCap::Butt, 4}, 400 + 4 * 20 * 15 + M_PI * 225, 3},
        {"a ring when narrow", polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true),
         {4, LineJoin::Miter, LineCap::Butt, 4}, 24 * 24 - 16 * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(area(geom::stroke_area(c.path, c.style, 0.1)), c.area, c.within);
    }
    EXPECT_GT(area(geom::stroke_area(spike, {10, LineJoin::Miter, LineCap::Butt, 30}, 0.1)), bevel_spike + 100)
        << "within a higher limit the spike keeps its miter";
}

TEST(StrokeArea, CrossingsAndFoldsLeaveNoHoles) {
    // An open path that crosses itself, and a closed one whose stroke folds over its middle.
    struct Case {
        const char* what;
        geom::BezPath path;
        double width;
        Point inside;
    };
    const Case cases[] = {
        {"the crossing of a loop", polyline({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, -50}}, false), 4, {50, 0}},
        {"the middle of a small square", polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true), 30, {10, 10}},
        {"the middle of a thin triangle", polyline({{0, 0}, {100, 0}, {50, 8}}, true), 12, {50, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CubicContours out = geom::stroke_area(c.path, {c.width, geom::LineJoin::Round, geom::LineCap::Round, 4}, 0.1);
        EXPECT_NE(geom::winding(to_bez(out), c.inside), 0);
    }
}

TEST(StrokeArea, NothingToStroke) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const geom::BezPath line = polyline({{0, 0}, {100, 0}}, false);
    EXPECT_TRUE(geom::stroke_area(line, {0}, 0.1).empty());
    EXPECT_TRUE(geom::stroke_area(line, {-1}, 0.1).empty());
    EXPECT_TRUE(geom::stroke_area(line, {nan}, 0.1).empty());
    EXPECT_TRUE(geom::stroke_area(polyline({{0, 0}, {nan, 5}}, false), {2}, 0.1).empty());
    EXPECT_TRUE(geom::stroke_area(polyline({{5, 5}, {5, 5}}, false), {2}, 0.1).empty());
    EXPECT_TRUE(geom::stroke_area(geom::BezPath{}, {2}, 0.1).empty());
}

}  // namespace
