/*
 * Checks the path operations in tools: converting between Bézier paths and cubic contours,
 * combining paths, offsetting them and outlining their strokes. Small helpers build paths, page_of
 * turns them into a numbered document with a selection, and the operation then edits that document
 * in place. Shapes are mostly judged by area and bounding box with a tolerance, while style,
 * stacking order, sequence numbers and selection are compared exactly. Where numbers are checked,
 * the starting objects carry 100 plus their index and created ones count up from 500, so a number
 * tells old from new. The tests share only constants and helpers, so none depends on another
 * having run.
 */
#include "tools/path_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/document.h"
#include "numbered_page.h"

namespace {

using document::Anchor;
using document::Document;
using document::FillStyle;
using document::Group;
using document::Object;
using document::VectorPath;
using geom::CubicContour;
using geom::CubicSeg;
using geom::Point;

// The four colours differ so that a copied paint can be traced to the path it came from. Fills are
// FillStyle values and strokes are bare colours, which is why an outlined stroke is later compared
// with FillStyle::solid(kGrey).
const FillStyle kRed = FillStyle::solid(color::Hsva::from_srgb(255, 0, 0));
const FillStyle kGreen = FillStyle::solid(color::Hsva::from_srgb(0, 160, 0));
const color::Hsva kBlue = color::Hsva::from_srgb(0, 0, 255);
const color::Hsva kGrey = color::Hsva::from_srgb(90, 90, 90);

VectorPath square(double x0, double y0, double x1, double y1, std::optional<FillStyle> fill = kRed) {
    // Every square starts with a blue stroke of width 2, so a test that needs another stroke, or
    // none, has to change it afterwards.
    return VectorPath::rect({x0, y0}, {x1, y1}, std::move(fill), kBlue, 2);
}

// A path through corner anchors.
VectorPath polyline(std::vector<Point> pts, bool closed, std::optional<FillStyle> fill = std::nullopt) {
    // Starts from a degenerate square only to get its stroke settings, then swaps in the real
    // anchors. Without the clear, the rectangle's own corners would stay in front of the given
    // points.
    VectorPath p = square(0, 0, 0, 0, std::move(fill));
    p.anchors.clear();
    for (Point q : pts) p.anchors.push_back(Anchor{q, std::nullopt, std::nullopt});
    p.closed = closed;
    return p;
}

// The object at i must be a path, because the pointer from get_if is dereferenced unchecked; an
// index past the end throws from at(). The reference points into the document, so it must not be
// used after an operation has changed the object list.
const VectorPath& path(const Document& d, std::size_t i) { return *d.objects.at(i).get_if<VectorPath>(); }
// Taking the absolute value makes the direction of the outline irrelevant, but contours within one
// path still add with their signs: a hole is subtracted only when it runs against its outer
// contour.
double area(const VectorPath& p) { return std::abs(geom::signed_area(p.to_bez())); }
// The path needs at least one element, since the optional box is dereferenced without a check.
geom::Rect box(const VectorPath& p) { return *geom::bounding_box(p.to_bez()); }

// Objects that are not paths, told apart by their seq.
Object other(std::uint32_t seq) {
    Group g;
    g.seq = seq;
    return g;
}

// The numbering done here replaces the seq the objects came with: other(0) placed at index 1 is
// later found with seq 101. Expected numbers must therefore be worked out from the index, not from
// the argument of other.
Document page_of(std::vector<Object> objs, std::vector<std::size_t> sel, std::vector<std::size_t> anchors = {}) {
    return numbered_page::make(std::move(objs), std::move(sel), std::move(anchors));
}

// ---- Converters ------------------------------------------------------------------------------

TEST(BezToCubics, ElementsBecomeCubics) {
    geom::BezPath b;
    b.move_to({0, 0});
    b.line_to({3, 0});
    b.quad_to({3, 3}, {0, 6});
    b.curve_to({-1, 5}, {-1, 1}, {0, 1});
    const geom::CubicContours got = tools::bez_to_cubics(b);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].segs.size(), 3u);
    EXPECT_EQ(got[0].start, (Point{0, 0}));
    // The line: control points at the factors 0.6666 and 0.3333 back from the end, not thirds.
    EXPECT_DOUBLE_EQ(got[0].segs[0].c1.x, 3 - 0.6666 * 3);
    EXPECT_DOUBLE_EQ(got[0].segs[0].c2.x, 3 - 0.3333 * 3);
    // Exact thirds would put this control point at 1, whereas the factor gives 3 - 1.9998 =
    // 1.0002. That gap is far wider than the rounding slack of EXPECT_DOUBLE_EQ, so the two rules
    // cannot be confused.
    EXPECT_NE(got[0].segs[0].c1.x, 1.0);
    EXPECT_EQ(got[0].segs[0].p, (Point{3, 0}));
    // The quadratic is raised exactly: c + 2/3 (q − c) and p + 2/3 (q − p).
    EXPECT_DOUBLE_EQ(got[0].segs[1].c1.x, 3);
    // Worked through: from (3, 0) by way of (3, 3) to (0, 6), the first control point is 0 + 2/3 ·
    // 3 = 2 high, and the second is (0 + 2/3 · 3, 6 - 2/3 · 3) = (2, 4).
    EXPECT_DOUBLE_EQ(got[0].segs[1].c1.y, 2);
    EXPECT_DOUBLE_EQ(got[0].segs[1].c2.x, 2);
    EXPECT_DOUBLE_EQ(got[0].segs[1].c2.y, 4);
    // A cubic passes through unchanged, so exact comparison is right here.
    EXPECT_EQ(got[0].segs[2], (CubicSeg{{-1, 5}, {-1, 1}, {0, 1}}));
}

