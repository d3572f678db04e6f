/*
 * Drives the glyph editor the way a pointer would and checks what each gesture leaves behind. A
 * test sets the mode and perhaps a selection, then presses, drags and releases on a BezPath that
 * it owns and passes along; the editor keeps the selection, drag state, marquee, zoom and pan
 * between the calls. The press decides the kind of drag, so the calls have to come in that order.
 * Points are named by one flat index over all elements, controls included, and selections hold
 * those indices. The later tests cover the segment search, point insertion and deletion, which
 * need no drag.
 */
#include "fontedit/glyph_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using font_edit::Drag;
using font_edit::EditMode;
using font_edit::GlyphEditor;
using font_edit::PathPoint;
using font_edit::SegmentHit;
using geom::BezPath;
using geom::ElKind;
using geom::Point;

namespace {

// Grab distance in path units, handed to the presses. Many coordinates below are chosen around it,
// such as the reach of 15 for corners and knob (1.5 × 10).
constexpr double kTol = 10.0;

// Points 0 to 3 run from the origin through (100,0). The close adds an element but no point, so
// there are five elements and four points.
BezPath square() {
    BezPath p;
    p.move_to({0, 0});
    p.line_to({100, 0});
    p.line_to({100, 100});
    p.line_to({0, 100});
    p.close_path();
    return p;
}

// A closed triangle whose closing edge (0,100)→(0,0) is implicit.
BezPath triangle() {
    BezPath p;
    p.move_to({0, 0});
    p.line_to({100, 0});
    p.line_to({0, 100});
    p.close_path();
    return p;
}

// Points 0 to 4 are the start, two controls, the curve's end (200,0) and (100,−50). At t = 0.5 the
// curve is at (100,75), since x = (3·200 + 200) / 8 and y = (3·100 + 3·100) / 8; the insertion
// tests press exactly there.
BezPath with_cubic() {
    BezPath p;
    p.move_to({0, 0});
    p.curve_to({0, 100}, {200, 100}, {200, 0});
    p.line_to({100, -50});
    p.close_path();
    return p;
}

// Positions in the flat order that selections index, so positions(p)[i] is the point that index i
// in a selection stands for.
std::vector<Point> positions(const BezPath& p) {
    std::vector<Point> out;
    for (const auto& pp : font_edit::path_points(p)) out.push_back(pp.pos);
    return out;
}

GlyphEditor editor(EditMode mode) {
    GlyphEditor e;
    e.mode = mode;
    return e;
}

void near_point(Point got, Point want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

}  // namespace

TEST(GlyphEditorPoints, ListAndMove) {
    BezPath p;
    p.move_to({1, 2});
    p.quad_to({3, 4}, {5, 6});
    p.curve_to({7, 8}, {9, 10}, {11, 12});
    p.close_path();
    // Drawn after the close, so that the list shows a close taking an element number but no point
    // index: point 6 belongs to element 4.
    p.line_to({13, 14});
    EXPECT_EQ(font_edit::path_points(p),
              (std::vector<PathPoint>{{{1, 2}, true}, {{3, 4}, false}, {{5, 6}, true}, {{7, 8}, false},
                                      {{9, 10}, false}, {{11, 12}, true}, {{13, 14}, true}}));
    struct Case {
        std::size_t index;
        std::size_t element;
        int slot;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 2, 0}, {4, 2, 1}, {5, 2, 2}, {6, 4, 0}};
    for (const auto& c : cases) {
        BezPath q = p;
        font_edit::move_path_point(q, c.index, {-1, -1});
        for (std::size_t e = 0; e < q.size(); ++e)
            for (int s = 0; s < q.elements()[e].point_count(); ++s) {
                const bool moved = e == c.element && s == c.slot;
                EXPECT_EQ(q.elements()[e].p[s], moved ? Point(-1, -1) : p.elements()[e].p[s]) << c.index;
            }
    }
    BezPath q = p;
    font_edit::move_path_point(q, 7, {-1, -1});
    EXPECT_EQ(q, p) << "past the end";

