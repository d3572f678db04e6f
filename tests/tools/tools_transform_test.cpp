// The transform record of a page: drags and numeric transforms recorded, Transform Again and the
// duplicate chain.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas_fixture.h"
#include "model/document.h"
#include "tools/edit.h"
#include "tools/interact.h"
#include "tools/tools.h"

namespace {

using document::Document;
using document::Object;
using geom::Affine;
using geom::Point;
using geom::Rect;

Object square(double x, double y, double side = 100) {
    return document::VectorPath::rect({x, y}, {x + side, y + side}, document::FillStyle::solid({}), std::nullopt, 1);
}

// Objects keep the order given, and the first is the selection. Tests that need another selection
// must set it afterwards.
Document page_of(std::vector<Object> objects) {
    Document d;
    for (Object& o : objects) d.push_object(std::move(o));
    d.select_only(0);
    return d;
}

// A real selection-tool drag of the selection from one page point to another, ended as the
// canvas ends it.
void drag_selection(Document& d, Point from, Point to) {
    const view::Viewport vp = canvas_fixture::viewport(1.5);
    auto dr = canvas_fixture::press_and_drag(
        vp, from, {to}, [&](double x, double y) { return interact::begin_select_drag(d, vp, false, false, x, y); },
        [&](tools::SelectDrag& s, double x, double y) { interact::apply_select_drag(d, s, vp, std::nullopt, x, y); });
    // The drag has already moved the objects. This step turns the pending affine into last_xform,
    // which Transform Again repeats and a duplicate chain continues from; without it the drag
    // would leave no record.
    tools::record_drag_end(d);
}

// A translation shifts this corner by exactly its own offset, so the difference of two corners is
// the step between two copies.
Point corner(const Object& o) { return {o.bbox().x0, o.bbox().y0}; }

TEST(TransformAgain, DuplicateChainsKeepTheSpacingOfTheDraggedCopy) {
    Document d = page_of({square(100, 100)});
    tools::smart_duplicate(d);
    ASSERT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(corner(d.objects[1]), (Point{114, 114}));
    // (164, 164) is the centre of the copy, which spans 114 to 214, but the original, spanning 100
    // to 200, covers that point too. The check on objects[1] below shows that the copy is what
    // moved.
    drag_selection(d, {164, 164}, {194, 164});  // the copy 30 points further right
    ASSERT_TRUE(d.last_xform);
    EXPECT_TRUE(d.last_xform->after_duplicate);
    EXPECT_EQ(corner(d.objects[1]), (Point{144, 114}));
    tools::smart_duplicate(d);
    tools::smart_duplicate(d);
    ASSERT_EQ(d.objects.size(), 4u);
    // The duplicate's offset of 14, 14 and the drag's 30, 0 add up to a step of 44, 14. The
    // corners therefore run 144, 188, 232 across and 114, 128, 142 down.
    for (std::size_t i = 2; i < 4; ++i) {
        const Point step = corner(d.objects[i]) - corner(d.objects[i - 1]);
        EXPECT_NEAR(step.x, 44, 1e-9);
        EXPECT_NEAR(step.y, 14, 1e-9);
    }
    // Each duplicate leaves its new copy selected, and the next one starts from there; that is how
    // the chain advances.
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{3}));
    EXPECT_EQ(d.objects[0].bbox(), square(100, 100).bbox()) << "the original never moves";
}

TEST(TransformAgain, ASelectionChangeBreaksTheChain) {
    Document d = page_of({square(100, 100), square(300, 300)});
    tools::smart_duplicate(d);
    drag_selection(d, {164, 164}, {194, 164});
    d.select_only(1);
    tools::smart_duplicate(d);
    ASSERT_EQ(d.objects.size(), 4u);
    // The record still holds the step of 44, 14, but it belongs to the first square's copy. The
    // newly selected square gets the plain offset of 14, so its copy lands at 314 and not at 344.
    EXPECT_EQ(corner(d.objects[3]), (Point{314, 314}));
}

