/*
 * Exercises the vector path model from construction to output, mostly by comparing whole paths or
 * exact coordinates. The shape builders turn two corners into anchors with optional handles,
 * detect_rect reads a corner radius back out of them, and to_bez, built on the same handle rules
 * as append_contour, gives the curve that bounds, arrowheads and shadows are measured against. The
 * reverse route, from Bézier elements to anchors, is checked by going round and comparing points
 * or elements. Two small builders, plain and stroked_line, supply most of the hand-made input, and
 * each test works on its own paths.
 */
#include "model/document_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using document::Anchor;
using document::VectorPath;
using geom::BezPath;
using geom::Point;

namespace {

// Stands for damaged input. NaN is unequal even to itself, so tests that use it check for an
// absent, empty or finite result instead of comparing coordinates with it.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// An absent handle is not the same as one lying on the point: the "handle added" case below loses
// its rectangle status over exactly that.
Anchor plain(Point p) {
    return {p, std::nullopt, std::nullopt};
}

// Starts from a factory-built rectangle so the remaining fields keep the factory's values. Passing
// a stroke colour is what switches the stroke on, which the arrowhead and shadow tests rely on;
// only then are the anchors swapped and the path opened.
VectorPath stroked_line(std::vector<Anchor> anchors, double width) {
    VectorPath p = VectorPath::rect({0, 0}, {1, 1}, std::nullopt, color::Hsva{0, 0, 0, 1}, width);
    p.anchors = std::move(anchors);
    p.closed = false;
    return p;
}

// Points along every segment of a Bézier path, for comparing curves built differently.
std::vector<Point> samples(const BezPath& p) {
    // Takes 16 points per segment at t = 1/16 to 1. The start point is left out, so a joint
    // between segments appears once. MoveTo yields no points and only sets the start of the next
    // segment; ClosePath yields none either, so an implicit closing edge is not sampled.
    std::vector<Point> out;
    Point cur;
    for (const auto& el : p.elements()) {
        for (int i = 1; i <= 16; ++i) {
            const double t = i / 16.0;
            switch (el.kind) {
                case geom::ElKind::QuadTo:
                    out.push_back(geom::eval_quad(cur, el.p[0], el.p[1], t));
                    break;
                case geom::ElKind::CurveTo:
                    out.push_back(geom::eval_cubic(cur, el.p[0], el.p[1], el.p[2], t));
                    break;
                case geom::ElKind::LineTo:
                    out.push_back(Point::lerp(cur, el.p[0], t));
                    break;
                default:
                    break;
            }
        }
        // ClosePath carries no point of its own, so the current point must not be taken from it.
        if (el.kind != geom::ElKind::ClosePath) cur = el.end_point();
    }
    return out;
}

}  // namespace

TEST(VectorPathShapes, RectanglesIgnoreCornerOrder) {
    // One box given by both of its diagonals, each in both directions. Every pair has to produce a
    // path equal in all compared fields, starting anchor included.
    const std::pair<Point, Point> corners[] = {
        {{10, 20}, {110, 60}}, {{110, 60}, {10, 20}}, {{10, 60}, {110, 20}}, {{110, 20}, {10, 60}}};
    const VectorPath r0 =
        VectorPath::rect(corners[0].first, corners[0].second, std::nullopt, std::nullopt, 2);
    const VectorPath rr0 = VectorPath::round_rect(corners[0].first, corners[0].second, 5,
                                                  std::nullopt, std::nullopt, 2);
    for (const auto& [a, b] : corners) {
        EXPECT_EQ(VectorPath::rect(a, b, std::nullopt, std::nullopt, 2), r0);
        EXPECT_EQ(VectorPath::round_rect(a, b, 5, std::nullopt, std::nullopt, 2), rr0);
    }
    // The order is part of the contract: top-left first, then along the top edge with y pointing
    // down. detect_rect depends on this starting corner.
    EXPECT_EQ(r0.anchors, (std::vector<Anchor>{plain({10, 20}), plain({110, 20}), plain({110, 60}),
                                               plain({10, 60})}));
    EXPECT_TRUE(r0.closed);
    // Defaults: without a stroke colour the stroke is dark grey and off; with one it is on.
    EXPECT_FALSE(r0.stroke_on);
    EXPECT_EQ(r0.stroke, document::paint_srgb(30, 30, 30));
    EXPECT_EQ(r0.stroke_width, 2);
    EXPECT_TRUE(r0.scale_gradient);
    EXPECT_EQ(r0.opacity, 1.0f);
    const color::Hsva red = document::paint_srgb(255, 0, 0);
    const VectorPath e =
        VectorPath::ellipse({0, 0}, {20, 10}, document::FillStyle::solid(red), red, 1);
    EXPECT_TRUE(e.stroke_on);
    EXPECT_EQ(e.stroke, red);
    EXPECT_TRUE(e.fill);
}