TEST(BezToCubics, ContourRules) {
    struct Case {
        const char* what;
        geom::BezPath path;
        std::vector<std::size_t> segs_per_contour;
    };
    // Runs the drawing calls on a fresh path and returns it, so that each case can be written as a
    // single initializer in the table.
    const auto make = [](auto f) {
        geom::BezPath b;
        f(b);
        return b;
    };
    const Case cases[] = {
        {"a close adds the closing line", make([](auto& b) {
             // Two drawn lines end at (10, 10), away from the start, so the close contributes the
             // third segment.
             b.move_to({0, 0});
             b.line_to({10, 0});
             b.line_to({10, 10});
             b.close_path();
         }),
         {3}},
        {"not when the point is within 1e-6 of the start", make([](auto& b) {
             // The last point is 9e-7 from the start, which counts as already there. A closing
             // line would be a nearly zero-length segment, and the count stays at two.
             b.move_to({0, 0});
             b.line_to({10, 0});
             b.line_to({0, 9e-7});
             b.close_path();
         }),
         {2}},
        {"but just beyond it", make([](auto& b) {
             b.move_to({0, 0});
             b.line_to({10, 0});
             b.line_to({0, 2e-6});
             b.close_path();
         }),
         {3}},
        {"drawing after a close only moves the point", make([](auto& b) {
             // The first contour has its line and the closing line, two segments. The line, the
             // curve and the second close that follow add nothing, and only the move to (30, 30)
             // opens a new contour, which gets one.
             b.move_to({0, 0});
             b.line_to({10, 0});
             b.close_path();
             b.line_to({20, 20});
             b.curve_to({1, 1}, {2, 2}, {3, 3});
             b.close_path();
             b.move_to({30, 30});
             b.line_to({40, 30});
         }),
         {2, 1}},
        {"a move keeps a contour without segments", make([](auto& b) {
             // The first move is followed directly by another, yet its contour is kept with zero
             // segments. Code that walks the contours must therefore not assume a first or last
             // segment exists.
             b.move_to({1, 1});
             b.move_to({2, 2});
             b.line_to({3, 3});
         }),
         {0, 1}},
        {"drawing before any move is dropped", make([](auto& b) {
             // With no current contour there is nothing to attach a segment to, so the expected
             // list is empty rather than one contour with no segments.
             b.line_to({5, 5});
             b.quad_to({1, 1}, {2, 2});
         }),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const geom::CubicContours got = tools::bez_to_cubics(c.path);
        // Comparing the whole list of counts checks the number of contours and the size of each
        // one at once.
        std::vector<std::size_t> counts;
        for (const CubicContour& k : got) counts.push_back(k.segs.size());
        EXPECT_EQ(counts, c.segs_per_contour);
    }
}

TEST(BezToCubics, AfterACloseTheContourRestartsFromItsStart) {
    // The line drawn after the move following a close starts at the new move, and the closing
    // line of the first contour ends at its own start.
    geom::BezPath b;
    b.move_to({0, 0});
    b.line_to({10, 0});
    b.line_to({10, 10});
    b.close_path();
    const geom::CubicContours got = tools::bez_to_cubics(b);
    ASSERT_EQ(got.size(), 1u);
    // Exact equality means the closing line must get its control points by the same rule as
    // line_as_cubic, and must run from the last point to the start, not the other way round.
    EXPECT_EQ(got[0].segs.back(), geom::line_as_cubic({10, 10}, {0, 0}));
}

TEST(CubicsToBez, EveryContourComesBackClosed) {
    // The first contour ends at (3, 3), away from its start, and the second has no segments. Both
    // still have to come out with a move and a close.
    const geom::CubicContours cs = {
        {{0, 0}, {{{1, 0}, {2, 0}, {3, 0}}, {{3, 1}, {3, 2}, {3, 3}}}},
        {{5, 5}, {}},
    };
    const geom::BezPath b = tools::cubics_to_bez(cs);
    std::vector<geom::ElKind> kinds;
    for (const auto& el : b.elements()) kinds.push_back(el.kind);
    using K = geom::ElKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::MoveTo, K::CurveTo, K::CurveTo, K::ClosePath, K::MoveTo, K::ClosePath}));
    // The trip there and back is not an identity for an open contour: two curves go in, and the
    // close turns into a third segment from (3, 3) to (0, 0).
    EXPECT_EQ(tools::bez_to_cubics(b)[0].segs.size(), 3u) << "the close adds the line back to the start";
}

