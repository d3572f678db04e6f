// Selection marks and tool previews: the last steps of the page scene.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/document.h"
#include "model/page.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/text.h"
#include "tools/tool_states.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::all;
using scene_test::box;
using scene_test::rgba;
using tools::Tool;

const vg::Color kBlue = rgba(40, 120, 230);
const vg::Color kWhite = rgba(255, 255, 255);

document::Object rect(Rect r) {
    return document::VectorPath::rect({r.x0, r.y0}, {r.x1, r.y1},
                                      document::FillStyle::solid(scene_test::kRed), std::nullopt, 1.0);
}

struct Marks {
    text::FontLibrary fonts;
    document::Document page;
    scene_build::PageView view{Affine::translate(20, 30) * Affine::scale(2), 2.0, 612, 792};
    scene_build::ToolStates tools;
    vg::Scene scene;

    // marks() skips just the sheet, its outline and the objects, so guides must stay off or their
    // commands would be taken for marks.
    Marks() { page.guides_visible = false; }

    // Only what the tool steps add: the sheet and the page's objects are skipped.
    std::vector<vg::Command> marks() {
        // Builds the full page, then finds where the marks begin by counting the commands before
        // them.
        scene_build::build(scene, tools, page, view, fonts, {}, {});
        std::size_t skip = 2;  // sheet and outline
        for (const document::Object& obj : page.objects) {
            vg::Scene one;
            // Each object is drawn alone into a scratch scene to learn how many commands it takes.
            // The view and fonts must match those given to build(), or the count could differ and
            // the cut fall in the wrong place.
            scene_build::draw_object(one, obj, fonts, {}, view.transform, {});
            skip += one.commands().size();
        }
        // Returns copies, so the result stays valid after the scene is built again.
        return {scene.commands().begin() + std::ptrdiff_t(skip), scene.commands().end()};
    }
};

template <class T>
std::vector<const T*> of(const std::vector<vg::Command>& cmds) {
    // The pointers refer to elements of cmds, so the vector must outlive them. Keep the result of
    // marks() in a variable before passing it here.
    std::vector<const T*> out;
    for (const vg::Command& c : cmds)
        if (const T* t = std::get_if<T>(&c)) out.push_back(t);
    return out;
}

// Centres of the device-pixel squares among the fills (handles), in order.
std::vector<Point> handle_centres(const std::vector<vg::Command>& cmds, double side) {
    std::vector<Point> out;
    for (const vg::FillCmd* f : of<vg::FillCmd>(cmds)) {
        const Rect b = box(f->path);
        // Three tests pick out a handle: it is already in device pixels, it has the given side,
        // and its path has the five elements of a closed square, which a circle of the same width
        // does not share.
        if (f->transform == Affine::identity() && std::abs(b.width() - side) < 1e-9 &&
            f->path.elements().size() == 5)
            out.push_back(b.center());
    }
    return out;
}

}  // namespace

TEST(SelectionMarks, OneSelectedObjectGetsEightHandlesAndTheKnob) {
    Marks m;
    m.page.objects.push_back(rect({10, 10, 110, 60}));
    m.page.select_only(0);
    const auto cmds = m.marks();
    const auto handles = handle_centres(cmds, 7);
    ASSERT_EQ(handles.size(), 8u);
    const Affine& t = m.view.transform;
    // Handle 0 is the top left corner and handle 4 the one opposite. The view doubles and then
    // moves by (20, 30), so they stand at (40, 50) and (240, 150).
    EXPECT_EQ(handles[0], t.apply({10, 10}));
    EXPECT_EQ(handles[4], t.apply({110, 60}));
    // The knob: 24 logical px above the top middle, a 4.5 device px circle.
    const auto fills = of<vg::FillCmd>(cmds);
    // The knob is painted after the handles, so it is the last fill.
    const Rect knob = box(fills.back()->path);
    EXPECT_NEAR(knob.center().x, t.apply({60, 0}).x, 1e-9);
    // At a scale of 2, 24 px are 12 points, so the knob's centre is at y 10 - 12 = -2 on the page
    // and at (140, 26) on the device.
    EXPECT_NEAR(knob.center().y, t.apply({60, 10 - 24 / 2.0}).y, 1e-9);
    EXPECT_NEAR(knob.width(), 9, 1e-9);
    // First the object's own dashed box, 1 pt under the view.
    const auto strokes = of<vg::StrokeCmd>(cmds);
    EXPECT_EQ(strokes[0]->transform, t);
    EXPECT_EQ(strokes[0]->style.dashes, (std::vector<double>{4, 3}));
    EXPECT_EQ(box(strokes[0]->path), Rect(10, 10, 110, 60));
}

