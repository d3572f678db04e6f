/*
 * Feeds hand-made pointer and key frames to the canvas input handler and checks what they leave on
 * the page, in the view and in the requests. Tests that need a page build their own CanvasRig, so
 * no selection, tool or drag state carries over from one test to the next. Points are given in
 * page coordinates and pass through the rig's view to the screen, and a click or drag is split
 * into its press, move and release frames. Drag state lives in the rig between those frames, so
 * their order matters. The caret tests also call the point lookups directly, with transforms that
 * cannot be inverted.
 */
#include "ui/canvas/canvas_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editing/para_edit.h"
#include "ui/canvas/text_input.h"
#include "ui/canvas_fixtures.h"
#include "ui/canvas_rig.h"

namespace {

using canvas_fixtures::box;
using canvas_fixtures::frame;
using tools::Tool;
using ui::Cursor;
using ui_test::CanvasRig;
using ui_test::key;
using ui_test::text;

constexpr double kW = 612, kH = 792;

// ---- Page switching -----------------------------------------------------------------------------

TEST(CanvasPages, APressOnAnotherPageOfTheStack) {
    struct Case {
        const char* what;
        bool spread;
        std::size_t current;
        geom::Point at;  // page points relative to the current page
        std::optional<std::size_t> page;
    };
    // Pages stack with a gap of 24 points, so y = 792 + 24 + 10 is 10 points into the page below,
    // while 792 + 10 is still in the gap. In a spread the gap between neighbours is 12: x = -20 is
    // 8 points into the page on the left. Page 0 stands alone on the right of its row, which
    // leaves an empty slot beside it and puts page 2 straight below.
    const Case cases[] = {
        {"the page below", false, 0, {100, kH + 24 + 10}, 1},
        {"the page above", false, 2, {100, -30}, 1},
        {"the gap between pages", false, 0, {100, kH + 10}, {}},
        {"beside the page", false, 0, {kW + 5, 400}, {}},
        {"the current page", false, 1, {100, 100}, {}},
        {"past the last page", false, 4, {100, kH + 24 + 10}, {}},
        {"spread: right of page 3", true, 3, {kW + 12 + 20, 100}, 4},
        {"spread: left of page 4", true, 4, {-20, 100}, 3},
        {"spread: the gap left of page 0", true, 0, {-10, 100}, {}},
        {"spread: the empty slot left of page 0", true, 0, {-(kW + 12) + 50, 100}, {}},
        {"spread: below page 0", true, 0, {100, kH + 24 + 10}, 2},
    };
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.spread = c.spread;
        rig.current = c.current;
        rig.page_count = 5;
        // At half zoom the point at y = 826 lands at screen 100 + 413 = 513, inside the canvas,
        // which is 900 high; at zoom 1 it would land at 926, below it.
        rig.view.zoom = 0.5;
        // The press also starts a drag: no tool may see it when it changes page.
        ui::CanvasResponse r = rig.press(c.at);
        r.drag_started = true;
        rig.frame(r);
        EXPECT_EQ(rig.requests.goto_page, c.page) << c.what;
        if (c.page) {
            // A new rig holds no select drag, so an empty one here shows that the tool was not run
            // for this frame at all.
            EXPECT_FALSE(rig.select_drag) << c.what;
        }
    }
}

// The same press moves to page 1 in the test above; only the focus flag differs.
TEST(CanvasPages, FocusModeNeverSwitches) {
    CanvasRig rig;
    rig.page_count = 3;
    rig.page.focus = true;
    rig.frame(rig.press({100, kH + 24 + 10}));
    EXPECT_FALSE(rig.requests.goto_page);
}

// ---- Selection tool -----------------------------------------------------------------------------

