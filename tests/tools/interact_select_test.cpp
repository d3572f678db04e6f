/*
 * Checks which kind of drag a press on the page starts and what the pointer steps after it do to
 * the document. Page points are turned into pixels, begin_select_drag picks a variant from the
 * press and the selection, and apply_select_drag then takes that same drag for each step, so the
 * drag has to live on between calls. The transform cases share one driver that compares each step
 * with a copy of the page made before the press. The closing test skips the drag and probes the
 * handle hit test directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas_fixture.h"
#include "model/document.h"
#include "tools/interact.h"

namespace {

using document::Document;
using document::FillStyle;
using document::Object;
using document::VectorPath;
using geom::Affine;
using geom::Point;
using geom::Rect;
using tools::SelectDrag;

const FillStyle kRed = FillStyle::solid(color::Hsva::from_srgb(255, 0, 0));

using canvas_fixture::viewport;

Object square(double x0, double y0, double x1, double y1) {
    return VectorPath::rect({x0, y0}, {x1, y1}, kRed, color::Hsva::from_srgb(0, 0, 0), 2);
}

using canvas_fixture::image;

document::ParagraphText body_frame() {
    document::ParagraphText f;
    // The frame is 300 on a side from (20, 20), so its bottom-right handle is at (320, 320), where
    // a later test presses.
    f.frame.kind = document::FrameKind::Page{300};
    f.frame.height = 300;
    f.xform = Affine::translate(20, 20);
    return f;
}

// Two selected objects with their union box (100, 100)-(300, 200), and one unselected.
Document page_of_two() {
    // The unselected object sits at index 1, between the two selected ones, so code that took the
    // selection for a run of neighbours would change it.
    Document d;
    d.objects.push_back(square(100, 100, 200, 200));
    d.objects.push_back(square(0, 400, 50, 450));
    d.objects.push_back(image(250, 120, 50, 80));
    d.selection = {0, 2};
    d.primary = 2;
    return d;
}

Point screen(const view::Viewport& vp, Point page) { return vp.to_screen(page); }

// Drives a drag through its steps and checks after each that every selected object is its press
// copy under the expected affine, which is also the page's pending transform, and that the rest
// of the page is untouched.
struct DragCase {
    const char* what;
    Point press;            // page points
    bool command = false;
    std::size_t variant;    // index into SelectDrag's variants
    std::vector<Point> steps;
    std::function<Affine(Point)> expected;
};

void run(const DragCase& c, double zoom) {
    SCOPED_TRACE(c.what);
    const view::Viewport vp = viewport(zoom);
    Document d = page_of_two();
    const Document before = d;
    const Point p = screen(vp, c.press);
    SelectDrag drag = interact::begin_select_drag(d, vp, false, c.command, p.x, p.y);
    ASSERT_EQ(drag.kind.index(), c.variant);
    // The steps share one drag, so adding up increments would fail: a move from (150, 150) to
    // (160, 145) and then to (190, 250) must give a translation of (40, 100), with nothing left of
    // the first step.
    for (Point step : c.steps) {
        SCOPED_TRACE(testing::Message() << "step " << step.x << "," << step.y);
        const Point s = screen(vp, step);
        interact::apply_select_drag(d, drag, vp, std::nullopt, s.x, s.y);
        const Affine want = c.expected(step);
        ASSERT_TRUE(d.pending_xform.has_value());
        const Affine got = *d.pending_xform;
        for (double v : {got.a - want.a, got.b - want.b, got.c - want.c, got.d - want.d, got.e - want.e,
                         got.f - want.f})
            EXPECT_NEAR(v, 0, 1e-9);
        // Uses got rather than want, so the objects can be compared exactly although the affine
        // itself only has to match within 1e-9.
        for (std::size_t i : {0u, 2u}) EXPECT_EQ(d.objects[i], before.objects[i].transformed(got));
        EXPECT_EQ(d.objects[1], before.objects[1]);
        EXPECT_EQ(d.selection, before.selection);
    }
}

// Applied from right to left, which keeps c fixed. With c at (100, 100) and a scale of 1.5, the
// corner (300, 200) goes through (200, 100) and (300, 150) to (400, 250).
Affine about(Point c, Affine m) { return Affine::translate(c.x, c.y) * m * Affine::translate(-c.x, -c.y); }

TEST(SelectDrag, StepsAreThePressCopiesUnderOneAffine) {
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        // The rotation knob sits 24 pixels above the box, which is 24 points at zoom 1 but 12 at
        // zoom 2.
        const double lift = 24 / zoom;
        // Scaling holds the opposite handle fixed. The right side dragged to x = 0 gives (0 - 100)
        // / 200 = -0.5, a mirror image. The last case presses 12 pixels above the top-middle
        // handle, halfway to the knob: the handle wins and the top edge goes to the pointer at 50,
        // so the factor is 150 / 100 = 1.5 and the offset of the press does not count.
        const DragCase cases[] = {
            {"move", {150, 150}, false, 1, {{160, 145}, {190, 250}, {150, 150}},
             [](Point p) { return Affine::translate(p.x - 150, p.y - 150); }},
            {"scale by the bottom-right handle", {300, 200}, false, 2, {{400, 250}, {350, 200}},
             [](Point p) { return about({100, 100}, Affine::scale((p.x - 100) / 200, (p.y - 100) / 100)); }},
            {"right-middle past the left edge flips", {300, 150}, false, 2, {{0, 170}},
             [](Point) { return about({100, 150}, Affine::scale(-0.5, 1)); }},
            {"top-middle changes the height only", {200, 100}, false, 2, {{260, 50}},
             [](Point) { return about({200, 200}, Affine::scale(1, 1.5)); }},
            {"command on the right-middle handle skews vertically", {300, 150}, true, 3, {{320, 170}, {300, 110}},
             [](Point p) {
                 // Vertical travel over the box width, such as 20 / 200 = 0.1. The offset -k * 100
                 // holds the left edge x = 100 still, so the right edge at 300 shifts by 0.1 * 200
                 // = 20, level with the pointer.
                 const double k = (p.y - 150) / 200;
                 return Affine{1, k, 0, 1, 0, -k * 100};
             }},
            {"command on the bottom-middle handle skews horizontally", {200, 200}, true, 3, {{230, 210}},
             [](Point p) {
                 const double k = (p.x - 200) / 100;
                 return Affine{1, 0, k, 1, -k * 100, 0};
             }},
            {"command on a corner still scales", {100, 100}, true, 2, {{50, 50}},
             [](Point) { return about({300, 200}, Affine::scale(1.25, 1.5)); }},
            {"the rotation knob rotates about the centre", {200, 100 - lift}, false, 4, {{300, 150}, {200, 250}},
             [lift](Point p) {
                 // The knob is straight above the centre, so the start angle is -90 degrees. A
                 // pointer to the right of the centre is at 0 and gives a quarter turn, one below
                 // it a half turn.
                 const double start = std::atan2(-50 - lift, 0.0);
                 return about({200, 150}, Affine::rotate(std::atan2(p.y - 150, p.x - 200) - start));
             }},
            {"a handle within reach wins over the rotation knob", {200, 100 - lift / 2}, false, 2, {{200, 50}},
             [](Point) { return about({200, 200}, Affine::scale(1, 1.5)); }},
        };
        for (const DragCase& c : cases) run(c, zoom);
    }
}

TEST(SelectDrag, RotateKeepsItsDeltaAndSkewItsAffine) {
    const view::Viewport vp = viewport(1);
    Document d = page_of_two();
    const Point knob = screen(vp, {200, 76});
    SelectDrag drag = interact::begin_select_drag(d, vp, false, false, knob.x, knob.y);
    const Point to = screen(vp, {274, 150});
    interact::apply_select_drag(d, drag, vp, std::nullopt, to.x, to.y);
    // This reference points into drag.kind and is good only until drag is reassigned below.
    const auto& r = std::get<SelectDrag::Rotate>(drag.kind);
    EXPECT_NEAR(r.delta, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(r.centre, (Point{200, 150}));

    d = page_of_two();
    const Point side = screen(vp, {100, 150});
    drag = interact::begin_select_drag(d, vp, false, true, side.x, side.y);
    const Point down = screen(vp, {100, 190});
    interact::apply_select_drag(d, drag, vp, std::nullopt, down.x, down.y);
    EXPECT_EQ(std::get<SelectDrag::Skew>(drag.kind).current, d.pending_xform);
}

TEST(SelectDrag, MoveSnapsToGuidesAndMargins) {
    struct Case {
        const char* what;
        std::vector<document::Guide> guides;
        bool snap_guides;
        // Handed to the apply call, whereas the guides and both switches are set on the document.
        std::optional<Rect> margins;
        bool snap_margins;
        double dx_screen;  // pointer travel in pixels; the box's left edge starts at x = 100
        Point want;        // the translation
    };
    // The box's edges and centre can each snap, and the closest pair of box line and guide wins.
    // The reach is under 6 pixels, so under 3 points at this zoom. Guides at 306.5 and 104 are 1.5
    // from the right edge and 1 from the left, so the second wins and the move becomes 4.
    const double z = 2;
    // Moving by 10 screen pixels is 5 points: the box (100, 100)-(300, 200) lands at x 105 .. 305.
    const Case cases[] = {
        {"5.9 pixels from a guide snaps", {{true, 105 + 5.9 / z}}, true, std::nullopt, false, 10, {5 + 5.9 / z, 0}},
        {"6 pixels from a guide does not", {{true, 105 + 6 / z}}, true, std::nullopt, false, 10, {5, 0}},
        {"guides off", {{true, 106}}, false, std::nullopt, false, 10, {5, 0}},
        {"the centre snaps too", {{true, 206}}, true, std::nullopt, false, 10, {6, 0}},
        {"the nearer of two guides", {{true, 306.5}, {true, 104}}, true, std::nullopt, false, 10, {4, 0}},
        {"a tie goes to the earlier guide", {{true, 106}, {true, 104}}, true, std::nullopt, false, 10, {6, 0}},
        {"horizontal guides move y only", {{false, 202}}, true, std::nullopt, false, 10, {5, 2}},
        {"margins when given and switched on", {}, false, Rect{0, 0, 306, 700}, true, 10, {6, 0}},
        {"margins switched off", {}, false, Rect{0, 0, 306, 700}, false, 10, {5, 0}},
        {"a guide before a margin on a tie", {{true, 104}}, true, Rect{106, 0, 900, 900}, true, 10, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const view::Viewport vp = viewport(z);
        Document d = page_of_two();
        d.guides = c.guides;
        d.snap_to_guides = c.snap_guides;
        d.snap_to_margins = c.snap_margins;
        const Point p = screen(vp, {150, 150});
        SelectDrag drag = interact::begin_select_drag(d, vp, false, false, p.x, p.y);
        interact::apply_select_drag(d, drag, vp, c.margins, p.x + c.dx_screen, p.y);
        ASSERT_TRUE(d.pending_xform.has_value());
        EXPECT_NEAR(d.pending_xform->e, c.want.x, 1e-9);
        EXPECT_NEAR(d.pending_xform->f, c.want.y, 1e-9);
    }
}

TEST(SelectDrag, PressesThatStartNoTransform) {
    const view::Viewport vp = viewport(1);
    // Empty space and nothing selected: a marquee that only follows the pointer.
    Document d = page_of_two();
    d.selection.clear();
    d.primary.reset();
    Point p = screen(vp, {500, 500});
    SelectDrag drag = interact::begin_select_drag(d, vp, false, false, p.x, p.y);
    // Copied after the press, so the comparison below shows the effect of the step alone.
    const Document before = d;
    Point q = screen(vp, {520, 530});
    interact::apply_select_drag(d, drag, vp, std::nullopt, q.x, q.y);
    ASSERT_TRUE(std::holds_alternative<SelectDrag::Marquee>(drag.kind));
    EXPECT_EQ(std::get<SelectDrag::Marquee>(drag.kind).start, (Point{500, 500}));
    EXPECT_EQ(std::get<SelectDrag::Marquee>(drag.kind).current, (Point{520, 530}));
    EXPECT_EQ(d.objects, before.objects);
    EXPECT_FALSE(d.pending_xform.has_value());

    // A lone body frame never moves, whether pressed inside or on a handle.
    Document b;
    b.objects.push_back(body_frame());
    b.select_only(0);
    const Document body_before = b;
    for (Point at : {Point{150, 150}, Point{320, 320}}) {
        p = screen(vp, at);
        drag = interact::begin_select_drag(b, vp, false, false, p.x, p.y);
        q = screen(vp, {at.x + 40, at.y + 30});
        // The kind of drag is not checked here, only that its step leaves the document's objects
        // and pending transform as they were.
        interact::apply_select_drag(b, drag, vp, std::nullopt, q.x, q.y);
        EXPECT_EQ(b.objects, body_before.objects);
        EXPECT_FALSE(b.pending_xform.has_value());
    }
}

TEST(SelectDrag, ThinObjectsAreGrabbedAlongTheirThinSide) {
    const view::Viewport vp = viewport(2);
    Document d;
    VectorPath line = std::get<VectorPath>(square(0, 0, 1, 1).kind);
    line.anchors = {{{100, 300}}, {{400, 300}}};
    line.closed = false;
    d.objects.push_back(line);
    d.select_only(0);
    struct Case {
        Point at;
        std::size_t variant;
    };
    // The pad is 7 pixels, 3.5 points at zoom 2, only across the line; the handles sit at its ends
    // and middle, so probe between them.
    for (const Case& c : {Case{{175, 303.4}, 1}, Case{{175, 296.5}, 1}, Case{{175, 303.6}, 5}, Case{{98, 300}, 2}}) {
        // At zoom 2, 3.4 points are 6.8 pixels and hit, 3.5 are exactly 7 and still hit, 3.6 are
        // 7.2 and miss. The last probe is 4 pixels beyond the line's end, within reach of the
        // handle there.
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        const Point p = screen(vp, c.at);
        EXPECT_EQ(interact::begin_select_drag(d, vp, false, false, p.x, p.y).kind.index(), c.variant);
    }
}

TEST(SelectDrag, StarKnobRatioIsClamped) {
    const view::Viewport vp = viewport(1);
    Document d;
    const document::LiveShape s{document::LiveShapeKind::Star, {200, 200}, 100, 0, 0, 0, 5, 0.5, 0};
    VectorPath star = std::get<VectorPath>(square(0, 0, 1, 1).kind);
    star.shape = s;
    star.anchors = s.anchors();
    d.objects.push_back(star);
    d.select_only(0);
    const Point inner = screen(vp, s.vertices()[3]);
    SelectDrag drag = interact::begin_select_drag(d, vp, false, false, inner.x, inner.y);
    ASSERT_TRUE(std::holds_alternative<SelectDrag::ShapeKnob>(drag.kind));
    struct Case {
        Point to;
        double ratio;
    };
    // The ratio is the pointer's distance from the centre over the radius of 100, held between
    // 0.02 and 0.98: 70 / 100 = 0.7, while 300 / 100 = 3 stops at 0.98. One drag serves the three
    // steps, so a clamped step must not affect the next.
    for (const Case& c : {Case{{200, 200}, 0.02}, Case{{200, 500}, 0.98}, Case{{200, 270}, 0.7}}) {
        const Point to = screen(vp, c.to);
        interact::apply_select_drag(d, drag, vp, std::nullopt, to.x, to.y);
        ASSERT_TRUE(d.objects[0].get_if<VectorPath>()->shape.has_value());
        EXPECT_NEAR(d.objects[0].get_if<VectorPath>()->shape->ratio, c.ratio, 1e-12);
    }
    EXPECT_FALSE(d.pending_xform.has_value());
    // An outer corner is no knob: the press falls through to the box's handles or a move.
    const Point outer = screen(vp, s.vertices()[0]);
    EXPECT_FALSE(interact::hit_shape_knob(d, vp, outer.x, outer.y).has_value());
}

TEST(HitKnob, HandlesInOrderThenTheRotationKnob) {
    const view::Viewport vp = viewport(2);
    const Rect box{10, 10, 110, 60};  // on screen: (120, 70)-(320, 170)
    struct Case {
        Point s;
        // Codes 0 to 7 run clockwise from the top-left corner, 8 is the rotation knob and 9 means
        // no hit.
        std::uint8_t want;
    };
    // The reach is 12 pixels, inclusive: x = 232 still hits the top-middle handle at 220 and
    // 232.01 does not. At y = 58 the press is 12 pixels from both that handle and the knob at 46,
    // and the handle wins; at 57.99 only the knob is in reach.
    const Case cases[] = {
        {{120, 70}, 0},  {{220, 70}, 1},  {{320, 70}, 2},  {{320, 120}, 3},    {{320, 170}, 4},
        {{220, 170}, 5}, {{120, 170}, 6}, {{120, 120}, 7}, {{220, 46}, 8},     {{232, 70}, 1},
        {{232.01, 70}, 9}, {{220, 58}, 1}, {{220, 57.99}, 8}, {{170, 120}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s.x << "," << c.s.y);
        EXPECT_EQ(interact::hit_knob(box, vp, c.s.x, c.s.y), c.want);
    }
}

}  // namespace