// A wrapping group can be resized as a whole only in width, so it gets two handles at half its
// height, y 30. Each member has its own square at its bottom right corner, such as (50, 50) for
// the first.
TEST(SelectionMarks, TextWrapGroupGetsTheSideHandlesAndMemberBoxes) {
    Marks m;
    document::Group g;
    g.wrap = true;
    g.children = {rect({10, 10, 50, 50}), rect({60, 10, 100, 50})};
    m.page.objects.push_back(document::Object(g));
    m.page.select_only(0);
    const auto cmds = m.marks();
    const auto handles = handle_centres(cmds, 7);
    // The left and right middle handles, then one corner square per member.
    ASSERT_EQ(handles.size(), 4u);
    const Affine& t = m.view.transform;
    EXPECT_EQ(handles[0], t.apply({10, 30}));
    EXPECT_EQ(handles[1], t.apply({100, 30}));
    EXPECT_EQ(handles[2], t.apply({50, 50}));
    EXPECT_EQ(handles[3], t.apply({100, 50}));
    std::size_t member_boxes = 0;
    // Members have the dash pattern (3, 2), which tells them from the (4, 3) box of a selected
    // object.
    for (const vg::StrokeCmd* s : of<vg::StrokeCmd>(cmds))
        member_boxes += s->style.dashes == std::vector<double>{3, 2};
    EXPECT_EQ(member_boxes, 2u);
}

TEST(SelectionMarks, NoHandlesWhileTextIsEdited) {
    Marks m;
    m.page.objects.push_back(rect({10, 10, 110, 60}));
    // This text has neither a path nor a layout, so it draws no glyphs or caret that could mix
    // with the marks.
    m.page.objects.push_back(document::Object(document::TextObject{}));
    m.page.select_only(0);
    // The edited object is given by index and differs from the selected one here, so the test
    // shows that editing hides the marks of the selection too.
    m.page.edit_text = 1;
    const auto cmds = m.marks();
    EXPECT_TRUE(handle_centres(cmds, 7).empty());
    // The edited text's own box only.
    const auto strokes = of<vg::StrokeCmd>(cmds);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->style.dashes, (std::vector<double>{4, 3}));

    m.page.edit_text = 9;  // out of range: the tool's marks again
    EXPECT_EQ(handle_centres(m.marks(), 7).size(), 8u);
}

TEST(SelectionMarks, RotationHandlesTurnWithTheBox) {
    Marks m;
    m.page.objects.push_back(rect({0, 0, 100, 50}));
    m.page.select_only(0);
    tools::SelectDrag drag;
    tools::SelectDrag::Rotate rot;
    rot.snapshot = {{0, m.page.objects[0]}};
    rot.centre = {50, 25};
    // The handles follow the drag's centre and angle; the object on the page is still unrotated. A
    // quarter turn takes an offset (dx, dy) from the centre to (-dy, dx), so (-50, -25) becomes
    // (25, -50), which is (75, -25) on the page.
    rot.delta = std::numbers::pi / 2;
    drag.kind = rot;
    // The tool states hold a pointer to the drag, so it must live until marks() has run.
    m.tools.select = &drag;
    const auto cmds = m.marks();
    const auto handles = handle_centres(cmds, 7);
    ASSERT_EQ(handles.size(), 8u);
    // A quarter turn clockwise (y down) about (50, 25): the top-left (0, 0) goes to (75, −25).
    const Affine& t = m.view.transform;
    EXPECT_NEAR(handles[0].x, t.apply({75, -25}).x, 1e-9);
    EXPECT_NEAR(handles[0].y, t.apply({75, -25}).y, 1e-9);
    // The knob 24 logical px (12 pt) above the top middle (50, 0) turns to (87, 25).
    const Rect knob = box(of<vg::FillCmd>(cmds).back()->path);
    EXPECT_NEAR(knob.center().x, t.apply({87, 25}).x, 1e-9);
    // Before the turn the knob is at (50, -12), 37 above the centre. Turned, it lies 37 to the
    // right of it: 50 + 37 = 87.
    EXPECT_NEAR(knob.center().y, t.apply({87, 25}).y, 1e-9);
    // The box itself: device px, dashed (4, 3).
    const auto strokes = of<vg::StrokeCmd>(cmds);
    // An unrotated box is recorded in page points under the view; a turned one has its corners
    // worked out on the device beforehand.
    EXPECT_EQ(strokes[0]->transform, Affine::identity());
    EXPECT_EQ(strokes[0]->style.dashes, (std::vector<double>{4, 3}));
}

