/*
 * Checks the canvas's rulers: tick spacing and labels, guides dragged out of them, paragraph
 * markers, and scrolling and zooming by wheel and keys. Plain functions are called directly with
 * tables of cases. The rest goes through a `CanvasRig`, which takes one `CanvasResponse` per frame
 * and keeps the page, view and current grab between frames, so a drag has to be played as a start,
 * a move and a stop in that order. Pointer positions in ruler drags are screen points: a page
 * coordinate times the zoom, plus `kOrigin`, which is 100.
 */
#include "ui/canvas/rulers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editing/para_edit.h"
#include "ui/canvas/text_input.h"
#include "ui/canvas_fixtures.h"
#include "ui/canvas_rig.h"

namespace {

using ui_test::CanvasRig;

// The step times the zoom is the gap on screen, and in these cases it lies between 50 and 100
// points: 20 * 4 = 80 and 1000 * 0.05 = 50.
TEST(Rulers, TickSteps) {
    const std::pair<double, double> cases[] = {{1, 100}, {2, 50},  {4, 20},   {0.25, 200},
                                               {10, 10}, {64, 1},  {0.1, 1000}, {0.05, 1000}};
    for (auto [zoom, step] : cases) EXPECT_DOUBLE_EQ(ui::tick_step(zoom), step) << zoom;
}

// The step decides the decimals, not the value: 2 reads "2.0" at a step of 0.5, while whole steps
// show none. Negative zero must lose its sign.
TEST(Rulers, Labels) {
    struct Case {
        double value, step;
        const char* label;
    };
    const Case cases[] = {{100, 100, "100"}, {-200, 100, "-200"}, {0, 100, "0"},   {-0.0, 100, "0"},
                          {1500, 500, "1500"}, {0.5, 0.5, "0.5"}, {2, 0.5, "2.0"}, {12.5, 2.5, "12.5"}};
    for (const Case& c : cases) {
        std::array<char, 32> buf;
        EXPECT_EQ(ui::tick_label(buf, c.value, c.step), c.label) << c.value;
    }
}

// A drag that starts in a ruler: screen points, the canvas's corner at (0, 0).
void ruler_drag(CanvasRig& rig, geom::Point from, geom::Point to) {
    ui::CanvasResponse r = CanvasRig::base();
    r.interact = from;
    r.drag_started = true;
    rig.frame(r);
    // Starts from a fresh response, so `drag_started` holds for one frame only.
    r = CanvasRig::base();
    r.interact = to;
    r.dragged = true;
    rig.frame(r);
    // The release frame repeats the last position with `dragged` still set.
    r.drag_stopped = true;
    rig.frame(r);
}

// The top ruler gives a guide with `false` and a y position, 300 - 100 = 200; the left one gives
// `true` and an x position, 250 - 100 = 150. Dropped on either ruler, the guide is discarded.
TEST(RulerGuides, DraggedOutOfARulerAndBack) {
    struct Case {
        const char* what;
        geom::Point from, to;
        std::optional<document::Guide> kept;
    };
    const Case cases[] = {
        {"top ruler onto the canvas", {500, 10}, {500, 300}, document::Guide{false, 200}},
        {"left ruler onto the canvas", {10, 500}, {250, 500}, document::Guide{true, 150}},
        {"top ruler back onto the top ruler", {500, 10}, {500, 15}, std::nullopt},
        {"top ruler onto the left ruler", {500, 10}, {5, 300}, std::nullopt},
    };
    for (const Case& c : cases) {
        CanvasRig rig;
        ruler_drag(rig, c.from, c.to);
        if (c.kept) {
            ASSERT_EQ(rig.page.guides.size(), 1u) << c.what;
            EXPECT_EQ(rig.page.guides[0], *c.kept) << c.what;
        } else {
            EXPECT_TRUE(rig.page.guides.empty()) << c.what;
        }
        EXPECT_EQ(rig.grab, ui::RulerGrab{}) << c.what;
        EXPECT_TRUE(rig.page.objects.empty()) << c.what;
    }
}

TEST(RulerGuides, AGuideFollowsThePointerWhileDragged) {
    CanvasRig rig;
    ui::CanvasResponse r = CanvasRig::base();
    r.interact = geom::Point{500, 10};
    r.drag_started = true;
    rig.frame(r);
    // No frame here ends the drag, so the guide must already be on the page and move with each
    // frame: to 20, then to 160, still as one guide.
    for (double y : {120.0, 260.0}) {
        r = CanvasRig::base();
        r.interact = geom::Point{480, y};
        r.dragged = true;
        rig.frame(r);
        ASSERT_EQ(rig.page.guides.size(), 1u);
        EXPECT_EQ(rig.page.guides[0].pos, y - ui_test::kOrigin);
        EXPECT_EQ(rig.cursor.last, ui::Cursor::ClosedHand);
    }
}

TEST(RulerGuides, TheCornerReachesNothing) {
    CanvasRig rig;
    // The box lies under the corner square, so a press that got through to the canvas would move
    // or select it.
    rig.page.objects = {canvas_fixtures::box(-200, -200, 500, 500)};
    ruler_drag(rig, {10, 10}, {300, 300});
    EXPECT_TRUE(rig.page.guides.empty());
    EXPECT_TRUE(!rig.select_drag || std::holds_alternative<tools::SelectDrag::Idle>(rig.select_drag->kind));
    EXPECT_EQ(rig.page.objects[0].bbox().x0, -200);
    // `release_click` takes page points: -90 is 10 on screen, the same spot as the drag's start.
    rig.frame(rig.release_click({-90, -90}));  // a click on the corner square
    EXPECT_TRUE(rig.page.selection.empty());
}

// The reach is measured on screen, so the zoom does not change it, and it is exclusive: 3.9 grabs
// and 4 does not. A hidden guide can be grabbed as well.
TEST(RulerGuides, AGuideIsGrabbedWithinFourScreenPoints) {
    struct Case {
        double distance;  // screen points from the guide's line
        double zoom;
        bool visible;
        bool grabbed;
    };
    const Case cases[] = {{3.9, 1, true, true}, {4, 1, true, false}, {3.9, 1, false, true}, {3.9, 4, true, true},
                          {-3.9, 0.5, true, true}};
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.view.zoom = c.zoom;
        rig.page.guides = {{true, 200}};
        rig.page.guides_visible = c.visible;
        // The guide's line in screen points; at zoom 4 that is 200 * 4 + 100 = 900.
        const double line = 200 * c.zoom + ui_test::kOrigin;
        ruler_drag(rig, {line + c.distance, 400}, {line + 100, 400});
        ASSERT_EQ(rig.page.guides.size(), 1u);
        EXPECT_EQ(rig.page.guides[0].pos != 200, c.grabbed) << c.distance << " " << c.zoom;
        // A press that grabs no guide starts the tool's drag instead.
        EXPECT_EQ(rig.select_drag.has_value(), !c.grabbed);
    }
}