TEST(CanvasSelection, ShortDragsAreClicksLongerOnesMarquees) {
    struct Case {
        double zoom;
        geom::Point from, to;
        bool shift;
        std::vector<std::size_t> selected_before, selected_after;
    };
    // Box 0 at (10,10)–(50,50), box 1 at (100,10)–(140,50).
    const Case cases[] = {
        {1, {30, 30}, {32, 31}, false, {}, {0}},          // 2.2 screen points: a click on box 0
        {2, {30, 30}, {31.5, 30}, false, {}, {0}},        // 3 screen points at zoom 2
        {2, {30, 30}, {32, 30}, false, {}, {}},           // 4 screen points: a marquee holding nothing
        {1, {0, 0}, {60, 60}, false, {}, {0}},            // the marquee holds box 0
        {1, {0, 0}, {150, 60}, false, {}, {0, 1}},
        {1, {90, 0}, {150, 60}, true, {0}, {0, 1}},       // Shift adds
        {1, {120, 30}, {121, 30}, true, {0}, {0, 1}},     // Shift toggles box 1 on with a click
        {1, {70, 30}, {71, 30}, true, {0}, {0}},          // Shift on empty space keeps the selection
        {1, {70, 30}, {71, 30}, false, {0}, {}},          // a click on empty space empties it
    };
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.view.zoom = c.zoom;
        rig.page.objects = {box(10, 10, 50, 50), box(100, 10, 140, 50)};
        for (std::size_t i : c.selected_before) rig.page.select_toggle(i);
        rig.drag(c.from, c.to, c.shift);
        std::vector<std::size_t> got = rig.page.selection;
        // The cases list indices in ascending order, so sorting keeps the check independent of the
        // order in which objects were selected.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.selected_after) << c.zoom << " " << c.to.x;
        // The drag state outlives the release in the rig, so it must be back at Idle or the next
        // press would meet a half-finished drag.
        EXPECT_TRUE(std::holds_alternative<tools::SelectDrag::Idle>(rig.select_drag->kind));
    }
}

// The pointer goes from (30,30) to (80,60), a move of (50,30), which takes the corner at (10,10)
// to (60,40). The release frame comes with the pointer still at the end point, so the move must
// not be applied a second time there.
TEST(CanvasSelection, AMoveDragIsOneMoveOfTheSelection) {
    CanvasRig rig;
    rig.page.objects = {box(10, 10, 50, 50)};
    rig.page.select_only(0);
    rig.drag({30, 30}, {80, 60});
    const geom::Rect b = rig.page.objects[0].bbox();
    EXPECT_NEAR(b.x0, 60, 1e-9);
    EXPECT_NEAR(b.y0, 40, 1e-9);
    // Recorded for Transform Again.
    ASSERT_TRUE(rig.page.last_xform);
    EXPECT_NEAR(rig.page.last_xform->xform.e, 50, 1e-9);
}

// Box 1 also covers (10,10), so the click would select it if objects were tried before the handles
// of the selection.
TEST(CanvasSelection, AClickOnAHandleSelectsNothingElse) {
    CanvasRig rig;
    rig.page.objects = {box(10, 10, 50, 50), box(0, 0, 200, 200)};
    rig.page.select_only(0);
    rig.click({10, 10});  // the top-left handle of the selection, over box 1
    EXPECT_EQ(rig.page.selection, std::vector<std::size_t>{0});
}

TEST(CanvasSelection, DoubleClickEditsAFrameAtThePointer) {
    CanvasRig rig;
    rig.page.objects = {frame(100, 100, 300, "hello world"), box(10, 10, 50, 50)};
    // The pointer is 25 points into the line. The fourth character spans 24 to 32 with its middle
    // at 28, so the caret goes before it, at index 3; in the right half it would go to 4.
    rig.double_click({100 + 8 * 3 + 1, 105});  // in the fourth character's left half
    EXPECT_EQ(rig.page.edit_para, 0u);
    EXPECT_EQ(rig.page.caret, 3u);
    EXPECT_EQ(rig.page.selection, std::vector<std::size_t>{0});

    // This second rig takes over the global cursor port while the first is still alive, so the
    // first can no longer record cursors from here on. A path has no text to edit, so the double
    // click just selects it.
    CanvasRig path;
    path.page.objects = {box(10, 10, 50, 50)};
    path.double_click({30, 30});
    EXPECT_FALSE(path.page.edit_para);
    EXPECT_EQ(path.page.selection, std::vector<std::size_t>{0});
}

