/*
 * Checks the brush library and the shapes brushes make from a path's anchors. Brushes are found by
 * id in the built-in table followed by the page's own. densify flattens anchors to points,
 * outline_with gives a polygon whose width depends on nib and profile, and spray_with gives
 * circles along the path; the last two return nothing for input they cannot use. Much of the
 * checking is on damaged or enormous input, which must yield a bounded, finite result or none.
 */
#include "model/brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/document_path.h"

using brush::BrushDef;
using document::Anchor;
using geom::Point;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

BrushDef named(const char* name) {
    for (const BrushDef& d : brush::builtins::lib())
        if (d.name == name) return d;
    // ADD_FAILURE marks the test failed but lets it run on, so a default brush has to be returned.
    ADD_FAILURE() << "no brush " << name;
    return {};
}

std::vector<Anchor> line(Point a, Point b) {
    return {{a, {}, {}}, {b, {}, {}}};
}

// Each dot is one closed circle: its box gives centre and radius.
struct Dot {
    Point centre;
    double radius;
};
// Cuts the path at each close and measures every piece by its box, whose width must equal its
// height for a circle. Elements left over after the last close fail the test.
std::vector<Dot> dots_of(const geom::BezPath& p) {
    std::vector<Dot> dots;
    geom::BezPath one;
    for (const auto& el : p.elements()) {
        one.push(el);
        if (el.kind == geom::ElKind::ClosePath) {
            const geom::Rect b = *geom::bounding_box(one);
            dots.push_back({b.center(), b.width() / 2});
            EXPECT_NEAR(b.width(), b.height(), 1e-9);
            one.clear();
        }
    }
    EXPECT_TRUE(one.empty());
    return dots;
}

}  // namespace

TEST(BrushLibrary, ThirteenBuiltinsInTableOrder) {
    const char* names[] = {"Basic Round", "Tapered",         "Taper In",       "Taper Out",
                           "Pressure",    "Calligraphy 45°", "Calligraphy 0°", "Calligraphy 90°",
                           "Marker",      "Fountain Pen",    "Wedge",          "Blade",
                           "Spray"};
    ASSERT_EQ(brush::builtin_count(), 13u);
    const auto& lib = brush::builtins::lib();
    // The position in this table is the brush's id, so inserting or reordering an entry would
    // change what an existing id names.
    for (std::uint32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(lib[i].name, names[i]);
        EXPECT_TRUE(lib[i].builtin && lib[i].saved) << i;
        EXPECT_EQ(std::holds_alternative<brush::Spray>(lib[i].kind), i == 12) << i;
    }
    EXPECT_EQ(std::string("Calligraphy 45°"), "Calligraphy 45\xC2\xB0");  // U+00B0
    EXPECT_EQ(std::get<brush::Spray>(lib[12].kind), (brush::Spray{1.6, 1.2, 0.5}));
    EXPECT_DOUBLE_EQ(lib[11].angle, 20 * M_PI / 180);
    EXPECT_EQ(lib[9].profile, (std::array<double, 5>{0.4, 0.9, 1.0, 0.9, 0.4}));
}

TEST(BrushLibrary, IdsNameBuiltinsThenPageBrushes) {
    EXPECT_EQ(brush::def({}, 5)->name, "Calligraphy 45°");
    // Thirteen built-ins take ids 0 to 12, so with no page brushes 13 names nothing; below, the
    // page's first brush takes that id.
    EXPECT_FALSE(brush::def({}, 13));
    BrushDef own = named("Marker");
    own.name = "Custom 1";
    own.builtin = false;
    const std::vector<BrushDef> page = {own};
    EXPECT_EQ(*brush::def(page, 13), own);
    EXPECT_FALSE(brush::def(page, 14));
    EXPECT_FALSE(brush::def(page, 0xFFFFFFFFu));
}

