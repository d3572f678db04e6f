// Laid-out text drawing: glyph runs, effects, leaders and decorations as recorded commands.
#include <gtest/gtest.h>

#include <cmath>

#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::kRed;
using scene_test::kGreen;
using scene_test::kYellow;
using scene_test::all;
using scene_test::box;
using scene_test::kinds;
using scene_test::rgba;
using Kinds = std::vector<std::string>;


// A line with baseline 20, ascent 8, descent 3 and one segment of three glyphs at x 10.
text_layout::LineData line_with(text_layout::SegmentData seg) {
    text_layout::LineData line;
    line.baseline = 20;
    line.ascent = 8;
    line.descent = 3;
    // With this ascent and descent a highlight on the line runs from y 20 - 8 = 12 to 20 + 3 = 23.
    line.segments.push_back(std::move(seg));
    return line;
}

// The size changes only the size field: glyph positions and width stay those of 10 point letters,
// 5 apart. Decorations therefore span x 10 to 25 at every size a test picks.
text_layout::SegmentData segment(double size = 10) {
    text_layout::SegmentData s;
    s.embedded = 0;
    s.size = size;
    s.color = kRed;
    s.x = 10;
    s.width = 15;
    // Each entry is the x within the segment, the glyph id and the character. In the square font
    // 'A' is glyph 1 and 'B' glyph 4, the ids the recorded runs are checked for.
    s.glyphs = {{0, 1, U'A'}, {5, 4, U'B'}, {10, 1, U'A'}};
    return s;
}

// Draws laid-out lines built by hand, with no layout step, so each test controls every value the
// drawing reads. The returned scene is the member itself and is reset by the next draw(), which
// also ends the life of pointers taken from it.
struct Text {
    text::FontLibrary fonts;
    std::vector<text::FontData> embedded{scene_test::square_font()};
    vg::Scene scene;
    // The scale applies before the translation, so the page point (10, 20) lands at (120, 90).
    // Tests that measure offsets in page points replace this with the identity.
    Affine m = Affine::translate(100, 50) * Affine::scale(2);

    // Without an override each segment keeps its own colour; with one, it stands in for the text
    // colour.
    const vg::Scene& draw(const std::vector<text_layout::LineData>& lines,
                          std::optional<vg::Color> override_color = std::nullopt) {
        scene.reset();
        text_layout::Lines placed;
        for (const text_layout::LineData& l : lines) placed.push_back(l);
        scene_build::draw_laid_full(scene, placed, m, fonts, embedded, override_color);
        return scene;
    }
    const vg::Scene& draw(const text_layout::SegmentData& seg, std::optional<vg::Color> o = std::nullopt) {
        return draw(std::vector{line_with(seg)}, o);
    }
};

// Where a run puts its first glyph's origin on the device.
Point origin(const vg::GlyphRunCmd& run) {
    // Applying the whole transform to the glyph's position gives the true origin even when the run
    // is scaled or slanted. The run must have at least one glyph.
    return run.transform.apply({run.glyphs[0].x, run.glyphs[0].y});
}

}  // namespace

TEST(TextDrawing, PlainSegmentIsOneGlyphRunOfItsFont) {
    Text t;
    const vg::Scene& s = t.draw(segment());
    ASSERT_EQ(kinds(s), (Kinds{"glyphs"}));
    const auto* run = all<vg::GlyphRunCmd>(s)[0];
    EXPECT_EQ(run->font.id, t.embedded[0].id);
    EXPECT_EQ(run->font.bytes, t.embedded[0].bytes);
    EXPECT_EQ(run->size, 10.0f);
    EXPECT_FALSE(run->outline);
    EXPECT_EQ(run->color, scene_build::col(kRed));
    // The transform carries the segment's x and the line's baseline, so the glyph positions in the
    // run stay relative to the segment and have y 0.
    EXPECT_EQ(run->transform, t.m * Affine::translate(10, 20));
    EXPECT_EQ(run->glyphs, (std::vector<vg::Glyph>{{1, 0, 0}, {4, 5, 0}, {1, 10, 0}}));
}

