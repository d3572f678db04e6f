// Paragraph frames: background, border, clip, bands, text and the faded overflow; the bands of
// paragraph backgrounds.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/document_object.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::kRed;
using scene_test::kBlue;
using scene_test::kGreen;
using scene_test::all;
using scene_test::box;
using scene_test::kinds;
using Kinds = std::vector<std::string>;


// Checks the drawing commands made for paragraph frames, without rendering pixels. Small builders
// make texts, layouts and frames with round numbers, so the expected boxes and transforms can be
// worked out by hand. One test calls the band computation directly; the others send a frame
// through a drawing helper and look at the order, geometry and paint of the recorded commands. The
// layouts are made by hand and need not agree with the content, so a test can set the text height
// freely. A frame needs a layout before it is drawn, or the scene stays empty.
document::FillStyle solid(const color::Hsva& c) { return document::FillStyle::solid(c); }

// Without a geometry the gradient line is left to the drawing code, which then fits it to the
// filled shape.
document::FillStyle linear(std::optional<document::LinearGeom> g) {
    return document::FillStyle::Linear{kRed, kBlue, {}, g};
}

// One line per entry: (paragraph index, top, bottom), baseline 2 above the bottom.
text_layout::LaidOut lines_of(std::vector<std::tuple<std::uint32_t, double, double>> rows,
                              double width = 100) {
    // The row (0, 0, 10) gets baseline 8, ascent 8 and descent 2, so baseline minus ascent gives
    // back the top 0 and baseline plus descent the bottom 10. The total height is the bottom of
    // the last row, so rows must be listed from top to bottom.
    text_layout::LaidOut lo;
    lo.width = width;
    for (auto [para, top, bottom] : rows) {
        text_layout::LineData l;
        l.baseline = bottom - 2;
        l.ascent = l.baseline - top;
        l.descent = 2;
        lo.lines.push_back(l, para);
        lo.height = bottom;
    }
    return lo;
}

// Makes one paragraph per entry, each with a single default run; an empty entry means a paragraph
// without background.
richtext::RichText paragraphs(std::vector<std::optional<document::FillStyle>> backgrounds) {
    richtext::RichText rt;
    for (auto& bg : backgrounds) {
        richtext::Paragraph p;
        p.style.background = bg;
        p.runs.push_back(richtext::TextRun{});
        rt.paragraphs.push_back(p);
    }
    return rt;
}

// A one-line text layout with one glyph of the square test font, `height` high.
std::shared_ptr<const text_layout::LaidOut> text_layout_of(double height, std::uint32_t para = 0) {
    // The line itself spans 0 to 12, but the layout's height is whatever the caller passes. A test
    // can thus claim 150 high text with one glyph. The width 92 is a 100 wide frame less an inset
    // of 4 on both sides.
    auto lo = std::make_shared<text_layout::LaidOut>();
    text_layout::SegmentData seg;
    // Index into the embedded fonts, where the drawing helper keeps the square test font at
    // position 0.
    seg.embedded = 0;
    seg.size = 10;
    seg.width = 5;
    seg.glyphs = {{0, 1, U'A'}};
    text_layout::LineData l;
    l.baseline = 10;
    l.ascent = 10;
    l.descent = 2;
    l.segments.push_back(seg);
    lo->lines.push_back(l, para);
    lo->height = height;
    lo->width = 92;
    return lo;
}

// Leaves the layout unset, so each test must supply one to get any output. The offset (50, 60)
// makes a missing frame transform show up in the comparisons.
document::ParagraphText frame(double width = 100, std::optional<double> height = std::nullopt) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{width};
    f.frame.height = height;
    f.frame.inset = 4;
    f.xform = Affine::translate(50, 60);
    f.content = paragraphs({std::nullopt});
    return f;
}

// Holds the fonts, the view and one scene that is reused between draws. The view scales by 2, so a
// transform that leaves it out, or applies it in the wrong order with a translation, differs from
// the expected one.
struct Draw {
    text::FontLibrary fonts;
    std::vector<text::FontData> embedded{scene_test::square_font()};
    vg::Scene scene;
    const Affine view = Affine::scale(2);
    // Clears the scene first and returns a reference to it, so commands from one call must be read
    // before the next call.
    const vg::Scene& operator()(const document::ParagraphText& f) {
        scene.reset();
        scene_build::draw_paragraph(scene, f, fonts, embedded, view);
        return scene;
    }
};

}  // namespace