// ---- Boolean combinations ----------------------------------------------------------------------

// Two squares [0, 100]² (backmost, styled) and [50, 150]², with objects that are not paths
// around and between them, all selected.
Document two_squares() {
    VectorPath back = square(0, 0, 100, 100, kRed);
    back.stroke_on = false;
    back.stroke_width = 3;
    back.dash = std::vector<double>{4, 2};
    back.opacity = 0.5f;
    back.blend = 2;
    back.shadow = document::Shadow{};
    back.cap = 1;
    back.join = 2;
    back.name = "back";
    VectorPath front = square(50, 50, 150, 150, kGreen);
    front.stroke = kGrey;
    // The selection lists the front path before the back one, so an operation that took its
    // backmost operand from selection order instead of stacking order would subtract the wrong way
    // and copy the wrong paint.
    return page_of({other(0), back, other(0), front, other(0)}, {3, 2, 1});
}

TEST(BooleanPaths, FourKindsOnTwoSquares) {
    struct Case {
        std::uint8_t kind;
        double area;
    };
    // Each square covers 10000 and they overlap in 50 × 50 = 2500. Unite gives 20000 - 2500 =
    // 17500, minus front 10000 - 2500 = 7500, and exclude 17500 - 2500 = 15000.
    const Case cases[] = {{tools::kUnite, 17500}, {tools::kMinusFront, 7500}, {tools::kIntersect, 2500}, {tools::kExclude, 15000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Document d = two_squares();
        // The operation edits d in place, so a copy is needed to compare the surviving objects and
        // the source style afterwards.
        const Document before = d;
        tools::boolean_paths(d, c.kind);
        ASSERT_EQ(d.objects.size(), 4u);
        // The objects that are not paths stay in their order around the result.
        EXPECT_EQ(d.objects[0], before.objects[0]);
        // The result sits at index 1, where the backmost operand was. The front path at index 3 is
        // gone, so the object that was at 4 moves down to 3.
        EXPECT_EQ(d.objects[2], before.objects[2]);
        EXPECT_EQ(d.objects[3], before.objects[4]);
        const VectorPath& r = path(d, 1);
        EXPECT_NEAR(area(r), c.area, c.area * 0.005);
        // The backmost operand's paint; everything else a new path's.
        const VectorPath& back = path(before, 1);
        // Fill, stroke, stroke switch, width and dash come from the back square. Opacity, blend,
        // shadow, cap, join and name were set to unusual values there, so the checks below would
        // catch any of them leaking into the result.
        EXPECT_EQ(r.fill, back.fill);
        EXPECT_EQ(r.stroke, back.stroke);
        EXPECT_EQ(r.stroke_on, back.stroke_on);
        EXPECT_EQ(r.stroke_width, back.stroke_width);
        EXPECT_EQ(r.dash, back.dash);
        EXPECT_EQ(r.opacity, 1.0f);
        EXPECT_EQ(r.blend, 0);
        EXPECT_FALSE(r.shadow);
        EXPECT_EQ(r.cap, 0);
        EXPECT_EQ(r.join, 0);
        EXPECT_FALSE(r.name);
        EXPECT_FALSE(r.even_odd);
        EXPECT_TRUE(r.closed);
        // The result takes the page's next number and moves the counter on by exactly one; reusing
        // an operand's number would show here as 101 or 103.
        EXPECT_EQ(r.seq, 500u);
        EXPECT_EQ(d.next_seq, 501u);
        // Only the result stays selected. The object at index 2 was selected too, but it is
        // dropped from the selection although it remains on the page.
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{1}));
        EXPECT_EQ(d.primary, 1u);
    }
}

