/*
 * Checks how a page's brush, fill, stroke, dash and live-shape edits reach the selected objects
 * and the page's own current settings. The tests fill a Document in memory, set its selection
 * directly, call one edit after another and read back both the objects and the current values.
 * Brush ids form one sequence: 0 to 12 are the library's, and from 13 on they index the page's own
 * list, so id 14 is d.brushes[1]. Edits on a selected group reach the paths inside it, and with
 * nothing selected a fill or stroke edit changes just the current setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/document.h"

namespace {

using document::Document;
using document::FillStyle;
using document::Group;
using document::LiveShape;
using document::LiveShapeKind;
using document::Object;
using document::ParagraphText;
using document::VectorPath;

// A 10 by 10 rectangle with its left edge at x, no fill and a black stroke. It is a plain path
// without live-shape parameters, so shape edits have to leave it alone.
VectorPath square(double x = 0, double width = 2.0) {
    return VectorPath::rect({x, 0}, {x + 10, 10}, std::nullopt, color::Hsva::from_srgb(0, 0, 0), width);
}

// The parameters start inside their limits, so a clamp seen later comes from the edit. The extra
// subpath is there to be dropped: a rebuild from the shape must leave the anchors alone.
VectorPath star() {
    LiveShape s;
    s.kind = LiveShapeKind::Star;
    s.center = {50, 50};
    s.radius = 20;
    s.count = 5;
    s.ratio = 0.5;
    VectorPath p = square();
    p.shape = s;
    p.anchors = s.anchors();
    p.subpaths.push_back(p.anchors);
    return p;
}

// True gives a body frame, which takes no fill from the selection; false gives a box frame, which
// takes one as its background.
ParagraphText frame(bool page) {
    ParagraphText f;
    if (page) f.frame.kind = document::FrameKind::Page{200};
    else f.frame.kind = document::FrameKind::Box{200};
    return f;
}

Group group_of(std::vector<Object> children) {
    Group g;
    g.children = std::move(children);
    return g;
}

// Writes the fields without checking them, so a test can select an index that has no object.
// Leaving out the primary clears the one set before.
void select(Document& d, std::vector<std::size_t> sel, std::optional<std::size_t> primary = std::nullopt) {
    d.selection = std::move(sel);
    d.primary = primary;
}

// The object at i must be a path, since the pointer is dereferenced unchecked. The result refers
// into d.objects: a later edit shows through it, and replacing the objects leaves it dangling.
const VectorPath& path_at(const Document& d, std::size_t i) { return *d.objects[i].get_if<VectorPath>(); }
const VectorPath& child_path(const Document& d, std::size_t i, std::size_t c) {
    return *d.objects[i].get_if<Group>()->children[c].get_if<VectorPath>();
}

const FillStyle red = FillStyle::solid(color::Hsva::from_srgb(255, 0, 0));

// ---- Brushes of the page ----------------------------------------------------------------------

TEST(PageBrushes, NewPageListsTheLibrary) {
    Document d;
    EXPECT_EQ(d.brush_count(), 13u);
    EXPECT_EQ(d.brush_name(0), "Basic Round");
    EXPECT_EQ(d.brush_name(12), "Spray");
    // Id 13 has no definition yet, so the name falls back to "Brush".
    EXPECT_EQ(d.brush_name(13), "Brush");
    EXPECT_TRUE(d.brush_is_listed(12));
    EXPECT_FALSE(d.brush_is_listed(13));
    EXPECT_FALSE(d.current_brush_def().has_value());
    brush::BrushDef b = *d.brush_def(3);
    ASSERT_TRUE(b.builtin);
    // Cleared so that the listing check below depends on this flag alone; the same definition is
    // added again with it set.
    b.saved = false;
    EXPECT_EQ(d.add_brush(b), 13u);
    // Adding a library definition to the page drops its built-in mark, though b itself still
    // carries it.
    EXPECT_FALSE(d.brushes[0].builtin);
    EXPECT_FALSE(d.brush_is_listed(13));  // not saved yet
    EXPECT_EQ(d.brush_count(), 14u);
    b.saved = true;
    EXPECT_EQ(d.add_brush(b), 14u);  // the saved flag travels as given
    EXPECT_TRUE(d.brush_is_listed(14));
}

TEST(PageBrushes, EditingTheBuiltInBrushCopiesItOnceThenEditsInPlace) {
    Document d;
    d.current_brush = 0;
    // Taken by value, so that the comparison after the edit would show a change written into the
    // shared library.
    const brush::BrushDef library_before = brush::builtins::lib()[0];
    // The library brush cannot be edited in place, so the edit lands on a copy at index 0 of the
    // page's list, id 13 + 0, which also becomes the current brush.
    EXPECT_EQ(d.edit_current_brush(document::brush_edit::Roundness{0.3}), 13u);
    ASSERT_EQ(d.brushes.size(), 1u);
    EXPECT_EQ(d.brushes[0].name, "Custom 1");
    EXPECT_DOUBLE_EQ(d.brushes[0].roundness, 0.3);
    EXPECT_FALSE(d.brushes[0].builtin);
    EXPECT_FALSE(d.brushes[0].saved);
    EXPECT_EQ(d.current_brush, 13u);
    // Slot 0 remembers the last brush that is not a spray; slot 1 is for sprays.
    EXPECT_EQ(d.last_brush[0], 13u);
    EXPECT_EQ(brush::builtins::lib()[0], library_before);

    EXPECT_EQ(d.edit_current_brush(document::brush_edit::Angle{90}), 13u);
    ASSERT_EQ(d.brushes.size(), 1u);
    // The edit takes degrees and the definition stores radians: 90 becomes about 1.5708.
    EXPECT_DOUBLE_EQ(d.brushes[0].angle, 90 * 0.017453292519943295);
    EXPECT_DOUBLE_EQ(d.brushes[0].roundness, 0.3);

    // Once saved, the next edit copies again; the copy is not listed until saved.
    EXPECT_EQ(d.save_current_brush(), 13u);
    EXPECT_TRUE(d.brush_is_listed(13));
    EXPECT_EQ(d.edit_current_brush(document::brush_edit::Name{"Mine"}), 14u);
    EXPECT_EQ(d.brushes[1].name, "Mine");
    EXPECT_EQ(d.brushes[0].name, "Custom 1");
    EXPECT_FALSE(d.brush_is_listed(14));
}

TEST(PageBrushes, EditReachingUnselectedPathsCopiesForTheSelectionOnly) {
    Document d;
    const std::uint32_t mine = d.add_brush(*d.brush_def(1));
    VectorPath a = square(), b = square(20);
    a.brush = b.brush = mine;
    d.objects = {Object(a), Object(b)};
    select(d, {1}, 1);
    // Two paths use the brush and one is selected, so an edit in place would also restyle the
    // other. That forces the copy, and just the selected path is moved to it.
    EXPECT_EQ(d.brush_use_count(mine), 2u);
    const auto id = d.edit_current_brush(document::brush_edit::Min{0.25});
    ASSERT_EQ(id, mine + 1);
    EXPECT_EQ(path_at(d, 0).brush, mine);
    EXPECT_EQ(path_at(d, 1).brush, id);
    EXPECT_DOUBLE_EQ(d.brushes[1].min, 0.25);
    EXPECT_DOUBLE_EQ(d.brushes[0].min, d.brush_def(1)->min);
    // Now the selected path alone uses the copy: a second edit changes it in place.
    EXPECT_EQ(d.edit_current_brush(document::brush_edit::ProfileSample{4, 0.5}), id);
    EXPECT_DOUBLE_EQ(d.brushes[1].profile[4], 0.5);
    // An index beyond the profile changes nothing.
    const auto before = d.brushes;
    EXPECT_EQ(d.edit_current_brush(document::brush_edit::ProfileSample{5, 9}), id);
    EXPECT_EQ(d.brushes, before);
}

TEST(PageBrushes, SprayParametersOnlyReachSprays) {
    Document d;
    // With the saved flag off and no path using the brush, an edit changes the definition in place
    // instead of making a copy, so the list sizes below stay predictable.
    const auto unsaved = [&](std::uint32_t id) {
        brush::BrushDef b = *d.brush_def(id);
        b.saved = false;
        return b;
    };
    d.current_brush = d.add_brush(unsaved(0));
    const brush::BrushDef before = d.brushes[0];
    // Brush 0 is no spray, so the spacing has nowhere to go: the id comes back as usual, but the
    // definition stays equal and no copy is made.
    EXPECT_EQ(d.edit_current_brush(document::brush_edit::Spacing{9}), 13u);
    EXPECT_EQ(d.brushes.size(), 1u);
    EXPECT_EQ(d.brushes[0], before);
    d.current_brush = d.add_brush(unsaved(12));
    d.edit_current_brush(document::brush_edit::Spacing{9});
    d.edit_current_brush(document::brush_edit::Size{0.7});
    d.edit_current_brush(document::brush_edit::Scatter{3});
    ASSERT_EQ(d.brushes.size(), 2u);
    // std::get throws if the kind is not a spray, so this also checks that the copy of brush 12
    // kept its kind.
    const auto& s = std::get<brush::Spray>(d.brushes[1].kind);
    EXPECT_EQ(s.spacing, 9);
    EXPECT_EQ(s.size, 0.7);
    EXPECT_EQ(s.scatter, 3);
}

TEST(PageBrushes, UnknownBrushIdsChangeNoDefinition) {
    Document d;
    // Beyond the 13 library brushes, and the page has none of its own, so the id has no
    // definition.
    d.current_brush = 40;
    EXPECT_EQ(d.brush_name(40), "Brush");
    EXPECT_FALSE(d.save_current_brush().has_value());
    // Used by a path while nothing is selected: a copy is needed but impossible.
    VectorPath p = square();
    p.brush = 40;
    d.objects = {Object(p)};
    EXPECT_FALSE(d.edit_current_brush(document::brush_edit::Roundness{0}).has_value());
    EXPECT_TRUE(d.brushes.empty());
    // Selected, used by nobody else: no copy; the path keeps the id.
    select(d, {0});
    EXPECT_EQ(d.edit_current_brush(document::brush_edit::Roundness{0}), 40u);
    EXPECT_TRUE(d.brushes.empty());
}

TEST(PageBrushes, SetBrushReplacesDashesAndNoBrushKeepsThem) {
    Document d;
    VectorPath a = square();
    a.dash = std::vector<double>{6, 4};
    d.objects = {Object(group_of({Object(a)})), Object(a)};
    // Index 7 has no object and must be skipped; the count at the end is 2, the path in the group
    // and the single one.
    select(d, {0, 1, 7});
    d.current_dash = 2;
    // Choosing no brush leaves the dashes on the paths and the current dash index; choosing a
    // brush clears both, because a path carries one or the other.
    d.set_brush(std::nullopt);
    EXPECT_TRUE(child_path(d, 0, 0).dash.has_value());
    EXPECT_EQ(d.current_dash, 2);
    d.set_brush(12u);
    EXPECT_EQ(d.current_dash, 0);
    EXPECT_EQ(d.current_brush, 12u);
    EXPECT_EQ(d.last_brush[1], 12u);
    EXPECT_FALSE(child_path(d, 0, 0).dash.has_value());
    EXPECT_EQ(child_path(d, 0, 0).brush, 12u);
    EXPECT_EQ(path_at(d, 1).brush, 12u);
    EXPECT_EQ(d.selected_paths_count(), 2u);
}

TEST(PageBrushes, SwitchingFamilies) {
    Document d;
    // True asks for the spray family. With no earlier choice it starts at 12, and the other family
    // at 0.
    d.switch_stroke_family(true);
    EXPECT_EQ(d.current_brush, 12u);
    d.switch_stroke_family(false);
    EXPECT_EQ(d.current_brush, 0u);
    // The family's last choice comes back.
    d.set_brush(5u);
    d.switch_stroke_family(true);
    d.switch_stroke_family(false);
    EXPECT_EQ(d.current_brush, 5u);
    // Already of the family: nothing happens.
    d.current_dash = 1;
    // Setting a brush would have reset the dash index to 0, so the 1 that remains shows that the
    // switch returned early.
    d.switch_stroke_family(false);
    EXPECT_EQ(d.current_dash, 1);
}

TEST(PageBrushes, RepresentativePathPrefersThePrimaryThenSelectionOrder) {
    Document d;
    VectorPath a = square(), b = square(20), c = square(40);
    a.brush = 1;
    b.brush = 2;
    c.brush = 3;
    // The nested group comes before c, so a depth-first search finds b, brush 2, while a search of
    // direct children first would find brush 3.
    d.objects = {Object(a), Object(frame(false)), Object(group_of({Object(frame(false)), Object(group_of({Object(b)})), Object(c)}))};
    select(d, {1, 0, 2}, 2);
    EXPECT_EQ(d.active_brush_id(), 2u);  // depth first inside the primary group
    select(d, {1, 2, 0}, 1);             // the primary is no path: selection order
    EXPECT_EQ(d.active_brush_id(), 2u);
    // Neither the primary nor the first selected index exists; both are passed over and object 0
    // answers with brush 1.
    select(d, {9, 0}, 9);
    EXPECT_EQ(d.active_brush_id(), 1u);
    // A frame is no path, so nothing represents the selection and the page's current brush is
    // reported.
    select(d, {1});
    d.current_brush = 7;
    EXPECT_EQ(d.representative_path(), nullptr);
    EXPECT_EQ(d.active_brush_id(), 7u);
}

// ---- Selection-wide path edits ----------------------------------------------------------------

TEST(SelectionEdits, FillReachesPathsAndFramesButNeverBodyFrames) {
    Document d;
    d.objects = {Object(frame(false)), Object(frame(true)), Object(group_of({Object(square()), Object(square()), Object(square())}))};
    d.current_fill = std::nullopt;
    select(d, {0, 1});
    d.set_selection_fill(red);
    EXPECT_EQ(d.objects[0].get_if<ParagraphText>()->frame.background, red);
    EXPECT_FALSE(d.objects[1].get_if<ParagraphText>()->frame.background.has_value());
    EXPECT_FALSE(d.current_fill.has_value());  // no path selected
    // The outer optional says whether the selection has a place for a fill, the inner one whether
    // that place holds a fill.
    EXPECT_EQ(d.representative_fill(), std::optional<std::optional<FillStyle>>(red));

    select(d, {2});
    d.set_selection_fill(red);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(child_path(d, 2, i).fill, red);
    EXPECT_EQ(d.current_fill, red);

    select(d, {});
    const FillStyle blue = FillStyle::solid(color::Hsva::from_srgb(0, 0, 255));
    d.set_selection_fill(blue);
    EXPECT_EQ(d.current_fill, blue);
    EXPECT_EQ(child_path(d, 2, 0).fill, red);
}

TEST(SelectionEdits, RepresentativeFillLevels) {
    Document d;
    d.objects = {Object(frame(true)), Object(square())};
    select(d, {0}, 0);
    EXPECT_FALSE(d.representative_fill().has_value());  // a body frame has no slot
    // The primary offers no slot, so the search goes on to the square, whose slot exists but is
    // empty.
    select(d, {0, 1}, 0);
    const auto slot = d.representative_fill();
    ASSERT_TRUE(slot.has_value());
    EXPECT_FALSE(slot->has_value());  // a slot holding no fill
}

TEST(SelectionEdits, StrokeOnOffForgetsTheColour) {
    Document d;
    d.objects = {Object(square())};
    select(d, {0});
    d.set_selection_stroke_color(color::Hsva::from_srgb(200, 10, 10));
    EXPECT_EQ(path_at(d, 0).stroke, color::Hsva::from_srgb(200, 10, 10));
    // Switching off clears the page's current colour but leaves the path's own colour stored,
    // ready for when the stroke is switched on again.
    d.set_selection_stroke_on(false);
    EXPECT_FALSE(path_at(d, 0).stroke_on);
    EXPECT_FALSE(d.current_stroke.has_value());
    d.set_selection_stroke_on(true);
    EXPECT_TRUE(path_at(d, 0).stroke_on);
    ASSERT_TRUE(d.current_stroke.has_value());
    // The value is in linear light: 30/255 is about 0.118, which the sRGB curve turns into about
    // 0.013.
    EXPECT_FLOAT_EQ(d.current_stroke->v, 0.012983031f);
    EXPECT_EQ(*d.current_stroke, color::Hsva::from_srgb(30, 30, 30));
    EXPECT_EQ(path_at(d, 0).stroke, color::Hsva::from_srgb(200, 10, 10));  // the path keeps its own
}

TEST(SelectionEdits, StrokeWidthRescalesDashes) {
    Document d;
    VectorPath dashed = square(0, 2.0), zero = square(0, 0.0);
    dashed.dash = std::vector<double>{6, 4};
    zero.dash = std::vector<double>{6, 4};
    d.objects = {Object(dashed), Object(zero)};
    select(d, {0, 1});
    // Dashes scale with the width: from 2 to 4 is a factor of 2, so 6, 4 becomes 12, 8. A width of
    // 0 gives no ratio, so that path takes the new width and keeps its dashes.
    d.set_selection_stroke_width(4);
    EXPECT_EQ(path_at(d, 0).dash, (std::vector<double>{12, 8}));
    EXPECT_EQ(path_at(d, 1).dash, (std::vector<double>{6, 4}));
    EXPECT_EQ(path_at(d, 1).stroke_width, 4);
    EXPECT_EQ(d.current_stroke_width, 4);
    select(d, {});
    d.set_selection_stroke_width(1);
    EXPECT_EQ(d.current_stroke_width, 1);
    EXPECT_EQ(path_at(d, 0).stroke_width, 4);
}

TEST(SelectionEdits, DashPatternClearsBrushes) {
    Document d;
    VectorPath p = square(0, 0.2);
    p.brush = 3;
    d.objects = {Object(p)};
    d.current_brush = 3;
    select(d, {0});
    // The reverse of choosing a brush: a dash pattern removes the brush from the path and from the
    // page's current settings.
    d.set_selection_dash(1);
    EXPECT_EQ(path_at(d, 0).dash, (std::vector<double>{1.5, 1.0}));
    EXPECT_FALSE(path_at(d, 0).brush.has_value());
    EXPECT_FALSE(d.current_brush.has_value());
    EXPECT_EQ(d.current_dash, 1);
    // Pattern 0 is the solid line, stored as no dash at all.
    d.set_selection_dash(0);
    EXPECT_FALSE(path_at(d, 0).dash.has_value());
}

TEST(SelectionEdits, LiveShapeParametersAreClampedAfterTheEdit) {
    Document d;
    VectorPath plain = square(30);
    d.objects = {Object(group_of({Object(star()), Object(plain)}))};
    select(d, {0});
    // A star needs at least 3 points, so 1 is raised to 3. The outline is then rebuilt from the
    // clamped shape, which also empties the subpaths.
    d.apply_to_selected_paths(document::shape_edit::Count{1});
    const VectorPath& s = child_path(d, 0, 0);
    EXPECT_EQ(s.shape->count, 3u);
    EXPECT_EQ(s.anchors, s.shape->anchors());
    EXPECT_TRUE(s.subpaths.empty());
    EXPECT_EQ(child_path(d, 0, 1), plain);
    d.edit_selection_shape(1.5);
    EXPECT_EQ(child_path(d, 0, 0).shape->ratio, 0.98);
    d.apply_to_selected_paths(document::shape_edit::Corner{-4});
    EXPECT_EQ(child_path(d, 0, 0).shape->corner, 0);
    // NaN compares false with both limits, so a plain clamp could let it through and spoil the
    // anchors; the corner must still read 0 and the ratio 0.98.
    d.apply_to_selected_paths(document::shape_edit::Corner{std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(child_path(d, 0, 0).shape->corner, 0);
    d.edit_selection_shape(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(child_path(d, 0, 0).shape->ratio, 0.98);
    for (const auto& a : child_path(d, 0, 0).anchors) EXPECT_TRUE(std::isfinite(a.point.x));
    select(d, {0}, 0);
    ASSERT_TRUE(d.selection_shape().has_value());
    EXPECT_EQ(d.selection_shape()->count, 3u);
}

// The 10 × 10 square as a live rectangle.
VectorPath live_square() {
    // Centre 5, 5 with sides of 10 covers 0 to 10 on both axes, the same area as the plain square.
    VectorPath r = square();
    LiveShape s;
    s.kind = LiveShapeKind::Rect;
    s.center = {5, 5};
    s.width = s.height = 10;
    r.shape = s;
    r.anchors = s.anchors();
    return r;
}

TEST(SelectionEdits, RectShapesKeepUnusedParametersUnclamped) {
    Document d;
    d.objects = {Object(live_square())};
    select(d, {0});
    // A rectangle uses neither count nor ratio, so 1 and 1.5 are stored as given, where a star
    // would get 3 and 0.98.
    d.apply_to_selected_paths(document::shape_edit::Count{1});
    d.edit_selection_shape(1.5);
    EXPECT_EQ(path_at(d, 0).shape->count, 1u);
    EXPECT_EQ(path_at(d, 0).shape->ratio, 1.5);
}

// The corner radius of a live rectangle survives the next move, which rebuilds
// the outline from the shape's parameters.
TEST(SelectionEdits, CornerRadiusOfALiveRectangleSurvivesAMove) {
    Document d;
    d.objects = {Object(live_square())};
    select(d, {0});
    d.set_selection_corner_radius(2);
    // The radius is read back from the path by measurement, hence the tolerance. The check after
    // the move repeats it: a radius written to the outline but not to the shape would be lost in
    // the rebuild.
    ASSERT_NEAR(*path_at(d, 0).detect_rect(), 2.0, 1e-9);
    const Object moved = d.objects[0].transformed(geom::Affine::translate(30, 40));
    const auto* p = moved.get_if<VectorPath>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->detect_rect().has_value());
    EXPECT_NEAR(*p->detect_rect(), 2.0, 1e-6);
}

TEST(SelectionEdits, CornerRadiusOfRectangles) {
    Document d;
    d.objects = {Object(square()), Object(group_of({Object(VectorPath::round_rect({0, 0}, {20, 20}, 3, std::nullopt, std::nullopt, 1)), Object(square())})), Object(star())};
    select(d, {0}, 0);
    // A sharp-cornered rectangle reports 0, which differs from the empty result for a path that is
    // no rectangle, such as the star below.
    EXPECT_EQ(d.selection_rect_radius(), 0.0);
    // The group's first rectangle answers with its 3; the square after it would have given 0.
    select(d, {1}, 1);
    ASSERT_TRUE(d.selection_rect_radius().has_value());
    EXPECT_NEAR(*d.selection_rect_radius(), 3.0, 1e-9);
    // A copy, not a reference, so that the comparison after the edit is with the old star.
    const VectorPath star_before = path_at(d, 2);
    select(d, {0, 2});
    d.set_selection_corner_radius(2);
    EXPECT_NEAR(*path_at(d, 0).detect_rect(), 2.0, 1e-9);
    EXPECT_EQ(path_at(d, 2), star_before);
    select(d, {2}, 2);
    EXPECT_FALSE(d.selection_rect_radius().has_value());
}

}  // namespace