// One click does both jobs here, unlike the Type tool, whose first click outside only ends the
// text.
TEST(CanvasSelection, AClickOutsideTheEditedFrameEndsItAndSelectsThere) {
    CanvasRig rig;
    rig.page.objects = {frame(100, 100, 300, "hello"), box(10, 10, 50, 50)};
    ui::enter_para_edit(rig.page, 0, 2);
    rig.click({30, 30});
    EXPECT_FALSE(rig.page.edit_para);
    EXPECT_EQ(rig.page.selection, std::vector<std::size_t>{1});
}

TEST(CanvasSelection, KeysDeleteAndClearTheSelection) {
    CanvasRig rig;
    rig.page.objects = {box(0, 0, 10, 10), box(20, 0, 30, 10), box(40, 0, 50, 10)};
    // Selected as 2 and then 0, with an unselected box between them. Removal by index has to cope
    // with this: taking out 0 first would leave 2 pointing past the end of the two boxes that
    // remain.
    rig.page.select_toggle(2);
    rig.page.select_toggle(0);
    rig.keys({key(ui::kKeyDelete)});
    ASSERT_EQ(rig.page.objects.size(), 1u);
    EXPECT_EQ(rig.page.objects[0].bbox().x0, 20);
    EXPECT_TRUE(rig.page.selection.empty());

    // Escape empties the selection and must leave the object itself in place.
    rig.page.select_only(0);
    rig.keys({key(ui::kKeyEscape)});
    EXPECT_TRUE(rig.page.selection.empty());
    EXPECT_EQ(rig.page.objects.size(), 1u);
}

// A text field of the interface keeps its keys: Backspace while renaming deletes no object.
TEST(CanvasSelection, KeysOfATextFieldAreNotTheCanvasOwn) {
    for (Tool tool : {Tool::Select, Tool::Direct}) {
        CanvasRig rig;
        rig.tool = tool;
        rig.page.objects = {box(0, 0, 10, 10)};
        rig.page.select_only(0);
        // The keys do reach the canvas in this frame; the flag alone says that a text field owns
        // them. Both tools are tried because each has its own handling of Delete.
        ui::CanvasResponse r = CanvasRig::base();
        r.text_field_active = true;
        rig.keys({key(ui::kKeyBackspace), key(ui::kKeyEscape)}, r);
        EXPECT_EQ(rig.page.objects.size(), 1u) << int(tool);
        EXPECT_EQ(rig.page.selection.size(), 1u) << int(tool);
    }
}

TEST(CanvasDirect, DeleteTakesTheAnchorsOrTheObject) {
    CanvasRig rig;
    rig.tool = Tool::Direct;
    rig.page.objects = {box(0, 0, 10, 10), box(20, 0, 30, 10)};
    rig.page.select_only(1);
    // Anchor numbers refer to the selected object, here box 1. Its rectangle has four anchors, so
    // three are left and the object survives.
    rig.page.selected_anchors = {0};
    rig.keys({key(ui::kKeyBackspace)});
    ASSERT_EQ(rig.page.objects.size(), 2u);
    EXPECT_EQ(rig.page.objects[1].get_if<document::VectorPath>()->anchors.size(), 3u);

    // With no anchors selected, the same tool deletes the whole object, and box 0 at x = 0
    // remains.
    rig.page.select_only(1);
    rig.keys({key(ui::kKeyDelete)});
    ASSERT_EQ(rig.page.objects.size(), 1u);
    EXPECT_EQ(rig.page.objects[0].bbox().x0, 0);
}

// ---- Drawing tools ------------------------------------------------------------------------------