    // The curve itself rises only to y = 75; the top of 100 comes from its two controls.
    EXPECT_EQ(GlyphEditor::frame(with_cubic()), geom::Rect(0, -50, 200, 100)) << "control points count";
    EXPECT_FALSE(GlyphEditor::frame(BezPath{}));
}

TEST(GlyphEditorSelect, PressStartsTheRightDrag) {
    // The square's box is (0,0)–(100,100); the knob is at (50, 130), corners grab within 15.
    const double at_edge = 1.5 * kTol;
    struct Case {
        const char* what;
        Point press;
        int drag;  // index into Drag::state
    } cases[] = {
        {"exactly 1.5 × tolerance from the knob", {50 + at_edge, 130}, 4},
        {"just beyond the knob's reach", {50, 130 + at_edge + 1e-6}, 0},
        {"near the lower-left corner", {-10, -5}, 3},
        {"near the upper-right corner", {110, 105}, 3},
        {"inside the box", {40, 60}, 1},
        {"within the tolerance around the box", {-9, 50}, 1},
        {"at the box's right margin, which is open", {110, 50}, 0},
        {"far away", {400, 400}, 0},
    };
    // The corner rows lie √(10² + 5²) ≈ 11.2 from their corner: beyond the plain tolerance of 10
    // but inside the corner's reach of 15.
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Select);
        BezPath p = square();
        e.pointer_down(p, false, false, c.press, kTol);
        // The index follows the order of the variant's alternatives: 0 is idle, 1 Move, 3 Scale
        // and 4 Rotate. Reordering them in Drag means renumbering the table.
        EXPECT_EQ(e.drag.state.index(), std::size_t(c.drag)) << c.what;
        EXPECT_EQ(p, square()) << c.what;
    }
    GlyphEditor e = editor(EditMode::Select);
    BezPath empty;
    e.pointer_down(empty, false, false, {0, 0}, kTol);
    EXPECT_EQ(e.drag.state.index(), 0u) << "nothing to grab";
}

TEST(GlyphEditorSelect, MoveTakesTheWholeOutline) {
    // A notch whose inner point (50,60) lies inside the box.
    BezPath notch;
    notch.move_to({0, 0});
    notch.line_to({100, 0});
    notch.line_to({100, 100});
    notch.line_to({50, 60});
    notch.line_to({0, 100});
    notch.close_path();
    GlyphEditor e = editor(EditMode::Select);
    // Point 3 is selected and pressed exactly, which in Points mode would drag it alone; Select
    // mode must ignore that.
    e.selection = {3};
    BezPath p = notch;
    e.pointer_down(p, false, false, {50, 60}, kTol);
    ASSERT_TRUE(std::holds_alternative<Drag::Move>(e.drag.state));
    e.pointer_drag(p, {55, 63});
    // The second step lies (10,10) from the press. Adding both distances from the press would give
    // (15,13), so each step must count from the last position or from the untouched outline.
    e.pointer_drag(p, {60, 70});
    e.pointer_up(p, {60, 70});
    EXPECT_EQ(p, notch.transformed(geom::Affine::translate(10, 10))) << "the whole outline, not the point";
    EXPECT_EQ(e.drag.state.index(), 0u);
}