TEST(BooleanPaths, ResultIsCornerAnchorsJoinedByStraightCubics) {
    Document d = two_squares();
    tools::unite_paths(d);
    const VectorPath& r = path(d, 1);
    // The union of the squares has eight corners and nothing in between.
    ASSERT_EQ(r.anchors.size(), 8u);
    EXPECT_TRUE(r.subpaths.empty());
    for (const Anchor& a : r.anchors) {
        // The corners are (0, 0), (100, 0), (100, 50), (150, 50), (150, 150), (50, 150), (50, 100)
        // and (0, 100), all multiples of 50. The check is exact, so the combination must not shift
        // coordinates by even a rounding error.
        EXPECT_TRUE(std::fmod(a.point.x, 50) == 0 && std::fmod(a.point.y, 50) == 0) << a.point.x << "," << a.point.y;
    }
    EXPECT_EQ(*geom::bounding_box(r.to_bez()), (geom::Rect{0, 0, 150, 150}));
}

TEST(BooleanPaths, NoOperationCases) {
    struct Case {
        const char* what;
        Document page;
        std::uint8_t kind;
        bool can_unite;
    };
    // Two different reasons for no change are mixed here. In the first four cases fewer than two
    // paths are selected, so can_unite_paths is false. In the last three it is true, but the
    // result is empty or the kind is unknown.
    const Case cases[] = {
        {"a group and one path", page_of({square(0, 0, 100, 100), other(0)}, {0, 1}), tools::kUnite, false},
        {"a text and one path", page_of({document::TextObject{}, square(0, 0, 100, 100)}, {0, 1}), tools::kExclude, false},
        {"one path and stray indices", page_of({square(0, 0, 100, 100)}, {0, 4, 9}), tools::kUnite, false},
        {"nothing selected", page_of({square(0, 0, 10, 10), square(5, 5, 20, 20)}, {}), tools::kUnite, false},
        {"disjoint paths intersected", page_of({square(0, 0, 10, 10), square(50, 50, 60, 60)}, {0, 1}),
         tools::kIntersect, true},
        {"the front covers the back", page_of({square(10, 10, 20, 20), square(0, 0, 50, 50)}, {0, 1}),
         tools::kMinusFront, true},
        {"an unknown kind", page_of({square(0, 0, 10, 10), square(5, 5, 20, 20)}, {0, 1}), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        // A true answer promises only enough operands, not a result: the disjoint squares qualify
        // and still leave the page as it was. Callers cannot use it to predict a change.
        EXPECT_EQ(tools::can_unite_paths(d), c.can_unite);
        tools::boolean_paths(d, c.kind);
        EXPECT_EQ(d.objects, c.page.objects);
        EXPECT_EQ(d.selection, c.page.selection);
        // An unchanged counter shows that no number was used up by an attempt that came to
        // nothing.
        EXPECT_EQ(d.next_seq, c.page.next_seq);
    }
}

TEST(BooleanPaths, MinusFrontTakesTheUnionOfAllFrontPaths) {
    // Two front squares that do not overlap each other each bite 2 500 out of the back one.
    Document d = page_of({square(0, 0, 100, 100), square(50, 0, 150, 50), square(0, 50, 50, 150)}, {2, 0, 1});
    // The fronts overlap the back in [50, 100] × [0, 50] and [0, 50] × [50, 100], so 10000 - 2 ·
    // 2500 = 5000 is left. Subtracting only one of them would leave 7500.
    tools::boolean_paths(d, tools::kMinusFront);
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_NEAR(area(path(d, 0)), 5000, 25);
}

TEST(BooleanPaths, EvenOddRingKeepsItsHoleThroughAUnion) {
    VectorPath ring = square(0, 0, 100, 100);
    ring.subpaths.push_back(square(25, 25, 75, 75).anchors);  // drawn the same way as the outside
    ring.even_odd = true;
    Document d = page_of({ring, square(200, 0, 300, 100)}, {0, 1});
    tools::unite_paths(d);
    ASSERT_EQ(d.objects.size(), 1u);
    const VectorPath& r = path(d, 0);
    // The ring counts 10000 - 2500 = 7500 only if the result's hole runs against the outside,
    // because area sums signed contours. Kept in its drawn direction, the hole would add instead
    // and make the ring 12500.
    EXPECT_NEAR(area(r), 7500 + 10000, 1);
    // Three contours are expected: one in the path's own anchors, and the other two as subpaths.
    EXPECT_EQ(r.subpaths.size(), 2u);
    // The result fills under the non-zero rule: the hole's centre is outside.
    EXPECT_EQ(geom::winding(r.to_bez(), {50, 50}), 0);
    EXPECT_NE(geom::winding(r.to_bez(), {10, 10}), 0);
}

// ---- Offset Path ---------------------------------------------------------------------------------

TEST(OffsetPath, GrowsAndShrinksASquare) {
    struct Case {
        double d;
        geom::Rect box;
        double area;
    };
    // Growing by 10 adds four 100 × 10 strips and four quarter discs of radius 10, which make one
    // full disc of 100π. Shrinking leaves 80 × 80 = 6400. At 0.05 the corner rounding is
    // negligible, so 100.1² = 10020.01 is used.
    const Case cases[] = {
        {10, {-10, -10, 110, 110}, 10000 + 4000 + M_PI * 100},
        {-10, {10, 10, 90, 90}, 6400},
        {0.05, {-0.05, -0.05, 100.05, 100.05}, 10020.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Document d = page_of({square(0, 0, 100, 100)}, {0});
        const Document before = d;
        tools::offset_path(d, c.d);
        // For the 0.05 case this count is the telling check: the distance is accepted, while 0.04
        // in DoesNothingWhenItCannot is not, so the smallest usable distance lies between them.
        ASSERT_EQ(d.objects.size(), 2u);
        EXPECT_EQ(d.objects[0], before.objects[0]) << "the source stays as it was";
        const VectorPath& o = path(d, 1);
        const geom::Rect b = box(o);
        EXPECT_NEAR(b.x0, c.box.x0, 0.1);
        EXPECT_NEAR(b.y0, c.box.y0, 0.1);
        EXPECT_NEAR(b.x1, c.box.x1, 0.1);
        EXPECT_NEAR(b.y1, c.box.y1, 0.1);
        EXPECT_NEAR(area(o), c.area, c.area * 0.005);
        EXPECT_EQ(d.selection, (std::vector<std::size_t>{1}));
        EXPECT_EQ(d.primary, 1u);
    }
}

// Unlike a boolean result, an offset also keeps opacity, blend, shadow, cap and join. Only the
// name, the fill rule and the sequence number are not carried over.
TEST(OffsetPath, CarriesTheSourceStyle) {
    VectorPath src = square(0, 0, 100, 100, kGreen);
    src.shadow = document::Shadow{};
    src.opacity = 0.25f;
    src.blend = 3;
    src.cap = 2;
    src.join = 1;
    src.stroke = kGrey;
    src.stroke_width = 7;
    src.dash = std::vector<double>{1, 2};
    src.name = "src";
    src.even_odd = true;
    Document d = page_of({src}, {0});
    tools::offset_path(d, 5);
    const VectorPath& o = path(d, 1);
    EXPECT_EQ(o.fill, src.fill);
    EXPECT_EQ(o.shadow, src.shadow);
    EXPECT_EQ(o.opacity, src.opacity);
    EXPECT_EQ(o.blend, src.blend);
    EXPECT_EQ(o.cap, src.cap);
    EXPECT_EQ(o.join, src.join);
    EXPECT_EQ(o.stroke, src.stroke);
    EXPECT_EQ(o.stroke_on, src.stroke_on);
    EXPECT_EQ(o.stroke_width, src.stroke_width);
    EXPECT_EQ(o.dash, src.dash);
    EXPECT_FALSE(o.name);
    EXPECT_FALSE(o.even_odd);
    EXPECT_EQ(o.seq, 500u);
    EXPECT_EQ(d.next_seq, 501u);
}

// The limit applies to the size of the distance, so both signs are tried. When an operation does
// not apply, the selection and the primary object must survive, in contrast to an offset that runs
// and vanishes.
TEST(OffsetPath, DoesNothingWhenItCannot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Document page;
        double d;
    };
    const Case cases[] = {
        {"0.04", page_of({square(0, 0, 100, 100)}, {0}), 0.04},
        {"-0.04", page_of({square(0, 0, 100, 100)}, {0}), -0.04},
        {"NaN", page_of({square(0, 0, 100, 100)}, {0}), nan},
        {"infinite", page_of({square(0, 0, 100, 100)}, {0}), std::numeric_limits<double>::infinity()},
        {"an open path", page_of({polyline({{0, 0}, {100, 0}, {100, 100}}, false)}, {0}), 10},
        {"no path", page_of({other(0)}, {0, 3}), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        tools::offset_path(d, c.d);
        EXPECT_EQ(d.objects, c.page.objects);
        EXPECT_EQ(d.selection, c.page.selection);
        EXPECT_EQ(d.primary, c.page.primary);
    }
}

TEST(OffsetPath, ShrinkingToNothingEmptiesTheSelection) {
    Document d = page_of({square(0, 0, 100, 100)}, {0});
    const Document before = d;
    // The square is only 50 from centre to edge, so moving its sides in by 60 leaves nothing. The
    // source stays, but the selection is cleared because there is no new path to select.
    tools::offset_path(d, -60);
    EXPECT_EQ(d.objects, before.objects);
    EXPECT_TRUE(d.selection.empty());
    EXPECT_FALSE(d.primary);
}

TEST(OffsetPath, EachOffsetGoesAboveItsSource) {
    // Three closed squares, an open path and another object, all selected.
    Document d = page_of({square(0, 0, 10, 10), other(0), square(100, 0, 120, 20), polyline({{0, 0}, {5, 5}}, false),
                          square(200, 0, 230, 30)},
                         {4, 3, 2, 1, 0});
    tools::offset_path(d, 2);
    ASSERT_EQ(d.objects.size(), 8u);
    struct Want {
        std::size_t at;
        std::uint32_t seq;
        geom::Rect box;
    };
    // Handed out from the top down.
    const Want want[] = {{1, 502, {-2, -2, 12, 12}}, {4, 501, {98, -2, 122, 22}}, {7, 500, {198, -2, 232, 32}}};
    // Five objects become eight: the offsets of sources 0, 2 and 4 land at 1, 4 and 7, each
    // shifted by the insertions beneath it. Numbering starts with the topmost source, so 500
    // belongs to index 7 and 502 to index 1.
    for (const Want& w : want) {
        SCOPED_TRACE(w.at);
        const VectorPath& o = path(d, w.at);
        EXPECT_EQ(o.seq, w.seq);
        const geom::Rect b = box(o);
        EXPECT_NEAR(b.x0, w.box.x0, 0.1);
        EXPECT_NEAR(b.x1, w.box.x1, 0.1);
        EXPECT_NEAR(b.y1, w.box.y1, 0.1);
        // Directly above its unchanged source.
        EXPECT_EQ(path(d, w.at - 1).seq, 100u + std::uint32_t(w.at == 1 ? 0 : w.at == 4 ? 2 : 4));
    }
    // The selection comes back in ascending order although it was given in descending order, and
    // the topmost offset becomes the primary object. The sources, the open path and the group all
    // drop out.
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{1, 4, 7}));
    EXPECT_EQ(d.primary, 7u);
}

