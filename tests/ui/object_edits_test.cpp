// The object panels' decisions: fill kinds, the stroke switch with and without a selection,
// shadows, path ends, the Stroke window's dash style and defaults, the Wrap window's mode and
// clearances, and the Borders window's targets, presets and text-block padding.
#include "ui/canvas/object_edits.h"

#include <gtest/gtest.h>

#include <numbers>

#include "model/brush.h"

namespace {

using document::FillStyle;
using color::Hsva;

// Grey is the colour a fill gets when there was none before, for a solid as well as for the first
// end of a gradient.
const Hsva kGrey = document::paint_srgb(200, 200, 200);
// The far end of a gradient made from no fill.
const Hsva kSlate = document::paint_srgb(40, 40, 60);
const Hsva kRed = document::paint_srgb(255, 0, 0);
const Hsva kBlue = document::paint_srgb(0, 0, 255);

// A 10 by 10 square with a red fill and a blue stroke of width 2. Fill and stroke differ in
// colour, so an edit that reached the wrong one would show.
document::Object rect_path(double x = 0) {
    return document::Object(
        document::VectorPath::rect({x, 0}, {x + 10, 10}, FillStyle::solid(kRed), kBlue, 2));
}

// The frame's kind is what tells a body frame from a text block: Page makes the body, which the
// Wrap and Borders windows leave out, and Box makes a block they accept. The inset is the padding
// those tests read back.
document::Object frame(bool body, double inset = 0) {
    document::ParagraphText f;
    f.frame.inset = inset;
    if (body) f.frame.kind = document::FrameKind::Page{200};
    else f.frame.kind = document::FrameKind::Box{200};
    return document::Object(std::move(f));
}

// The flag adds a grey stop halfway and explicit end points, the two things a change of kind
// treats differently: stops survive, geometry does not.
FillStyle linear(Hsva a, Hsva b, bool with_geom_and_stop) {
    FillStyle::Linear l{a, b, {}, std::nullopt};
    if (with_geom_and_stop) {
        l.mid.insert({0.5, kGrey});
        l.geom = document::LinearGeom{{1, 2}, {3, 4}};
    }
    return FillStyle(l);
}

TEST(FillKind, ChangingTheKindBuildsTheNewFill) {
    // What a linear fill should turn into: both end colours and the stop at 0.5 carried over, with
    // no geometry, since the end points of a line do not describe a radial fill.
    FillStyle::Radial from_linear{kRed, kBlue, {}, std::nullopt};
    from_linear.mid.insert({0.5, kGrey});
    // A solid fill has one colour, so both ends of the gradient start from it and the object looks
    // the same until an end is edited.
    FillStyle::Radial from_solid{kRed, kRed, {}, std::nullopt};
    struct Case {
        const char* name;
        std::optional<FillStyle> before;
        std::uint8_t kind;
        std::optional<FillStyle> want;
    } cases[] = {
        {"none to linear", std::nullopt, ui::kFillLinear, FillStyle(FillStyle::Linear{kGrey, kSlate, {}, std::nullopt})},
        {"none to solid", std::nullopt, ui::kFillSolid, FillStyle::solid(kGrey)},
        {"solid to radial", FillStyle::solid(kRed), ui::kFillRadial, FillStyle(from_solid)},
        {"gradient to solid", linear(kRed, kBlue, true), ui::kFillSolid, FillStyle::solid(kRed)},
        {"linear to radial keeps colours and stops, drops geometry", linear(kRed, kBlue, true), ui::kFillRadial,
         FillStyle(from_linear)},
        {"solid to none", FillStyle::solid(kRed), ui::kFillNone, std::nullopt},
        {"same kind keeps the fill", linear(kRed, kBlue, true), ui::kFillLinear, linear(kRed, kBlue, true)},
    };
    // An empty optional means no fill, on either side. Going back from a gradient to a solid takes
    // the first end colour, so the far colour and the stops are gone after it.
    for (const Case& c : cases) EXPECT_EQ(ui::fill_of_kind(c.before, c.kind), c.want) << c.name;
}

TEST(FillKind, EditingAnEndColourKeepsGeometryAndStops) {
    // Takes both end colours, so a caller changing one passes the other as it was. Here red stays
    // and only the far end becomes slate.
    const FillStyle f = ui::with_gradient_colors(linear(kRed, kBlue, true), kRed, kSlate);
    EXPECT_EQ(f, linear(kRed, kSlate, true));
    EXPECT_EQ(ui::fill_kind(f), ui::kFillLinear);
    EXPECT_EQ(ui::fill_kind(std::nullopt), ui::kFillNone);
}

// The false passed to each call says that nothing is selected. The page still holds an object,
// whose copy is compared at the end to show that only the page's defaults changed.
TEST(ControlStrip, WithoutSelectionEditsOnlyTheDefaults) {
    document::Document d;
    d.push_object(rect_path());
    const document::Object before = d.objects[0];
    ui::write_fill(d, false, ui::fill_of_kind(d.current_fill, ui::kFillLinear));
    ASSERT_TRUE(d.current_fill);
    EXPECT_EQ(ui::fill_kind(d.current_fill), ui::kFillLinear);
    ui::set_stroke_none(d, false, true);
    EXPECT_FALSE(d.current_stroke);
    EXPECT_FALSE(ui::stroke_shown_on(d, false));
    ui::set_stroke_none(d, false, false);  // off again without a stroke before: near-black
    EXPECT_EQ(d.current_stroke, document::paint_srgb(30, 30, 30));
    EXPECT_EQ(d.objects[0], before);
}

TEST(ControlStrip, StrokeSwitchReachesTheSelection) {
    document::Document d;
    d.push_object(rect_path());
    d.select_only(0);
    EXPECT_TRUE(ui::stroke_shown_on(d, true));
    ui::set_stroke_none(d, true, true);
    // With a selection the switch works on the path's own stroke_on flag, where the test above saw
    // it clear the page's current stroke.
    EXPECT_FALSE(d.objects[0].get_if<document::VectorPath>()->stroke_on);
    EXPECT_FALSE(ui::stroke_shown_on(d, true));
    ui::set_stroke_none(d, true, false);
    EXPECT_TRUE(d.objects[0].get_if<document::VectorPath>()->stroke_on);
}

TEST(ControlStrip, PathEndsReachOnlyDirectlySelectedPaths) {
    document::Document d;
    d.push_object(rect_path());  // 0: a path
    document::Group g;
    g.children.push_back(rect_path(20));
    d.push_object(document::Object(std::move(g)));  // 1: a group holding a path
    struct Case {
        ui::PathEnd field;
        // A pointer to member lets one loop read whichever field the case has set, on the path and
        // on the group's child alike.
        std::uint8_t document::VectorPath::*member;
    } cases[] = {{ui::PathEnd::Cap, &document::VectorPath::cap},
                 {ui::PathEnd::Join, &document::VectorPath::join},
                 {ui::PathEnd::ArrowStart, &document::VectorPath::arrow_start},
                 {ui::PathEnd::ArrowEnd, &document::VectorPath::arrow_end}};
    d.select_only(0);
    d.select_toggle(1);
    d.selection.push_back(7);  // out of range: skipped
    for (const Case& c : cases) {
        // The value 2 differs from the 0 these fields start with, so the child still at 0 shows
        // that the edit did not go down into the group.
        ui::set_selected_path_end(d, c.field, 2);
        EXPECT_EQ(d.objects[0].get_if<document::VectorPath>()->*c.member, 2);
        const auto& child = d.objects[1].get_if<document::Group>()->children[0];
        EXPECT_EQ(child.get_if<document::VectorPath>()->*c.member, 0);
    }
    // Colour and width do reach the group's path.
    d.selection = {1};
    // The selection was replaced directly, so the primary has to be moved by hand: it should name
    // an object that is still selected.
    d.primary = 1;
    d.set_selection_stroke_width(7);
    EXPECT_EQ(d.objects[1].get_if<document::Group>()->children[0].get_if<document::VectorPath>()->stroke_width, 7);
}

TEST(ControlStrip, ShadowTickKeepsCustomShadowsAndEditsCopyThePrimarys) {
    document::Document d;
    d.push_object(rect_path());
    d.push_object(rect_path(20));
    // Differs from the default shadow in every value, so being kept and being reset cannot be
    // confused.
    document::Shadow custom{10, -5, 12, kRed};
    d.objects[0].get_if<document::VectorPath>()->shadow = custom;
    d.select_only(0);
    d.select_toggle(1);
    // Set explicitly because adding the second object may have changed it, and the shadow being
    // edited is the primary's.
    d.primary = 0;
    // Ticking on fills only gaps: object 0 has a shadow and keeps it, while object 1 has none and
    // gets the default, offset 3 by 3, blur 4, black at 38 percent.
    ui::set_selection_shadow(d, true);
    EXPECT_EQ(ui::shadow_of(d.objects[0]), custom);
    const document::Shadow dflt = *ui::shadow_of(d.objects[1]);
    EXPECT_EQ(dflt.dx, 3);
    EXPECT_EQ(dflt.dy, 3);
    EXPECT_EQ(dflt.blur, 4);
    EXPECT_EQ(dflt.color, (Hsva{0, 0, 0, 0.38f}));

    document::Shadow edited = custom;
    edited.blur = 20;
    // Unlike the tick, this overwrites: object 1's default shadow becomes an exact copy of the
    // edited one.
    ui::spread_shadow(d, edited);
    EXPECT_EQ(ui::shadow_of(d.objects[1]), edited) << "the whole shadow, colour included";
    ui::set_selection_shadow(d, false);
    EXPECT_FALSE(ui::shadow_of(d.objects[0]));
    EXPECT_FALSE(ui::shadow_of(d.objects[1]));
}

TEST(ControlStrip, SpreadShadowLeavesObjectsWithoutOne) {
    document::Document d;
    d.push_object(rect_path());
    d.push_object(rect_path(20));
    d.select_only(0);
    d.select_toggle(1);
    // Spreading changes shadows that exist and adds none. Only the tick turns one on, so editing
    // values cannot give a shadow to an object whose tick is off.
    ui::spread_shadow(d, document::Shadow{});
    EXPECT_FALSE(ui::shadow_of(d.objects[0]));
    EXPECT_FALSE(ui::shadow_of(d.objects[1]));
}

TEST(ControlStrip, OpacityAndBlendReachAGroupItself) {
    document::Document d;
    document::Group g;
    g.children.push_back(rect_path());
    d.push_object(document::Object(std::move(g)));
    d.select_only(0);
    // Opacity and blend belong to the group as a unit. The child keeps its own 1.0, in contrast to
    // stroke width, which is passed down to the paths inside.
    ui::set_selection_opacity(d, 0.25f);
    ui::set_selection_blend(d, 3);
    EXPECT_EQ(d.objects[0].opacity(), 0.25f);
    EXPECT_EQ(d.objects[0].blend(), 3);
    EXPECT_EQ(d.objects[0].get_if<document::Group>()->children[0].opacity(), 1.0f);
}

// The size of the angle decides, not its sign, and it has to exceed 0.01: exactly 0.01 is refused
// and 0.011 accepted. The angle is not reduced to a single turn, so 360 counts as a rotation.
TEST(ControlStrip, RotateNeedsAnAngleThatTurns) {
    struct Case {
        double degrees;
        bool enabled;
    } cases[] = {{0, false}, {0.01, false}, {-0.01, false}, {0.011, true}, {-45, true}, {360, true}};
    for (const Case& c : cases) EXPECT_EQ(ui::rotate_enabled(c.degrees), c.enabled) << c.degrees;
}

TEST(ControlStrip, WrapAndBordersToggles) {
    document::Document d;
    d.push_object(frame(true));    // 0: a body frame
    d.push_object(rect_path());    // 1
    d.push_object(frame(false));   // 2: a text block
    struct Case {
        // A body frame offers neither, a path only wrapping, a text block both. Index 9 does not
        // exist and is passed over, so {0, 9} answers like the body alone.
        std::vector<std::size_t> selection;
        bool wrap, borders;
    } cases[] = {{{}, false, false}, {{0}, false, false}, {{1}, true, false}, {{2}, true, true}, {{0, 9}, false, false}};
    for (const Case& c : cases) {
        d.selection = c.selection;
        EXPECT_EQ(ui::strip_offers_wrap(d), c.wrap) << c.selection.size();
        EXPECT_EQ(ui::strip_offers_borders(d), c.borders) << c.selection.size();
    }
    d.selection.clear();
    // Nothing is selected, so the edited cell alone is enough for the Borders toggle. The answer
    // does not depend on the object the cell names, as index 5 is not on this page.
    d.edit_cell = document::CellEdit{5, 0, 0};
    EXPECT_TRUE(ui::strip_offers_borders(d));
}

// ---- Stroke window ------------------------------------------------------------------------------

TEST(StrokeWindow, DashStyleFromTheDashList) {
    // The first entry decides: up to and including 0.9 is dotted, anything longer dashed. An empty
    // list still counts as dashed, and only a path without a list is solid.
    struct Case {
        std::optional<std::vector<double>> dash;
        std::uint8_t want;
    } cases[] = {{std::vector<double>{0.5, 9}, ui::kDashDotted},
                 {std::vector<double>{6, 4}, ui::kDashDashed},
                 {std::vector<double>{}, ui::kDashDashed},
                 {std::nullopt, ui::kDashSolid},
                 {std::vector<double>{0.9, 9}, ui::kDashDotted},
                 {std::vector<double>{0.91, 9}, ui::kDashDashed},
                 {std::vector<double>{0}, ui::kDashDotted},
                 {std::vector<double>{1}, ui::kDashDashed}};
    for (const Case& c : cases) {
        auto p = document::VectorPath::rect({0, 0}, {1, 1}, std::nullopt, kRed, 1);
        p.dash = c.dash;
        // 99 marks the case without a dash list in the failure message, as 0 would be taken for an
        // empty one.
        EXPECT_EQ(ui::dash_style(&p, ui::kDashSolid), c.want) << (c.dash ? c.dash->size() : 99);
    }
    EXPECT_EQ(ui::dash_style(nullptr, ui::kDashDotted), ui::kDashDotted) << "no path: the page's preset";
}

TEST(StrokeWindow, DottedWithoutSelectionSetsThePresetAndDropsTheBrush) {
    document::Document d;
    // Any brush will do. The test needs one set to see that choosing a dash style clears it, as
    // the line is then drawn by the dash.
    d.current_brush = 0;
    ui::choose_dash(d, ui::kDashDotted);
    EXPECT_EQ(d.current_dash, ui::kDashDotted);
    EXPECT_FALSE(d.current_brush);
}

TEST(StrokeWindow, ColourOrThicknessTurnsTheStrokeOn) {
    // Runs once for each of the two edits, on a path that starts with its stroke off. Changing an
    // invisible stroke would otherwise seem to do nothing.
    for (const bool by_colour : {true, false}) {
        document::Document d;
        d.push_object(rect_path());
        d.objects[0].get_if<document::VectorPath>()->stroke_on = false;
        d.select_only(0);
        if (by_colour) ui::stroke_window_color(d, kRed);
        else ui::stroke_window_width(d, 5);
        const auto* p = d.objects[0].get_if<document::VectorPath>();
        EXPECT_TRUE(p->stroke_on) << by_colour;
        if (by_colour) EXPECT_EQ(p->stroke, kRed);
        else EXPECT_EQ(p->stroke_width, 5);
    }
}

TEST(StrokeWindow, ShownValuesWithoutSelectionAreTheDefaults) {
    document::Document d;
    // With no stroke colour on the page the window still needs something to show and falls back to
    // near-black, the same colour the stroke switch restores.
    d.current_stroke.reset();
    d.current_stroke_width = 3.5;
    EXPECT_EQ(ui::stroke_window_shown_color(d), document::paint_srgb(30, 30, 30));
    EXPECT_EQ(ui::stroke_window_shown_width(d), 3.5);
    d.push_object(document::Object(document::TextObject{}));
    d.select_only(0);  // a selection without a path
    EXPECT_EQ(ui::stroke_window_shown_color(d), document::paint_srgb(30, 30, 30));
    EXPECT_EQ(ui::stroke_window_shown_width(d), 3.5);
}

TEST(StrokeWindow, NibAngleInDegrees) {
    // The nib's angle is kept in radians and shown in degrees. The tolerance allows for rounding
    // in the conversion.
    EXPECT_NEAR(ui::nib_degrees(std::numbers::pi / 4), 45.0, 1e-9);
    EXPECT_NEAR(ui::nib_degrees(std::numbers::pi), 180.0, 1e-9);
}

TEST(StrokeWindow, EditingABuiltInBrushMakesACustomCopyToSave) {
    document::Document d;
    // The first built-in calligraphic brush, made current.
    std::optional<std::uint32_t> cal;
    // Stops at the first match, since the condition also asks that nothing has been found yet.
    // Searching by kind keeps the test independent of the order of the built-in brushes.
    for (std::uint32_t id = 0; id < brush::builtin_count() && !cal; ++id)
        if (std::holds_alternative<brush::Calligraphic>(d.brush_def(id)->kind)) cal = id;
    ASSERT_TRUE(cal);
    d.set_brush(*cal);
    // Editing leaves the built-in untouched: a copy is made, becomes the current brush, and its id
    // is returned.
    const auto id = d.edit_current_brush(document::brush_edit::Roundness{0.3});
    ASSERT_TRUE(id);
    const brush::BrushDef copy = *d.current_brush_def();
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(copy.name.rfind("Custom ", 0), 0u) << copy.name;
    EXPECT_FALSE(copy.builtin);
    EXPECT_FALSE(copy.saved) << "the window offers Save to library";
    // Until it is saved the copy can be used by the page but does not appear in the list. Saving
    // keeps the same id and only makes it listed.
    EXPECT_FALSE(d.brush_is_listed(*id));
    d.save_current_brush();
    EXPECT_TRUE(d.brush_is_listed(*id));
}

// ---- Object ribbon ------------------------------------------------------------------------------

TEST(ObjectRibbon, AlignFromTwoDistributeFromThree) {
    // The gradient part follows its own flag whatever is selected. Aligning needs two objects, and
    // distributing three, because with two there is no object between the ends to space.
    struct Case {
        bool gradient;
        std::size_t selected;
        ui::ObjectRibbonParts want;
    } cases[] = {{true, 0, {true, false, false}},
                 {false, 2, {false, true, false}},
                 {false, 3, {false, true, true}},
                 {true, 3, {true, true, true}}};
    for (const Case& c : cases) EXPECT_EQ(ui::object_ribbon_parts(c.gradient, c.selected), c.want) << c.selected;
}

// ---- Wrap -------------------------------------------------------------------------------------

struct WrapPage {
    document::Document d;
    // Sequence numbers, not indices: the page's wrap lists name objects by seq(), so they are not
    // tied to positions in the object list.
    std::vector<std::uint32_t> listed;
    WrapPage() {
        d.push_object(frame(true));  // 0: the body frame
        d.push_object(rect_path());  // 1
        d.push_object(rect_path(20));  // 2
        // Holds the body frame and an index past the end on purpose. Both are dropped, which
        // leaves listed with the two paths.
        d.selection = {0, 1, 2, 11};
        listed = ui::wrap_objects(d);
    }
};

TEST(WrapWindow, ListsSelectedObjectsButNotTheBody) {
    WrapPage w;
    EXPECT_EQ(w.listed, (std::vector<std::uint32_t>{w.d.objects[1].seq(), w.d.objects[2].seq()}));
    w.d.selection = {0};
    EXPECT_TRUE(ui::wrap_objects(w.d).empty());
}

TEST(WrapWindow, ModeFollowsTheListsAndButtonsRewriteThem) {
    WrapPage w;
    const std::uint32_t a = w.listed[0], b = w.listed[1];
    // Full is the mode with no entry in either list, so objects that were never touched need
    // nothing stored.
    EXPECT_EQ(ui::wrap_mode(w.d, w.listed), ui::kWrapFull);
    struct Case {
        // A mode is reported only when its list holds every listed object: one in each list is a
        // mixture and reads as full. Where both lists hold all of them, no wrap wins over box.
        std::vector<std::uint32_t> no_wrap, box;
        std::uint8_t want;
    } cases[] = {{{a, b}, {}, ui::kWrapNone},
                 {{a}, {b}, ui::kWrapFull},
                 {{}, {b, a}, ui::kWrapBox},
                 {{a, b}, {a, b}, ui::kWrapNone}};
    for (const Case& c : cases) {
        w.d.body_no_wrap = c.no_wrap;
        w.d.body_wrap_box = c.box;
        EXPECT_EQ(ui::wrap_mode(w.d, w.listed), c.want);
    }
    // 99 and 98 belong to objects outside the selection. They have to survive each change of mode
    // below, as the page's lists are shared by all its objects.
    w.d.body_no_wrap = {99, a, b};
    w.d.body_wrap_box = {b, 98};
    ui::set_wrap_mode(w.d, w.listed, ui::kWrapFull);
    EXPECT_EQ(w.d.body_no_wrap, std::vector<std::uint32_t>{99});
    EXPECT_EQ(w.d.body_wrap_box, std::vector<std::uint32_t>{98});
    // The listed objects are appended after the foreign entry, giving {98, a, b}. Choosing none
    // afterwards takes them out of this list again, so an object is not left in both.
    ui::set_wrap_mode(w.d, w.listed, ui::kWrapBox);
    EXPECT_EQ(w.d.body_wrap_box, (std::vector<std::uint32_t>{98, a, b}));
    ui::set_wrap_mode(w.d, w.listed, ui::kWrapNone);
    EXPECT_EQ(w.d.body_no_wrap, (std::vector<std::uint32_t>{99, a, b}));
    EXPECT_EQ(w.d.body_wrap_box, std::vector<std::uint32_t>{98});
}

// Many objects against long lists in another order; each question is answered by the list it
// asks about, not by what an earlier, longer question left behind.
TEST(WrapWindow, ModeOverLongListsInAnyOrder) {
    document::Document d;
    for (int i = 0; i < 300; ++i) d.push_object(rect_path(i * 12));
    for (std::size_t i = 0; i < 300; ++i) d.selection.push_back(299 - i);
    std::vector<std::uint32_t> listed{7, 7, 7};  // a reused list starts empty
    ui::wrap_objects(d, listed);
    // The form that fills a given vector and the one that returns a new one must agree, in content
    // and order.
    ASSERT_EQ(listed, ui::wrap_objects(d));
    ASSERT_EQ(listed.size(), 300u);
    std::vector<std::uint32_t> reversed(listed.rbegin(), listed.rend());
    reversed.push_back(5000);
    d.body_no_wrap = reversed;
    EXPECT_EQ(ui::wrap_mode(d, listed), ui::kWrapNone);
    // In the reversed list, position 150 holds listed[299 - 150], that is listed[149]. With this
    // one object missing, the mode is no longer none.
    d.body_no_wrap.erase(d.body_no_wrap.begin() + 150);
    EXPECT_EQ(ui::wrap_mode(d, listed), ui::kWrapFull);
    d.body_wrap_box = reversed;
    // The box list holds all 300, and that decides although 299 of them are still in the no-wrap
    // list.
    EXPECT_EQ(ui::wrap_mode(d, listed), ui::kWrapBox);
    d.body_wrap_box = {listed[149]};  // the one missing from the no-wrap list
    // Asked about that single object, only the box list has it. The whole list, asked next, is
    // split 299 to 1 between the two lists and reads as full.
    EXPECT_EQ(ui::wrap_mode(d, std::span(listed).subspan(149, 1)), ui::kWrapBox);
    EXPECT_EQ(ui::wrap_mode(d, listed), ui::kWrapFull);
    // Clearances replace the listed objects' entries among others, wherever they stand.
    d.body_wrap_margin = {{5000, {1, 1, 1, 1}}, {listed[299], {2, 2, 2, 2}}, {6000, {3, 3, 3, 3}}};
    // Only listed[299] is passed, and its entry stands between two foreign ones. Those must keep
    // their values and their order once it is gone.
    ui::set_wrap_clearances(d, std::span(listed).last(1), {0, 0, 0, 0});
    EXPECT_EQ(d.body_wrap_margin,
              (std::vector<document::WrapMargin>{{5000, {1, 1, 1, 1}}, {6000, {3, 3, 3, 3}}}));
}

TEST(WrapWindow, ClearancesAreStoredPerObjectAndZerosRemoveThem) {
    WrapPage w;
    w.d.body_wrap_margin = {{77, {1, 1, 1, 1}}};
    // Objects without an entry read as four zeros. The entry for 77 belongs to another object and
    // has no part in the answer.
    EXPECT_EQ(ui::wrap_clearances(w.d, w.listed), (std::array<float, 4>{}));
    ui::set_wrap_clearances(w.d, w.listed, {4, 0, 2, 0});
    // The foreign entry plus one for each of the two listed objects, appended in their order.
    // Zeros later remove those two, so no entry is kept that says nothing.
    ASSERT_EQ(w.d.body_wrap_margin.size(), 3u);
    EXPECT_EQ(w.d.body_wrap_margin[1], (document::WrapMargin{w.listed[0], {4, 0, 2, 0}}));
    EXPECT_EQ(w.d.body_wrap_margin[2], (document::WrapMargin{w.listed[1], {4, 0, 2, 0}}));
    EXPECT_EQ(ui::wrap_clearances(w.d, w.listed), (std::array<float, 4>{4, 0, 2, 0}));
    ui::set_wrap_clearances(w.d, w.listed, {0, 0, 0, 0});
    EXPECT_EQ(w.d.body_wrap_margin, (std::vector<document::WrapMargin>{{77, {1, 1, 1, 1}}}));
}

// ---- Borders ----------------------------------------------------------------------------------

TEST(BordersWindow, TablePresets) {
    struct Case {
        std::uint8_t preset;
        // A line that a preset turns on gets at least width 1, and a thicker one is kept: for all
        // lines, 3 stays 3 while 0.5 becomes 1. A line the preset leaves out gets 0.
        double outer_before, inner_before;
        double outer, inner;
    } cases[] = {{ui::kTableGrid, 3, 0.5, 0, 1},  {ui::kTableAll, 3, 0.5, 3, 1}, {ui::kTableAll, 0, 0, 1, 1},
                 {ui::kTableOuter, 0.2, 2, 1, 0}, {ui::kTableNone, 3, 2, 0, 0}};
    for (const Case& c : cases) {
        document::TableObject t;
        t.external.width = c.outer_before;
        t.internal.width = c.inner_before;
        // Separate styles for row and column lines take precedence over the common inner line. The
        // preset must drop them, or the grid would go on showing the old ones.
        t.internal_h = document::FrameBorder{};
        t.internal_v = document::FrameBorder{};
        ui::table_preset(t, c.preset);
        EXPECT_EQ(t.external.width, c.outer) << int(c.preset);
        EXPECT_EQ(t.internal.width, c.inner) << int(c.preset);
        EXPECT_FALSE(t.internal_h);
        EXPECT_FALSE(t.internal_v);
    }
}

TEST(BordersWindow, RowLinesStartFromTheGrid) {
    document::TableObject t;
    t.internal.width = 2.5;
    // Rows have no style of their own here, so the common inner line is returned. The true asks
    // for the row lines, the false further down for the column lines.
    EXPECT_EQ(ui::table_inner_line(t, true).width, 2.5);
    t.internal_v = document::FrameBorder{kRed, 4, 1, 0};
    EXPECT_EQ(ui::table_inner_line(t, false).width, 4);
    // Giving the columns their own style leaves the rows on the common line.
    EXPECT_EQ(ui::table_inner_line(t, true).width, 2.5);
}

TEST(BordersWindow, TurningABorderOnRaisesThinPadding) {
    struct Case {
        double padding;
        bool had_border;
        double width;
        double want_padding;
        bool want_border;
    } cases[] = {
        {0, false, 1, 6, true},   // turned on: padding 0 becomes 6
        {4, false, 1, 4, true},   // 4 is kept
        {1.5, false, 1, 6, true},
        {0, true, 3, 0, true},    // a width change of an existing border leaves padding alone
        {0, true, 0, 0, false},   // switched off: stored as none
    };
    for (const Case& c : cases) {
        document::Document d;
        d.push_object(frame(false, c.padding));
        if (c.had_border) d.objects[0].get_if<document::ParagraphText>()->frame.border = document::FrameBorder{};
        const std::size_t listed[] = {0};
        // Read before the edit, because whether there was a border cannot be told afterwards.
        // was_empty is handed on to the setter, which raises thin padding only when a border is
        // new.
        const ui::ShownBorder shown = ui::text_block_shown_border(d, listed);
        EXPECT_EQ(shown.was_empty, !c.had_border);
        document::FrameBorder edited = shown.border;
        // The window edits a copy and hands it back whole. A width of 0 is how it says off, and
        // that is stored as no border rather than as one of width 0.
        edited.width = c.width;
        ui::set_text_block_border(d, listed, edited, shown.was_empty);
        const auto& f = d.objects[0].get_if<document::ParagraphText>()->frame;
        EXPECT_EQ(f.inset, c.want_padding) << c.padding << " " << c.had_border;
        EXPECT_EQ(f.border.has_value(), c.want_border) << c.padding << " " << c.had_border;
    }
}

TEST(BordersWindow, PaddingIsNeverNegativeAndReachesEveryFrame) {
    document::Document d;
    d.push_object(frame(false, 2));
    d.push_object(rect_path());
    d.push_object(frame(false, 3));
    // A path and an index past the end stand among the frames. Both are skipped without stopping
    // the loop, as the frame after the path is reached.
    const std::size_t listed[] = {0, 1, 2, 40};
    ui::set_text_block_padding(d, listed, 9);
    EXPECT_EQ(ui::text_block_padding(d, listed), 9);
    EXPECT_EQ(d.objects[2].get_if<document::ParagraphText>()->frame.inset, 9);
    // Negative input is raised to 0, not refused: the padding changes from 9 to 0.
    ui::set_text_block_padding(d, listed, -3);
    EXPECT_EQ(d.objects[2].get_if<document::ParagraphText>()->frame.inset, 0);
}

TEST(BordersWindow, ImageBorderOffRemovesIt) {
    document::Document d;
    d.push_object(document::Object(document::ImageObject{}));
    d.push_object(document::Object(document::ImageObject{}));
    const std::size_t images[] = {0, 1};
    // Pictures without a border are shown a black line of width 1, which is what switching the
    // border on stores.
    document::FrameBorder shown = ui::image_shown_border(d, images);
    EXPECT_EQ(shown.width, 1);
    EXPECT_EQ(shown.color, Hsva::from_srgb(0, 0, 0));
    ui::set_image_border(d, images, shown);
    EXPECT_EQ(d.objects[1].get_if<document::ImageObject>()->border, shown);
    // Switching off goes through the same setter, which stores a border with nothing left to draw
    // as none.
    ui::set_image_border(d, images, ui::border_switched(shown, false));
    EXPECT_FALSE(d.objects[0].get_if<document::ImageObject>()->border);
    EXPECT_FALSE(d.objects[1].get_if<document::ImageObject>()->border);
    shown.corner = 5;  // a radius alone is not empty: the picture's corners are clipped
    ui::set_image_border(d, images, ui::border_switched(shown, false));
    EXPECT_TRUE(d.objects[0].get_if<document::ImageObject>()->border);
}

TEST(BordersWindow, Targets) {
    document::Document d;
    d.push_object(frame(true));                                  // 0: body frame
    d.push_object(frame(false));                                 // 1: text block
    d.push_object(document::Object(document::ImageObject{}));    // 2
    d.push_object(document::Object(document::TableObject{}));    // 3
    d.push_object(document::Object(document::TableObject{}));    // 4
    // Table 4 is selected and table 3 is not, so 4 is the table to expect. The body frame at 0 and
    // the missing index 8 are left out.
    d.selection = {0, 1, 2, 4, 8};
    // Block 1 is selected as well as edited, so it is listed twice, {1, 1}. Code that goes through
    // the blocks must tolerate a repeated index.
    d.edit_para = 1;
    ui::BorderTargets t = ui::border_targets(d);
    EXPECT_EQ(t.table, 4u);
    EXPECT_EQ(t.text_blocks, (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(t.images, std::vector<std::size_t>{2});
    // A range of cells names its table more exactly than the selection does, so 3 takes over from
    // the selected 4.
    d.cell_range = document::CellRange{3, 0, 0, 0, 0};
    EXPECT_EQ(ui::border_targets(d).table, 3u);
    d.edit_cell = document::CellEdit{2, 0, 0};  // not a table: the range's table stays
    EXPECT_EQ(ui::border_targets(d).table, 3u);
    // A fresh document has no selection, no edited text and no cells, so there is no target of any
    // kind.
    d = {};
    EXPECT_FALSE(ui::border_targets(d).any());
}

}  // namespace