TEST(ParagraphBands, OneBandPerRunOfEqualBackgrounds) {
    // The two gradients have the same colours and differ only in their end point, 10 against 20,
    // so only a comparison that includes the geometry keeps them apart.
    const auto grad_a = linear(document::LinearGeom{{0, 0}, {10, 0}});
    const auto grad_b = linear(document::LinearGeom{{0, 0}, {20, 0}});
    using Lines = std::vector<std::tuple<std::uint32_t, double, double>>;
    struct Case {
        const char* name;
        std::vector<std::optional<document::FillStyle>> backgrounds;
        Lines lines;
        std::vector<scene_build::Band> bands;
    };
    // Bands reach 4 beyond the 100 wide layout on both sides, from -4 to 104. In the second case
    // both red paragraphs share one band from 0 to 36, which also fills the gap between 20 and 26.
    // Blue starts at 36, and the paragraph without a background keeps the last red one separate at
    // 60 to 70. In the case with index 7 the text has just one paragraph, so that line matches
    // none and splits the red into two bands.
    const Case cases[] = {
        {"no backgrounds", {std::nullopt, std::nullopt}, {{0, 0, 10}, {1, 14, 24}}, {}},
        {"equal solids merge across the spacing; a new colour starts below; none ends it",
         {solid(kRed), solid(kRed), solid(kBlue), std::nullopt, solid(kRed)},
         {{0, 0, 10}, {0, 10, 20}, {1, 26, 36}, {2, 36, 46}, {3, 50, 60}, {4, 60, 70}},
         {{-4, 0, 104, 36, solid(kRed)}, {-4, 36, 104, 46, solid(kBlue)}, {-4, 60, 104, 70, solid(kRed)}}},
        {"gradients differing only in geometry split",
         {grad_a, grad_b, grad_b},
         {{0, 0, 10}, {1, 10, 20}, {2, 20, 30}},
         {{-4, 0, 104, 10, grad_a}, {-4, 10, 104, 30, grad_b}}},
        {"equal gradients without geometry merge",
         {linear(std::nullopt), linear(std::nullopt)},
         {{0, 0, 10}, {1, 12, 22}},
         {{-4, 0, 104, 22, linear(std::nullopt)}}},
        {"a line of no paragraph ends the band",
         {solid(kRed)},
         {{0, 0, 10}, {7, 10, 20}, {0, 20, 30}},
         {{-4, 0, 104, 10, solid(kRed)}, {-4, 20, 104, 30, solid(kRed)}}},
        {"no lines", {solid(kRed)}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scene_build::para_bands(paragraphs(c.backgrounds), lines_of(c.lines), 4), c.bands);
    }
    // A text laid out without a width limit gives bands of that width plus the insets.
    const auto wide = scene_build::para_bands(paragraphs({solid(kRed)}),
                                              lines_of({{0, 0, 10}}, text_layout::kUnlimitedWidth), 4);
    ASSERT_EQ(wide.size(), 1u);
    // The insets add 4 on each side, hence 8 in total.
    EXPECT_EQ(wide[0].x1 - wide[0].x0, text_layout::kUnlimitedWidth + 8);
}

// The fixed height, background and border would be enough to draw a box, yet a missing layout
// suppresses these too.
TEST(ParagraphDrawing, WithoutALayoutNothingIsDrawn) {
    document::ParagraphText f = frame(100, 50);
    f.frame.background = solid(kRed);
    f.frame.border = document::FrameBorder{};
    Draw draw;
    EXPECT_TRUE(draw(f).empty());
}

