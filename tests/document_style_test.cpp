/*
 * Checks the naming, defaults and transfer of styles. Graphic styles are tested in two steps that
 * share styled_path as their source: from_path copies the look of a path into a style, and
 * apply_to writes that look onto another path. Comparing fields after each step tells what travels
 * with a style from what stays with the path.
 */
#include "document_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_path.h"
#include "richtext.h"

namespace {

using document::GraphicStyle;
using document::VectorPath;

// The proposed name is trimmed first, and an empty result becomes "Untitled"; only then is it
// compared with the taken names. A clash tries suffixes from 2 upwards and takes the first free
// one, so gaps are filled: with "Blue" and "Blue 3" taken the answer is "Blue 2". A number already
// at the end is part of the name, hence "Blue 2 2".
TEST(UniquifyName, Cases) {
    struct Case {
        const char* proposed;
        std::vector<std::string> taken;
        const char* want;
    };
    const Case cases[] = {
        {"   ", {"Untitled", "Untitled 2"}, "Untitled 3"},
        {"", {}, "Untitled"},
        {"Blue", {"Blue", "Blue 3"}, "Blue 2"},
        {" Blue ", {}, "Blue"},
        {"Blue", {"blue"}, "Blue"},                       // case-sensitive
        {"\xC2\xA0\tRed\xE2\x80\x83", {"Red"}, "Red 2"},  // NBSP, tab, em space trimmed
        {"Blue 2", {"Blue 2"}, "Blue 2 2"},
        {"Green", {"Green", "Green 2", "Green 3", "Green 4"}, "Green 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(document::uniquify_name(c.proposed, c.taken), c.want) << '"' << c.proposed << '"';
    }
}

TEST(DefaultNamedStyles, FiveStylesInTheGivenFont) {
    const auto styles = document::default_named_styles(7);
    struct Row {
        const char* name;
        double size;
        bool bold;
        double before, after;
    };
    const Row want[] = {{"Normal", 16, false, 0, 0},
                        {"Title", 32, true, 0, 10},
                        {"Heading 1", 24, true, 12, 6},
                        {"Heading 2", 20, true, 10, 4},
                        {"Heading 3", 17, true, 8, 3}};
    // Stops the test on a wrong count, because the loop below indexes five entries of styles.
    ASSERT_EQ(styles.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const richtext::NamedStyle& s = styles[i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(s.name, want[i].name);
        EXPECT_EQ(s.run.size, want[i].size);
        EXPECT_EQ(s.run.bold, want[i].bold);
        EXPECT_EQ(s.paragraph.space_before, want[i].before);
        EXPECT_EQ(s.paragraph.space_after, want[i].after);
        EXPECT_EQ(s.run.font, 7u);
        EXPECT_EQ(s.run.color, (color::Hsva{0, 0, 0.006995410192757845f, 1}));
        EXPECT_EQ(s.paragraph.leading, 1.2);
        EXPECT_EQ(s.paragraph.align, richtext::Align::Left);
        EXPECT_EQ(s.paragraph.list, richtext::ListKind::None);
        EXPECT_EQ(s.paragraph.drop_lines, 0);
        EXPECT_EQ(s.paragraph.drop_chars, 1);
        EXPECT_TRUE(s.paragraph.tab_stops.empty());
        EXPECT_FALSE(s.paragraph.background || s.paragraph.language || s.paragraph.line_exact);
        EXPECT_FALSE(s.run.italic || s.run.underline || s.run.all_caps || s.run.hidden);
        EXPECT_EQ(s.run.scale_x, 1.0);
        EXPECT_FALSE(s.run.embedded || s.run.char_style || s.run.highlight || s.run.underline_color);
        EXPECT_TRUE(s.run.text.empty());
        EXPECT_FALSE(s.based_on || s.next_style);
    }
}

VectorPath styled_path() {
    VectorPath p = VectorPath::rect({0, 0}, {50, 40}, std::nullopt, color::Hsva::from_srgb(10, 20, 30), 3);
    document::FillStyle::Radial r;
    r.a = color::Hsva::from_srgb(255, 0, 0);
    r.b = color::Hsva::from_srgb(0, 0, 255);
    r.mid.insert({0.3, color::Hsva::from_srgb(0, 255, 0)});
    // The placement sits at the centre of this rectangle, (25, 20) in a 50 by 40 box, so it fits
    // this path only; the tests use it to see that placement does not travel with a style.
    r.geom = document::RadialGeom{{25, 20}, 30};
    p.fill = document::FillStyle(r);
    p.cap = 2;
    p.join = 1;
    p.dash = std::vector<double>{6, 4};
    p.opacity = 0.5f;
    p.blend = 3;
    p.shadow = document::Shadow{};
    return p;
}

TEST(GraphicStyle, CaptureDropsGradientPlacement) {
    const VectorPath p = styled_path();
    const GraphicStyle s = GraphicStyle::from_path("Warm", p);
    EXPECT_EQ(s.name, "Warm");
    // The fill has to be present before it is dereferenced below; std::get then throws if it isn't
    // a radial gradient.
    ASSERT_TRUE(s.fill);
    const auto& r = std::get<document::FillStyle::Radial>(s.fill->kind);
    EXPECT_FALSE(r.geom);
    EXPECT_EQ(r.mid.size(), 1u);
    EXPECT_EQ(r.a, color::Hsva::from_srgb(255, 0, 0));
    EXPECT_EQ(s.stroke, color::Hsva::from_srgb(10, 20, 30));
    EXPECT_EQ(s.stroke_width, 3);
    EXPECT_EQ(s.cap, 2);
    EXPECT_EQ(s.join, 1);
    EXPECT_EQ(s.dash, p.dash);
    EXPECT_EQ(s.opacity, 0.5f);
    EXPECT_EQ(s.blend, 3);
    EXPECT_EQ(s.shadow, p.shadow);

    // Turning the stroke off leaves the path's stroke colour as it was, yet the captured style has
    // no stroke: stroke_on decides, not the colour.
    VectorPath off = p;
    off.stroke_on = false;
    EXPECT_FALSE(GraphicStyle::from_path("x", off).stroke);
}

TEST(GraphicStyle, ApplyKeepsGeometryAndStrokeColour) {
    VectorPath target = VectorPath::ellipse({0, 0}, {10, 10}, std::nullopt, color::Hsva::from_srgb(1, 2, 3), 1);
    target.arrow_end = 1;
    target.brush = 2;
    target.name = "Dot";
    target.scale_stroke = true;
    // A copy from before apply_to, which the comparison afterwards needs.
    const auto anchors = target.anchors;

    GraphicStyle s = GraphicStyle::from_path("Warm", styled_path());
    s.apply_to(target);
    EXPECT_EQ(target.gstyle, "Warm");
    EXPECT_EQ(target.anchors, anchors);
    EXPECT_EQ(target.arrow_end, 1);
    EXPECT_EQ(target.brush, 2u);
    EXPECT_EQ(target.name, "Dot");
    EXPECT_TRUE(target.scale_stroke);
    EXPECT_TRUE(target.stroke_on);
    EXPECT_EQ(target.stroke, color::Hsva::from_srgb(10, 20, 30));
    EXPECT_EQ(target.dash, (std::vector<double>{6, 4}));
    EXPECT_EQ(target.opacity, 0.5f);

    // A style carrying a gradient with placement (built by hand) still applies without it.
    std::get<document::FillStyle::Radial>(s.fill->kind).geom = document::RadialGeom{{1, 1}, 1};
    s.apply_to(target);
    EXPECT_FALSE(std::get<document::FillStyle::Radial>(target.fill->kind).geom);

    // Without stroke: stroke off, colour kept, so turning it back on shows the old colour.
    GraphicStyle plain;
    plain.name = "Plain";
    plain.apply_to(target);
    EXPECT_FALSE(target.stroke_on);
    EXPECT_EQ(target.stroke, color::Hsva::from_srgb(10, 20, 30));
    // A fill, dash or shadow that the style lacks is applied as well: it clears what the earlier
    // style had put on the target, unlike the stroke colour above.
    EXPECT_FALSE(target.fill);
    EXPECT_FALSE(target.dash);
    EXPECT_FALSE(target.shadow);
}

}  // namespace