TEST(TransformAgain, WhatADragEndRecords) {
    struct Case {
        const char* what;
        std::optional<document::LastXform> before;
        std::optional<std::vector<std::size_t>> chain;
        std::optional<Affine> pending;
        std::optional<document::LastXform> after;
        std::optional<std::vector<std::size_t>> chain_after;
    };
    // The state a plain duplicate leaves: its offset as the step, marked as coming from a
    // duplicate.
    const document::LastXform dup14{Affine::translate(14, 14), true};
    const std::vector<std::size_t> sel{0};
    // A chain continues only if its stored selection equals the page's, which is {0} here. Then
    // the drag is combined with the step, 14 + 30 = 44 across and 14 + 0 = 14 down; with {1}
    // stored, the record is the drag alone and the chain is dropped. A missing or identity pending
    // affine leaves both record and chain as they were.
    const Case cases[] = {
        {"no drag", dup14, sel, std::nullopt, dup14, sel},
        {"a click moves nothing", dup14, sel, Affine::identity(), dup14, sel},
        {"a drag continuing the chain folds into its step", dup14, sel, Affine::translate(30, 0),
         document::LastXform{Affine::translate(44, 14), true}, sel},
        {"a drag of another selection is a plain record", dup14, std::vector<std::size_t>{1},
         Affine::translate(30, 0), document::LastXform{Affine::translate(30, 0), false}, std::nullopt},
        {"a first drag on a fresh page", std::nullopt, std::nullopt, Affine::scale(2, 1),
         document::LastXform{Affine::scale(2, 1), false}, std::nullopt},
        {"a chain without a step starts from the identity", std::nullopt, sel, Affine::translate(5, 6),
         document::LastXform{Affine::translate(5, 6), true}, sel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_of({square(0, 0), square(50, 50)});
        d.last_xform = c.before;
        d.dup_selection = c.chain;
        d.pending_xform = c.pending;
        // By the end of a drag the objects are already in place, so applying the affine while
        // recording would move them twice.
        const std::vector<Object> objects = d.objects;
        tools::record_drag_end(d);
        EXPECT_EQ(d.last_xform, c.after);
        EXPECT_EQ(d.dup_selection, c.chain_after);
        // The pending affine is used up in every case, even for a click, so a later drag end can't
        // record it again.
        EXPECT_FALSE(d.pending_xform);
        EXPECT_EQ(d.objects, objects) << "recording changes no object";
    }
}

TEST(TransformAgain, RepeatsOnAnotherObjectWithoutACopy) {
    Document d = page_of({square(100, 100), square(300, 300)});
    drag_selection(d, {150, 150}, {170, 140});
    d.select_only(1);
    EXPECT_TRUE(tools::transform_again(d));
    ASSERT_EQ(d.objects.size(), 2u);
    // The drag recorded a step of 20, -10, so the second square goes from 300, 300 to 320, 290
    // and, on the next repeat, to 340, 280.
    EXPECT_EQ(corner(d.objects[1]), (Point{320, 290}));
    EXPECT_TRUE(tools::transform_again(d)) << "the record stays for the next repeat";
    EXPECT_EQ(corner(d.objects[1]), (Point{340, 280}));
}

TEST(TransformAgain, NothingToRepeatOrNothingToRepeatItOn) {
    Document d = page_of({square(100, 100)});
    EXPECT_FALSE(tools::transform_again(d)) << "no record";
    d.last_xform = document::LastXform{Affine::translate(5, 5), true};
    d.selection.clear();  // the primary selection stays
    // Clearing the list leaves the primary object set. Transform Again must go by the list, or it
    // would move an object that is no longer selected.
    ASSERT_TRUE(d.primary);
    const Document before = d;
    EXPECT_FALSE(tools::transform_again(d));
    EXPECT_EQ(d.objects, before.objects);
}

TEST(SelectionTransforms, PlaceSizeAndRotateAreRecorded) {
    struct Case {
        const char* what;
        std::function<void(Document&)> act;
        Rect box;  // the selection's box afterwards, from (100, 100)-(140, 120)
        bool recorded;
    };
    // The centre of the starting box is (120, 110), so a quarter turn swaps its half sizes of 20
    // and 10 and gives 110 to 130 across and 90 to 130 down. Sizing to 80 by 10 scales by 2 and
    // 0.5 with the top-left corner fixed. Calls that change nothing, or whose value is not finite,
    // leave no record.
    const Case cases[] = {
        {"place at a point", [](Document& d) { tools::place_selection(d, 10, 20); }, {10, 20, 50, 40}, true},
        {"place where it is", [](Document& d) { tools::place_selection(d, 100, 100); }, {100, 100, 140, 120}, false},
        {"place at NaN", [](Document& d) { tools::place_selection(d, NAN, 5); }, {100, 100, 140, 120}, false},
        {"size about the top-left corner", [](Document& d) { tools::size_selection(d, 80, 10); },
         {100, 100, 180, 110}, true},
        {"size to the current size", [](Document& d) { tools::size_selection(d, 40, 20); }, {100, 100, 140, 120},
         false},
        {"a width of 0 gives 0.1", [](Document& d) { tools::size_selection(d, 0, 20); }, {100, 100, 100.1, 120},
         true},
        {"size to infinity", [](Document& d) { tools::size_selection(d, INFINITY, 20); }, {100, 100, 140, 120},
         false},
        {"rotate a quarter turn about the centre", [](Document& d) { tools::rotate_selection(d, 90); },
         {110, 90, 130, 130}, true},
        {"rotate by 1e-10 degrees", [](Document& d) { tools::rotate_selection(d, 1e-10); }, {100, 100, 140, 120},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two squares touch and make up the box of 40 by 20. The third stays unselected
        // to show that a transform leaves other objects alone.
        Document d = page_of({square(100, 100, 20), square(120, 100, 20), square(0, 0, 20)});
        d.selection = {0, 1};
        // A chain matching the selection is one that a drag would continue, so its absence
        // afterwards is the numeric transform's doing.
        d.dup_selection = d.selection;
        const Object other = d.objects[2];
        c.act(d);
        const Rect b = *tools::selection_bbox(d);
        EXPECT_NEAR(b.x0, c.box.x0, 1e-9);
        EXPECT_NEAR(b.y0, c.box.y0, 1e-9);
        EXPECT_NEAR(b.x1, c.box.x1, 1e-9);
        EXPECT_NEAR(b.y1, c.box.y1, 1e-9);
        EXPECT_EQ(d.objects[2], other);
        EXPECT_EQ(d.last_xform.has_value(), c.recorded);
        if (c.recorded) {
            EXPECT_FALSE(d.last_xform->after_duplicate);
            EXPECT_FALSE(d.dup_selection) << "a numeric transform ends a duplicate chain";
            // Transform Again repeats the same affine.
            Document again = d;
            // Taken before the repeat, because Transform Again changes the objects in place; the
            // expected result is this state with the recorded affine applied once more.
            const std::vector<Object> once = again.objects;
            ASSERT_TRUE(tools::transform_again(again));
            EXPECT_EQ(again.objects[0], once[0].transformed(d.last_xform->xform));
        }
    }
}

}  // namespace