// A box paints its background and border first and then its text, with the paragraph band below
// the glyphs. The clip layer appears only when the height is fixed and the frame may not grow. A
// body frame skips background and border even though both are set here, but still clips.
TEST(ParagraphDrawing, BoxAndBodyFramesInOrder) {
    struct Case {
        const char* name;
        document::FrameKind kind;
        std::optional<double> height;
        bool grow;
        Kinds expected;
    };
    const Case cases[] = {
        {"box of fixed height", document::FrameKind::Box{100}, 50, false,
         {"fill", "stroke", "push", "fill", "glyphs", "pop"}},
        {"box following its text", document::FrameKind::Box{100}, std::nullopt, false,
         {"fill", "stroke", "fill", "glyphs"}},
        {"box growing beyond its height", document::FrameKind::Box{100}, 50, true,
         {"fill", "stroke", "fill", "glyphs"}},
        {"body frame: bands and text only", document::FrameKind::Page{100}, 50, false,
         {"push", "fill", "glyphs", "pop"}},
    };
    Draw draw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document::ParagraphText f = frame(100, c.height);
        f.frame.kind = c.kind;
        f.frame.auto_grow_bottom = c.grow;
        f.frame.background = solid(kGreen);
        f.frame.border = document::FrameBorder{kBlue, 1.5, 1, 0};
        f.content = paragraphs({solid(kRed)});
        f.layout = text_layout_of(12);
        const vg::Scene& s = draw(f);
        // Must hold before the lookups below, which take commands by position and would read past
        // the end of an empty list.
        ASSERT_EQ(kinds(s), c.expected);
        const Affine t = draw.view * f.xform;
        // Layout coordinates start inside the inset of 4, moved down by the frame's vertical
        // content offset.
        const Affine m = t * Affine::translate(4, 4 + f.content_dy());
        // The band is the last fill in every case. In a box the first fill is the background; a
        // body frame has no other fill.
        const auto* band = all<vg::FillCmd>(s).back();
        EXPECT_EQ(band->transform, m);
        // The layout is 92 wide, so with the inset the band runs from -4 to 96. After the shift by
        // 4 this is 0 to 100, the full frame width. Its height is the line's ascent 10 plus
        // descent 2.
        EXPECT_EQ(box(band->path), Rect(-4, 0, 96, 12));
        EXPECT_EQ(std::get<vg::Color>(band->paint), scene_build::col(kRed));
        // Glyph runs are placed at the baseline, 10 below the top of the layout.
        EXPECT_EQ(all<vg::GlyphRunCmd>(s)[0]->transform, m * Affine::translate(0, 10));
        for (const auto* push : all<vg::PushLayerCmd>(s)) {
            EXPECT_EQ(push->transform, t);
            EXPECT_EQ(push->alpha, 1.0f);
            EXPECT_EQ(box(push->clip), Rect(0, 0, 100, 50));
        }
        // Body frames have no background or border command, so the lookups below would pick the
        // band or find nothing.
        if (c.kind.is_page()) continue;
        const auto* bg = all<vg::FillCmd>(s)[0];
        EXPECT_EQ(bg->transform, draw.view);
        // The background path is already in page coordinates and is drawn with the view alone,
        // whereas the border keeps frame coordinates and carries the whole transform. The box uses
        // the content height, which covers frames without a fixed one.
        EXPECT_EQ(box(bg->path), box(geom::rect_path({0, 0, 100, f.content_height()}).transformed(f.xform)));
        const auto* border = all<vg::StrokeCmd>(s)[0];
        EXPECT_EQ(border->transform, t);
        EXPECT_EQ(border->style, scene_build::border_stroke(1, 1.5));
        EXPECT_EQ(box(border->path), Rect(0, 0, 100, f.content_height()));
    }
}

// With no inset, centring 80 high text in a 200 high frame gives (200 - 80) / 2 = 60, and the
// baseline adds 10.
TEST(ParagraphDrawing, TextSitsAtTheFrameContentOffset) {
    document::ParagraphText f = frame(100, 200);
    f.frame.inset = 0;
    f.frame.valign = richtext::VAlign::Middle;
    f.layout = text_layout_of(80);
    Draw draw;
    const auto* run = all<vg::GlyphRunCmd>(draw(f))[0];
    EXPECT_EQ(run->transform, draw.view * f.xform * Affine::translate(0, 60) * Affine::translate(0, 10));
}

