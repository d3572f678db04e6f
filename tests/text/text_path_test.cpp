#include "text/text_path.h"

#include "font_builder.h"
#include "model/document_text.h"
#include "text/richtext.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fontfix::FontRecipe;

// Every letter 'A' and 'B' advances 500 units of 1000: 10 pt at size 20.
text::FontData test_face() {
    FontRecipe s;
    s.glyphs = fontfix::basic_glyphs();
    return text::FontData::from_bytes(fontfix::build_font(s), 0);
}

richtext::RichText paragraphs(std::initializer_list<const char*> texts, double scale_x = 1) {
    richtext::RichText rt;
    for (const char* t : texts) {
        richtext::Paragraph p;
        richtext::TextRun r;
        r.text = t;
        r.size = 20;
        r.embedded = 0;
        r.scale_x = scale_x;
        p.runs.push_back(r);
        rt.paragraphs.push_back(p);
    }
    return rt;
}

geom::BezPath line(double len) {
    geom::BezPath p;
    p.move_to({0, 0});
    p.line_to({len, 0});
    return p;
}

TEST(PathSegments, ArcLengthAndItsInverse) {
    // A quarter circle of radius 100 drawn as one cubic: length within accuracy of π r / 2 (the
    // cubic itself is 2.7e-4 of r off the circle).
    const geom::PathSeg arc{geom::ElKind::CurveTo,
                            {{100, 0}, {100, 100 * geom::kCircleK}, {100 * geom::kCircleK, 100}, {0, 100}}};
    const double len = arc.arclen(0.01);
    EXPECT_NEAR(len, M_PI * 50, 0.05);
    for (double s : {0.0, 10.0, len / 2, len - 1}) {
        const double t = arc.inv_arclen(s, 0.001);
        // The length of [0, t], measured on a fine flattening, is s.
        const int n = 2000;
        double acc = 0;
        geom::Point prev = arc.p[0];
        for (int i = 1; i <= n; ++i) {
            const geom::Point q = arc.eval(t * i / n);
            acc += (q - prev).hypot();
            prev = q;
        }
        EXPECT_NEAR(acc, s, 0.01) << s;
    }
    EXPECT_EQ(arc.inv_arclen(-5, 0.25), 0.0);
    EXPECT_EQ(arc.inv_arclen(1e9, 0.25), 1.0);
    const geom::PathSeg l{geom::ElKind::LineTo, {{0, 0}, {30, 40}}};
    EXPECT_DOUBLE_EQ(l.arclen(0.25), 50);
    EXPECT_NEAR(l.inv_arclen(25, 0.25), 0.5, 1e-12);
}

TEST(PathSegments, CloseAddsTheClosingLineOnlyWhenNeeded) {
    geom::BezPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({10, 10});
    p.close_path();
    p.move_to({20, 0});
    p.line_to({30, 0});
    p.line_to({20, 0});
    p.close_path();
    const auto segs = geom::segments(p);
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[2], (geom::PathSeg{geom::ElKind::LineTo, {{10, 10}, {0, 0}, {}, {}}}));
    EXPECT_EQ(segs[4].p[1], geom::Point(20, 0));
    geom::BezPath bad;
    bad.move_to({0, 0});
    bad.line_to({NAN, 1});
    EXPECT_TRUE(geom::segments(bad).empty());
}

TEST(TextOnPath, GlyphsBeyondTheEndGetStopsButNoGlyph) {
    const std::vector<text::FontData> emb{test_face()};
    const text::FontLibrary fonts;
    // 13 letters of 10 pt: glyph 10 starts at 100 (placed), 11 and 12 beyond.
    const auto pl = text::layout_rich_on_path(paragraphs({"AAAAAAAAAABBB"}), line(100), fonts, emb);
    ASSERT_EQ(pl.glyphs.size(), 11u);
    EXPECT_DOUBLE_EQ(pl.glyphs.back().transform.e, 100);
    ASSERT_EQ(pl.stops.size(), 14u);  // 13 characters and the end
    EXPECT_DOUBLE_EQ(pl.stops[12].transform.e, 100);  // clamped to the end point
    EXPECT_EQ(pl.glyphs[3].index, 3u);
    EXPECT_EQ(pl.glyphs[3].ch, U'A');
}