TEST(GlyphEditorSelect, ScaleFlipsAndIsClamped) {
    // Grab the upper-right corner (100,100): the anchor is (0,0), so the factor is the position / 100.
    struct Case {
        const char* what;
        Point to;
        bool uniform;
        double sx, sy;
    } cases[] = {
        {"half", {50, 100}, false, 0.5, 1.0},
        {"through the anchor flips", {-50, -200}, false, -0.5, -2.0},
        {"just past the anchor stays at 0.02", {-0.1, 100}, false, -0.02, 1.0},
        {"onto the anchor", {0, 0}, false, 0.02, 0.02},
        {"far out stops at 20", {5000, -3000}, false, 20.0, -20.0},
        {"uniform takes the larger, each axis its sign", {300, -100}, true, 3.0, -3.0},
    };
    // The size of each factor is held between 0.02 and 20 while its sign is kept: x = −0.1 gives
    // −0.001 and becomes −0.02, and 5000 gives 50 and becomes 20. A factor of exactly zero counts
    // as positive.
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Select);
        BezPath p = square();
        // Shift is what makes the scale uniform. Pressing the corner exactly leaves no offset
        // between pointer and corner, so the factor can be read straight from the position.
        e.pointer_down(p, c.uniform, false, {100, 100}, kTol);
        ASSERT_TRUE(std::holds_alternative<Drag::Scale>(e.drag.state)) << c.what;
        // An intermediate position that must leave no trace: compounding its factor 0.7 with the
        // first row's 0.5 would give 0.35.
        e.pointer_drag(p, {70, 20});
        e.pointer_drag(p, c.to);
        const auto pts = positions(p);
        near_point(pts[0], {0, 0}, c.what);
        near_point(pts[2], {100 * c.sx, 100 * c.sy}, c.what);
        e.pointer_up(p, c.to);
        EXPECT_EQ(e.drag.state.index(), 0u) << c.what;
        near_point(positions(p)[2], {100 * c.sx, 100 * c.sy}, c.what) ;
    }
}

TEST(GlyphEditorSelect, RotateAboutTheCentre) {
    GlyphEditor e = editor(EditMode::Select);
    BezPath p = square();
    e.pointer_down(p, false, false, {50, 130}, kTol);  // the knob, straight above the centre
    ASSERT_TRUE(std::holds_alternative<Drag::Rotate>(e.drag.state));
    e.pointer_drag(p, {80, 90});
    // Left of the centre (50,50), 30 away from it where the knob was 80: only the direction
    // counts, and it has turned by 90° since the press.
    e.pointer_drag(p, {20, 50});  // a quarter turn counter-clockwise
    const auto pts = positions(p);
    near_point(pts[0], {100, 0}, "(0,0) turns to (100,0)");
    near_point(pts[1], {100, 100}, "(100,0) turns to (100,100)");
}

TEST(GlyphEditorPoints, ClicksAndShiftClicks) {
    struct Case {
        const char* what;
        std::set<std::size_t> before;
        Point press;
        bool shift;
        std::set<std::size_t> after;
    } cases[] = {
        {"a click selects the point alone", {0, 2}, {101, 1}, false, {1}},
        {"a click on a selected point keeps the selection", {0, 1, 2}, {99, 99}, false, {0, 1, 2}},
        {"shift adds", {0}, {99, 99}, true, {0, 2}},
        {"shift removes and still moves the rest", {0, 1, 2}, {100, 0}, true, {0, 2}},
        {"the nearest point wins", {}, {95, 95}, false, {2}},
    };
    // A plain click on an already selected point must not narrow the selection, or a group could
    // not be dragged by one of its points.
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Points);
        e.selection = c.before;
        BezPath p = square();
        e.pointer_down(p, c.shift, false, c.press, kTol);
        EXPECT_EQ(e.selection, c.after) << c.what;
        ASSERT_TRUE(std::holds_alternative<Drag::Move>(e.drag.state)) << c.what;
        e.pointer_drag(p, c.press + Point{5, -5});
        e.pointer_up(p, c.press + Point{5, -5});
        const auto before = positions(square()), after = positions(p);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Point want = c.after.contains(i) ? before[i] + Point{5, -5} : before[i];
            near_point(after[i], want, c.what);
        }
    }
}

