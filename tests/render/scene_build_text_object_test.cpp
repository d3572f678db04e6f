// Point text and text on a path, with their editing marks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/document_text.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::all;
using scene_test::box;
using scene_test::rgba;

// Marks are found by exact colour, alpha included. The selection band shares these three channels
// but has alpha 70, so looking for one colour does not return the other.
const vg::Color kBlue = rgba(40, 120, 230);
const vg::Color kSel = rgba(40, 120, 230, 70);

// Holds what draw_text reads besides the text itself. The pointers from all() and strokes() refer
// to commands inside scene, and the next draw() resets it, so check them before drawing again.
struct Fixture {
    text::FontLibrary fonts;
    std::vector<text::FontData> embedded{scene_test::square_font()};
    vg::Scene scene;

    // Text in the square font (embedded 0): each letter is half its size wide.
    document::TextObject text(const std::string& s, double size) {
        document::TextObject t;
        t.content = richtext::RichText::plain(s, 0, size, scene_test::kRed);
        // A run's embedded index selects from the embedded list, so 0 gives the square font and no
        // library face is needed.
        for (auto& p : t.content.paragraphs)
            for (auto& r : p.runs) r.embedded = 0;
        return t;
    }
    // On a straight path from (0, 100) to the right.
    document::TextObject on_path(const std::string& s, double size, double length = 200) {
        document::TextObject t = text(s, size);
        document::VectorPath p;
        // A level line makes distance along the path equal to x, so positions can be read off the
        // advances: at size 20 a letter is 10 wide, and the stops of "AB" fall at 0, 10 and 20.
        p.anchors = {{{0, 100}}, {{length, 100}}};
        t.path = p;
        return t;
    }
    // The caret, a and b are text positions, with a to b the selection. No layout is made here, so
    // point text needs relayout() first, while text on a path draws without it.
    const vg::Scene& draw(const document::TextObject& t, bool editing, std::size_t caret = 0,
                          std::size_t a = 0, std::size_t b = 0, const Affine& view = {}) {
        scene.reset();
        scene_build::draw_text(scene, t, editing, caret, a, b, fonts, embedded, view);
        return scene;
    }
    std::vector<const vg::StrokeCmd*> strokes(const vg::Color& c) const {
        std::vector<const vg::StrokeCmd*> out;
        // std::get throws if a stroke's paint is not a plain colour, so this suits only scenes
        // whose strokes are all solid.
        for (const vg::StrokeCmd* s : all<vg::StrokeCmd>(scene))
            if (std::get<vg::Color>(s->paint) == c) out.push_back(s);
        return out;
    }
};

}  // namespace

TEST(TextOnPathDrawing, GlyphsFollowThePathAndTheGuideShowsOnlyWhileEditing) {
    Fixture f;
    f.draw(f.on_path("AB", 20), false);
    auto runs = all<vg::GlyphRunCmd>(f.scene);
    ASSERT_EQ(runs.size(), 2u);  // one run per glyph
    EXPECT_EQ(runs[0]->font.id, f.embedded[0].id);
    EXPECT_EQ(runs[0]->transform.apply({0, 0}), Point(0, 100));
    EXPECT_NEAR(runs[1]->transform.apply({0, 0}).x, 10, 1e-6);
    EXPECT_TRUE(f.strokes(kBlue).empty());

    // "AB" has stops 0 to 2, so position 5 has no caret. The guide stays in page points and is
    // scaled by its transform, so its box is the same as it would be at zoom 1.
    f.draw(f.on_path("AB", 20), true, 5, 0, 0, Affine::scale(2));
    const auto guide = f.strokes(kBlue);
    ASSERT_GE(guide.size(), 1u);
    EXPECT_EQ(guide[0]->style.width, 1.0);
    EXPECT_EQ(guide[0]->transform, Affine::scale(2));
    EXPECT_EQ(box(guide[0]->path), Rect(0, 100, 200, 100));
}