TEST(VectorPathShapes, RoundRectClampsItsRadius) {
    const VectorPath sharp = VectorPath::rect({0, 0}, {100, 40}, std::nullopt, std::nullopt, 1);
    // Radii that are tiny, negative or NaN give the plain four-anchor rectangle, not eight anchors
    // with collapsed arcs. NaN needs its own entry because it fails every ordered comparison, so a
    // simple "less than" test would let it through.
    for (double r : {0.0000005, -3.0, kNan})
        EXPECT_EQ(VectorPath::round_rect({0, 0}, {100, 40}, r, std::nullopt, std::nullopt, 1),
                  sharp)
            << r;
    // A radius of 50 does not fit a height of 40, so it is cut to half the shorter side, 20. The
    // vertical sides then shrink to nothing, yet both of their anchors stay, which keeps the count
    // at two per corner.
    const VectorPath rr =
        VectorPath::round_rect({0, 0}, {100, 40}, 50, std::nullopt, std::nullopt, 1);
    ASSERT_EQ(rr.anchors.size(), 8u);
    // The first anchor ends the top-left arc: its incoming handle points back towards the corner,
    // and the missing outgoing one leaves the top edge straight.
    EXPECT_EQ(rr.anchors[0], (Anchor{{20, 0}, Point{20 - 20 * geom::kCircleK, 0}, std::nullopt}));
    EXPECT_EQ(rr.anchors[3],
              (Anchor{{100, 20}, std::nullopt, Point{100, 20 + 20 * geom::kCircleK}}));
    EXPECT_EQ(rr.anchors[7], (Anchor{{0, 20}, std::nullopt, Point{0, 20 - 20 * geom::kCircleK}}));
    // Reads back the radius in effect, 20, not the 50 that was asked for.
    EXPECT_EQ(rr.detect_rect(), 20);
    // Its outline is the geometry layer's rounded rectangle at the same radius.
    EXPECT_NEAR(geom::signed_area(rr.to_bez()),
                geom::signed_area(geom::rounded_rect({0, 0, 100, 40}, 20)), 1e-9);
}

TEST(VectorPathShapes, EllipseAnchorsFollowTheTable) {
    // The corners are given in reverse. The box is 0 to 20 by 10 to 30, so the centre is (10, 20)
    // and both radii are 10; the anchors start at the top, (10, 10), and the last is the leftmost,
    // (0, 20).
    const VectorPath e = VectorPath::ellipse({20, 10}, {0, 30}, std::nullopt, std::nullopt, 1);
    ASSERT_EQ(e.anchors.size(), 4u);
    const double kx = 10 * geom::kCircleK;
    EXPECT_EQ(e.anchors[0], (Anchor{{10, 10}, Point{10 - kx, 10}, Point{10 + kx, 10}}));
    EXPECT_EQ(e.anchors[3].point, (Point{0, 20}));
    EXPECT_EQ(*geom::bounding_box(e.to_bez()), (geom::Rect{0, 10, 20, 30}));
}