TEST(SelectionMarks, MarqueeAndMultipleSelection) {
    Marks m;
    m.page.objects.push_back(rect({0, 0, 10, 10}));
    m.page.objects.push_back(rect({20, 20, 40, 40}));
    m.page.select_only(0);
    m.page.select_toggle(1);
    auto cmds = m.marks();
    // Two object boxes, the union box, then the handles of the union.
    auto strokes = of<vg::StrokeCmd>(cmds);
    // Strokes 0 and 1 are the boxes of the two objects. The third encloses both, from (0, 0) to
    // (40, 40).
    EXPECT_EQ(box(strokes[2]->path), Rect(0, 0, 40, 40));
    EXPECT_EQ(handle_centres(cmds, 7).size(), 8u);

    tools::SelectDrag drag;
    // The drag runs up and to the left, so its corners have to be sorted before they make a
    // rectangle.
    drag.kind = tools::SelectDrag::Marquee{{50, 60}, {10, 20}};
    m.tools.select = &drag;
    cmds = m.marks();
    strokes = of<vg::StrokeCmd>(cmds);
    // Both objects are still selected, yet during a marquee their boxes and the union's are left
    // out.
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(box(strokes[0]->path), Rect(10, 20, 50, 60));
    EXPECT_EQ(strokes[0]->style.dashes, (std::vector<double>{3, 2}));
}

TEST(GradientMarks, DefaultHandlesSitOnTheBoundingBox) {
    Marks m;
    m.tools.tool = Tool::Gradient;
    const document::GradStop one_stop[] = {{0.5, scene_test::kGreen}};
    const auto mid = document::MidStops::from_list(one_stop);
    // The last field of the fill is empty, so the gradient has no handle positions of its own and
    // they come from the 60 by 80 box.
    document::VectorPath p = document::VectorPath::rect(
        {0, 0}, {60, 80},
        document::FillStyle::Linear{scene_test::kRed, scene_test::kBlue, mid, {}},
        std::nullopt, 1);
    m.page.objects.push_back(document::Object(p));
    m.page.select_only(0);
    const Affine& t = m.view.transform;
    // Copies the values out of the commands, so it can be given the temporary result of marks()
    // directly.
    auto circles = [&](const std::vector<vg::Command>& cmds) {
        std::vector<std::pair<Point, double>> out;  // centre, radius
        for (const vg::FillCmd* f : of<vg::FillCmd>(cmds))
            if (f->transform == Affine::identity()) out.push_back({box(f->path).center(), box(f->path).width() / 2});
        return out;
    };
    auto c = circles(m.marks());
    ASSERT_EQ(c.size(), 3u);
    // A linear gradient defaults to the middle of the left and right sides, (0, 40) and (60, 40).
    // The stop at 0.5 lies between them at x 30 and has a smaller circle than the ends.
    EXPECT_NEAR(c[0].first.x, t.apply({0, 40}).x, 1e-9);
    EXPECT_NEAR(c[0].first.y, t.apply({0, 40}).y, 1e-9);
    EXPECT_NEAR(c[1].first.x, t.apply({60, 40}).x, 1e-9);
    EXPECT_NEAR(c[0].second, 4, 1e-9);
    EXPECT_NEAR(c[2].first.x, t.apply({30, 40}).x, 1e-9);
    EXPECT_NEAR(c[2].second, 3.5, 1e-9);

    // A radial gradient defaults to a centre at (30, 40) and a second handle one radius to the
    // right. The radius is half of √(60² + 80²) = 100, so that handle is at x 80. Without middle
    // stops just two circles remain.
    m.page.objects[0].get_if<document::VectorPath>()->fill =
        document::FillStyle::Radial{scene_test::kRed, scene_test::kBlue, {}, {}};
    c = circles(m.marks());
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0].first.x, t.apply({30, 40}).x, 1e-9);
    EXPECT_NEAR(c[1].first.x, t.apply({30 + 50, 40}).x, 1e-9) << "half the diagonal of 60 × 80";

    // A solid colour has no gradient to adjust, so even with the gradient tool active no circles
    // appear.
    m.page.objects[0].get_if<document::VectorPath>()->fill = document::FillStyle::solid(scene_test::kRed);
    EXPECT_TRUE(circles(m.marks()).empty());
}