// The stops of "ABAB" lie at 0, 10, 20, 30 and 40. Each pair of neighbouring stops between
// positions 1 and 3 gets its own fill, so the first covers 10 to 20 and the second 20 to 30.
TEST(TextOnPathDrawing, SelectionBandSpansFromAboveToBelowThePath) {
    Fixture f;
    // The caret flag belongs to scene_build and not to the fixture, so it carries over from one
    // test to the next.
    scene_build::set_caret_visible(true);
    f.draw(f.on_path("ABAB", 20), true, 3, 1, 3);
    std::vector<const vg::FillCmd*> band;
    for (const vg::FillCmd* c : all<vg::FillCmd>(f.scene))
        if (std::get<vg::Color>(c->paint) == kSel) band.push_back(c);
    ASSERT_EQ(band.size(), 2u) << "stops 1 and 2 start a pair inside the selection";
    EXPECT_EQ(band[0]->transform, Affine::identity());
    const Rect b0 = box(band[0]->path);
    // The band reaches 0.8 of the size above the path and 0.25 below it: 16 and 5 at size 20.
    EXPECT_NEAR(b0.y0, 100 - 16, 1e-9);
    EXPECT_NEAR(b0.y1, 100 + 5, 1e-9);
    EXPECT_NEAR(b0.x0, 10, 1e-6);
    EXPECT_NEAR(b0.x1, 20, 1e-6);
    // The caret at position 3 is sized by the glyph there: 1 point wide under the view.
    const auto carets = f.strokes(kBlue);
    ASSERT_EQ(carets.size(), 2u);  // the guide, then the caret
    EXPECT_EQ(carets[1]->style.width, 1.0);
    EXPECT_NEAR(box(carets[1]->path).y0, 100 - 16, 1e-9);
    EXPECT_NEAR(box(carets[1]->path).y1, 100 + 5, 1e-9);
    EXPECT_NEAR(box(carets[1]->path).x0, 30, 1e-6);
}

TEST(TextOnPathDrawing, EmptyTextShowsTheGuideAndACaretFor16Points) {
    Fixture f;
    document::TextObject t = f.on_path("", 20);
    // Without paragraphs there is no run to take a size from, so the 20 passed above has no
    // effect. With 16 the caret reaches 0.8 × 16 = 12.8 above the path and 0.25 × 16 = 4 below.
    t.content.paragraphs.clear();
    f.draw(t, true, 0);
    EXPECT_TRUE(all<vg::GlyphRunCmd>(f.scene).empty());
    const auto marks = f.strokes(kBlue);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NEAR(box(marks[1]->path).y0, 100 - 12.8, 1e-9);
    EXPECT_NEAR(box(marks[1]->path).y1, 100 + 4, 1e-9);

    scene_build::set_caret_visible(false);
    f.draw(t, true, 0);
    EXPECT_EQ(f.strokes(kBlue).size(), 1u) << "the caret blinks, the guide stays";
    // Later tests expect a caret without setting the flag themselves, so it must not stay off.
    scene_build::set_caret_visible(true);

    f.draw(t, true, 4);  // no stop at the caret: no caret
    EXPECT_EQ(f.strokes(kBlue).size(), 1u);
}

TEST(TextOnPathDrawing, GlyphsPastTheEndAreNotDrawn) {
    Fixture f;
    // 20 pt letters are 10 wide: on a path of 25 the glyphs at 0, 10 and 20 fit, 30 does not.
    f.draw(f.on_path("ABAB", 20, 25), false);
    // The third letter covers 20 to 30 and is still drawn on a path of 25, so a glyph's whole
    // width need not fit.
    EXPECT_EQ(all<vg::GlyphRunCmd>(f.scene).size(), 3u);
}