TEST(VectorPathRects, DetectRectRecognisesOnlyWhatRoundRectBuilds) {
    const VectorPath rr =
        VectorPath::round_rect({0, 0}, {100, 40}, 10, std::nullopt, std::nullopt, 1);
    EXPECT_EQ(rr.detect_rect(), 10);
    // Zero is a real answer meaning square corners, distinct from an empty optional, so callers
    // must test for presence and not for a non-zero radius.
    EXPECT_EQ(VectorPath::rect({5, 5}, {50, 9}, std::nullopt, std::nullopt, 1).detect_rect(), 0);

    struct Case {
        const char* what;
        std::function<void(VectorPath&)> change;
        bool still;
    };
    // A shift of 0.1 stays inside the tolerance and 0.2 does not. "Handle added" leaves the
    // outline unchanged, as the new handle sits on its own anchor, but is still refused: which
    // handles exist counts as much as where they are.
    const Case cases[] = {
        {"moved within tolerance (0.14)", [](VectorPath& p) { p.anchors[2].point.y += 0.1; }, true},
        {"anchor moved", [](VectorPath& p) { p.anchors[2].point.y += 0.2; }, false},
        {"handle moved", [](VectorPath& p) { p.anchors[1].handle_out->x += 0.5; }, false},
        {"handle added", [](VectorPath& p) { p.anchors[0].handle_out = p.anchors[0].point; },
         false},
        {"open", [](VectorPath& p) { p.closed = false; }, false},
        {"with a subpath", [](VectorPath& p) { p.subpaths.push_back(p.anchors); }, false},
        {"one anchor fewer", [](VectorPath& p) { p.anchors.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so one change never carries over into the next.
        VectorPath p = rr;
        c.change(p);
        EXPECT_EQ(p.detect_rect().has_value(), c.still) << c.what;
    }
    // Starting at the top-right corner is not what rect builds.
    VectorPath turned = VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1);
    // Rotating by one keeps the same outline but makes (10, 0) the first anchor.
    std::rotate(turned.anchors.begin(), turned.anchors.begin() + 1, turned.anchors.end());
    EXPECT_FALSE(turned.detect_rect());
}

TEST(VectorPathRects, SetCornerRadiusRebuildsOverTheAnchorBox) {
    VectorPath rr = VectorPath::round_rect({0, 0}, {100, 40}, 10, std::nullopt, std::nullopt, 1);
    // A distinctive value, to show that the rebuild replaces the geometry and leaves this field
    // alone.
    rr.seq = 7;
    rr.set_corner_radius(0);
    EXPECT_EQ(rr.anchors.size(), 4u);
    EXPECT_EQ(rr.detect_rect(), 0);
    EXPECT_EQ(rr.seq, 7u);
    // The box of the points of any path, subpaths dropped, closed.
    VectorPath open = stroked_line({plain({0, 0}), {{50, 30}, Point{0, 100}, std::nullopt}}, 1);
    open.subpaths.push_back({plain({-100, -100}), plain({1, 1}), plain({2, 2})});
    open.set_corner_radius(5);
    EXPECT_TRUE(open.closed);
    EXPECT_TRUE(open.subpaths.empty());
    EXPECT_EQ(open.detect_rect(), 5);
    EXPECT_EQ(open.anchors[1].point, (Point{45, 0}));
    // Without anchors there is no box to rebuild over, so the call must change nothing, not even
    // drop the subpath or close the path.
    VectorPath empty = stroked_line({}, 1);
    empty.subpaths.push_back({plain({1, 1})});
    const VectorPath before = empty;
    empty.set_corner_radius(3);
    EXPECT_EQ(empty, before);
}

TEST(VectorPathBez, AppendContourFollowsTheHandleRules) {
    BezPath b;
    // An empty contour adds no elements at all, and a single anchor adds only its MoveTo, with no
    // ClosePath even though closing was requested.
    document::append_contour(b, {}, true);
    EXPECT_TRUE(b.empty());
    const std::vector<Anchor> one = {plain({1, 1})};
    document::append_contour(b, one, true);
    EXPECT_EQ(b, BezPath({{geom::ElKind::MoveTo, {{1, 1}}}}));

    // A segment is a cubic as soon as its start has an outgoing handle or its end an incoming one;
    // the side without a handle uses its own anchor point as control. Closing from (10, 10) to (0,
    // 0) thus gets the controls (10, 10) and (-1, -1).
    const std::vector<Anchor> a = {{{0, 0}, Point{-1, -1}, Point{0, 5}},
                                   plain({10, 0}),
                                   {{10, 10}, Point{10, 7}, std::nullopt}};
    BezPath c;
    document::append_contour(c, a, true);
    using K = geom::ElKind;
    const BezPath want({{K::MoveTo, {{0, 0}}},
                        {K::CurveTo, {{0, 5}, {10, 0}, {10, 0}}},    // A has handle_out
                        {K::CurveTo, {{10, 0}, {10, 7}, {10, 10}}},  // B has handle_in only
                        {K::CurveTo, {{10, 10}, {-1, -1}, {0, 0}}},  // closing, first's handle_in
                        {K::ClosePath, {}}});
    EXPECT_EQ(c, want);
    // The closing segment is added even when the last point repeats the first.
    BezPath d;
    document::append_contour(d, std::vector<Anchor>{plain({0, 0}), plain({5, 0}), plain({0, 0})},
                             true);
    // MoveTo, two drawn segments, the zero-length closing segment and ClosePath.
    EXPECT_EQ(d.size(), 5u);
}

// The box is read off the anchors without building the curve; it must be the built curve's.
TEST(VectorPathBez, BoundsAreThoseOfTheBuiltCurve) {
    const Anchor bulge_out{{0, 0}, std::nullopt, Point{5, -40}};
    const Anchor bulge_in{{10, 0}, Point{5, 40}, std::nullopt};
    struct Case {
        const char* name;
        std::vector<Anchor> anchors;
        bool closed;
        std::vector<std::vector<Anchor>> subpaths;
        // Left empty, it only skips the second check; it does not claim that bounds() is empty.
        std::optional<geom::Rect> want;  // when the built curve's box is not enough to say it
    };
    // Several cases come in pairs that differ in one respect. The incoming handle at (-50, -50) on
    // the first anchor is ignored while the path is open and counts once it is closed. A NaN in
    // that same unused place must likewise leave the box of an open path intact.
    const std::vector<Case> cases = {
        {"no anchors", {}, true, {}, std::nullopt},
        {"one anchor", {plain({3, 4})}, false, {}, geom::Rect{3, 4, 3, 4}},
        {"straight, open", {plain({0, 0}), plain({10, 5})}, false, {}, geom::Rect{0, 0, 10, 5}},
        {"handle_out bulges past the points", {bulge_out, plain({10, 0})}, false, {}, std::nullopt},
        {"handle_in bulges past the points", {plain({0, 0}), bulge_in}, false, {}, std::nullopt},
        // The first anchor's handle_in shapes only the closing segment.
        {"open path ignores the first handle_in", {{{0, 0}, Point{-50, -50}, std::nullopt}, plain({10, 0})}, false,
         {}, geom::Rect{0, 0, 10, 0}},
        {"closing segment uses it", {{{0, 0}, Point{-50, -50}, std::nullopt}, plain({10, 0})}, true, {}, std::nullopt},
        {"subpaths only", {}, false, {{plain({2, 2}), plain({4, 2}), plain({4, 6})}}, geom::Rect{2, 2, 4, 6}},
        {"subpath beside the contour", {plain({0, 0}), plain({1, 1})}, false, {{plain({-5, 3}), plain({-4, 9})}},
         geom::Rect{-5, 0, 1, 9}},
        {"a handle not finite", {{{0, 0}, std::nullopt, Point{kNan, 1}}, plain({10, 0})}, false, {}, std::nullopt},
        {"an unused handle not finite", {{{0, 0}, Point{kNan, 1}, std::nullopt}, plain({10, 0})}, false, {},
         geom::Rect{0, 0, 10, 0}},
        {"a point not finite", {plain({0, 0}), plain({kNan, 0})}, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        VectorPath p = stroked_line(c.anchors, 1);
        p.closed = c.closed;
        p.subpaths = c.subpaths;
        const std::optional<geom::Rect> built = geom::bounding_box(p.to_bez());
        // Agreement with the built curve alone would miss an error shared by both, so cases with a
        // known box are also pinned to it.
        EXPECT_EQ(p.bounds(), built) << c.name;
        if (c.want) EXPECT_EQ(p.bounds(), c.want) << c.name;
    }
    // The bulges reach the curves' extremes, not the handles.
    VectorPath bulge = stroked_line({bulge_out, plain({10, 0})}, 1);
    ASSERT_TRUE(bulge.bounds());
    // The curve's height is -40 · 3t(1-t)², which peaks at t = 1/3 with about -17.8: well past the
    // anchors at 0, yet far short of the handle at -40.
    EXPECT_LT(bulge.bounds()->y0, -10);
    EXPECT_GT(bulge.bounds()->y0, -40);
}

TEST(VectorPathBez, PathsFromBezContoursAndClosing) {
    BezPath lone;
    // A MoveTo with nothing drawn after it makes no path.
    lone.move_to({3, 3});
    EXPECT_TRUE(document::paths_from_bez(lone, std::nullopt).empty());
    EXPECT_FALSE(document::compound_path_from_bez(BezPath{}, std::nullopt));

    BezPath sq = geom::rect_path({0, 0, 10, 10});
    // Puts an explicit line back to the start just before the final ClosePath. Reading must fold
    // that repeated point into the first anchor, giving four anchors and not five.
    sq.elements_mut().insert(sq.elements_mut().end() - 1, {geom::ElKind::LineTo, {{0, 0}}});
    const auto fill = document::FillStyle::solid(document::paint_srgb(0, 0, 255));
    const auto paths = document::paths_from_bez(sq, fill);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].anchors.size(), 4u);
    EXPECT_TRUE(paths[0].closed);
    EXPECT_EQ(paths[0].fill, fill);
    EXPECT_FALSE(paths[0].stroke_on);
    EXPECT_EQ(paths[0].stroke_width, 1);

    // Two squares: one compound path with one subpath.
    BezPath two = geom::rect_path({0, 0, 10, 10});
    two.append(geom::rect_path({2, 2, 4, 4}));
    const auto compound = document::compound_path_from_bez(two, std::nullopt);
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->anchors.size(), 4u);
    ASSERT_EQ(compound->subpaths.size(), 1u);
    EXPECT_EQ(compound->subpaths[0][0].point, (Point{2, 2}));
    // Written back with explicit closing lines: the same polygons.
    EXPECT_EQ(geom::flatten(compound->to_bez()), geom::flatten(two));
}