// ---- Outline Stroke ------------------------------------------------------------------------------

VectorPath stroked(VectorPath p, double width, std::uint8_t cap, std::uint8_t join) {
    // As the cases below show, cap 0 is round, 1 butt and 2 square, and join 0 is round, 1 miter
    // and 2 bevel. The fill is left as it was, which decides later whether the source is replaced
    // or kept.
    p.stroke_on = true;
    p.stroke = kGrey;
    p.stroke_width = width;
    p.cap = cap;
    p.join = join;
    return p;
}

TEST(OutlineStroke, AreaFollowsCapsAndJoins) {
    const VectorPath line = polyline({{0, 0}, {100, 0}}, false);
    const VectorPath corner = polyline({{0, 0}, {100, 0}, {100, 100}}, false);
    struct Case {
        const char* what;
        VectorPath src;
        double area;
        double within = 0.5;  // arcs are polygons within 0.1 pt of the circle, a little short
    };
    // For the corner, 1000 + 1000 - 25 = 1975 is shared by every join. The outer corner then adds
    // 25 for a miter, 12.5 for a bevel and about 19.6 for a round join, differences well above the
    // 0.5 tolerance. In the closed case the stroke reaches 15 to each side of a 20-wide square, so
    // the hole closes up and 20 + 30 = 50 is the side.
    const Case cases[] = {
        {"butt caps: length × width", stroked(line, 10, 1, 0), 1000},
        {"square caps add half the width at each end", stroked(line, 10, 2, 0), 1100},
        {"round caps add a disc", stroked(line, 10, 0, 0), 1000 + M_PI * 25, 1.5},
        // Two 100 × 10 bars overlapping by 5 × 5, plus the outer corner.
        {"miter join fills the corner square", stroked(corner, 10, 1, 1), 1975 + 25},
        {"bevel join cuts it diagonally", stroked(corner, 10, 1, 2), 1975 + 12.5},
        {"round join", stroked(corner, 10, 1, 0), 1975 + M_PI * 25 / 4},
        {"an unknown join is round", stroked(corner, 10, 1, 9), 1975 + M_PI * 25 / 4},
        {"a stroke wider than its closed path covers it whole",
         stroked(polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true), 30, 1, 1), 50 * 50},
        {"a dashed stroke is outlined solid",
         [&] {
             // Dashes of 5 with gaps of 5 would cover only ten 5 × 10 pieces, 500 in all, so an
             // area of 1000 proves that the pattern is ignored.
             VectorPath p = stroked(line, 10, 1, 0);
             p.dash = std::vector<double>{5, 5};
             return p;
         }(),
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_of({c.src}, {0});
        tools::outline_stroke(d);
        // The sources in the table have no fill, so the outline takes the place of the source and
        // the count stays at one.
        ASSERT_EQ(d.objects.size(), 1u);
        EXPECT_NEAR(area(path(d, 0)), c.area, c.within);
    }
}