TEST(BrushLibrary, PlainRoundNeedsRoundUnprofiledCalligraphy) {
    EXPECT_TRUE(named("Basic Round").is_plain_round());
    EXPECT_FALSE(named("Tapered").is_plain_round());
    EXPECT_FALSE(named("Spray").is_plain_round());
    struct Case {
        double roundness, min, p2;
        bool plain;
    };
    // The rows sit on both sides of each limit: roundness 0.999 passes and 0.998 does not, a
    // profile entry may stray from 1 by 0.0009 but not by 0.0011, and min passes at 0 and 1 but
    // not at 1.01. A NaN roundness or profile entry makes the brush not plain.
    for (const Case& c :
         {Case{0.999, 1, 1, true}, Case{0.998, 1, 1, false}, Case{1, 1.01, 1, false},
          Case{1, 0, 1.0009, true}, Case{1, 0, 1.0011, false}, Case{1, 0, 0.9991, true},
          Case{kNan, 0, 1, false}, Case{1, 0, kNan, false}}) {
        BrushDef d = named("Basic Round");
        d.roundness = c.roundness;
        d.min = c.min;
        d.profile[2] = c.p2;
        EXPECT_EQ(d.is_plain_round(), c.plain) << c.roundness << " " << c.min << " " << c.p2;
    }
}