TEST(VectorPathBez, CurvesSurviveTheRoundTrip) {
    // A quadratic read into anchors and written back is the same curve, as a cubic.
    BezPath q;
    q.move_to({0, 0});
    q.quad_to({50, 80}, {100, 0});
    const auto paths = document::paths_from_bez(q, std::nullopt);
    ASSERT_EQ(paths.size(), 1u);
    const BezPath back = paths[0].to_bez();
    // Element 0 is the MoveTo. The cubic's controls lie two thirds of the way from each end to the
    // quadratic's, here near (33.3, 53.3) and (66.7, 53.3). That keeps the parameter as well as
    // the shape, so samples can be compared pair by pair.
    ASSERT_EQ(back.elements()[1].kind, geom::ElKind::CurveTo);
    const auto s0 = samples(q), s1 = samples(back);
    ASSERT_EQ(s0.size(), s1.size());
    for (std::size_t i = 0; i < s0.size(); ++i) EXPECT_LT((s0[i] - s1[i]).hypot(), 1e-12);

    // A closed contour whose last curve returns to the start: the start anchor takes its handle.
    BezPath loop;
    loop.move_to({0, 0});
    loop.curve_to({10, -10}, {20, -10}, {30, 0});
    loop.curve_to({20, 10}, {10, 10}, {0, 0});
    loop.close_path();
    const auto lp = document::paths_from_bez(loop, std::nullopt);
    ASSERT_EQ(lp.size(), 1u);
    ASSERT_EQ(lp[0].anchors.size(), 2u);
    EXPECT_EQ(lp[0].anchors[0].handle_in, (Point{10, 10}));
    // Exact equality also shows that no extra zero-length closing segment is written after the
    // last curve.
    EXPECT_EQ(lp[0].to_bez(), loop);
}

