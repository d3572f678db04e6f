/*
 * Exercises the gradient tool in interact through its three calls: gradient_hit finds the handle
 * under a point, gradient_begin decides what a press does, and gradient_apply rewrites the fill as
 * the pointer moves. A GradientDrag carries the decision from the press to each step: kind 0
 * changes nothing, 1 drags an existing handle and 2 draws a new line from the press point. Handles
 * are tried before objects, so a press on one neither selects nor draws.
 */
#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "model/document.h"
#include "tools/interact.h"

namespace {

using document::Document;
using document::FillStyle;
using document::GradStop;
using document::Object;
using document::VectorPath;
using geom::Point;
using tools::GradientDrag;

const color::Hsva kBlue = color::Hsva::from_srgb(0, 0, 255);
const color::Hsva kGreen = color::Hsva::from_srgb(0, 255, 0);

using canvas_fixture::viewport;

VectorPath square(double x0, double y0, double x1, double y1, std::optional<FillStyle> fill) {
    return VectorPath::rect({x0, y0}, {x1, y1}, std::move(fill), std::nullopt, 1);
}

// Without a geometry the line follows the object's box: for the square of 100 it runs from (0, 50)
// to (100, 50). Each stop is blue at an offset along the line, 0 being the start and 1 the end.
FillStyle linear(std::optional<document::LinearGeom> g, std::vector<double> stops = {}) {
    FillStyle::Linear l{kBlue, kGreen, {}, g};
    for (double off : stops) l.mid.insert(GradStop{off, kBlue});
    return FillStyle(l);
}

// Without a geometry the centre is the middle of the box and the radius half its diagonal, about
// 70.7 for the square of 100.
FillStyle radial(std::optional<document::RadialGeom> g, std::vector<double> stops = {}) {
    FillStyle::Radial r{kBlue, kGreen, {}, g};
    for (double off : stops) r.mid.insert(GradStop{off, kBlue});
    return FillStyle(r);
}

// Object 0 is the square (0, 0)-(100, 100) with the given fill, selected; object 1 a small square
// on top of its middle.
Document page_with(std::optional<FillStyle> fill) {
    Document d;
    d.objects.push_back(square(0, 0, 100, 100, std::move(fill)));
    d.objects.push_back(square(40, 40, 60, 60, FillStyle::solid(kGreen)));
    d.select_only(0);
    return d;
}

const std::optional<FillStyle>& fill_of(const Document& d) { return d.objects[0].get_if<VectorPath>()->fill; }

GradientDrag drag_from(Document& d, const view::Viewport& vp, Point press, std::vector<Point> steps) {
    return canvas_fixture::press_and_drag(
        vp, press, steps, [&](double x, double y) { return interact::gradient_begin(d, vp, x, y); },
        [&](const GradientDrag& g, double x, double y) { interact::gradient_apply(d, g, vp, x, y); });
}

TEST(GradientHit, HandlesInOrderWithinNinePixels) {
    const view::Viewport vp = viewport(2);  // 9 pixels are 4.5 points
    struct Case {
        const char* what;
        std::optional<FillStyle> fill;
        Point at;
        // The handle, then the index of the stop, which tells stops apart for handle 4. Handles 0
        // and 1 are the ends of a line, 2 a centre, 3 a radius, 4 an interior stop and 5 none.
        std::pair<std::uint8_t, std::uint8_t> want;
    };
    // An interior stop sits at its offset along the line or radius: 0.6 of 100 is x = 60, so (61,
    // 0) hits it, and 0.5 of a radius of 30 puts one at x = 65. At zoom 2, 4.5 points are exactly
    // 9 pixels and still hit, while 4.51 points do not.
    const Case cases[] = {
        {"linear start, default geometry", linear(std::nullopt), {0, 50}, {0, 0}},
        {"linear end at exactly 9 pixels", linear(std::nullopt), {100, 54.5}, {1, 0}},
        {"beyond 9 pixels", linear(std::nullopt), {100, 54.51}, {5, 0}},
        {"the second interior stop", linear(document::LinearGeom{{0, 0}, {100, 0}}, {0.2, 0.6}), {61, 0}, {4, 1}},
        {"radial centre", radial(std::nullopt), {50, 50}, {2, 0}},
        {"radial radius", radial(document::RadialGeom{{50, 50}, 30}), {80, 50}, {3, 0}},
        {"radial stop", radial(document::RadialGeom{{50, 50}, 30}, {0.5}), {65, 50}, {4, 0}},
        {"solid fills have none", FillStyle::solid(kBlue), {0, 50}, {5, 0}},
        {"no fill has none", std::nullopt, {0, 50}, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Document d = page_with(c.fill);
        const Point s = vp.to_screen(c.at);
        EXPECT_EQ(interact::gradient_hit(d, vp, s.x, s.y), c.want);
    }
}

TEST(GradientTool, PressesSelectBeforeTheyDraw) {
    const view::Viewport vp = viewport(1);
    Document d = page_with(FillStyle::solid(kBlue));
    d.select_only(1);
    // The square is not primary: the press only selects it.
    GradientDrag g = drag_from(d, vp, {10, 10}, {{90, 90}});
    EXPECT_EQ(g.kind, 0);
    EXPECT_EQ(d.primary, 0u);
    EXPECT_EQ(fill_of(d), FillStyle::solid(kBlue));
    // Pressed again it draws the line from the press point.
    g = drag_from(d, vp, {10, 10}, {{50, 90}, {90, 90}});
    EXPECT_EQ(g.kind, 2);
    // The solid colour becomes the start of the line. The step through (50, 90) leaves no trace,
    // since the end is the latest point.
    EXPECT_EQ(fill_of(d), (FillStyle(FillStyle::Linear{kBlue, color::Hsva::from_srgb(20, 20, 30), {},
                                                        document::LinearGeom{{10, 10}, {90, 90}}})));
    // A press on empty space deselects and draws nothing.
    g = drag_from(d, vp, {500, 500}, {{510, 510}});
    EXPECT_EQ(g.kind, 0);
    EXPECT_EQ(d.primary, std::nullopt);
}

TEST(GradientTool, ANewLineFromEachKindOfFill) {
    const view::Viewport vp = viewport(2);
    struct Case {
        const char* what;
        std::optional<FillStyle> fill;
        FillStyle want;
    };
    // The press at (10, 20) is away from the handles, so it draws a new line. The final point (70,
    // 20) lies 60 away, which becomes the radius in the radial case, while the stop keeps its
    // offset of 0.3.
    const Case cases[] = {
        {"no fill: white to black", std::nullopt,
         FillStyle::Linear{color::Hsva::from_srgb(255, 255, 255), color::Hsva::from_srgb(0, 0, 0), {},
                           document::LinearGeom{{10, 20}, {70, 20}}}},
        {"linear: colours and stops kept", linear(std::nullopt, {0.3}), linear(document::LinearGeom{{10, 20}, {70, 20}}, {0.3})},
        {"radial: re-centred", radial(std::nullopt, {0.3}), radial(document::RadialGeom{{10, 20}, 60}, {0.3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_with(c.fill);
        drag_from(d, vp, {10, 20}, {{40, 40}, {70, 20}});
        EXPECT_EQ(fill_of(d), c.want);
    }
    // A radial line shorter than a point keeps a radius of 1.
    Document d = page_with(radial(std::nullopt));
    drag_from(d, vp, {10, 20}, {{10.2, 20}});
    EXPECT_EQ(fill_of(d), radial(document::RadialGeom{{10, 20}, 1}));
}

TEST(GradientTool, DraggingHandles) {
    const view::Viewport vp = viewport(1);
    struct Case {
        const char* what;
        FillStyle fill;
        Point press, to;
        FillStyle want;
    };
    const auto line = document::LinearGeom{{0, 0}, {100, 0}};
    // A stop takes its place from the pointer's projection on the line: (35, 40) falls at x = 35,
    // so 0.35. It is held 0.001 short of its neighbour, so 0.9 becomes 0.6 - 0.001 = 0.599 and the
    // stops keep their order. A radial stop uses the distance from the centre: (50, 74) is 24
    // away, and 24 / 30 = 0.8.
    const Case cases[] = {
        {"the start; the default end is stored", linear(std::nullopt), {0, 50}, {10, 60},
         linear(document::LinearGeom{{10, 60}, {100, 50}})},
        {"the end", linear(line), {100, 0}, {80, 30}, linear(document::LinearGeom{{0, 0}, {80, 30}})},
        {"a stop follows its projection", linear(line, {0.2, 0.6}), {20, 0}, {35, 40}, linear(line, {0.35, 0.6})},
        {"a stop past the next stops 0.001 before it", linear(line, {0.2, 0.6}), {20, 0}, {90, 0},
         linear(line, {0.599, 0.6})},
        {"a stop before the start stays 0.001 after it", linear(line, {0.2}), {20, 0}, {-50, 0}, linear(line, {0.001})},
        {"the radial centre", radial(std::nullopt), {50, 50}, {20, 30}, radial(document::RadialGeom{{20, 30}, std::hypot(100.0, 100.0) / 2})},
        {"a radius dragged onto the centre stays 1", radial(document::RadialGeom{{50, 50}, 30}), {80, 50}, {50, 50},
         radial(document::RadialGeom{{50, 50}, 1})},
        {"a radial stop", radial(document::RadialGeom{{50, 50}, 30}, {0.5}), {65, 50}, {50, 74},
         radial(document::RadialGeom{{50, 50}, 30}, {0.8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = page_with(c.fill);
        const GradientDrag g = drag_from(d, vp, c.press, {c.to});
        EXPECT_EQ(g.kind, 1);
        ASSERT_TRUE(fill_of(d).has_value());
        const auto got = fill_of(d)->interior_stops();
        const auto want = c.want.interior_stops();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i].off, want[i].off, 1e-12);
        // The offsets have been compared within a tolerance, so they are cleared on both sides and
        // the rest, colours and geometry, is compared exactly. mid_stops is used unchecked, so
        // each case needs a gradient fill.
        FillStyle without_stops = *fill_of(d), want_without = c.want;
        without_stops.mid_stops()->clear();
        want_without.mid_stops()->clear();
        EXPECT_EQ(without_stops, want_without);
    }
}

TEST(GradientTool, AZeroLengthLinePutsAStopHalfway) {
    const view::Viewport vp = viewport(1);
    Document d = page_with(linear(document::LinearGeom{{0, 0}, {0, 0}}, {0.1}));
    // The stop sits on the start, where the start handle wins: drag it as a hit of the stop would.
    const GradientDrag g{1, 4, 0, {}};
    const Point s = vp.to_screen({30, 30});
    interact::gradient_apply(d, g, vp, s.x, s.y);
    // A line of length 0 gives nothing to project on, so the stop goes to the middle instead of
    // keeping its 0.1.
    EXPECT_DOUBLE_EQ(fill_of(d)->interior_stops()[0].off, 0.5);
}

TEST(GradientTool, AHandleHitKeepsTheSelectionUnderAnObjectOnTop) {
    const view::Viewport vp = viewport(1);
    Document d = page_with(radial(std::nullopt));  // the centre handle lies under object 1
    // Object 1 covers (50, 50), so picking objects first would select it. The centre moves to the
    // pointer, and the default radius is written out with it.
    const GradientDrag g = drag_from(d, vp, {50, 50}, {{45, 55}});
    EXPECT_EQ(g.kind, 1);
    EXPECT_EQ(g.handle, 2);
    EXPECT_EQ(d.selection, (std::vector<std::size_t>{0}));
    EXPECT_EQ(fill_of(d), radial(document::RadialGeom{{45, 55}, std::hypot(100.0, 100.0) / 2}));
}

TEST(GradientTool, OnlyPathsAndFrameBackgroundsAreEdited) {
    const view::Viewport vp = viewport(1);
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{100};
    frame.frame.height = 100;
    document::ParagraphText body = frame;
    // The two frames differ only in kind: the Box one takes a gradient, the Page one refuses it.
    body.frame.kind = document::FrameKind::Page{100};
    document::ImageObject image;
    // The objects are given an extent of 100, so that (10, 10) falls inside them and a refusal
    // comes from their type and not from a miss.
    image.image.width = image.image.height = 100;
    document::TextObject text;
    text.width = 100;
    text.ascent = 100;
    document::Group group;
    group.children.push_back(square(0, 0, 100, 100, std::nullopt));
    document::TableObject table;
    table.col_widths = {100};
    table.row_heights = {100};
    struct Case {
        const char* what;
        Object obj;
        bool edited;
    };
    const Case cases[] = {
        {"frame", frame, true},   {"body frame", body, false}, {"image", image, false},
        {"text", text, false},    {"group", group, false},     {"table", table, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        d.objects.push_back(c.obj);
        d.select_only(0);
        Document pressed = d;
        const Point p = vp.to_screen({10, 10});
        EXPECT_EQ(interact::gradient_begin(pressed, vp, p.x, p.y).kind, c.edited ? 2 : 0);
        // Whatever a press gave, a new line dragged over the object.
        const Document before = d;
        // Built by hand, since gradient_begin gives kind 0 for the refused objects. gradient_apply
        // must turn them away by itself rather than rely on the press.
        const GradientDrag g{2, 5, 0, {10, 10}};
        const Point s = vp.to_screen({90, 90});
        interact::gradient_apply(d, g, vp, s.x, s.y);
        EXPECT_EQ(d.objects != before.objects, c.edited);
    }
}

}  // namespace