TEST(TextOnPathDrawing, BoldDoublesAlongTheScaledAxisAndDecorationsReachTheNextStop) {
    Fixture f;
    document::TextObject t = f.on_path("AB", 20);
    for (auto& r : t.content.paragraphs[0].runs) {
        r.bold = true;
        r.scale_x = 2;
        r.underline = true;
        r.strikethrough = true;
        r.effect = 1;  // a shadow is not drawn along a path
    }
    f.draw(t, false);
    const auto runs = all<vg::GlyphRunCmd>(f.scene);
    ASSERT_EQ(runs.size(), 4u) << "each glyph twice, no effect copies";
    const double off = std::max(0.035 * 20, 0.4);
    // Along a path the second pass is shifted before the horizontal scale applies, so 0.035 × 20 =
    // 0.7 becomes 1.4.
    EXPECT_NEAR(runs[1]->transform.apply({0, 0}).x - runs[0]->transform.apply({0, 0}).x, 2 * off, 1e-9);
    // Glyph 0's decorations run to stop 1 (x 20, the scaled advance); the last glyph has none
    // past it… stop 2 exists (the end), so it has them too.
    const auto lines = all<vg::StrokeCmd>(f.scene);
    ASSERT_FALSE(lines.empty());
    // Decorations are recorded in the glyph's own frame, where the path is at y 0, hence -5.6 and
    // not 94.4. Index 0 is the underline.
    const Rect strike = box(lines[1]->path);
    EXPECT_NEAR(strike.x0, 0, 1e-9);
    EXPECT_NEAR(strike.x1, 20, 1e-6);
    EXPECT_NEAR(strike.y0, -0.28 * 20, 1e-9);
    EXPECT_NEAR(lines[1]->style.width, std::max(0.06 * 20, 0.5), 1e-12);

    // The factor is above zero, so a scale need not be exactly 0 for its glyphs to be dropped.
    for (auto& r : t.content.paragraphs[0].runs) r.scale_x = 0.005;  // too narrow to draw
    f.draw(t, false);
    EXPECT_TRUE(all<vg::GlyphRunCmd>(f.scene).empty());
}

TEST(PointTextDrawing, CaretIsOneDevicePixelAtEveryZoomAndNeedsALayout) {
    Fixture f;
    document::TextObject t = f.text("ABAB", 20);
    t.xform = Affine::translate(50, 60);
    f.draw(t, true, 2);
    EXPECT_TRUE(f.scene.empty()) << "not laid out yet: nothing, not even the caret";

    t.relayout(f.fonts, f.embedded);
    ASSERT_TRUE(t.layout);
    for (const double zoom : {0.5, 1.0, 3.0}) {
        const Affine view = Affine::scale(zoom);
        f.draw(t, true, 2, 0, 0, view);
        EXPECT_FALSE(all<vg::GlyphRunCmd>(f.scene).empty());
        const auto caret = f.strokes(kBlue);
        ASSERT_EQ(caret.size(), 1u);
        EXPECT_EQ(caret[0]->style.width, 1.0);
        // The caret's geometry is already in device pixels, so no transform is left that could
        // thicken its stroke with the zoom.
        EXPECT_EQ(caret[0]->transform, Affine::identity());
        const auto at = t.layout->caret_at(2);
        // The text's own transform applies first, then the view. With stop 2 at x 20, zoom 3 puts
        // the caret at 3 × (50 + 20) = 210.
        const Point top = (view * t.xform).apply({at->x, at->top});
        EXPECT_NEAR(box(caret[0]->path).x0, top.x, 1e-9);
        EXPECT_NEAR(box(caret[0]->path).y0, top.y, 1e-9);
        EXPECT_NEAR(box(caret[0]->path).height(), at->height * zoom, 1e-9);
    }
}

TEST(PointTextDrawing, SelectionStopsAtEachLinesLastStop) {
    Fixture f;
    document::TextObject t = f.text("AB", 20);
    // The paragraph break takes up a position: the first line has 0 to 2 and the second 3 to 7.
    // Selecting 1 to 5 therefore covers x 10 to 20 on the first line and 0 to 20 on the second.
    t.content.paragraphs.push_back(f.text("ABAB", 20).content.paragraphs[0]);
    t.relayout(f.fonts, f.embedded);
    ASSERT_EQ(t.layout->lines.size(), 2u);
    f.draw(t, true, 5, 1, 5);
    std::vector<Rect> sel;
    for (const vg::FillCmd* c : all<vg::FillCmd>(f.scene))
        if (std::get<vg::Color>(c->paint) == kSel) sel.push_back(box(c->path));
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_NEAR(sel[0].x0, 10, 1e-9);
    EXPECT_NEAR(sel[0].x1, 20, 1e-9) << "up to the first line's last stop, not past the break";
    EXPECT_NEAR(sel[1].x0, 0, 1e-9);
    EXPECT_NEAR(sel[1].x1, 20, 1e-9);
    // The selection is painted before the text.
    EXPECT_EQ(scene_test::kinds(f.scene).front(), "fill");
}