TEST(VectorPathDecorations, ArrowheadsNeedAnOpenStrokedPath) {
    // The width of 0.2 lies below the size floor on purpose, so the heads are measured at 0.5.
    VectorPath p = stroked_line({plain({0, 0}), plain({100, 0})}, 0.2);
    p.arrow_start = 1;
    p.arrow_end = 1;
    const auto heads = p.arrowheads();
    ASSERT_EQ(heads.size(), 2u);
    // Size max(0.2, 0.5): 4 long, 3 wide, the tip on the path's end.
    const geom::Rect end = *geom::bounding_box(heads[1]);
    EXPECT_NEAR(end.width(), 4, 1e-12);
    EXPECT_NEAR(end.height(), 3, 1e-12);
    EXPECT_NEAR(end.x1, 100, 1e-12);
    // The start head comes first in the list and points away from the line, so its body covers x
    // from 0 to 4.
    const geom::Rect start = *geom::bounding_box(heads[0]);
    EXPECT_NEAR(start.x0, 0, 1e-12);
    EXPECT_NEAR(start.x1, 4, 1e-12);

    struct Case {
        const char* what;
        std::function<void(VectorPath&)> change;
    };
    // Each change alone is enough to suppress both heads. With the two anchors on the same spot
    // there is no direction to point along.
    for (const Case& c :
         {Case{"closed", [](VectorPath& v) { v.closed = true; }},
          Case{"stroke off", [](VectorPath& v) { v.stroke_on = false; }},
          Case{"one anchor", [](VectorPath& v) { v.anchors.pop_back(); }},
          Case{"no kinds", [](VectorPath& v) { v.arrow_start = v.arrow_end = 0; }},
          Case{"unknown kind", [](VectorPath& v) { v.arrow_start = v.arrow_end = 9; }},
          Case{"reference on the tip",
               [](VectorPath& v) { v.anchors[1].point = v.anchors[0].point; }}}) {
        VectorPath v = p;
        c.change(v);
        EXPECT_TRUE(v.arrowheads().empty()) << c.what;
    }
    // The reference point comes from the handles first: the end arrow points along the handle.
    VectorPath curved = p;
    // With the start arrow off, the end arrow becomes entry 0. Its handle sits straight above the
    // tip, so the head points down and its length of 4 lies along y; aiming from the other anchor
    // would give a height of 3.
    curved.arrow_start = 0;
    curved.anchors[1].handle_in = Point{100, -50};
    const geom::Rect down = *geom::bounding_box(curved.arrowheads().at(0));
    EXPECT_NEAR(down.y1, 0, 1e-12);
    EXPECT_NEAR(down.height(), 4, 1e-12);
}