TEST(TextDrawing, ScaleShiftAndSlantShapeTheGlyphTransform) {
    Text t;
    text_layout::SegmentData seg = segment();
    seg.scale_x = 0.5;
    seg.shift = 3;
    seg.italic = true;
    const auto* run = all<vg::GlyphRunCmd>(t.draw(seg))[0];
    // Read from the right: the glyph is narrowed, slanted, moved to its place and then put on the
    // device. A positive shift raises the text, 20 - 3 = 17. With y pointing down, the slant moves
    // a point 10 above the baseline 2.1 to the right.
    EXPECT_EQ(run->transform,
              t.m * Affine::translate(10, 17) * Affine({1, 0, -0.21, 1, 0, 0}) * Affine::scale(0.5, 1));
    // Positions are divided by the scale, so the glyphs land where the layout put them.
    EXPECT_EQ(run->glyphs[1].x, 10.0f);
    // Glyph 1 is stored at 5 / 0.5 = 10, and the scale brings it back to 5, so it stands at 10 + 5
    // = 15 on the page.
    EXPECT_EQ(run->transform.apply({run->glyphs[1].x, 0}), t.m.apply({15, 17}));
}

TEST(TextDrawing, HiddenTextDrawsOnlyItsHighlight) {
    Text t;
    text_layout::SegmentData seg = segment();
    // A horizontal scale of 0 marks the text as hidden. Glyphs and decorations are then left out,
    // but the highlight uses the segment's width and not its scale, so it keeps its full extent.
    seg.scale_x = 0;
    seg.highlight = kYellow;
    seg.underline = true;
    seg.strikethrough = true;
    const vg::Scene& s = t.draw(seg);
    ASSERT_EQ(kinds(s), (Kinds{"fill"}));
    const auto* fill = all<vg::FillCmd>(s)[0];
    EXPECT_EQ(box(fill->path), Rect(10, 12, 25, 23)) << "the line's ascent and descent";
    EXPECT_EQ(fill->transform, t.m);
    EXPECT_EQ(std::get<vg::Color>(fill->paint), scene_build::col(kYellow));
}

// The offset is 0.035 of the size but at least 0.4: size 10 gives 0.35 and is raised to 0.4, size
// 20 gives 0.7. A scale of 0.5 leaves it unchanged, unlike bold text on a path, where the offset
// is scaled too.
TEST(TextDrawing, BoldSecondPassIsOffsetInPagePoints) {
    struct Case {
        double size, scale_x, offset;
    };
    for (const Case c : {Case{10, 1, 0.4}, Case{10, 0.5, 0.4}, Case{20, 0.5, 0.7}}) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.scale_x);
        Text t;
        t.m = Affine::identity();
        text_layout::SegmentData seg = segment(c.size);
        seg.scale_x = c.scale_x;
        seg.bold = true;
        const auto runs = all<vg::GlyphRunCmd>(t.draw(seg));
        ASSERT_EQ(runs.size(), 2u);
        const Point d = origin(*runs[1]) - origin(*runs[0]);
        EXPECT_NEAR(d.x, c.offset, 1e-6);
        EXPECT_EQ(d.y, 0);
        EXPECT_EQ(runs[1]->color, runs[0]->color);
    }
}

// Each effect is a list of glyph passes in painting order, so shadows and edges come out
// underneath the text. Emboss puts white up and to the left and grey down and to the right;
// engrave swaps the two. Both replace the segment's red with a grey of their own.
TEST(TextDrawing, EffectsAddTheirCopiesBeforeTheText) {
    struct Pass {
        vg::Color color;
        // Offsets do not grow in step with the size: from 10 to 20 points the shadow goes from 0.8
        // to 1.1.
        double dx, dy;  // page offset from the text pass
        // A stroked pass carries an outline style on its glyph run; a filled pass has none.
        bool stroked = false;
    };
    struct Case {
        const char* name;
        std::uint8_t effect;
        double size;
        std::vector<Pass> passes;  // the text pass last, at offset 0
    };
    const vg::Color red = scene_build::col(kRed);
    const Case cases[] = {
        {"shadow at 10", 1, 10, {{rgba(0, 0, 0, 90), 0.8, 0.8}, {red, 0, 0}}},
        {"shadow at 20", 1, 20, {{rgba(0, 0, 0, 90), 1.1, 1.1}, {red, 0, 0}}},
        {"emboss", 3, 10, {{rgba(255, 255, 255, 230), -0.6, -0.6}, {rgba(90, 90, 90, 200), 0.6, 0.6},
                           {rgba(214, 214, 214), 0, 0}}},
        {"engrave at 20", 4, 20, {{rgba(255, 255, 255, 230), 0.8, 0.8}, {rgba(90, 90, 90, 200), -0.8, -0.8},
                                  {rgba(150, 150, 150), 0, 0}}},
        {"outline", 2, 10, {{red, 0, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        t.m = Affine::identity();
        text_layout::SegmentData seg = segment(c.size);
        seg.effect = c.effect;
        const auto runs = all<vg::GlyphRunCmd>(t.draw(seg));
        ASSERT_EQ(runs.size(), c.passes.size());
        // Measuring from the last run cancels the segment's own position, which leaves just the
        // offset of each copy.
        const Point text_at = origin(*runs.back());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i]->color, c.passes[i].color) << i;
            const Point d = origin(*runs[i]) - text_at;
            EXPECT_NEAR(d.x, c.passes[i].dx, 1e-6) << i;
            EXPECT_NEAR(d.y, c.passes[i].dy, 1e-6) << i;
            EXPECT_EQ(runs[i]->outline.has_value(), c.passes[i].stroked) << i;
        }
    }
    Text t;
    text_layout::SegmentData seg = segment(20);
    seg.effect = 2;
    // Bold normally adds a second filled pass. An outline has no filled pass to double, so the
    // count stays at one.
    seg.bold = true;
    const auto runs = all<vg::GlyphRunCmd>(t.draw(seg));
    ASSERT_EQ(runs.size(), 1u) << "an outline is the only glyph pass, bold or not";
    EXPECT_DOUBLE_EQ(runs[0]->outline->width, 0.6);
    EXPECT_EQ(runs[0]->outline->join, vg::Join::Round);
}