TEST(BrushDensify, TenPointsPerCurveOnePerLine) {
    EXPECT_TRUE(brush::densify({}, true).empty());
    const std::vector<Anchor> one = {{{1, 2}, {}, {}}};
    EXPECT_EQ(brush::densify(one, true), (std::vector<Point>{{1, 2}}));
    // A square: three lines plus the closing one back to the first point.
    const std::vector<Anchor> sq = {{{0, 0}, {}, {}}, {{10, 0}, {}, {}}, {{10, 10}, {}, {}}};
    EXPECT_EQ(brush::densify(sq, true), (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    EXPECT_EQ(brush::densify(sq, false).size(), 3u);
    // One handle makes the segment a cubic, its missing control being the anchor itself.
    const std::vector<Anchor> arc = {{{0, 0}, {}, Point{0, 10}}, {{10, 0}, {}, {}}};
    const auto d = brush::densify(arc, false);
    // The start and ten steps of 0.1 in t make 11 points, so d[5] is the curve at t = 0.5.
    ASSERT_EQ(d.size(), 11u);
    EXPECT_EQ(d.back(), (Point{10, 0}));
    EXPECT_EQ(d[5], geom::eval_cubic({0, 0}, {0, 10}, {10, 0}, {10, 0}, 0.5));
    // Damaged input: no points at all rather than NaN; enormous input is bounded.
    std::vector<Anchor> bad = sq;
    bad[1].handle_in = Point{kNan, 0};
    EXPECT_TRUE(brush::densify(bad, false).empty());
    // Closed, these would give 200000 × 10 + 1 points; the list must stop at the cap.
    std::vector<Anchor> many(200000, Anchor{{0, 0}, Point{1, 1}, Point{2, 2}});
    EXPECT_EQ(brush::densify(many, true).size(), brush::kMaxDensePoints);
}

TEST(BrushOutline, ProfileNibAndWidthFloor) {
    EXPECT_FALSE(
        brush::outline_with(std::vector<Anchor>{{{0, 0}, {}, {}}}, false, 4, named("Tapered")));
    // "Tapered" on a straight line: a four-point polygon whose ends have factor 0.05.
    const auto tapered = brush::outline_with(line({0, 0}, {100, 0}), false, 10, named("Tapered"));
    ASSERT_TRUE(tapered);
    ASSERT_EQ(tapered->size(), 5u);
    // The polygon runs along one side and comes back along the other, so elements 0 and 3 face
    // each other at the start. The offset is 10 / 2 × 0.05 = 0.25.
    const auto el = tapered->elements();
    EXPECT_EQ(el[0].p[0], (Point{0, 0.25}));
    EXPECT_EQ(el[1].p[0], (Point{100, 0.25}));
    EXPECT_EQ(el[2].p[0], (Point{100, -0.25}));
    EXPECT_EQ(el[3].p[0], (Point{0, -0.25}));
    EXPECT_EQ(el[4].kind, geom::ElKind::ClosePath);

    // A flat nib at 0°: thin (bounded by min 0.12) along x, full width along y.
    struct Case {
        Point to;
        double half_width;
    };
    for (const Case& c : {Case{{100, 0}, 0.12 * 5}, Case{{0, 100}, 5.0}}) {
        const auto o = brush::outline_with(line({0, 0}, c.to), false, 10, named("Calligraphy 0°"));
        ASSERT_TRUE(o);
        EXPECT_NEAR((o->elements()[0].p[0] - o->elements()[3].p[0]).hypot(), 2 * c.half_width,
                    1e-12);
    }
    // Width 0 still gives a half width of 0.1; so does NaN.
    for (double w : {0.0, kNan}) {
        const auto o = brush::outline_with(line({0, 0}, {10, 0}), false, w, named("Basic Round"));
        ASSERT_TRUE(o);
        EXPECT_NEAR(o->elements()[0].p[0].y, 0.1, 1e-15);
    }
}

TEST(BrushOutline, ClosedPathsGiveTwoOppositeRingsWithoutProfile) {
    const std::vector<Anchor> sq = {
        {{0, 0}, {}, {}}, {{100, 0}, {}, {}}, {{100, 100}, {}, {}}, {{0, 100}, {}, {}}};
    const auto o = brush::outline_with(sq, true, 10, named("Tapered"));
    ASSERT_TRUE(o);
    // The repeated first point is dropped: 4 points per ring.
    ASSERT_EQ(o->size(), 10u);
    // Each ring is a move, three lines and a close, so the second begins at element 5. It runs
    // backwards, so its last point, element 8, is the one opposite element 0.
    geom::BezPath first(
        std::vector<geom::PathEl>(o->elements().begin(), o->elements().begin() + 5));
    geom::BezPath second(std::vector<geom::PathEl>(o->elements().begin() + 5, o->elements().end()));
    // Opposite signs mean opposite directions, which lets the windings cancel: (50,50) in the
    // middle counts 0 and stays unpainted, while (50,2) lies within the 5 units of stroke beside
    // the edge y = 0.
    EXPECT_LT(geom::signed_area(first) * geom::signed_area(second), 0);
    EXPECT_EQ(geom::winding(*o, {50, 50}), 0);
    EXPECT_NE(geom::winding(*o, {50, 2}), 0);
    // At the first point the full width 10 shows: the profile's 0.05 ends play no part.
    EXPECT_NEAR((o->elements()[0].p[0] - o->elements()[8].p[0]).hypot(), 10, 1e-12);
}

TEST(BrushOutline, DamagedInputGivesNoneQuickly) {
    // Both ends are finite, but their distance of 2e308 overflows to infinity.
    EXPECT_FALSE(brush::outline_with(line({-1e308, 0}, {1e308, 0}), false, 1, named("Tapered")));
    EXPECT_FALSE(brush::outline_with(line({0, kNan}, {1, 0}), false, 1, named("Tapered")));
    BrushDef broken = named("Marker");
    broken.profile[0] = kNan;
    EXPECT_FALSE(brush::outline_with(line({0, 0}, {10, 0}), false, 1, broken));
    broken = named("Marker");
    broken.roundness = kNan;
    broken.min = kNan;
    EXPECT_FALSE(brush::outline_with(line({0, 0}, {10, 0}), false, 1, broken));
    // Only one of the two a number: that one is taken.
    broken.min = 0.5;
    EXPECT_TRUE(brush::outline_with(line({0, 0}, {10, 0}), false, 1, broken));
}

TEST(BrushSpray, DotsAlongThePathAreDeterministic) {
    const BrushDef spray = named("Spray");
    EXPECT_FALSE(brush::spray_with(line({0, 0}, {100, 0}), false, 1, named("Basic Round")));
    EXPECT_FALSE(brush::spray_with(std::vector<Anchor>{{{0, 0}, {}, {}}}, false, 1, spray));

    // Width 10: dot radius 2.5 (0.5 × 10 / 2), step 16, reach 12.
    const auto p = brush::spray_with(line({0, 0}, {100, 0}), false, 10, spray);
    ASSERT_TRUE(p);
    const auto dots = dots_of(*p);
    // Dots step along the path exactly and scatter only sideways, so x is checked to rounding and
    // y against the reach. The brush's values 1.6, 1.2 and 0.5 give step 1.6 × 10, reach 1.2 × 10
    // and radius 0.5 × 10 / 2.
    ASSERT_EQ(dots.size(), 7u);  // d = 0, 16, …, 96
    for (std::size_t i = 0; i < dots.size(); ++i) {
        EXPECT_NEAR(dots[i].centre.x, 16.0 * i, 1e-9);
        EXPECT_LE(std::abs(dots[i].centre.y), 12);
        EXPECT_GE(dots[i].radius, 0.7 * 2.5 - 1e-9);
        EXPECT_LE(dots[i].radius, 2.5 + 1e-9);
    }
    // The first dot from the fixed generator state, worked by hand.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    // One generator value serves both numbers. Its top 53 bits make a fraction in [0,1), stretched
    // to [−1,1) and multiplied by the reach 12.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    EXPECT_NEAR(dots[0].centre.y, (double(x >> 11) * 0x1p-53 * 2 - 1) * 12, 1e-9);
    // Sixteen bits from bit 5 up give a fraction u from 0 to 1 inclusive, and the radius comes to
    // (0.7 + 0.3u) × 2.5, so between 1.75 and 2.5.
    EXPECT_NEAR(dots[0].radius,
                ((((double((x >> 5) & 0xFFFF) / 65535) * 2 - 1) * 0.5 + 0.5) * 0.3 + 0.7) * 2.5,
                1e-9);
    // Same shape, same dots; every call.
    EXPECT_EQ(*brush::spray_with(line({0, 0}, {100, 0}), false, 10, spray), *p);
}

TEST(BrushSpray, DegenerateLengthsAndWidths) {
    const BrushDef spray = named("Spray");
    // Length 0: exactly one dot, at the point.
    const auto zero = brush::spray_with(line({5, 5}, {5, 5}), false, 4, spray);
    ASSERT_TRUE(zero);
    const auto one = dots_of(*zero);
    // Distance 0 still carries a dot. The checks on x and y allow no scatter, as coinciding points
    // give no direction to scatter across.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].centre.x, 5, 1e-12);
    EXPECT_NEAR(one[0].centre.y, 5, 1e-12);
    // Width 0 lays out as width 0.1: radius floor 0.3, never below 0.21.
    for (const auto& d : dots_of(*brush::spray_with(line({0, 0}, {50, 0}), false, 0, spray)))
        EXPECT_GE(d.radius, 0.21 - 1e-12);
}

TEST(BrushSpray, EnormousOrInfiniteLengthReturnsPromptly) {
    const BrushDef spray = named("Spray");
    EXPECT_FALSE(brush::spray_with(line({0, 0}, {std::numeric_limits<double>::infinity(), 0}),
                                   false, 1, spray));
    EXPECT_FALSE(brush::spray_with(line({-1e308, 0}, {1e308, 0}), false, 1, spray));
    const auto capped = brush::spray_with(line({0, 0}, {1e300, 0}), false, 1, spray);
    // The length is finite but about 6e299 steps of 1.6, so the dot limit has to end the layout.
    ASSERT_TRUE(capped);
    std::size_t closes = 0;
    for (const auto& el : capped->elements()) closes += el.kind == geom::ElKind::ClosePath;
    EXPECT_EQ(closes, brush::kMaxSprayDots);
    EXPECT_TRUE(capped->is_finite());
    // Huge dots on a huge path: bounded by elements, not only by dots.
    const auto huge = brush::spray_with(line({0, 0}, {1e307, 0}), false, 1e300, spray);
    ASSERT_TRUE(huge);
    EXPECT_LE(huge->size(), brush::kMaxSprayDots * 6);
    EXPECT_GT(huge->size(), 1000u);
}

TEST(BrushOnPaths, ReadsAnchorsClosedAndWidthOnly) {
    document::VectorPath p =
        document::VectorPath::rect({0, 0}, {40, 40}, std::nullopt, std::nullopt, 6);
    p.subpaths.push_back(line({100, 100}, {200, 200}));  // subpaths take no part
    EXPECT_EQ(brush::densify(p), brush::densify(p.anchors, true));
    EXPECT_EQ(*brush::outline_with(p, named("Marker")),
              *brush::outline_with(p.anchors, true, 6, named("Marker")));
    EXPECT_EQ(*brush::spray_with(p, named("Spray")),
              *brush::spray_with(p.anchors, true, 6, named("Spray")));
    // The square ends at 40, and reach 7.2 plus radius 1.5 brings the dots to 48.7 at most; dots
    // along the subpath, which starts at (100,100), would pass 60.
    const auto box = *geom::bounding_box(*brush::spray_with(p, named("Spray")));
    EXPECT_LT(box.x1, 60);
    p.anchors.resize(1);
    EXPECT_FALSE(brush::outline_with(p, named("Marker")));
    EXPECT_FALSE(brush::spray_with(p, named("Spray")));
}