TEST(VectorPathDecorations, ArrowShapesBySize) {
    const Point tip{10, 10}, dir{1, 0};
    struct Case {
        std::uint8_t kind;
        geom::Rect box;  // for size 2
    };
    // At size 2, kind 1 reaches 16 back from the tip and is 12 wide, or 8 and 6 times the size.
    // Kinds 2 and 3 are centred on the tip and extend 5 each way; kind 4 is a thin bar across the
    // direction, 3 by 16.
    for (const Case& c : {Case{1, {-6, 4, 10, 16}}, Case{2, {5, 5, 15, 15}},
                          Case{3, {5, 5, 15, 15}}, Case{4, {8.5, 2, 11.5, 18}}}) {
        const auto s = document::arrow_shape(c.kind, tip, dir, 2);
        // The cast makes the kind print as a number, since a std::uint8_t is normally streamed as
        // a character.
        ASSERT_TRUE(s) << int(c.kind);
        const geom::Rect b = *geom::bounding_box(*s);
        EXPECT_NEAR(b.x0, c.box.x0, 1e-9) << int(c.kind);
        EXPECT_NEAR(b.y0, c.box.y0, 1e-9) << int(c.kind);
        EXPECT_NEAR(b.x1, c.box.x1, 1e-9) << int(c.kind);
        EXPECT_NEAR(b.y1, c.box.y1, 1e-9) << int(c.kind);
    }
    EXPECT_FALSE(document::arrow_shape(0, tip, dir, 2));
    EXPECT_FALSE(document::arrow_shape(5, tip, dir, 2));
}

