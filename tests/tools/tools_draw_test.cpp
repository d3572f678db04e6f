/*
 * Drives the pen, brush and shape tools through whole gestures on a small page and checks the path
 * that each adds to the document. A gesture builds up inside the tool's own state object; finish,
 * or a pen click that closes the path, puts the result on top of the document and alone in the
 * selection. The tool tests start from page_with_defaults, whose single selected object and next
 * number 40 are what expect_committed measures against. The Simplify test calls the smoothing and
 * point-dropping functions directly, on point lists short enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/document.h"
#include "tools/tool_states.h"
#include "tools/tools.h"

namespace {

using document::Anchor;
using document::Document;
using document::VectorPath;
using geom::Point;

const document::FillStyle kRed = document::FillStyle::solid(color::Hsva::from_srgb(255, 0, 0));

// One object is already present and selected, so a commit has to replace the selection rather than
// fill an empty one. The number 40 is repeated literally in expect_committed, so the two must
// change together.
Document page_with_defaults() {
    Document d;
    d.current_fill = kRed;
    d.current_stroke = color::Hsva::from_srgb(0, 0, 255);
    d.current_stroke_width = 3;
    d.current_dash = 1;
    d.next_seq = 40;
    d.objects.emplace_back(VectorPath::rect({0, 0}, {1, 1}, std::nullopt, std::nullopt, 1));
    d.select_only(0);
    return d;
}

// The last object must be a path, as the pointer is dereferenced unchecked. The reference points
// into the document, so it shouldn't be held across a change to the objects.
const VectorPath& last_path(const Document& d) { return *d.objects.back().get_if<VectorPath>(); }

// The committed path is on top, numbered, alone in the selection.
void expect_committed(const Document& d, std::size_t count_before) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller carries
    // on with its own checks.
    ASSERT_EQ(d.objects.size(), count_before + 1);
    EXPECT_EQ(d.objects.back().seq(), 40u);
    EXPECT_EQ(d.next_seq, 41u);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{d.objects.size() - 1}));
    EXPECT_EQ(d.primary, d.objects.size() - 1);
}

// Drops the handles, so comparisons through this helper look at positions alone.
std::vector<Point> points_of(const std::vector<Anchor>& anchors) {
    std::vector<Point> out;
    for (const Anchor& a : anchors) out.push_back(a.point);
    return out;
}

TEST(Pen, ClicksBuildAPathAndCloseNearTheFirstAnchor) {
    const double zoom = 2;  // 8 pixels are 4 points
    struct Case {
        const char* what;
        std::vector<Point> clicks;
        bool committed;
        bool closed;
        std::size_t anchors;
    };
    // Closing needs at least two anchors and a distance below 8 / 2 = 4 points, so 3.9 closes and
    // exactly 4 adds an anchor. The closing click adds no anchor of its own: three clicks leave
    // two anchors, and five leave four.
    const Case cases[] = {
        {"a click near the first anchor of one anchor adds one", {{0, 0}, {3, 0}}, false, false, 2},
        {"two anchors, then near the first: closes", {{0, 0}, {100, 0}, {3.9, 0}}, true, true, 2},
        {"three anchors, then 4 points away: adds", {{0, 0}, {100, 0}, {100, 100}, {4, 0}}, false, false, 4},
        {"four anchors, then on the first: closes", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_with_defaults();
        tools::PenState pen;
        for (Point p : c.clicks) pen.click(d, p.x, p.y, zoom);
        if (c.committed) {
            EXPECT_FALSE(pen.path.has_value());
            expect_committed(d, 1);
            const VectorPath& p = last_path(d);
            EXPECT_EQ(p.closed, c.closed);
            EXPECT_EQ(p.anchors.size(), c.anchors);
            EXPECT_EQ(p.fill, kRed);
            EXPECT_TRUE(p.stroke_on);
            EXPECT_EQ(p.stroke, *d.current_stroke);
            EXPECT_EQ(p.stroke_width, 3);
            // Dash choice 1 at stroke width 3 comes out as this pattern; the brush and shape tests
            // expect the same one.
            EXPECT_EQ(p.dash, (std::vector<double>{9, 6}));
            for (const Anchor& a : p.anchors) EXPECT_FALSE(a.handle_in || a.handle_out);
        } else {
            // Until the path is closed or finished it lives only in the pen, and the document
            // still holds just its first object.
            ASSERT_TRUE(pen.path.has_value());
            EXPECT_EQ(pen.path->anchors.size(), c.anchors);
            EXPECT_EQ(d.objects.size(), 1u);
        }
    }
}

TEST(Pen, PressAndDragMirrorTheHandles) {
    Document d = page_with_defaults();
    tools::PenState pen;
    // With handles asked for, a press puts both on the anchor itself, and a drag then pulls them
    // apart.
    pen.press(d, true, 10, 10, 1);
    const Anchor& first = pen.path->anchors.back();
    EXPECT_EQ(first.handle_in, (Point{10, 10}));
    EXPECT_EQ(first.handle_out, (Point{10, 10}));
    pen.drag(30, 15);
    EXPECT_EQ(pen.path->anchors.back().handle_out, (Point{30, 15}));
    // The incoming handle is the drag point reflected through the anchor: 2 * 10 - 30 = -10 and 2
    // * 10 - 15 = 5.
    EXPECT_EQ(pen.path->anchors.back().handle_in, (Point{-10, 5}));
    pen.press(d, false, 100, 10, 1);  // the line tool: no handles
    EXPECT_FALSE(pen.path->anchors.back().handle_in.has_value());
    EXPECT_FALSE(pen.path->anchors.back().handle_out.has_value());
    pen.finish(d, false);
    expect_committed(d, 1);
    EXPECT_FALSE(last_path(d).closed);
}

TEST(Pen, UndoRemovesAnchorsThenEndsThePathUncommitted) {
    Document d = page_with_defaults();
    tools::PenState pen;
    // The result tells whether there was anything to undo, so it is false with no path under way.
    EXPECT_FALSE(pen.undo_point());
    pen.click(d, 0, 0, 1);
    pen.click(d, 50, 0, 1);
    EXPECT_TRUE(pen.undo_point());
    ASSERT_TRUE(pen.path.has_value());
    EXPECT_EQ(points_of(pen.path->anchors), (std::vector<Point>{{0, 0}}));
    // Removing the only anchor ends the path, yet still returns true because an anchor was taken
    // away.
    EXPECT_TRUE(pen.undo_point());
    EXPECT_FALSE(pen.path.has_value());
    EXPECT_FALSE(pen.undo_point());
    // With no path under way, finish adds no object and uses up no number, even when asked to
    // close.
    pen.finish(d, true);
    EXPECT_EQ(d.objects.size(), 1u);
    EXPECT_EQ(d.next_seq, 40u);
}

TEST(Pen, WithoutACurrentStrokeThePathIsUnstroked) {
    Document d = page_with_defaults();
    d.current_stroke.reset();
    d.current_dash = 0;
    tools::PenState pen;
    pen.click(d, 0, 0, 1);
    pen.finish(d, false);  // one anchor: dropped
    EXPECT_EQ(d.objects.size(), 1u);
    // The dropped path is gone from the pen, so the same state can begin a new one straight away.
    pen.click(d, 0, 0, 1);
    pen.click(d, 10, 0, 1);
    pen.finish(d, false);
    const VectorPath& p = last_path(d);
    EXPECT_FALSE(p.stroke_on);
    // The path still carries a stroke colour, this dark grey, although stroke_on is off.
    EXPECT_EQ(p.stroke, color::Hsva::from_srgb(30, 30, 30));
    EXPECT_FALSE(p.dash.has_value());
}

TEST(Brush, SamplesAreSpacedByMoreThanTheGap) {
    tools::BrushState brush;
    Document d = page_with_defaults();
    brush.extend(5, 5, 1);  // not capturing
    EXPECT_FALSE(brush.path.has_value());
    brush.start(d, 0, 0);
    const double zoom = 4;  // 2.5 pixels are 0.625 points
    brush.extend(0.625, 0, zoom);    // exactly the gap: dropped
    brush.extend(0.626, 0, zoom);    // kept
    brush.extend(1.0, 0, zoom);      // 0.374 from the last: dropped
    // Distance is measured from the last kept sample, not the last one offered: 1.252 - 0.626 =
    // 0.626 is just over the gap, whereas from the dropped 1.0 it would be only 0.252.
    brush.extend(1.252, 0, zoom);    // kept
    EXPECT_EQ(points_of(brush.path->anchors), (std::vector<Point>{{0, 0}, {0.626, 0}, {1.252, 0}}));
    EXPECT_TRUE(brush.path->stroke_on);
    // A brush path has no fill here, although the page's current fill is red.
    EXPECT_FALSE(brush.path->fill.has_value());
}

TEST(Brush, FinishSmoothsSimplifiesAndCommits) {
    struct Case {
        const char* what;
        std::vector<Point> samples;
        bool closed;
        double tolerance;
        std::vector<Point> want;
    };
    // In the straight run the middle samples lie at most 1 from the line between the ends, under
    // 2.5, so they go. In the corner case (20, 0) lies about 14.1 from the chord (0, 0)-(20, 20)
    // and stays; the samples halfway along each leg then lie on their new chords and go.
    const Case cases[] = {
        {"one sample is dropped", {{0, 0}}, false, 2.5, {}},
        {"two samples: a straight path", {{0, 0}, {50, 0}}, false, 2.5, {{0, 0}, {50, 0}}},
        {"a straight run collapses to its ends", {{0, 0}, {10, 1}, {20, 0}, {30, 1}, {40, 0}}, false, 2.5,
         {{0, 0}, {40, 0}}},
        {"tolerance 0 keeps every sample", {{0, 0}, {10, 1}, {20, 0}, {30, 1}, {40, 0}}, false, 0,
         {{0, 0}, {10, 1}, {20, 0}, {30, 1}, {40, 0}}},
        {"a corner beyond the tolerance stays", {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}}, false, 2.5,
         {{0, 0}, {20, 0}, {20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_with_defaults();
        tools::BrushState brush;
        brush.closed = c.closed;
        brush.tolerance = c.tolerance;
        brush.start(d, c.samples[0].x, c.samples[0].y);
        // At zoom 1 the gap is 2.5 points and the samples are at least 10 apart, so none is lost
        // before finish.
        for (std::size_t i = 1; i < c.samples.size(); ++i) brush.extend(c.samples[i].x, c.samples[i].y, 1);
        brush.finish(d);
        EXPECT_FALSE(brush.path.has_value());
        if (c.want.empty()) {
            EXPECT_EQ(d.objects.size(), 1u);
            continue;
        }
        expect_committed(d, 1);
        const VectorPath& p = last_path(d);
        EXPECT_EQ(points_of(p.anchors), c.want);
        // The committed path keeps all the samples beside the reduced anchors, together with the
        // tolerance that was used.
        ASSERT_TRUE(p.orig_anchors.has_value());
        EXPECT_EQ(points_of(*p.orig_anchors), c.samples);
        EXPECT_EQ(p.simplify, c.tolerance);
        EXPECT_EQ(p.dash, (std::vector<double>{9, 6}));
        // A path reduced to two anchors gets no handles, even when it began with five samples.
        if (c.want.size() == 2) {
            for (const Anchor& a : p.anchors) EXPECT_FALSE(a.handle_in || a.handle_out);
        }
    }
}

TEST(Brush, ABrushedStrokeHasNoDashAndAClosedOneWrapsItsHandles) {
    Document d = page_with_defaults();
    d.current_brush = 2;
    tools::BrushState brush;
    brush.closed = 1;
    // Tolerance 0 keeps all four corners, so the handles below come from smoothing the samples as
    // drawn.
    brush.tolerance = 0;
    const std::vector<Point> square{{0, 0}, {30, 0}, {30, 30}, {0, 30}};
    brush.start(d, 0, 0);
    for (std::size_t i = 1; i < square.size(); ++i) brush.extend(square[i].x, square[i].y, 1);
    brush.finish(d);
    const VectorPath& p = last_path(d);
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.brush, 2u);
    // The page still has dash choice 1 here; a path with a brush takes no dash from it.
    EXPECT_FALSE(p.dash.has_value());
    // First: prev is the last point, next the second: o = ((30, 0) − (0, 30)) / 6.
    EXPECT_EQ(p.anchors.front().handle_in, (Point{-5, 5}));
    EXPECT_EQ(p.anchors.front().handle_out, (Point{5, -5}));
    // The last anchor's next point is the first: ((0, 0) − (30, 30)) / 6 = (-5, -5), added to (0,
    // 30).
    EXPECT_EQ(p.anchors.back().handle_out, (Point{-5, 25}));
}

TEST(Simplify, SmoothingAndRdpRules) {
    // Open: the ends have no outer handles, and their inner ones reach a sixth of the way along.
    const auto open = tools::smooth_anchors(std::vector<Point>{{0, 0}, {60, 0}, {60, 60}}, false);
    EXPECT_FALSE(open[0].handle_in.has_value());
    EXPECT_EQ(open[0].handle_out, (Point{10, 0}));
    // An inner anchor uses both neighbours: ((60, 60) − (0, 0)) / 6 = (10, 10), taken from (60, 0)
    // for this handle and added to it for the other.
    EXPECT_EQ(open[1].handle_in, (Point{50, -10}));
    EXPECT_EQ(open[1].handle_out, (Point{70, 10}));
    EXPECT_EQ(open[2].handle_in, (Point{60, 50}));
    EXPECT_FALSE(open[2].handle_out.has_value());

    // A point exactly at the tolerance from the chord is dropped; just beyond it is kept.
    const std::vector<Point> pts{{0, 0}, {5, 2}, {10, 0}};
    // rdp only sets marks for points between the two indices. The ends stay false, so a caller
    // that wants them kept must mark them itself.
    std::vector<bool> keep(3, false);
    tools::rdp(pts, 0, 2, keep, 2.0);
    EXPECT_FALSE(keep[1]);
    tools::rdp(pts, 0, 2, keep, 1.999);
    EXPECT_TRUE(keep[1]);
    // A chord of no length measures from its start; ties keep the earliest point.
    const std::vector<Point> loop{{0, 0}, {3, 4}, {-3, 4}, {0, 0}};
    std::vector<bool> k2(4, false);
    // Both middle points are 5 from the start, over 4.9, and the tie goes to index 1. The rest is
    // then measured against the chord (3, 4)-(0, 0), where (-3, 4) lies 24 / 5 = 4.8 away and is
    // dropped.
    tools::rdp(loop, 0, 3, k2, 4.9);
    EXPECT_EQ(k2, (std::vector<bool>{false, true, false, false}));
    std::vector<bool> k3(4, false);
    tools::rdp(loop, 0, 3, k3, 5.0);
    EXPECT_EQ(k3, (std::vector<bool>{false, false, false, false}));

    // Fewer than three anchors or no tolerance: unchanged, handles and all.
    const std::vector<Anchor> two{{{0, 0}, std::nullopt, Point{1, 1}}, {{5, 5}}};
    EXPECT_EQ(tools::simplify_anchors(two, false, 3), two);
    EXPECT_EQ(tools::simplify_anchors(open, false, -1), open);
}

TEST(Shape, OutlinesFromTheDrag) {
    struct Case {
        const char* what;
        // 0 is a rectangle, 1 a polygon and 2 a star, which decides what the switch below checks.
        std::uint8_t kind;
        Point start, current;
        std::uint32_t sides = 8, points = 5;
        double ratio = 0.5;
        bool made;
    };
    // The rectangle spans 60 each way whichever corner the drag began at. For the other two kinds
    // the start is the centre and the drag length the radius: (30, 40) gives 50, and (0, 20) gives
    // 20 with the first corner turned to a quarter circle, pi / 2.
    const Case cases[] = {
        {"a 1-point drag makes nothing", 0, {10, 10}, {11, 10}, 8, 5, 0.5, false},
        {"a rectangle dragged up-left", 0, {100, 80}, {40, 20}, 8, 5, 0.5, true},
        {"a star of 2 points has 3", 2, {0, 0}, {30, 40}, 8, 2, 0.5, true},
        {"a star ratio of 0.99 is 0.95", 2, {0, 0}, {30, 40}, 8, 5, 0.99, true},
        {"a polygon of 1 side has 3", 1, {0, 0}, {0, 20}, 1, 5, 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_with_defaults();
        // The members are filled by position, and their order differs from that of Case.
        tools::ShapeState s{c.start, c.current, c.ratio, 0, c.sides, c.points, c.kind};
        s.finish(d);
        EXPECT_FALSE(s.start || s.current);
        // Limits apply to the finished shape only: the tool keeps 0.99 while the path gets 0.95.
        EXPECT_EQ(s.ratio, c.ratio);  // the settings stay
        if (!c.made) {
            EXPECT_EQ(d.objects.size(), 1u);
            continue;
        }
        expect_committed(d, 1);
        const VectorPath& p = last_path(d);
        ASSERT_TRUE(p.shape.has_value());
        EXPECT_TRUE(p.closed);
        EXPECT_EQ(p.dash, (std::vector<double>{9, 6}));
        const document::LiveShape& sh = *p.shape;
        switch (c.kind) {
            case 0:
                EXPECT_EQ(sh.width, 60);
                EXPECT_EQ(sh.height, 60);
                EXPECT_EQ(sh.center, (Point{70, 50}));
                break;
            case 1:
                EXPECT_EQ(sh.count, 3u);
                EXPECT_EQ(sh.radius, 20);
                EXPECT_DOUBLE_EQ(sh.rotation, std::numbers::pi / 2);
                break;
            default:
                EXPECT_EQ(sh.count, std::max<std::uint32_t>(c.points, 3));
                EXPECT_EQ(sh.ratio, std::clamp(c.ratio, 0.05, 0.95));
                EXPECT_EQ(sh.radius, 50);
                break;
        }
    }
}

}  // namespace