// Fonts' contours come back to their start: the start corner is listed twice, once as the move
// and once as the end of the last segment, a line or a curve.
TEST(GlyphEditorPoints, AContoursStartIsOnePointWithItsReturn) {
    BezPath by_line = square();
    by_line.elements_mut().insert(by_line.elements_mut().end() - 1, {ElKind::LineTo, {{0, 0}, {}, {}}});
    BezPath by_curve;
    by_curve.move_to({0, 0});
    by_curve.line_to({100, 0});
    by_curve.quad_to({100, 100}, {0, 0});
    by_curve.close_path();
    struct Case {
        const char* what;
        BezPath path;
        std::set<std::size_t> both;
    } cases[] = {
        {"closed by a line", by_line, {0, 4}},
        {"closed by a curve", by_curve, {0, 3}},
    };
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Points);
        BezPath p = c.path;
        e.pointer_down(p, false, false, {1, 1}, kTol);
        EXPECT_EQ(e.selection, c.both) << c.what;
        // From (1,1) this is a shift of (30,−20), and the two coinciding points must move together
        // or the contour would tear open at its start.
        e.pointer_drag(p, Point{31, -19});
        e.pointer_up(p, Point{31, -19});
        const auto after = positions(p);
        for (std::size_t i : c.both) near_point(after[i], {30, -20}, c.what);
        near_point(after[1], {100, 0}, c.what);

        // The presses aim at where the pair was dragged to. Shift toggles the pair as one;
        // switching just one of the two would leave a half-selected corner.
        e.pointer_down(p, true, false, Point{30, -20}, kTol);
        EXPECT_TRUE(e.selection.empty()) << c.what << ": shift takes both away";
        e.pointer_down(p, true, false, Point{30, -20}, kTol);
        EXPECT_EQ(e.selection, c.both) << c.what << ": and gives both back";
    }
}

// The rectangle is half-open: x from 10 up to but not including 90, y from 10 up to but not
// including 80.
TEST(GlyphEditorPoints, MarqueeTakesLowerAndLeftEdges) {
    BezPath p;
    p.move_to({10, 10});   // on the lower-left corner
    p.line_to({50, 10});   // on the lower edge
    p.line_to({10, 40});   // on the left edge
    p.line_to({90, 50});   // on the right edge
    p.line_to({50, 80});   // on the upper edge
    p.line_to({50, 50});   // inside
    p.line_to({200, 50});  // outside
    struct Case {
        const char* what;
        Point from, to;
        bool shift;
        std::set<std::size_t> before, after;
    } cases[] = {
        {"dragged up and right", {10, 10}, {90, 80}, false, {6}, {0, 1, 2, 5}},
        {"dragged down and left: the same rectangle", {90, 80}, {10, 10}, false, {6}, {0, 1, 2, 5}},
        {"with shift it adds", {10, 10}, {90, 80}, true, {6}, {0, 1, 2, 5, 6}},
    };
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Points);
        e.selection = c.before;
        BezPath q = p;
        // Start away from points and segments, then pretend the press was at `from`.
        e.pointer_down(q, c.shift, false, {300, 300}, 1.0);
        ASSERT_TRUE(std::holds_alternative<Drag::Marquee>(e.drag.state)) << c.what;
        EXPECT_EQ(e.marquee, geom::Rect(300, 300, 300, 300)) << c.what;
        // A real press at (10,10) would grab point 0 and move it instead of opening a marquee, so
        // the start is overwritten afterwards.
        std::get<Drag::Marquee>(e.drag.state).start = c.from;
        e.pointer_drag(q, c.to);
        // In the second row x0 and y0 exceed x1 and y1 while the drag lasts, so the release has to
        // order the corners before testing points.
        EXPECT_EQ(e.marquee, geom::Rect(c.from.x, c.from.y, c.to.x, c.to.y)) << c.what << ": not normalised";
        e.pointer_up(q, c.to);
        EXPECT_EQ(e.selection, c.after) << c.what;
        EXPECT_FALSE(e.marquee) << c.what;
        EXPECT_EQ(q, p) << c.what;
    }
}