// `x` runs along the ruler and `d` is the depth into it. A marker reaches 7 points sideways: 107
// still grabs the one at 100, 108 does not. Depth separates markers at the same x, and marker 1
// exists only with the list flag, so a press at 137, 10 gives 2 without it.
TEST(RulerMarkers, WhichMarkerAPressGrabs) {
    const ui::MarkerPos list{100, 130, 400, true}, plain{100, 130, 400, false};
    struct Case {
        const ui::MarkerPos* m;
        double x, d;
        std::optional<std::uint8_t> marker;
    };
    const Case cases[] = {
        {&list, 137, 10, 1},  {&plain, 137, 10, 2},  {&list, 130, 16, 2},  {&plain, 130, 16, 2},
        {&list, 100, 9, 0},   {&plain, 107, 5, 0},   {&plain, 108, 5, {}}, {&plain, 400, 12, 3},
        {&list, 400, 12, 3},  {&plain, 400, 8, {}},  {&list, 250, 12, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::marker_at(*c.m, c.x, c.d), c.marker) << c.x << " " << c.d;
}

TEST(RulerMarkers, DraggingTheLeftIndent) {
    CanvasRig rig;
    test_layout::FixedLayout fixed;
    rig.page.objects = {canvas_fixtures::frame(100, 100, 300, "text")};
    ui::enter_para_edit(rig.page, 0, 0);
    const auto m = ui::paragraph_marker_pos(rig.page, rig.layout, 0, rig.view.offset.x, rig.view.zoom, 1200);
    ASSERT_TRUE(m);
    // The frame spans 100 to 400 on the page, so its markers stand at 200 and 500 on screen. The
    // first two coincide, and the press at depth 16 below picks the left indent.
    EXPECT_EQ(*m, (ui::MarkerPos{200, 200, 500, false}));
    ruler_drag(rig, {200, 16}, {230, 16});
    EXPECT_EQ(para_edit::caret_style(rig.page)->left_indent, 30);
    EXPECT_EQ(rig.grab, ui::RulerGrab{});
    // In line with the marker but below the ruler, a drag selects text as ever.
    canvas_fixtures::lay_out(*rig.page.objects[0].get_if<document::ParagraphText>());
    // Characters are 8 points wide in the fixed layout, so the drag ends one point past the third
    // and selects 0 to 3.
    rig.drag({100.5, 105}, {100 + 8 * 3 + 1, 105});
    EXPECT_EQ(para_edit::caret_style(rig.page)->left_indent, 30);
    EXPECT_EQ(para_edit::selection(rig.page), (std::pair<std::size_t, std::size_t>{0, 3}));
}

// ---- Wheel ---------------------------------------------------------------------------------------

TEST(RulerWheel, ScrollsBesidePagesZoomsWithCtrl) {
    struct Case {
        const char* what;
        geom::Point pointer;  // page point
        tools::Tool tool;
        bool ctrl;
        bool scrolled;
        double zoom;
    };
    const Case cases[] = {
        {"over the page", {300, 300}, tools::Tool::Select, false, false, 1},
        {"beside the page", {-50, 300}, tools::Tool::Select, false, true, 1},
        {"body-text mode over the page", {300, 300}, tools::Tool::BodyText, false, true, 1},
        {"Ctrl over the page", {300, 300}, tools::Tool::Select, true, false, std::exp(50 * 0.004)},
    };
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.page_count = 4;
        rig.tool = c.tool;
        ui::CanvasResponse r = rig.hover(c.pointer);
        r.command = c.ctrl;
        r.wheel.dy = -50;
        // Turned the other way so that the Ctrl case zooms in, by exp(0.2) or about 1.22.
        if (c.ctrl) r.wheel.dy = 50;
        const geom::Point before = rig.view.offset;
        rig.frame(r);
        EXPECT_NEAR(rig.view.zoom, c.zoom, 1e-12) << c.what;
        // The offset is left unchecked with Ctrl, as a zoom may shift it too.
        if (!c.ctrl) {
            EXPECT_EQ(rig.view.offset.y != before.y, c.scrolled) << c.what;
        }
    }
}

TEST(RulerZoomKeys, CommandKeys) {
    struct Case {
        double zoom;
        std::vector<ui::KeyPress> keys;
        double after;
    };
    // Each press multiplies or divides the zoom by 1.1, so both keys in one frame cancel out,
    // while 0 returns to 1 from any zoom listed.
    const Case cases[] = {
        {3.7, {{'0', true}}, 1},
        {0.05, {{'0', true}}, 1},
        {1, {{'=', true}}, 1.1},
        {1, {{'=', true}, {'-', true}}, 1},
        {1, {{'-', true, true}}, 1 / 1.1},
        {1, {{'-', false}}, 1},  // without Command: the canvas's own key
    };
    for (const Case& c : cases) {
        view::Viewport v;
        v.zoom = c.zoom;
        ui::FrameKeys keys;
        keys.assign(c.keys);
        ui::command_zoom_keys(keys, v);
        EXPECT_NEAR(v.zoom, c.after, 1e-12) << c.zoom;
    }
}

}  // namespace
