/*
 * Checks how a point on the page becomes a hit on an object and then a selection. The tests climb
 * in layers: the distance to an outline, a hit on a single object, the search through the whole
 * stack, and last the clicks and marquees that change the document. The builders at the top make
 * objects with little more than geometry and paint. Many of the probes lie exactly on a limit or
 * just past it, so swapping a strict comparison for a loose one in the tools shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "model/document.h"
#include "tools/tools.h"

namespace {

using document::Anchor;
using document::Document;
using document::FillStyle;
using document::Group;
using document::ImageObject;
using document::Object;
using document::ParagraphText;
using document::VectorPath;
using geom::Point;

const FillStyle kRed = FillStyle::solid(color::Hsva::from_srgb(255, 0, 0));
const color::Hsva kBlack = color::Hsva::from_srgb(0, 0, 0);
// The expected distance when an outline has no segment to measure to.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A polygon path through the points.
VectorPath poly(std::vector<Point> pts, bool closed, std::optional<FillStyle> fill, bool stroked,
                double width = 1.0) {
    // The rectangle only supplies a path with its fill and width set; its corners are thrown away
    // and replaced by the given points, joined by straight lines since they have no handles.
    VectorPath p = VectorPath::rect({0, 0}, {1, 1}, fill, std::nullopt, width);
    p.anchors.clear();
    for (Point q : pts) p.anchors.push_back(Anchor{q, std::nullopt, std::nullopt});
    p.closed = closed;
    // Set apart from the width, so a path can have a width and still show no stroke.
    p.stroke_on = stroked;
    return p;
}

VectorPath square(double x0, double y0, double x1, double y1, std::optional<FillStyle> fill, bool stroked,
                  double width = 1.0) {
    // The corners run in a fixed direction, which the ring test relies on when it adds a hole
    // running the other way.
    return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, fill, stroked, width);
}

// Only the size is given and no pixels, so the box runs from (x, y) to (x + w, y + h).
ImageObject image(double x, double y, std::uint32_t w, std::uint32_t h) {
    ImageObject i;
    i.image.width = w;
    i.image.height = h;
    i.xform = geom::Affine::translate(x, y);
    return i;
}

ParagraphText frame(bool body, double x, double y, double w, double h) {
    ParagraphText f;
    if (body) f.frame.kind = document::FrameKind::Page{w};
    else f.frame.kind = document::FrameKind::Box{w};
    f.frame.height = h;
    f.xform = geom::Affine::translate(x, y);
    return f;
}

Group group_of(std::vector<Object> children, std::optional<VectorPath> clip = std::nullopt) {
    Group g;
    g.children = std::move(children);
    g.clip = std::move(clip);
    return g;
}

TEST(DistToOutline, SegmentsAndClosingLines) {
    geom::BezPath move_only;
    move_only.move_to({3, 4});
    EXPECT_EQ(tools::dist_to_outline(move_only, {0, 0}), kInf);
    EXPECT_EQ(tools::dist_to_outline(geom::BezPath{}, {0, 0}), kInf);

    // An open L, then closed: the closing line only counts once the path is closed.
    geom::BezPath l;
    l.move_to({0, 0});
    l.line_to({10, 0});
    l.line_to({10, 10});
    // The nearest line is the one along y = 0, 5 away; the upright one at x = 10 is 8 away.
    EXPECT_NEAR(tools::dist_to_outline(l, {2, 5}), 5.0, 1e-12);
    l.close_path();
    // Closing adds the diagonal from (10, 10) back to (0, 0), about 2.12 from the probe and so
    // nearer than the other two.
    EXPECT_NEAR(tools::dist_to_outline(l, {2, 5}), std::abs(2.0 - 5.0) / std::sqrt(2.0), 1e-12);
}

TEST(DistToOutline, CurvesWithinTheAccuracy) {
    // Against a dense sampling of the same curve: the result is never above the sampled minimum
    // by more than the accuracy and never below the true minimum.
    geom::BezPath c;
    c.move_to({0, 0});
    c.curve_to({30, -60}, {90, 80}, {120, 0});
    c.quad_to({160, 60}, {200, 0});
    const geom::Point probes[] = {{60, 0}, {60, 40}, {150, 30}, {-20, -20}, {100, 100}, {180, 10}};
    const auto segs = geom::segments(c);
    for (Point q : probes) {
        // The brute-force minimum over 200001 points on each segment is fine enough to stand in
        // for the true distance within the 0.001 allowed below.
        double sampled = kInf;
        for (const auto& s : segs)
            for (int i = 0; i <= 200000; ++i) sampled = std::min(sampled, (s.eval(i / 200000.0) - q).hypot());
        SCOPED_TRACE(testing::Message() << q.x << "," << q.y);
        const double got = tools::dist_to_outline(c, q);
        EXPECT_LE(got, sampled + 0.001);
        EXPECT_GE(got, sampled - 0.001);
    }
}

TEST(HitObject, Paths) {
    struct Case {
        const char* what;
        VectorPath path;
        Point at;
        bool hit;
    };
    const double t = 4;
    // A fill counts inside a closed path and within t of its outline. A stroke reaches t plus half
    // its width, with the width taken as at least 1: 0.4 gives 4 + 0.5 = 4.5, 6 gives 7 and 10
    // gives 9. An open filled path is hit only near its drawn lines, so (50, 2) misses although it
    // is 2 from the gap between the ends. A single anchor has no segment and can't be hit even on
    // the spot. The diamond's corner probe lies inside its bounding box but about 28 from its
    // edge.
    const Case cases[] = {
        {"filled closed, inside", square(0, 0, 100, 100, kRed, false), {50, 50}, true},
        {"filled closed, outside within t", square(0, 0, 100, 100, kRed, false), {104, 50}, true},
        {"filled closed, outside beyond t", square(0, 0, 100, 100, kRed, false), {104.01, 50}, false},
        {"filled open, interior", poly({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false, kRed, false), {50, 50},
         false},
        {"filled open, near the outline", poly({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false, kRed, false),
         {3, 50}, true},
        {"filled open, across the open side", poly({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false, kRed, false),
         {50, 2}, false},
        {"unfilled unstroked, on the outline", square(0, 0, 100, 100, std::nullopt, false), {0, 50}, false},
        {"stroke 0.4, at t + 0.5", poly({{0, 0}, {100, 0}}, false, std::nullopt, true, 0.4), {50, 4.5}, true},
        {"stroke 0.4, beyond t + 0.5", poly({{0, 0}, {100, 0}}, false, std::nullopt, true, 0.4), {50, 4.51}, false},
        {"stroke 6, at t + 3", poly({{0, 0}, {100, 0}}, false, std::nullopt, true, 6), {50, -7}, true},
        {"stroke 6, beyond t + 3", poly({{0, 0}, {100, 0}}, false, std::nullopt, true, 6), {50, -7.01}, false},
        {"stroke NaN counts as 1", poly({{0, 0}, {100, 0}}, false, std::nullopt, true, std::nan("")), {50, 4.5},
         true},
        {"filled and stroked, inside", square(0, 0, 100, 100, kRed, true, 10), {50, 50}, true},
        {"filled and stroked, within the half width", square(0, 0, 100, 100, kRed, true, 10), {108.9, 50}, true},
        {"no anchors", poly({}, true, kRed, true), {0, 0}, false},
        {"one anchor, on it", poly({{5, 5}}, false, std::nullopt, true), {5, 5}, false},
        {"diamond, inside", poly({{50, 0}, {100, 50}, {50, 100}, {0, 50}}, true, kRed, false), {50, 50}, true},
        {"diamond, box corner", poly({{50, 0}, {100, 50}, {50, 100}, {0, 50}}, true, kRed, false), {5, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tools::hit_object(Object(c.path), c.at.x, c.at.y, t), c.hit);
    }
}

TEST(HitObject, BrushCountsAsAStroke) {
    VectorPath p = poly({{0, 0}, {100, 0}}, false, std::nullopt, false, 2);
    EXPECT_FALSE(tools::hit_object(Object(p), 50, 1, 4));
    // Having a brush is what counts, not its number, so brush 0 makes the path hittable. The reach
    // is then 4 + 2 / 2 = 5.
    p.brush = 0;
    EXPECT_TRUE(tools::hit_object(Object(p), 50, 5, 4));
    EXPECT_FALSE(tools::hit_object(Object(p), 50, 5.01, 4));
}

TEST(HitObject, CurvedSubpathIsPartOfTheFill) {
    // A ring: the hole is a subpath running the other way, so the non-zero rule leaves it empty.
    VectorPath ring = square(0, 0, 100, 100, kRed, false);
    // These corners go down first, where square goes across first, so the windings cancel inside
    // the hole.
    ring.subpaths.push_back({Anchor{{30, 30}}, Anchor{{30, 70}}, Anchor{{70, 70}}, Anchor{{70, 30}}});
    // The tolerance is 1 rather than 4 here, and the centre is 20 from the hole's edge, so only
    // the fill rule decides that probe.
    EXPECT_TRUE(tools::hit_object(Object(ring), 10, 10, 1));
    EXPECT_FALSE(tools::hit_object(Object(ring), 50, 50, 1));
    EXPECT_TRUE(tools::hit_object(Object(ring), 50, 30.5, 1));  // near the hole's edge
}

TEST(HitObject, Groups) {
    const Object child = square(0, 0, 40, 40, kRed, false);
    const Object other = square(60, 0, 100, 40, kRed, false);
    struct Case {
        const char* what;
        Group g;
        Point at;
        bool hit;
    };
    // A group is hit through its children. The gap probe at x = 50 is 10 from either child, beyond
    // the tolerance of 4. A closed clip must also contain the point, though it needs no paint of
    // its own, and the probe at x = 35 fails because the clip ends at 30 while the child goes on
    // to 40. An open clip lets nothing through.
    const Case cases[] = {
        {"on a child", group_of({child, other}), {70, 20}, true},
        {"between children", group_of({child, other}), {50, 20}, false},
        {"open clip, on a child", group_of({child}, poly({{-10, -10}, {50, -10}, {50, 50}}, false, std::nullopt, false)),
         {20, 20}, false},
        {"closed clip, inside on a child", group_of({child}, square(10, 10, 30, 30, std::nullopt, false)), {20, 20},
         true},
        {"closed clip, on a child outside the clip", group_of({child}, square(10, 10, 30, 30, std::nullopt, false)),
         {35, 20}, false},
        {"closed clip, inside the clip off the children",
         group_of({child}, square(-50, -50, 150, 150, std::nullopt, false)), {50, 80}, false},
        {"nested group", group_of({Object(group_of({child}))}), {20, 20}, true},
        {"empty group", group_of({}), {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tools::hit_object(Object(c.g), c.at.x, c.at.y, 4), c.hit);
    }
}

TEST(HitObject, BoxObjectsWithTheToleranceAround) {
    const Object img = image(10, 20, 100, 50);  // box (10, 20)-(110, 70)
    const double t = 4;
    struct Case {
        Point at;
        bool hit;
    };
    // The box grown by t includes its left and top edges and excludes its right and bottom ones: x
    // = 6 hits and x = 114 misses.
    const Case cases[] = {
        {{10 - t, 40}, true}, {{10 - t - 0.001, 40}, false}, {{110 + t, 40}, false}, {{110 + t - 0.001, 40}, true},
        {{50, 20 - t}, true}, {{50, 70 + t}, false},       {{60, 45}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(tools::hit_object(img, c.at.x, c.at.y, t), c.hit);
    }
    // A zero-size picture is hit only within the tolerance of its point.
    const Object dot = image(50, 50, 0, 0);
    // The grown box of the point (50, 50) runs from 46 up to, but not including, 54, which is why
    // the next probe at x = 54 misses.
    EXPECT_TRUE(tools::hit_object(dot, 47, 53, t));
    EXPECT_FALSE(tools::hit_object(dot, 54, 50, t));
    // A rotated picture is hit through its page box.
    ImageObject turned = image(0, 0, 100, 100);
    // The turn comes first and the move second, so the corner at the origin lands on (100, 0) and
    // the page box spans roughly 29 to 171 across and 0 to 141 down.
    turned.xform = geom::Affine::translate(100, 0) * geom::Affine::rotate(std::numbers::pi / 4);
    EXPECT_TRUE(tools::hit_object(Object(turned), 100, 5, t));
    EXPECT_FALSE(tools::hit_object(Object(turned), 200, 5, t));
}

// The search takes the topmost real hit first, and only if there is none does it look for an
// object whose plain box holds the point. Body frames are passed over both times, otherwise the
// one on top would catch nearly every click here.
TEST(ObjectAt, TopmostThenBoxesSkippingBodyFrames) {
    Document d;
    d.objects.emplace_back(square(0, 0, 100, 100, kRed, false));            // 0
    d.objects.emplace_back(square(50, 50, 150, 150, kRed, false));          // 1
    d.objects.emplace_back(square(200, 0, 300, 100, std::nullopt, false));  // 2: invisible
    d.objects.emplace_back(frame(true, 0, 0, 400, 400));                    // 3: body frame on top
    struct Case {
        Point at;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {{75, 75}, 1},             // both hit: the upper one
        {{10, 10}, 0},
        {{250, 50}, 2},            // second pass: inside the box of an invisible path
        {{300, 50}, std::nullopt}, // the box excludes its right edge; the body frame is skipped
        {{350, 350}, std::nullopt},
        {{152, 100}, 1},           // within the tolerance outside its outline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(tools::object_at(d, c.at.x, c.at.y, 4), c.want);
    }
    EXPECT_EQ(tools::object_at(Document{}, 0, 0, 4), std::nullopt);
}

TEST(SelectAt, ClicksAndToggles) {
    struct Case {
        const char* what;
        std::vector<std::size_t> selection;
        std::optional<std::size_t> primary;
        bool toggle;
        Point at;
        std::vector<std::size_t> want;
        std::optional<std::size_t> want_primary;
    };
    // An object toggled on is appended and becomes the primary: {1} turns into {1, 0} with primary
    // 0. After one is toggled off, the last entry left is the primary. Empty space clears the
    // selection on a plain click but changes nothing on a toggle.
    const Case cases[] = {
        {"click selects only", {0, 1}, 1, false, {10, 10}, {0}, 0},
        {"click on empty space empties", {0, 1}, 1, false, {500, 500}, {}, std::nullopt},
        {"toggle adds", {1}, 1, true, {10, 10}, {1, 0}, 0},
        {"toggle removes, the last left becomes primary", {0, 1, 2}, 2, true, {10, 10}, {1, 2}, 2},
        {"toggle off the only selected empties", {0}, 0, true, {10, 10}, {}, std::nullopt},
        {"toggle on empty space keeps", {0, 1}, 0, true, {500, 500}, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        d.objects.emplace_back(square(0, 0, 100, 100, kRed, false));
        d.objects.emplace_back(square(200, 0, 300, 100, kRed, false));
        d.objects.emplace_back(square(0, 200, 100, 300, kRed, false));
        d.selection = c.selection;
        d.primary = c.primary;
        // Filled beforehand so that clearing can be seen. The anchor choice must go whenever the
        // selection changes.
        d.selected_anchors = {1, 2};
        tools::select_at(d, c.toggle, c.at.x, c.at.y, 4);
        EXPECT_EQ(d.selection, c.want);
        EXPECT_EQ(d.primary, c.want_primary);
        // True only for the toggle on empty space, the one case where the anchors must survive.
        const bool unchanged = c.toggle && c.selection == c.want;
        EXPECT_EQ(d.selected_anchors.empty(), !unchanged);
    }
}

TEST(MarqueeSelect, WhollyInsideInStackingOrder) {
    Document d;
    d.objects.emplace_back(square(10, 10, 20, 20, kRed, false));   // 0
    d.objects.emplace_back(frame(true, 0, 0, 50, 50));              // 1: body frame, inside
    d.objects.emplace_back(square(30, 30, 60, 60, kRed, false));   // 2: sticks out
    d.objects.emplace_back(image(40, 40, 0, 0));                    // 3: zero size, inside
    d.objects.emplace_back(square(0, 0, 50, 50, kRed, false));     // 4: the rectangle itself

    d.selected_anchors = {3};
    // The corners are given from bottom right to top left, so the tool has to sort them. Object 4
    // fills the rectangle exactly and still counts as inside, while object 2 reaches 60 and
    // doesn't.
    tools::marquee_select(d, false, 50, 50, 0, 0);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{0, 3, 4}));
    // The primary is the topmost object found.
    EXPECT_EQ(d.primary, 4u);
    EXPECT_TRUE(d.selected_anchors.empty());

    // Adding keeps the old entries first and repeats none.
    d.selection = {2, 4};
    tools::marquee_select(d, true, 0, 0, 25, 25);
    // Only object 0 fits between 0 and 25. It goes after the old entries although it lies beneath
    // them, and it takes over as primary.
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{2, 4, 0}));
    EXPECT_EQ(d.primary, 0u);

    // An empty result without add clears the primary too.
    tools::marquee_select(d, false, 500, 500, 600, 600);
    EXPECT_TRUE(d.selection.empty());
    EXPECT_EQ(d.primary, std::nullopt);
}

}  // namespace