TEST(GlyphEditorPoints, BendingTheClosingSegmentKeepsTheClose) {
    GlyphEditor e = editor(EditMode::Points);
    e.selection = {1};
    BezPath p = triangle();
    e.pointer_down(p, false, false, {0, 40}, kTol);  // on the implicit edge (0,100)→(0,0)
    EXPECT_TRUE(e.selection.empty());
    ASSERT_TRUE(std::holds_alternative<Drag::Bend>(e.drag.state));
    EXPECT_EQ(std::get<Drag::Bend>(e.drag.state).element, 3u);
    ASSERT_EQ(p.size(), 5u);
    // The control (0,50) is the midpoint of the edge, so the outline keeps its look until the
    // pointer moves.
    EXPECT_EQ(p.elements()[3], (geom::PathEl{ElKind::QuadTo, {{0, 50}, {0, 0}, {}}})) << "a straight quadratic";
    EXPECT_EQ(p.elements()[4].kind, ElKind::ClosePath);
    e.pointer_drag(p, {-30, 50});
    e.pointer_up(p, {-30, 50});
    const auto& q = p.elements()[3];
    ASSERT_EQ(q.kind, ElKind::QuadTo);
    // The press was at (0,40), yet it is the point at t = 0.5 that follows the pointer. The
    // control that does this is 2·(−30,50) − ((0,100) + (0,0)) / 2 = (−60,50).
    near_point(geom::eval_quad({0, 100}, q.p[0], q.p[1], 0.5), {-30, 50}, "the curve passes the pointer halfway");
    EXPECT_EQ(p.elements()[4].kind, ElKind::ClosePath);
    EXPECT_EQ(p.size(), 5u);
}

TEST(GlyphEditorPoints, BendingARealSegment) {
    GlyphEditor e = editor(EditMode::Points);
    BezPath p = with_cubic();
    e.pointer_down(p, false, false, {150, -25}, kTol);  // on the line (200,0)→(100,−50)
    ASSERT_TRUE(std::holds_alternative<Drag::Bend>(e.drag.state));
    EXPECT_EQ(p.size(), with_cubic().size()) << "a real segment needs no new element";
    e.pointer_drag(p, {160, -60});
    // The line became a quadratic in place. Its control must be 2·(160,−60) − (150,−25) =
    // (170,−95), where (150,−25) is the middle of the old line.
    const auto& q = p.elements()[2];
    ASSERT_EQ(q.kind, ElKind::QuadTo);
    near_point(geom::eval_quad({200, 0}, q.p[0], q.p[1], 0.5), {160, -60}, "through the pointer");
    EXPECT_EQ(p.elements()[1], with_cubic().elements()[1]) << "other elements stay";
}

TEST(GlyphEditorZoom, ClicksZoomAndDragsPan) {
    struct Case {
        const char* what;
        double zoom;
        bool alt;
        Point release;
        double want_zoom;
        bool pans;
    } cases[] = {
        {"a click zooms in", 1.0, false, {10, 10}, 1.5, false},
        {"alt zooms out", 1.0, true, {10, 10}, 2.0 / 3.0, false},
        {"at 16 it stays", 16.0, false, {10, 10}, 16.0, false},
        {"at 0.25 it stays", 0.25, true, {10, 10}, 0.25, false},
        {"within one unit is still a click", 2.0, false, {10.6, 10.6}, 3.0, false},
        {"a drag pans", 2.0, false, {13, 6}, 2.0, true},
    };
    // A click multiplies or divides the zoom by 1.5, within 0.25 to 16. In the first row the pan
    // goes from (4,−2) to (6,2): the clicked point was 6 and 12 from the pan, and 4 × 1.5 and 8 ×
    // 1.5 give the same on screen.
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Zoom);
        e.zoom = c.zoom;
        e.pan = {4, -2};
        BezPath p = square();
        e.pointer_down(p, false, c.alt, {10, 10}, kTol);
        e.pointer_drag(p, c.release);
        e.pointer_up(p, c.release);
        EXPECT_DOUBLE_EQ(e.zoom, c.want_zoom) << c.what;
        if (c.pans) {
            EXPECT_EQ(e.pan, Point(4 - 3, -2 + 4)) << c.what;
        } else {
            // The clicked point stays where it was on screen.
            EXPECT_NEAR((10 - e.pan.x) * e.zoom, (10 - 4) * c.zoom, 1e-9) << c.what;
            EXPECT_NEAR((10 - e.pan.y) * e.zoom, (10 + 2) * c.zoom, 1e-9) << c.what;
        }
        EXPECT_EQ(p, square()) << c.what;
    }
}