TEST(CanvasTools, LeastSizesOfDraggedObjects) {
    struct Case {
        Tool tool;
        double zoom;
        double length;  // page points along x
        bool made;
    };
    // Ellipses and tables are measured in page points and must exceed 1 and 4: an ellipse of 1
    // point at zoom 4 covers 4 screen points and is still refused. Text frames need at least 8
    // screen points, so at zoom 2 a length of 4 is enough and 3.9, which is 7.8 on screen, is not.
    const Case cases[] = {
        {Tool::Ellipse, 1, 1, false},   {Tool::Ellipse, 1, 1.5, true},   {Tool::Ellipse, 4, 1, false},
        {Tool::Table, 1, 4, false},     {Tool::Table, 1, 4.5, true},     {Tool::Table, 0.5, 4, false},
        {Tool::Paragraph, 1, 8, true},  {Tool::Paragraph, 1, 7.9, false}, {Tool::Paragraph, 2, 4, true},
        {Tool::Paragraph, 2, 3.9, false},
    };
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.tool = c.tool;
        rig.view.zoom = c.zoom;
        // The drag is level, so its length along x alone must be enough to make the object.
        rig.drag({100, 100}, {100 + c.length, 100});
        EXPECT_EQ(rig.page.objects.size(), c.made ? 1u : 0u) << int(c.tool) << " " << c.zoom << " " << c.length;
        if (!c.made) continue;
        EXPECT_EQ(rig.page.selection, std::vector<std::size_t>{0});
        // A new text frame opens for typing at once; the other objects are only selected.
        EXPECT_EQ(rig.page.edit_para.has_value(), c.tool == Tool::Paragraph);
    }
}

TEST(CanvasTools, EllipseTakesThePageCurrentLook) {
    CanvasRig rig;
    rig.tool = Tool::Ellipse;
    rig.page.current_stroke_width = 3;
    rig.page.current_dash = 1;
    rig.drag({10, 10}, {60, 40});
    ASSERT_EQ(rig.page.objects.size(), 1u);
    const auto* p = rig.page.objects[0].get_if<document::VectorPath>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->stroke_width, 3);
    // Dash style 1 gives lengths of 9 and 6 at stroke width 3.
    EXPECT_EQ(p->dash, (std::vector<double>{9, 6}));
    // The box ends where the drag ended, at 60, so the stroke's own width is not counted in it.
    EXPECT_NEAR(rig.page.objects[0].bbox().x1, 60, 1e-6);
    EXPECT_FALSE(rig.ellipse.start);
}

TEST(CanvasTools, TableOfZeroRowsAndColumnsIsOneCell) {
    CanvasRig rig;
    rig.tool = Tool::Table;
    rig.table.rows = rig.table.cols = 0;
    rig.frame(rig.press({10, 10}));
    // The frames are made by hand instead of with drag(), because the preview exists only between
    // the start of the drag and its release and has to be read in between.
    ui::CanvasResponse r = rig.hover({10, 10});
    r.interact = rig.screen({10, 10});
    r.drag_started = true;
    rig.frame(r);
    r = rig.hover({200, 100});
    r.interact = rig.screen({200, 100});
    r.dragged = true;
    rig.frame(r);
    // The preview while dragging: one cell, so no grid lines.
    const auto preview = ui::table_preview(rig.table, rig.view);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->cols, 1u);
    EXPECT_EQ(preview->rows, 1u);
    // The preview is in screen coordinates: page x 10 plus the view offset of 100.
    EXPECT_EQ(preview->box.x0, 110);
    r.drag_stopped = true;
    rig.frame(r);
    ASSERT_EQ(rig.page.objects.size(), 1u);
    const auto* t = rig.page.objects[0].get_if<document::TableObject>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows(), 1u);
    EXPECT_EQ(t->cols(), 1u);
    EXPECT_FALSE(ui::table_preview(rig.table, rig.view));
}

TEST(CanvasTools, PenKeysEndThePath) {
    struct Case {
        std::vector<geom::Point> clicks;
        std::int32_t key;
        std::size_t paths;
    };
    // Escape keeps the path just as Enter does. A single anchor makes no path, so that case ends
    // with an empty page, and the pen is idle again in all three.
    const Case cases[] = {
        {{{10, 10}, {50, 50}}, ui::kKeyEnter, 1},
        {{{10, 10}, {50, 50}}, ui::kKeyEscape, 1},
        {{{10, 10}}, ui::kKeyEnter, 0},
    };
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.tool = Tool::Pen;
        for (geom::Point p : c.clicks) rig.click(p);
        rig.keys({key(c.key)});
        EXPECT_FALSE(rig.pen.path);
        ASSERT_EQ(rig.page.objects.size(), c.paths);
        if (c.paths) {
            EXPECT_EQ(rig.page.objects[0].get_if<document::VectorPath>()->anchors.size(), c.clicks.size());
        }
    }
}