TEST(ParagraphDrawing, BordersAtAnyWidthAndWithRoundCorners) {
    Draw draw;
    document::ParagraphText f = frame(100, 50);
    f.layout = text_layout_of(12);
    f.frame.border = document::FrameBorder{kBlue, 0, 2, 0};
    const vg::Scene& s = draw(f);
    ASSERT_EQ(all<vg::StrokeCmd>(s).size(), 1u);
    EXPECT_EQ(all<vg::StrokeCmd>(s)[0]->style.width, 0.1) << "a border of width 0 is drawn 0.1 wide";
    // The dashes stay at zero length, so they follow the given width 0 and not the 0.1 that is
    // drawn.
    EXPECT_EQ(all<vg::StrokeCmd>(s)[0]->style.dashes, (std::vector<double>{0, 0}));

    f.frame.border = document::FrameBorder{kBlue, 2, 0, 40};
    EXPECT_EQ(all<vg::StrokeCmd>(draw(f))[0]->path, geom::rounded_rect({0, 0, 100, 50}, 25, 0.1))
        << "the radius stops at half the shorter side";
    // A radius of 6 is below the limit of 25 and is used unchanged.
    f.frame.border = document::FrameBorder{kBlue, 2, 0, 6};
    EXPECT_EQ(all<vg::StrokeCmd>(draw(f))[0]->path, geom::rounded_rect({0, 0, 100, 50}, 6, 0.1));
}

TEST(ParagraphDrawing, RotatedBackgroundGradientRunsAcrossThePageBox) {
    document::ParagraphText f = frame(100, 50);
    f.xform = Affine::translate(200, 100) * Affine::rotate(std::numbers::pi / 6);
    f.frame.background = linear(std::nullopt);
    f.layout = text_layout_of(12);
    Draw draw;
    const auto* bg = all<vg::FillCmd>(draw(f))[0];
    const Rect page = box(bg->path);
    const auto& g = std::get<vg::LinearGradient>(bg->paint);
    EXPECT_EQ(g.start, Point(page.x0, (page.y0 + page.y1) / 2));
    EXPECT_EQ(g.end, Point(page.x1, (page.y0 + page.y1) / 2));
    EXPECT_EQ(page, box(geom::rect_path({0, 0, 100, 50}).transformed(f.xform)));
}

// Text that overflows a fixed frame under editing is drawn twice: once clipped to the frame, and
// once faded in a second layer below it. The total is the text height plus both insets, and it
// must exceed the frame height by more than 1. So 150 + 8 = 158 fades in a frame of 100, but 93 +
// 8 = 101 does not.
TEST(ParagraphDrawing, FadedOverflowWhileEditing) {
    struct Case {
        const char* name;
        double text_height;
        bool editing;
        bool grow;
        Kinds expected;
    };
    // No background, border or paragraph colour is set in these cases, so only the layers and
    // glyph runs remain.
    const Kinds plain{"push", "glyphs", "pop"};
    const Case cases[] = {
        {"150 high in 100 with inset 4", 150, true, false, {"push", "glyphs", "pop", "push", "glyphs", "pop"}},
        {"93 high: total 101 is not above 101", 93, true, false, plain},
        {"not being edited", 150, false, false, plain},
        {"growing frames never fade", 150, true, true, {"glyphs"}},
    };
    Draw draw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document::ParagraphText f = frame(120, 100);
        f.editing = c.editing;
        f.frame.auto_grow_bottom = c.grow;
        f.layout = text_layout_of(c.text_height);
        const vg::Scene& s = draw(f);
        ASSERT_EQ(kinds(s), c.expected);
        const auto pushes = all<vg::PushLayerCmd>(s);
        // Only the first case has a second layer; the others are settled by the command order.
        if (pushes.size() < 2) continue;
        EXPECT_EQ(pushes[1]->alpha, 0.4f);
        // The faded layer starts at the frame's bottom edge 100, so it doesn't overlap the normal
        // text, and ends at 160, just past the total height of 158.
        EXPECT_EQ(box(pushes[1]->clip), Rect(0, 100, 120, 160));
        const auto runs = all<vg::GlyphRunCmd>(s);
        // Both passes must place the same glyphs at the same spot, or a line cut by the frame edge
        // would not join up with its faded part.
        EXPECT_EQ(runs[0]->transform, runs[1]->transform);
        EXPECT_EQ(runs[0]->glyphs, runs[1]->glyphs);
    }
}