TEST(GlyphEditorSegments, NearestElement) {
    BezPath p = triangle();
    p.move_to({500, 500});
    p.line_to({600, 500});
    p.line_to({500, 500});
    p.close_path();  // closes onto its start: no closing segment
    struct Case {
        const char* what;
        Point at;
        std::optional<std::size_t> element;
        SegmentHit::Kind kind;
    } cases[] = {
        {"a line", {50, 3}, 1, SegmentHit::Kind::Segment},
        {"the implicit closing edge", {-4, 30}, 3, SegmentHit::Kind::Closing},
        {"equal distances: the first wins", {0, 0}, 1, SegmentHit::Kind::Segment},
        {"a zero-length close is skipped", {500, 500}, 5, SegmentHit::Kind::Segment},
        {"nothing in reach", {300, 300}, std::nullopt, SegmentHit::Kind::Segment},
    };
    for (const auto& c : cases) {
        const auto hit = GlyphEditor::nearest_element(p.elements(), c.at, kTol);
        ASSERT_EQ(hit.has_value(), c.element.has_value()) << c.what;
        // The row without a hit fills in a kind just to complete the struct; it is not compared.
        if (!hit) continue;
        EXPECT_EQ(hit->element, *c.element) << c.what;
        EXPECT_EQ(hit->kind, c.kind) << c.what;
    }
    const auto closing = GlyphEditor::nearest_element(p.elements(), {-4, 30}, kTol);
    EXPECT_EQ(closing->start, Point(0, 100));
    EXPECT_EQ(closing->end, Point(0, 0));
    // The edge runs down from y = 100, so y = 30 is 70 of its 100 units along.
    EXPECT_NEAR(closing->t, 0.7, 1e-3);
}

TEST(GlyphEditorSegments, InsertPointKeepsTheShape) {
    struct Case {
        const char* what;
        BezPath path;
        Point at;
        std::size_t added_points;
    } cases[] = {
        {"a cubic", with_cubic(), {100, 75}, 3},
        {"a line", with_cubic(), {150, -25}, 1},
        {"the closing edge", with_cubic(), {50, -25}, 1},
        {"a quadratic", [] {
             BezPath q;
             q.move_to({0, 0});
             q.quad_to({50, 100}, {100, 0});
             return q;
         }(), {50, 50}, 2},
    };
    // Splitting a cubic turns 3 points into 6 and a quadratic 2 into 4, while a line gains just
    // its new end.
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Points);
        // Insertion shifts the indices of later points, so an old selection could name the wrong
        // ones; it has to be dropped.
        e.selection = {0};
        BezPath p = c.path;
        ASSERT_TRUE(e.insert_point(p, c.at, kTol)) << c.what;
        EXPECT_TRUE(e.selection.empty()) << c.what;
        EXPECT_EQ(font_edit::path_points(p).size(), font_edit::path_points(c.path).size() + c.added_points) << c.what;
        // Same curve: every point of the new segments lies on the old outline.
        const auto old_segs = geom::segments(c.path);
        for (const auto& seg : geom::segments(p))
            for (int k = 0; k <= 10; ++k) {
                // Eleven samples of each new segment, each measured to its closest old segment;
                // dist_sq is squared, hence the root before comparing.
                double best = 1e9;
                for (const auto& o : old_segs) best = std::min(best, o.nearest(seg.eval(k / 10.0), 1e-6).dist_sq);
                EXPECT_LT(std::sqrt(best), 1e-4) << c.what;
            }
    }
    GlyphEditor e = editor(EditMode::Points);
    BezPath p = with_cubic();
    EXPECT_FALSE(e.insert_point(p, {500, 500}, kTol));
    EXPECT_EQ(p, with_cubic());
}