TEST(VectorPathDecorations, ShadowSilhouette) {
    // A stroke as thin as 0.05 casts no shadow.
    VectorPath line = stroked_line({plain({0, 0}), plain({100, 0})}, 0.05);
    EXPECT_TRUE(document::path_shadow_silhouette(line).empty());
    line.stroke_width = 4;
    line.cap = 1;  // butt
    // Length 100 times width 4. The absolute value keeps the check independent of the outline's
    // winding; with square caps the length becomes 104, hence 416.
    EXPECT_NEAR(std::abs(geom::signed_area(document::path_shadow_silhouette(line))), 400, 1e-9);
    line.cap = 2;  // square: 2 more at each end
    EXPECT_NEAR(std::abs(geom::signed_area(document::path_shadow_silhouette(line))), 416, 1e-9);
    line.stroke_on = false;
    EXPECT_TRUE(document::path_shadow_silhouette(line).empty());
    // A filled path casts its area, whatever its stroke.
    const VectorPath filled =
        VectorPath::rect({0, 0}, {10, 10}, document::FillStyle::solid({}), color::Hsva{}, 30);
    EXPECT_EQ(document::path_shadow_silhouette(filled), filled.to_bez());
    // Damaged coordinates cast nothing rather than reaching the stroker.
    line.stroke_on = true;
    line.anchors[1].point.x = kNan;
    EXPECT_TRUE(document::path_shadow_silhouette(line).empty());
}

TEST(VectorPathEdits, MapPointsAndFlatAnchorIndex) {
    VectorPath p = VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1);
    p.anchors[0].handle_out = Point{1, 1};
    p.subpaths = {{plain({2, 2}), plain({3, 3})}, {plain({4, 4})}};
    p.orig_anchors = std::vector<Anchor>{plain({5, 5})};
    p.shape = document::LiveShape{};
    // The two axes are changed differently, so swapped coordinates would show. The map must reach
    // handles, subpaths and orig_anchors too, and it returns a new path: the checks on p further
    // down still see the old points.
    const VectorPath m = p.map_points([](Point q) { return Point{q.x * 2, q.y + 1}; });
    EXPECT_EQ(m.anchors[1].point, (Point{20, 1}));
    EXPECT_EQ(m.anchors[0].handle_out, (Point{2, 2}));
    EXPECT_EQ(m.subpaths[1][0].point, (Point{8, 5}));
    EXPECT_EQ((*m.orig_anchors)[0].point, (Point{10, 6}));
    // Mapping drops the live shape that was set on the source.
    EXPECT_FALSE(m.shape);
    EXPECT_EQ(m.stroke_width, p.stroke_width);

    // Flat indices run through the path's own anchors first, 0 to 3, then each subpath in turn: 4
    // and 5, then 6. An index past the end gives null.
    ASSERT_NE(p.anchor_mut(4), nullptr);
    EXPECT_EQ(p.anchor_mut(4)->point, (Point{2, 2}));
    EXPECT_EQ(p.anchor_mut(6)->point, (Point{4, 4}));
    EXPECT_EQ(p.anchor_mut(7), nullptr);
    // The pointer leads into the path's own storage, so a write through it lands in the subpath.
    p.anchor_mut(5)->point = {9, 9};
    EXPECT_EQ(p.subpaths[0][1].point, (Point{9, 9}));
}

TEST(VectorPathBez, QuadBezIsAClosedPolygon) {
    // Equality is by element, so the starting corner, the direction and the closing without an
    // extra line back must all match rect_path.
    const BezPath q = document::quad_bez({Point{0, 0}, Point{4, 0}, Point{4, 3}, Point{0, 3}});
    EXPECT_EQ(q, geom::rect_path({0, 0, 4, 3}));
}
