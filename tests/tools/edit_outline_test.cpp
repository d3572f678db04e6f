/*
 * Checks how edit::outline_text turns a text object into filled vector paths: their number, names,
 * colour, size and place. Each test builds font faces in memory, makes a one-run text that picks a
 * face by its index in that list, and compares the bounding box of the result with numbers worked
 * out from the letter squares. No document is involved; the text, the font library and the faces
 * are passed in directly.
 */
#include "tools/edit.h"

#include "font_builder.h"
#include "model/document_object.h"
#include "model/document_text.h"
#include "text/text.h"
#include "text/text_layout.h"

#include <gtest/gtest.h>

namespace {

// Letters are squares from 50 to 450 across and 0 to 700 up, in units of the given em.
text::FontData face(std::uint16_t upem) {
    fontfix::FontRecipe s;
    s.upem = upem;
    s.glyphs = fontfix::basic_glyphs();
    return text::FontData::from_bytes(fontfix::build_font(s), 0);
}

document::TextObject point_text(const char* text, std::uint32_t embedded, geom::Affine xform) {
    document::TextObject t;
    richtext::Paragraph p;
    richtext::TextRun r;
    r.text = text;
    // At an em of 1000 this scales font units by 0.02, so a letter runs from 1 to 9 across and 14
    // up from the baseline.
    r.size = 20;
    r.embedded = embedded;
    r.color = color::Hsva{0.5f, 1, 1, 1};
    p.runs.push_back(r);
    t.content.paragraphs.push_back(p);
    t.xform = xform;
    return t;
}

geom::Rect box(const document::Object& o) { return o.bbox(); }

TEST(OutlineText, OneLetterIsOnePathPlacedOnTheBaseline) {
    const std::vector<text::FontData> emb{face(1000)};
    const text::FontLibrary fonts;
    const auto t = point_text("A", 0, geom::Affine::translate(100, 200));
    const auto out = edit::outline_text(t, fonts, emb);
    ASSERT_TRUE(out);
    const auto* path = out->get_if<document::VectorPath>();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->name, "A - A");
    ASSERT_TRUE(path->fill);
    EXPECT_EQ(*path->fill, document::FillStyle::solid(color::Hsva{0.5f, 1, 1, 1}));
    EXPECT_FALSE(path->stroke_on);
    // The baseline depends on the font's metrics, so it is read from a layout of the same content
    // instead of being written out as a number.
    const text_layout::LaidOut lo = text_layout::layout(t.content, fonts, emb, 0);
    ASSERT_EQ(lo.lines.size(), 1u);
    const double baseline = lo.lines[0].baseline();
    const geom::Rect b = box(*out);
    EXPECT_NEAR(b.x0, 101, 1e-9);
    EXPECT_NEAR(b.x1, 109, 1e-9);
    EXPECT_NEAR(b.y1, 200 + baseline, 1e-9);  // the square sits on the baseline, y growing down
    EXPECT_NEAR(b.y0, 200 + baseline - 14, 1e-9);
}

TEST(OutlineText, SeveralGlyphsMakeAGroupAndSpacesNothing) {
    const std::vector<text::FontData> emb{face(1000)};
    const text::FontLibrary fonts;
    const auto out = edit::outline_text(point_text("A B", 0, geom::Affine::identity()), fonts, emb);
    ASSERT_TRUE(out);
    const auto* g = out->get_if<document::Group>();
    ASSERT_TRUE(g);
    // Three characters give two children: the space adds none, so the B is at index 1.
    ASSERT_EQ(g->children.size(), 2u);
    EXPECT_EQ(g->children[0].get_if<document::VectorPath>()->name, "A - A B");
    EXPECT_EQ(g->children[1].get_if<document::VectorPath>()->name, "B - A B");
    EXPECT_EQ(g->wrap_margins, (std::array<double, 4>{6, 6, 6, 6}));
    EXPECT_LT(box(g->children[0]).x1, box(g->children[1]).x0);
}

TEST(OutlineText, OutlinesComeFromTheRunsFaceAndTurnWithThePath) {
    const std::vector<text::FontData> emb{face(1000), face(2000)};
    const text::FontLibrary fonts;
    // The second face has twice the em: the same letter is half as wide.
    const auto small = edit::outline_text(point_text("A", 1, geom::Affine::identity()), fonts, emb);
    ASSERT_TRUE(small);
    // The square is 400 units wide in an em of 2000, so at size 20 it measures 400 * 20 / 2000 =
    // 4.
    EXPECT_NEAR(box(*small).width(), 4, 1e-9);
    // A face that cannot be had gives nothing.
    EXPECT_FALSE(edit::outline_text(point_text("A", 5, geom::Affine::identity()), fonts, emb));
    // Along a path going down the page, the letter stands sideways: 14 across, 8 down.
    auto along = point_text("A", 0, geom::Affine::identity());
    document::VectorPath base;
    base.anchors = {document::Anchor{{50, 0}, std::nullopt, std::nullopt},
                    document::Anchor{{50, 100}, std::nullopt, std::nullopt}};
    along.path = base;
    const auto turned = edit::outline_text(along, fonts, emb);
    ASSERT_TRUE(turned);
    const geom::Rect b = box(*turned);
    EXPECT_NEAR(b.width(), 14, 1e-6);
    EXPECT_NEAR(b.height(), 8, 1e-6);
    // The path starts at y = 0 and the letter's left edge lies 50 units, or 1 point, along it.
    EXPECT_NEAR(b.y0, 1, 1e-6);
}

}  // namespace