TEST(GlyphEditorSegments, InsertOnACubicSplitsIt) {
    GlyphEditor e = editor(EditMode::Points);
    BezPath p = with_cubic();
    ASSERT_TRUE(e.insert_point(p, {100, 75}, kTol));  // the cubic's midpoint
    ASSERT_EQ(p.size(), with_cubic().size() + 1);
    EXPECT_EQ(p.elements()[1].kind, ElKind::CurveTo);
    EXPECT_EQ(p.elements()[2].kind, ElKind::CurveTo);
    near_point(p.elements()[1].p[2], {100, 75}, "the new on-curve point");
    near_point(p.elements()[2].p[2], {200, 0}, "the old end");
}

TEST(GlyphEditorDelete, OnCurvePointsAndTheirControls) {
    BezPath two;
    two.move_to({0, 0});
    two.line_to({100, 0});
    two.quad_to({150, 50}, {100, 100});
    two.line_to({0, 100});
    two.close_path();
    two.move_to({300, 300});
    two.line_to({400, 300});
    two.line_to({400, 400});
    two.close_path();
    // Points: 0 (0,0), 1 (100,0), 2 control, 3 (100,100), 4 (0,100), 5 (300,300), 6 (400,300), 7 (400,400).
    BezPath first_gone;
    first_gone.move_to({100, 0});
    first_gone.quad_to({150, 50}, {100, 100});
    first_gone.line_to({0, 100});
    first_gone.close_path();
    BezPath middle_gone;
    middle_gone.move_to({0, 0});
    middle_gone.line_to({100, 0});
    middle_gone.line_to({0, 100});
    middle_gone.close_path();
    BezPath second_contour;
    second_contour.move_to({300, 300});
    second_contour.line_to({400, 300});
    second_contour.line_to({400, 400});
    second_contour.close_path();
    auto append_second = [&](BezPath p) {
        p.append(second_contour);
        return p;
    };
    struct Case {
        const char* what;
        std::set<std::size_t> selection;
        BezPath want;
    } cases[] = {
        {"the first point: the next one starts the subpath", {0}, append_second(first_gone)},
        {"a curve's end: its control point goes with it", {3}, append_second(middle_gone)},
        {"every on-curve point of a contour removes it", {5, 6, 7}, [&] {
             BezPath p;
             for (std::size_t i = 0; i < 5; ++i) p.push(two.elements()[i]);
             return p;
         }()},
        {"a control point alone deletes nothing", {2}, two},
        {"indices past the end are ignored", {2, 99}, two},
    };
    // Apart from a contour's start, an on-curve point goes together with the element that ends in
    // it. Deleting 3 removes the whole quadratic, control 2 included, and the line that follows
    // then joins (100,0) to (0,100).
    for (const auto& c : cases) {
        GlyphEditor e = editor(EditMode::Points);
        e.selection = c.selection;
        BezPath p = two;
        e.delete_selected(p);
        EXPECT_EQ(p, c.want) << c.what;
        EXPECT_TRUE(e.selection.empty()) << c.what;
    }
    GlyphEditor e = editor(EditMode::Points);
    BezPath p = two;
    e.delete_selected(p);
    EXPECT_EQ(p, two) << "nothing selected";
}

TEST(GlyphEditor, ClearSelectionEndsTheGesture) {
    GlyphEditor e = editor(EditMode::Points);
    BezPath p = square();
    e.selection = {1, 2};
    // The press far from the outline opens a marquee, so clearing has a drag to end as well as a
    // selection to empty.
    e.pointer_down(p, true, false, {300, 300}, kTol);
    ASSERT_TRUE(e.marquee);
    e.clear_selection();
    EXPECT_TRUE(e.selection.empty());
    EXPECT_FALSE(e.marquee);
    EXPECT_EQ(e.drag.state.index(), 0u);
}