TEST(CanvasTools, TypeToolClickOutsideEndsTheTextFirst) {
    CanvasRig rig;
    rig.tool = Tool::Type;
    // The click places an empty text object and opens it for editing.
    rig.click({100, 100});
    ASSERT_EQ(rig.page.objects.size(), 1u);
    ASSERT_TRUE(rig.page.edit_text);
    // Empty: the click elsewhere removes it and places nothing yet.
    rig.click({300, 300});
    EXPECT_TRUE(rig.page.objects.empty());
    EXPECT_FALSE(rig.page.edit_text);
    rig.click({300, 300});
    EXPECT_EQ(rig.page.objects.size(), 1u);
    rig.keys({text("Hi")});
    EXPECT_EQ(rig.page.objects[0].get_if<document::TextObject>()->text(), "Hi");
}

// ---- Panning, text and full-text mode -----------------------------------------------------------

TEST(CanvasPan, SpaceTypesIntoTextAndPansOtherwise) {
    struct Case {
        bool editing;
        Tool tool;
        bool panned;
    };
    // While text is edited, a held space belongs to the text, except with the Hand tool, which
    // pans and must not type it as well.
    const Case cases[] = {{false, Tool::Select, true}, {true, Tool::Select, false}, {true, Tool::Hand, true}};
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.tool = c.tool;
        rig.page.objects = {frame(100, 100, 300, "ab")};
        if (c.editing) ui::enter_para_edit(rig.page, 0, 2);
        ui::CanvasResponse r = rig.hover({300, 300});
        r.space_held = true;
        r.dragged = true;
        r.interact = rig.screen({300, 300});
        r.pointer_delta = {15, -5};
        // The space arrives both as a held key and as typed text in the same frame, so the handler
        // has to choose one meaning. Panning adds the pointer's move (15,-5) to the offset
        // (100,100), giving (115,95).
        rig.frame(r, {text(" ")});
        EXPECT_EQ(rig.view.offset, (geom::Point{c.panned ? 115.0 : 100.0, c.panned ? 95.0 : 100.0})) << c.editing;
        EXPECT_EQ(canvas_fixtures::frame_of(rig.page, 0).content.plain_text(),
                  c.editing && c.tool != Tool::Hand ? "ab " : "ab")
            << c.editing;
        EXPECT_EQ(rig.cursor.last, c.panned ? std::optional(Cursor::ClosedHand) : std::optional(Cursor::TextBeam));
    }
}

TEST(CanvasFullText, NothingButTheTextReacts) {
    CanvasRig rig;
    rig.page.full_text = true;
    rig.page_count = 3;
    rig.page.objects = {box(10, 10, 50, 50)};
    rig.click({30, 30});
    EXPECT_TRUE(rig.page.selection.empty());
    rig.frame(rig.press({100, kH + 30}));
    EXPECT_FALSE(rig.requests.goto_page);
    ui::CanvasResponse r = CanvasRig::base();
    r.interact = geom::Point{300, 10};  // on the top ruler
    r.drag_started = true;
    rig.frame(r);
    EXPECT_TRUE(rig.page.guides.empty());
    // The pointer is over the box, yet the cursor is the one for text.
    rig.frame(rig.hover({30, 30}));
    EXPECT_EQ(rig.cursor.last, Cursor::TextBeam);
}