TEST(OutlineStroke, UnfilledSourceIsReplacedFilledOneStaysBeneath) {
    VectorPath filled = stroked(square(0, 0, 100, 100, kGreen), 4, 0, 1);
    filled.name = "box";
    filled.opacity = 0.5f;
    filled.blend = 1;
    filled.shadow = document::Shadow{};
    const VectorPath open = stroked(polyline({{0, 200}, {100, 200}}, false), 4, 1, 0);
    VectorPath unstroked = square(300, 0, 400, 100);
    unstroked.stroke_on = false;
    // The selection is out of stacking order and includes a group and an unstroked path, so the
    // operation must sort out both the order and what it can handle.
    Document d = page_of({open, other(0), filled, unstroked}, {3, 2, 0, 1});
    tools::outline_stroke(d);
    ASSERT_EQ(d.objects.size(), 5u);

    // The open path's outline in its place: a 100 × 4 bar filled with the stroke colour.
    const VectorPath& bar = path(d, 0);
    EXPECT_NEAR(area(bar), 400, 0.5);
    EXPECT_EQ(bar.fill, FillStyle::solid(kGrey));
    EXPECT_FALSE(bar.stroke_on);
    EXPECT_FALSE(bar.name);
    EXPECT_EQ(bar.seq, 501u);

    // The filled square keeps its place with the stroke off; its outline, a frame, goes above.
    EXPECT_EQ(d.objects[1].seq(), 101u);
    const VectorPath& kept = path(d, 2);
    EXPECT_FALSE(kept.stroke_on);
    EXPECT_EQ(kept.fill, filled.fill);
    EXPECT_EQ(kept.seq, 102u);
    const VectorPath& frame = path(d, 3);
    // The stroke of width 4 reaches 2 to each side of the edge, giving 104² - 96² = 1600. The
    // miter join keeps the outer corners square, and the inner contour must run against the outer
    // one for the difference to come out.
    EXPECT_NEAR(area(frame), 104 * 104 - 96 * 96, 0.5);
    EXPECT_EQ(frame.fill, FillStyle::solid(kGrey));
    EXPECT_EQ(frame.name, std::optional<std::string>("box stroke"));
    EXPECT_EQ(frame.opacity, 0.5f);
    EXPECT_EQ(frame.blend, 1);
    EXPECT_EQ(frame.shadow, filled.shadow);
    EXPECT_FALSE(frame.stroke_on);
    // Numbers go from the top down here too: the frame gets 500 and the lower bar 501, although
    // the bar comes first in the list.
    EXPECT_EQ(frame.seq, 500u);
    EXPECT_EQ(d.next_seq, 502u);

    // The path without a stroke is not touched.
    EXPECT_EQ(path(d, 4).seq, 103u);
    // A filled source stays selected together with its outline, here 2 and 3. The unstroked path
    // and the group were selected before and are not any more.
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(d.primary, 3u);
}

// Two outcomes are separated: sources that do not qualify leave the selection alone, while a
// source that qualifies but yields no area clears it. In both, the objects and the number counter
// stay untouched.
TEST(OutlineStroke, NothingToOutline) {
    VectorPath hair = stroked(polyline({{0, 0}, {100, 0}}, false), 0.05, 1, 0);
    VectorPath off = square(0, 0, 10, 10);
    off.stroke_on = false;
    VectorPath dot = stroked(polyline({{5, 5}}, false), 4, 1, 0);  // one anchor outlines to nothing
    struct Case {
        const char* what;
        Document page;
        bool selection_emptied;
    };
    const Case cases[] = {
        {"width 0.05", page_of({hair}, {0}), false},
        {"stroke off", page_of({off}, {0}), false},
        {"not a path", page_of({other(0)}, {0}), false},
        {"an outline without area", page_of({dot}, {0}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = c.page;
        tools::outline_stroke(d);
        EXPECT_EQ(d.objects, c.page.objects);
        EXPECT_EQ(d.next_seq, c.page.next_seq);
        EXPECT_EQ(d.selection.empty(), c.selection_emptied);
    }
}

}  // namespace