// The override replaces only the colour the text would otherwise have. Colours that belong to an
// effect, a highlight or an explicit underline colour stay.
TEST(TextDrawing, OverrideColourSparesEffectsHighlightsAndUnderlineColours) {
    Text t;
    const vg::Color theme = rgba(10, 20, 30);
    text_layout::SegmentData emboss = segment();
    emboss.effect = 3;
    const auto runs = all<vg::GlyphRunCmd>(t.draw(emboss, theme));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2]->color, rgba(214, 214, 214)) << "emboss keeps its light grey";

    text_layout::SegmentData seg = segment();
    seg.highlight = kYellow;
    seg.underline = true;
    seg.underline_color = kGreen;
    seg.strikethrough = true;
    const vg::Scene& s = t.draw(seg, theme);
    // The order matters for what covers what: the highlight lies under the glyphs, and the
    // underline and then the strike go over them.
    ASSERT_EQ(kinds(s), (Kinds{"fill", "glyphs", "stroke", "stroke"}));
    EXPECT_EQ(std::get<vg::Color>(all<vg::FillCmd>(s)[0]->paint), scene_build::col(kYellow));
    EXPECT_EQ(all<vg::GlyphRunCmd>(s)[0]->color, theme);
    const auto strokes = all<vg::StrokeCmd>(s);
    EXPECT_EQ(std::get<vg::Color>(strokes[0]->paint), scene_build::col(kGreen)) << "underline colour kept";
    EXPECT_EQ(std::get<vg::Color>(strokes[1]->paint), theme) << "the strike takes the override";
}