TEST(CanvasCursor, HandlesOfTheSelection) {
    EXPECT_EQ(ui::knob_cursor(0), Cursor::ResizeNwSe);
    EXPECT_EQ(ui::knob_cursor(1), Cursor::ResizeVertical);
    EXPECT_EQ(ui::knob_cursor(2), Cursor::ResizeNeSw);
    EXPECT_EQ(ui::knob_cursor(3), Cursor::ResizeHorizontal);
    // Knob 8 is not a resize handle and has a cursor of its own; 9 has none.
    EXPECT_EQ(ui::knob_cursor(8), Cursor::Crosshair);
    EXPECT_EQ(ui::knob_cursor(9), std::nullopt);

    CanvasRig rig;
    rig.page.objects = {box(10, 10, 110, 110)};
    rig.page.select_only(0);
    const struct {
        geom::Point at;
        std::optional<Cursor> cursor;
    } cases[] = {{{10, 10}, Cursor::ResizeNwSe}, {{110, 10}, Cursor::ResizeNeSw}, {{60, 110}, Cursor::ResizeVertical},
                 {{60, 60}, std::nullopt}};
    for (const auto& c : cases) {
        // The rig clears the recorded cursor before each frame, so the empty result at the box's
        // centre means that nothing was set in this frame, not that an earlier cursor was kept.
        rig.frame(rig.hover(c.at));
        EXPECT_EQ(rig.cursor.last, c.cursor) << c.at.x << "," << c.at.y;
    }
}

// ---- Zoom keys while typing ---------------------------------------------------------------------

TEST(CanvasZoomKeys, TypedIntoTextTheyAreCharacters) {
    struct Case {
        bool editing;
        bool field;
        double zoom;
    };
    const Case cases[] = {{false, false, 1 / 1.1}, {true, false, 1}, {false, true, 1}};
    for (const Case& c : cases) {
        CanvasRig rig;
        rig.page.objects = {frame(100, 100, 300, "a")};
        if (c.editing) ui::enter_para_edit(rig.page, 0, 1);
        ui::CanvasResponse r = CanvasRig::base();
        r.text_field_active = c.field;
        // One keystroke comes as a key press and as typed text. It must either zoom out by 1.1 or
        // type the character, never both, and with a text field active it does not zoom the
        // canvas.
        rig.keys({key('-'), text("-")}, r);
        EXPECT_NEAR(rig.view.zoom, c.zoom, 1e-12) << c.editing << c.field;
        if (c.editing) {
            EXPECT_EQ(canvas_fixtures::frame_of(rig.page, 0).content.plain_text(), "a-");
        }
    }
}

// ---- Positions that cannot be computed ----------------------------------------------------------

TEST(CanvasCaret, ATableScaledToNothingHasNoCells) {
    std::vector<document::Object> objects = {canvas_fixtures::table(100, 100, 2, 2, "x")};
    // The point is (50,5) inside the table, within its first cell of 60 × 22, which shows that the
    // lookup works before the transform is spoiled.
    EXPECT_TRUE(ui::table_cell_at(objects, 150, 105));
    // The first transform squeezes the whole table into (100,100), so even that point must give no
    // cell. The second holds a NaN, which compares unequal to zero and would pass a plain test for
    // a zero determinant.
    for (const geom::Affine& a : {geom::Affine{0, 0, 0, 0, 100, 100}, geom::Affine{std::nan(""), 0, 0, 1, 0, 0}}) {
        objects[0].get_if<document::TableObject>()->xform = a;
        EXPECT_FALSE(ui::table_cell_at(objects, 150, 105));
        EXPECT_FALSE(ui::table_cell_at(objects, 100, 100));
    }
}

TEST(CanvasCaret, AFrameScaledToNothingGivesTheStart) {
    CanvasRig rig;
    rig.page.objects = {frame(100, 100, 300, "hello")};
    auto& f = *rig.page.objects[0].get_if<document::ParagraphText>();
    // The third transform has a determinant of about 1, so testing that alone would accept it. Its
    // inverse multiplies y by about 1e308, and a distance of 105 then overflows to infinity.
    const geom::Affine cases[] = {{0, 0, 0, 0, 100, 100}, {std::nan(""), 0, 0, 1, 0, 0}, {1e308, 0, 0, 1e-308, 0, 0}};
    for (const geom::Affine& a : cases) {
        f.xform = a;
        EXPECT_EQ(ui::caret_from_point(rig.page.objects, 0, rig.view, 250, 205), 0u);
    }
    // A click into it while editing puts the caret at the start instead of failing.
    f.xform = {0, 0, 0, 0, 100, 100};
    // The caret starts at 3, so finding it at 0 shows that the click really moved it.
    ui::enter_para_edit(rig.page, 0, 3);
    rig.click({100, 100});
    EXPECT_EQ(rig.page.caret, 0u);
}

}  // namespace