TEST(ToolPreviews, PenEllipseAndParagraphBox) {
    Marks m;
    tools::PenState pen;
    document::VectorPath drawn;
    drawn.anchors = {{{10, 10}}, {{50, 10}}};
    drawn.stroke_on = true;
    pen.path = drawn;
    pen.hover = Point{80, 40};
    m.tools.tool = Tool::Pen;
    m.tools.pen = &pen;
    auto cmds = m.marks();
    bool rubber_band = false;
    // Looks for the line from the last anchor (50, 10) to the pointer at (80, 40) by its extent,
    // so the order of the pen's strokes does not matter.
    for (const vg::StrokeCmd* s : of<vg::StrokeCmd>(cmds))
        rubber_band |= box(s->path) == Rect(50, 10, 80, 40);
    EXPECT_TRUE(rubber_band);
    // Pen anchors are squares of side 6, not the 7 of selection handles, so the side passed here
    // matters.
    EXPECT_EQ(handle_centres(cmds, 6).size(), 2u) << "the anchors, none selected";

    tools::EllipseDrag ellipse{Point{0, 0}, Point{0.5, 0.5}};
    // Clears the pen's pointer as well, so no earlier preview is left in the next scene.
    m.tools = {};
    m.tools.tool = Tool::Ellipse;
    m.tools.ellipse = &ellipse;
    m.page.current_fill = document::FillStyle::solid(scene_test::kGreen);
    EXPECT_TRUE(m.marks().empty()) << "a drag of a point or less shows nothing";
    // The tool states point at this record, so changing it is enough for the next marks() to see
    // the larger drag.
    ellipse.current = Point{40, 20};
    // The preview is painted with the page's current fill, the green set above, and not with a
    // colour of its own.
    cmds = m.marks();
    ASSERT_FALSE(of<vg::FillCmd>(cmds).empty());
    EXPECT_EQ(std::get<vg::Color>(of<vg::FillCmd>(cmds)[0]->paint), rgba(0, 255, 0));

    tools::ShapeState frame_box;
    frame_box.start = Point{30, 30};
    frame_box.current = Point{10, 5};
    m.tools = {};
    m.tools.tool = Tool::Paragraph;
    m.tools.shape = &frame_box;
    cmds = m.marks();
    const auto strokes = of<vg::StrokeCmd>(cmds);
    ASSERT_EQ(strokes.size(), 1u);
    // The drag went from (30, 30) to (10, 5), and the frame comes out with its corners in order.
    EXPECT_EQ(box(strokes[0]->path), Rect(10, 5, 30, 30));
    EXPECT_EQ(strokes[0]->style.dashes, (std::vector<double>{3, 2}));

    // Only the tool decides how the record is shown: a dashed frame for a paragraph, a filled
    // preview for a shape. The current fill is still the ellipse's green.
    m.tools.tool = Tool::Shapes;  // the same record as a shape
    cmds = m.marks();
    EXPECT_EQ(of<vg::FillCmd>(cmds).size(), 1u);
}