TEST(TextDrawing, DecorationsSitAtTheirOffsetsAndWidths) {
    struct Case {
        const char* name;
        double size;
        // When both strikes are set the double one replaces the single one, so two lines are drawn
        // and not three.
        bool underline, strike, dstrike;
        std::vector<double> ys;      // of each line, in order
        // A double line is 0.75 t wide but at least 0.4: t 0.6 gives 0.45, while t 0.5 would give
        // 0.375 and is raised.
        std::vector<double> widths;
    };
    // Baseline 20, shift 0: t = max(0.06 size, 0.5).
    const Case cases[] = {
        {"underline at 10", 10, true, false, false, {21.2}, {0.6}},
        {"underline at 5: t is 0.5", 5, true, false, false, {20.6}, {0.5}},
        {"strike", 10, false, true, false, {17.2}, {0.6}},
        {"double strike alone", 10, false, false, true, {16.6, 17.8}, {0.45, 0.45}},
        {"double strike over a strike draws only the two", 10, false, true, true, {16.6, 17.8}, {0.45, 0.45}},
        {"double strike at 5: width 0.4", 5, false, false, true, {18.1, 19.1}, {0.4, 0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        t.m = Affine::identity();
        text_layout::SegmentData seg = segment(c.size);
        seg.underline = c.underline;
        seg.strikethrough = c.strike;
        seg.dstrike = c.dstrike;
        const auto strokes = all<vg::StrokeCmd>(t.draw(seg));
        ASSERT_EQ(strokes.size(), c.ys.size());
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const Rect r = box(strokes[i]->path);
            EXPECT_NEAR(r.y0, c.ys[i], 1e-9);
            EXPECT_EQ(r.x0, 10);
            EXPECT_EQ(r.x1, 25);
            EXPECT_NEAR(strokes[i]->style.width, c.widths[i], 1e-12);
            EXPECT_EQ(strokes[i]->style.cap, vg::Cap::Round);
        }
    }
}

TEST(TextDrawing, UnderlineStyles) {
    const vg::Color c = rgba(1, 2, 3);
    // Calls draw_underline directly at y 50, so thickness and extent can be chosen freely without
    // going through a font size.
    auto draw = [&](std::uint8_t style, double t, double x0, double x1) {
        vg::Scene s;
        scene_build::draw_underline(s, Affine::identity(), c, style, t, x0, x1, 50);
        return s;
    };
    {
        const vg::Scene s = draw(1, 1, 0, 30);
        const auto strokes = all<vg::StrokeCmd>(s);
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(box(strokes[0]->path).y0, 50);
        // The second line lies 2 t below the first, and both are thinner than a single underline
        // of the same t.
        EXPECT_EQ(box(strokes[1]->path).y0, 52);
        EXPECT_EQ(strokes[0]->style.width, 0.75);
    }
    {
        const vg::Scene s = draw(2, 2, 0, 30);
        EXPECT_EQ(all<vg::StrokeCmd>(s)[0]->style.dashes, (std::vector<double>{2, 3.2}));
        EXPECT_EQ(all<vg::StrokeCmd>(s)[0]->style.width, 2);
        // Style 0 is the plain line. Style 9 has no drawing of its own and falls back to it, so an
        // unexpected value still leaves an underline.
        const vg::Scene dashed = draw(3, 2, 0, 30), single = draw(0, 2, 0, 30), other = draw(9, 2, 0, 30);
        EXPECT_EQ(all<vg::StrokeCmd>(dashed)[0]->style.dashes, (std::vector<double>{7, 4}));
        EXPECT_EQ(all<vg::StrokeCmd>(single)[0]->style.dashes, std::vector<double>{});
        EXPECT_EQ(all<vg::StrokeCmd>(other)[0]->style.width, 2) << "unknown styles are single";
    }
    {
        // A wavy underline 1 point wide: one quadratic, rising, ending at x1.
        const vg::Scene s = draw(4, 0.5, 10, 11);
        const auto strokes = all<vg::StrokeCmd>(s);
        ASSERT_EQ(strokes.size(), 1u);
        const auto els = strokes[0]->path.elements();
        ASSERT_EQ(els.size(), 2u);
        EXPECT_EQ(els[1].kind, geom::ElKind::QuadTo);
        // p[0] is the control point and p[1] the end. A half-wave at t 0.5 would be 2.4 × 0.5 =
        // 1.2 long, so it is cut to the 1 point available, with its control point halfway and 1.1
        // × 0.5 = 0.55 above the line.
        EXPECT_EQ(els[1].p[0], Point(10.5, 50 - 0.55));
        EXPECT_EQ(els[1].p[1], Point(11, 50));
        // The width is 0.8 t but at least 0.5, so 0.4 is raised here, while t 1 gives 0.8.
        EXPECT_EQ(strokes[0]->style.width, 0.5);
    }
    {
        // t = 1: half-waves of 2.4 alternate up and down; the last one is cut at x1.
        const vg::Scene s = draw(4, 1, 0, 6);
        const auto strokes = all<vg::StrokeCmd>(s);
        const auto els = strokes[0]->path.elements();
        // One move and three half-waves, ending at 2.4, 4.8 and 6. The last is only 1.2 long but
        // keeps the full height of its control point.
        ASSERT_EQ(els.size(), 4u);
        EXPECT_NEAR(els[1].p[1].x, 2.4, 1e-12);
        EXPECT_NEAR(els[2].p[1].x, 4.8, 1e-12);
        EXPECT_EQ(els[3].p[1].x, 6);
        EXPECT_EQ(els[1].p[0].y, 50 - 1.1);
        EXPECT_EQ(els[2].p[0].y, 50 + 1.1);
        EXPECT_EQ(els[3].p[0].y, 50 - 1.1);
        EXPECT_NEAR(strokes[0]->style.width, 0.8, 1e-12);
    }
    // Half-waves are added until x1 is reached, which an infinite end never is, so nothing is
    // recorded in that case.
    EXPECT_TRUE(draw(4, 1, 0, INFINITY).empty());
}

// Dots are placed from the right end leftwards, so the last dot sits flush with the end of the gap
// and any remainder is left at the start.
TEST(TextDrawing, LeadersRepeatFromTheRightEnd) {
    struct Case {
        const char* name;
        double size, x, width;
        // For 50 points the first dot is 50 - 2.78 = 47.22 into the gap. Going back by 3.3, 14
        // more steps fit, since 14 × 3.3 = 46.2, which makes 15 dots. A gap as wide as one dot
        // still holds one.
        std::size_t count;
        double first;
    };
    // The '.' advances 278 units: 2.78 at size 10, so step 2.78 and spacing 3.3.
    const Case cases[] = {
        {"dots across 50 points", 10, 10, 50, 15, 10 + 47.22},
        {"narrower than one step", 10, 10, 2.5, 0, 0},
        {"exactly one step", 10, 10, 2.78, 1, 10},
        {"size 0 draws none", 0, 10, 50, 0, 0},
        {"size 0 on an endless width", 0, 0, INFINITY, 0, 0},
        {"not a number", NAN, 0, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        t.m = Affine::identity();
        text_layout::SegmentData seg = segment(c.size);
        seg.x = c.x;
        seg.width = c.width;
        seg.fill = U'.';
        seg.underline = true;  // leaders have no decorations
        // The fill character alone supplies the dots, so the segment needs no glyphs of its own.
        seg.glyphs.clear();
        const vg::Scene& s = t.draw(seg);
        const auto runs = all<vg::GlyphRunCmd>(s);
        EXPECT_TRUE(all<vg::StrokeCmd>(s).empty());
        if (c.count == 0) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        const auto& g = runs[0]->glyphs;
        ASSERT_EQ(g.size(), c.count);
        EXPECT_NEAR(g[0].x, c.first, 1e-4);
        EXPECT_EQ(g[0].id, 5u);
        // Leader glyphs carry page positions, baseline included, and the run's transform is just
        // the page's. Plain segments instead have y 0 and a transform that moves them into place.
        EXPECT_EQ(g[0].y, 20.0f);
        for (std::size_t i = 1; i < g.size(); ++i) EXPECT_NEAR(g[i - 1].x - g[i].x, 3.3, 1e-4);
        EXPECT_GE(g.back().x, c.x);
        // Bounds the count by the gap's width: 50 / 3.3 + 1 is a little over 16.
        EXPECT_LE(g.size(), c.width / 3.3 + 1);
        EXPECT_EQ(runs[0]->transform, t.m);
    }
}

TEST(TextDrawing, SpaceFillersAndMissingFontsDrawOnlyHighlights) {
    Text t;
    text_layout::SegmentData spring = segment();
    // The segment still holds three glyphs, but a space as filler suppresses them as well as any
    // leader.
    spring.fill = U' ';
    spring.highlight = kYellow;
    EXPECT_EQ(kinds(t.draw(spring)), (Kinds{"fill"}));

    text_layout::SegmentData missing = segment();
    // The list has one font, so index 3 finds nothing. The underline goes with the glyphs, while
    // the highlight needs no font and remains.
    missing.embedded = 3;  // past the page's list
    missing.highlight = kYellow;
    missing.underline = true;
    EXPECT_EQ(kinds(t.draw(missing)), (Kinds{"fill"}));

    text_layout::SegmentData library = segment();
    // Without an embedded index the font is looked up in the library instead. This segment has no
    // highlight, so nothing at all is recorded.
    library.embedded.reset();
    library.font = 0;  // the empty library has no face 0
    EXPECT_TRUE(t.draw(library).empty());
}

TEST(TextDrawing, MarkersComeFirstOnTheirLine) {
    Text t;
    text_layout::LineData line = line_with(segment());
    // The marker has its own font, x, size and colour, and takes only its baseline from the line.
    // Its x of -12 puts it to the left of the text.
    line.marker = text_layout::MarkerData{{0, 0, -12, 9, kGreen}, {{0, 5, U'.'}, {3, 1, U'A'}}};
    text_layout::LineData second = line_with(segment());
    second.baseline = 40;
    const vg::Scene& s = t.draw({line, second});
    ASSERT_EQ(kinds(s), (Kinds{"glyphs", "glyphs", "glyphs"}));
    const auto* marker = all<vg::GlyphRunCmd>(s)[0];
    EXPECT_EQ(marker->transform, t.m * Affine::translate(-12, 20));
    EXPECT_EQ(marker->size, 9.0f);
    EXPECT_EQ(marker->color, scene_build::col(kGreen));
    EXPECT_EQ(marker->glyphs, (std::vector<vg::Glyph>{{5, 0, 0}, {1, 3, 0}}));
    // A marker counts as text for the override, so its own green gives way.
    EXPECT_EQ(all<vg::GlyphRunCmd>(t.draw({line}, rgba(1, 1, 1)))[0]->color, rgba(1, 1, 1));

    line.marker->embedded = 7;  // no such font: no marker, the text stays
    EXPECT_EQ(kinds(t.draw({line})), (Kinds{"glyphs"}));
}