TEST(TextOnPath, StopsCountParagraphBreaks) {
    const std::vector<text::FontData> emb{test_face()};
    const text::FontLibrary fonts;
    const auto pl = text::layout_rich_on_path(paragraphs({"ABA", "BAB"}), line(500), fonts, emb);
    std::vector<std::uint32_t> idx;
    for (const auto& s : pl.stops) idx.push_back(s.index);
    EXPECT_EQ(idx, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The second paragraph runs on from where the first ended (the break takes no room).
    EXPECT_DOUBLE_EQ(pl.stops[3].transform.e, 30);
    EXPECT_DOUBLE_EQ(pl.stops[4].transform.e, 30);
    EXPECT_DOUBLE_EQ(pl.stops[7].transform.e, 60);
}

TEST(TextOnPath, EdgeCases) {
    const std::vector<text::FontData> emb{test_face()};
    const text::FontLibrary fonts;
    // No paragraphs: one stop at the start.
    const auto none = text::layout_rich_on_path(richtext::RichText{}, line(50), fonts, emb);
    ASSERT_EQ(none.stops.size(), 1u);
    EXPECT_EQ(none.stops[0].transform, geom::Affine::identity());
    // No segments: nothing at all.
    geom::BezPath lone;
    lone.move_to({5, 5});
    const auto empty = text::layout_rich_on_path(paragraphs({"AB"}), lone, fonts, emb);
    EXPECT_TRUE(empty.glyphs.empty() && empty.stops.empty());
    // Scale 0 stacks the glyphs at the start and does not move the pen.
    const auto stacked = text::layout_rich_on_path(paragraphs({"AB", "A"}, 0), line(50), fonts, emb);
    for (const auto& g : stacked.glyphs) EXPECT_DOUBLE_EQ(g.transform.e, 0);
    // A run naming a missing embedded font only counts its characters.
    const auto skipped = text::layout_rich_on_path(paragraphs({"AB", "A"}), line(50), fonts, {});
    EXPECT_TRUE(skipped.glyphs.empty());
    ASSERT_EQ(skipped.stops.size(), 2u);
    EXPECT_EQ(skipped.stops[0].index, 2u);
    EXPECT_EQ(skipped.stops[1].index, 4u);
}

TEST(TextOnPath, GlyphsTurnWithThePath) {
    const std::vector<text::FontData> emb{test_face()};
    const text::FontLibrary fonts;
    geom::BezPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({10, 100});
    const auto pl = text::layout_rich_on_path(paragraphs({"AAA"}), p, fonts, emb);
    ASSERT_EQ(pl.glyphs.size(), 3u);
    EXPECT_NEAR(pl.glyphs[0].transform.b, 0, 1e-12);             // along +x
    EXPECT_NEAR(pl.glyphs[2].transform.b, 1, 1e-12);             // turned down the second leg
    EXPECT_NEAR(pl.glyphs[2].transform.e, 10, 1e-9);
    EXPECT_NEAR(pl.glyphs[2].transform.f, 10, 1e-9);
}

TEST(TextOnPath, CaretFromAPointTakesTheNearestPlacedCharacter) {
    const std::vector<text::FontData> emb{test_face()};
    const text::FontLibrary fonts;
    document::TextObject t;
    t.content = paragraphs({"ABAB"});
    document::VectorPath base;
    base.anchors = {document::Anchor{{0, 0}, std::nullopt, std::nullopt},
                    document::Anchor{{100, 0}, std::nullopt, std::nullopt}};
    t.path = base;
    EXPECT_EQ(t.caret_at_point(fonts, emb, {21, 3}), 2u);
    EXPECT_EQ(t.caret_at_point(fonts, emb, {15, 0}), 1u);  // a tie between 1 and 2 keeps the earlier
    EXPECT_EQ(t.caret_at_point(fonts, emb, {-50, 0}), 0u);
    t.content = paragraphs({""});
    EXPECT_FALSE(t.caret_at_point(fonts, emb, {0, 0}));
}

}  // namespace
