/*
 * Exercises the direct editing of path anchors in interact: hit tests, drags, adding, converting
 * and deleting anchors, and the marquee. Positions are written in page points and turned into
 * screen pixels by the viewport, so the zoom decides how many points a pixel reach covers. A press
 * goes to begin_direct_drag, which may change the selection or the path and returns a DirectDrag;
 * each later step hands that same drag to apply_direct_drag. Anchors are addressed by flat index,
 * the main outline first and then the subpaths. Moving, adding or deleting anchors drops the
 * path's live shape.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_fixture.h"
#include "model/document.h"
#include "tools/interact.h"

namespace {

using document::Anchor;
using document::Document;
using document::Object;
using document::VectorPath;
using geom::Point;
using tools::DirectDrag;

using canvas_fixture::viewport;

VectorPath path_of(std::vector<Anchor> anchors, bool closed) {
    VectorPath p = VectorPath::rect({0, 0}, {1, 1}, std::nullopt, color::Hsva::from_srgb(0, 0, 0), 1);
    p.anchors = std::move(anchors);
    p.closed = closed;
    return p;
}

Anchor at(double x, double y) { return Anchor{{x, y}, std::nullopt, std::nullopt}; }

// A closed square path selected alone, with a live shape that anchor edits must drop.
Document square_page() {
    Document d;
    VectorPath p = path_of({at(0, 0), at(100, 0), at(100, 100), at(0, 100)}, true);
    document::LiveShape s;
    s.kind = document::LiveShapeKind::Rect;
    s.center = {50, 50};
    s.width = s.height = 100;
    p.shape = s;
    d.objects.push_back(p);
    d.select_only(0);
    return d;
}

// Dereferences without a check, so object i must be a path. The reference goes stale once
// d.objects grows or shrinks.
const VectorPath& path(const Document& d, std::size_t i = 0) { return *d.objects[i].get_if<VectorPath>(); }

// Runs begin on the press and apply on each step, both against d. With no steps only the press
// happens, which lets a test look at its effect alone.
DirectDrag press_and_drag(Document& d, const view::Viewport& vp, bool shift, Point press, std::vector<Point> steps) {
    return canvas_fixture::press_and_drag(
        vp, press, steps, [&](double x, double y) { return interact::begin_direct_drag(d, vp, shift, x, y); },
        [&](DirectDrag& drag, double x, double y) { interact::apply_direct_drag(d, drag, vp, x, y); });
}

TEST(HitAnchor, HandlesFirstThenPointsWithinSevenPixels) {
    const view::Viewport vp = viewport(2);  // 7 pixels are 3.5 points
    const Object obj = path_of({Anchor{{0, 0}, std::nullopt, Point{10, 0}}, at(13, 0), at(50, 50)}, false);
    struct Case {
        Point page;
        std::size_t index;
        std::uint8_t part;
    };
    // The out-handle sits at (10, 0) and the second point at (13, 0). From (11.5, 0) both are 1.5
    // points away and the handle wins the tie. Part 0 is an anchor's point, 2 its out-handle and 3
    // a miss. At this zoom 3.51 points are 7.02 pixels, just out of reach.
    const Case cases[] = {
        {{11.5, 0}, 0, 2},   // the out-handle and the second anchor's point both in reach: the handle
        {{13, 3}, 1, 0},     // the point alone (handle 3.6 points away)
        {{0, 3.5}, 0, 0},    // exactly 7 pixels
        {{0, 3.51}, 0, 3},
        {{50, 46.5}, 2, 0},
        {{30, 30}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page.x << "," << c.page.y);
        const Point s = vp.to_screen(c.page);
        const auto [i, part] = interact::hit_anchor(obj, vp, s.x, s.y);
        EXPECT_EQ(part, c.part);
        if (c.part != 3) {
            EXPECT_EQ(i, c.index);
        }
    }
    // Subpath anchors follow the main ones in flat order; a picture offers nothing.
    VectorPath compound = path_of({at(0, 0), at(10, 0)}, true);
    compound.subpaths.push_back({at(40, 40), at(60, 40)});
    const Point s = vp.to_screen({60, 40});
    EXPECT_EQ(interact::hit_anchor(Object(compound), vp, s.x, s.y), (std::pair<std::size_t, std::uint8_t>{3, 0}));
    EXPECT_EQ(interact::hit_anchor(Object(document::ImageObject{}), vp, s.x, s.y).second, 3);
}

TEST(DirectDrag, AnchorPressesSelectAndDrag) {
    const view::Viewport vp = viewport(1);
    struct Case {
        const char* what;
        std::vector<std::size_t> selected;
        bool shift;
        Point press;
        std::size_t variant;
        std::vector<std::size_t> want_selected;
    };
    // Shift appends, so {1} becomes {1, 0} in the order of the presses and is not sorted.
    const Case cases[] = {
        {"an unselected anchor is selected alone", {1, 2}, false, {0, 0}, 2, {0}},
        {"a selected one drags the whole anchor selection", {1, 2}, false, {100, 100}, 2, {1, 2}},
        {"shift adds", {1}, true, {0, 0}, 2, {1, 0}},
        {"shift on a selected anchor deselects it and starts nothing", {1, 2}, true, {100, 0}, 0, {2}},
        {"shift on empty space keeps the anchors", {1, 2}, true, {50, 50}, 3, {1, 2}},
        {"a plain press on empty space clears them", {1, 2}, false, {50, 50}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = square_page();
        d.selected_anchors = c.selected;
        const DirectDrag drag = press_and_drag(d, vp, c.shift, c.press, {});
        // The number is the position of the alternative in the kind variant, so reordering those
        // alternatives means changing the table. 0 is a press that starts no drag.
        EXPECT_EQ(drag.kind.index(), c.variant);
        EXPECT_EQ(d.selected_anchors, c.want_selected);
        if (const auto* a = std::get_if<DirectDrag::Anchors>(&drag.kind)) {
            ASSERT_EQ(a->anchors.size(), c.want_selected.size());
            for (std::size_t k = 0; k < a->anchors.size(); ++k) EXPECT_EQ(a->anchors[k].first, c.want_selected[k]);
        }
    }
}

TEST(DirectDrag, SelectedAnchorsMoveTogetherFromTheirPressCopies) {
    const view::Viewport vp = viewport(2);
    Document d = square_page();
    auto& p0 = d.objects[0].get_if<VectorPath>()->anchors;
    p0[2].handle_in = Point{90, 90};
    d.selected_anchors = {1, 2};
    // Steps do not add up: the detour through (300, 300) leaves no trace, and the result depends
    // only on the press at (100, 100) and the last point (110, 95), a move of (10, -5).
    press_and_drag(d, vp, false, {100, 100}, {{300, 300}, {110, 95}});
    const VectorPath& p = path(d);
    EXPECT_EQ(p.anchors[0].point, (Point{0, 0}));
    EXPECT_EQ(p.anchors[1].point, (Point{110, -5}));
    EXPECT_EQ(p.anchors[2].point, (Point{110, 95}));
    EXPECT_EQ(p.anchors[2].handle_in, (Point{100, 85}));
    EXPECT_FALSE(p.anchors[2].handle_out.has_value());
    EXPECT_FALSE(p.shape.has_value());
}

TEST(DirectDrag, HandlesMoveAloneAndGrowFromTheirPoint) {
    const view::Viewport vp = viewport(1);
    Document d;
    d.objects.push_back(path_of({Anchor{{0, 0}, Point{-20, 0}, Point{20, 0}}, at(100, 0)}, false));
    d.select_only(0);
    // The out-handle of a smooth anchor: its in-handle stays.
    press_and_drag(d, vp, false, {20, 0}, {{25, 10}, {30, 20}});
    EXPECT_EQ(path(d).anchors[0].handle_out, (Point{30, 20}));
    EXPECT_EQ(path(d).anchors[0].handle_in, (Point{-20, 0}));
    EXPECT_EQ(path(d).anchors[0].point, (Point{0, 0}));
    // A handle the anchor lacks grows from its point.
    DirectDrag drag{DirectDrag::Handle{path(d).anchors[1], 1, {100, 0}, 1}};
    // The drag above is built by hand because an anchor without handles has none for a press to
    // hit. Dragged from (100, 0) to (90, 15), the new in-handle ends at the pointer.
    const Point s = vp.to_screen({90, 15});
    interact::apply_direct_drag(d, drag, vp, s.x, s.y);
    EXPECT_EQ(path(d).anchors[1].handle_in, (Point{90, 15}));
    EXPECT_FALSE(path(d).anchors[1].handle_out.has_value());
}

TEST(AddAnchor, OnTheOutlineOnly) {
    const view::Viewport vp = viewport(2);  // 6 pixels are 3 points
    struct Case {
        const char* what;
        Point press;
        bool inserted;
        std::size_t index;
        Point point;
    };
    // Index 1 falls between the ends of the first side. The closing side runs from anchor 3 back
    // to anchor 0, so its new anchor goes at the end, as index 4. In the last case 3.25 points at
    // zoom 2 are 6.5 pixels, beyond the reach of 6.
    const Case cases[] = {
        {"on the first side", {40, 1}, true, 1, {40, 0}},
        {"near the closing side: appended", {2.9, 60}, true, 4, {0, 60}},
        {"6.5 pixels away: nothing", {50, 3.25}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = square_page();
        const DirectDrag drag = press_and_drag(d, vp, false, c.press, {});
        if (!c.inserted) {
            EXPECT_TRUE(std::holds_alternative<DirectDrag::Marquee>(drag.kind));
            EXPECT_EQ(path(d).anchors.size(), 4u);
            EXPECT_TRUE(path(d).shape.has_value());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<DirectDrag::Anchors>(drag.kind));
        ASSERT_EQ(path(d).anchors.size(), 5u);
        EXPECT_EQ(d.selected_anchors, (std::vector<std::size_t>{c.index}));
        EXPECT_NEAR(path(d).anchors[c.index].point.x, c.point.x, 0.05);
        EXPECT_NEAR(path(d).anchors[c.index].point.y, c.point.y, 0.05);
        EXPECT_FALSE(path(d).shape.has_value());
    }
}

TEST(AddAnchor, SplittingACurveKeepsItsShape) {
    const view::Viewport vp = viewport(1);
    Document d;
    d.objects.push_back(path_of({Anchor{{0, 0}, std::nullopt, Point{0, 100}}, Anchor{{100, 0}, Point{100, 100}, std::nullopt}},
                                false));
    d.select_only(0);
    const geom::PathSeg before{geom::ElKind::CurveTo, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}};
    const Point on = before.eval(0.3);
    const Point s = vp.to_screen(on);
    ASSERT_TRUE(interact::add_anchor_at(d, vp, s.x, s.y));
    const auto& a = path(d).anchors;
    ASSERT_EQ(a.size(), 3u);
    // Both halves are rebuilt from the three anchors now in the path. The split must have given
    // the new anchor both handles and shortened the outer ones, or the curves below would leave
    // the original.
    const geom::PathSeg left{geom::ElKind::CurveTo, {a[0].point, *a[0].handle_out, *a[1].handle_in, a[1].point}};
    const geom::PathSeg right{geom::ElKind::CurveTo, {a[1].point, *a[1].handle_out, *a[2].handle_in, a[2].point}};
    // Every point of both halves lies on the original curve.
    for (double u : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        // The distance is squared, so the bound of 1e-8 allows 1e-4 points.
        EXPECT_LT(before.nearest(left.eval(u), 1e-7).dist_sq, 1e-8);
        EXPECT_LT(before.nearest(right.eval(u), 1e-7).dist_sq, 1e-8);
    }
    EXPECT_LT((a[1].point - on).hypot(), 0.1);
}

TEST(ToggleAnchor, CornersAndSmoothAnchors) {
    struct Case {
        const char* what;
        std::vector<Anchor> anchors;
        bool closed;
        std::size_t index;
        std::optional<Point> in, out;
    };
    // A new handle is a third as long as the way to the neighbour on its side. For the middle
    // corner next minus previous is (90, 90), so both handles lie on that diagonal at 90 / 3 = 30
    // from (90, 0), about 21.2 in x and in y. An end of an open path has one neighbour and gets
    // one handle. Two neighbours on one spot give no direction, so nothing is added. A single
    // handle is enough to count as smooth, and toggling removes it.
    const Case cases[] = {
        {"first of an open path: only an out-handle a third of the way", {at(0, 0), at(90, 0), at(90, 90)}, false, 0,
         std::nullopt, Point{30, 0}},
        {"last of an open path: only an in-handle", {at(0, 0), at(90, 0), at(90, 90)}, false, 2, Point{90, 60},
         std::nullopt},
        {"a middle corner: along next minus previous", {at(0, 0), at(90, 0), at(90, 90)}, false, 1,
         Point{90 - 30 / std::sqrt(2.0), -30 / std::sqrt(2.0)}, Point{90 + 30 / std::sqrt(2.0), 30 / std::sqrt(2.0)}},
        {"first of a closed path wraps around", {at(0, 0), at(90, 0), at(0, 90)}, true, 0,
         Point{-30 / std::sqrt(2.0), 30 / std::sqrt(2.0)}, Point{30 / std::sqrt(2.0), -30 / std::sqrt(2.0)}},
        {"a smooth anchor becomes a corner", {Anchor{{0, 0}, Point{-5, 0}, std::nullopt}, at(90, 0)}, false, 0,
         std::nullopt, std::nullopt},
        {"neighbours on top of each other: stays a corner", {at(5, 5), at(0, 0), at(5, 5)}, false, 1, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        d.objects.push_back(path_of(c.anchors, c.closed));
        d.select_only(0);
        interact::toggle_anchor(d, c.index);
        const Anchor& a = path(d).anchors[c.index];
        EXPECT_EQ(a.handle_in.has_value(), c.in.has_value());
        EXPECT_EQ(a.handle_out.has_value(), c.out.has_value());
        if (c.in && a.handle_in) {
            EXPECT_LT((*a.handle_in - *c.in).hypot(), 1e-9);
        }
        if (c.out && a.handle_out) {
            EXPECT_LT((*a.handle_out - *c.out).hypot(), 1e-9);
        }
    }
}

TEST(ConvertAnchorAt, OnlyAnAnchorPointIsConverted) {
    const view::Viewport vp = viewport(1);
    Document d;
    d.objects.push_back(path_of({Anchor{{0, 0}, std::nullopt, Point{30, 30}}, at(90, 0), at(90, 90)}, false));
    d.select_only(0);
    const Document before = d;
    Point s = vp.to_screen({30, 30});  // a handle
    interact::convert_anchor_at(d, vp, s.x, s.y);
    EXPECT_EQ(d.objects, before.objects);
    s = vp.to_screen({90, 0});
    interact::convert_anchor_at(d, vp, s.x, s.y);
    EXPECT_TRUE(path(d).anchors[1].handle_in.has_value());
}

TEST(DeleteAnchors, RemovesAnchorsEmptySubpathsAndFinallyThePath) {
    Document d = square_page();
    d.objects.push_back(path_of({at(500, 500), at(600, 500)}, false));
    // Taken after the push above, since growing d.objects may move its elements and leave an older
    // reference dangling.
    auto& sq = *d.objects[0].get_if<VectorPath>();
    sq.subpaths.push_back({at(20, 20), at(40, 20), at(30, 40)});
    d.select_only(0);
    // Flat indices 4 to 6 belong to the subpath, so 5 and 6 leave it one anchor. The repeated 1
    // must remove one main anchor, not two, and 99 matches nothing.
    d.selected_anchors = {5, 1, 6, 1, 99};  // two of the subpath's three, the second main anchor, a repeat, a stray
    interact::delete_selected_anchors(d);
    EXPECT_TRUE(d.selected_anchors.empty());
    ASSERT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(path(d).anchors.size(), 3u);
    EXPECT_TRUE(path(d).subpaths.empty());  // one anchor left: removed
    EXPECT_FALSE(path(d).shape.has_value());

    // Two of the three remaining anchors go. One anchor is not enough for a path, so the whole
    // object is removed and the other path moves down to index 0.
    d.selected_anchors = {0, 2};
    interact::delete_selected_anchors(d);
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_EQ(path(d).anchors[0].point, (Point{500, 500}));
    EXPECT_TRUE(d.selection.empty());
    EXPECT_EQ(d.primary, std::nullopt);
}

TEST(DirectMarquee, TheUpperPathsAnchorsWin) {
    const view::Viewport vp = viewport(1);
    Document d;
    d.objects.push_back(path_of({at(10, 10), at(60, 10), at(60, 60)}, true));  // 0
    d.objects.push_back(path_of({at(20, 20), at(50, 20), at(300, 300)}, true)); // 1, above
    d.objects.push_back(path_of({at(200, 200), at(210, 200)}, false));          // 2
    d.select_only(2);
    // The drag runs up and to the left, so the corners arrive in reverse. The box covers x from 0
    // to 350 and y from 0 to 100: all of path 0, two anchors of path 1, none of path 2.
    const DirectDrag drag = press_and_drag(d, vp, false, {350, 100}, {{0, 0}});
    ASSERT_TRUE(std::holds_alternative<DirectDrag::Marquee>(drag.kind));
    EXPECT_EQ(std::get<DirectDrag::Marquee>(drag.kind).current, (Point{0, 0}));
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{1}));
    EXPECT_EQ(d.primary, 1u);
    EXPECT_EQ(d.selected_anchors, (std::vector<std::size_t>{0, 1}));

    // A marquee over nothing empties the anchors and keeps the selection.
    Document e = d;
    press_and_drag(e, vp, false, {400, 400}, {{450, 450}});
    EXPECT_TRUE(e.selected_anchors.empty());
    EXPECT_EQ(e.selection, (std::vector<std::size_t>{1}));
}

TEST(DirectDrag, GrabbingAPointTextsBaselineMakesItTextOnAPath) {
    const view::Viewport vp = viewport(1);
    Document d;
    document::TextObject t;
    t.content = richtext::RichText::plain("Hi", 0, 12, richtext::default_text_color());
    t.width = 100;
    t.ascent = 10;
    t.descent = 3;
    // With the top at y = 50 and an ascent of 10, the baseline runs from (50, 60) to (150, 60).
    // The press below takes hold of its right end.
    t.xform = geom::Affine::translate(50, 50);
    d.objects.push_back(t);
    d.select_only(0);
    press_and_drag(d, vp, false, {150, 60}, {{160, 80}});
    const auto* text = d.objects[0].get_if<document::TextObject>();
    ASSERT_TRUE(text->path.has_value());
    ASSERT_EQ(text->path->anchors.size(), 2u);
    EXPECT_EQ(text->path->anchors[0].point, (Point{50, 60}));
    EXPECT_EQ(text->path->anchors[1].point, (Point{160, 80}));
}

}  // namespace
