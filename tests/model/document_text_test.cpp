/*
 * Checks how a point text object reads and changes its runs, lays itself out, turns its baseline
 * into a path and finds the caret under a point. Relayout fills in width, ascent and descent, and
 * the baseline and caret depend on it having run. Text on a path is measured in a different way
 * from free text and keeps no layout. Tests that need exact numbers hold a FixedLayout for as long
 * as they run, while those that need real shaping load DejaVu Sans and skip if it is missing.
 */
#include "model/document_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_layout.h"
#include "text/text_layout.h"

#include "text/text.h"

using document::TextObject;
using geom::Affine;
using geom::Point;

namespace {

richtext::TextRun run(const std::string& text, double size) {
    richtext::TextRun r;
    r.text = text;
    r.size = size;
    return r;
}

// "ab" in 10 pt and 20 pt, then "cde" in 8 pt.
TextObject sample() {
    // The three runs differ in size, so a rule that uses only the first run can be told from one
    // that looks at them all.
    TextObject t;
    richtext::Paragraph p1;
    p1.runs = {run("a", 10), run("b", 20)};
    richtext::Paragraph p2;
    p2.runs = {run("cde", 8)};
    t.content.paragraphs = {p1, p2};
    return t;
}

}  // namespace

TEST(PointText, GettersUseTheFirstRunOrDefaults) {
    TextObject t = sample();
    // Only the first run is changed, so the getters must be reading that one.
    t.content.paragraphs[0].runs[0].font = 4;
    t.content.paragraphs[0].runs[0].color = color::Hsva::from_srgb(1, 2, 3);
    EXPECT_EQ(t.font(), 4u);
    EXPECT_EQ(t.size(), 10);
    EXPECT_EQ(t.color(), color::Hsva::from_srgb(1, 2, 3));
    // Runs are joined directly and paragraphs with a line break, which counts as one character.
    EXPECT_EQ(t.text(), "ab\ncde");

    // No paragraph, or a first paragraph without runs (even with runs later): the defaults.
    TextObject empty;
    TextObject first_bare = sample();
    // The second paragraph still has a run of size 8, but the size reported is the default 16: the
    // getters do not search on for a later run.
    first_bare.content.paragraphs[0].runs.clear();
    for (const TextObject* o : {&empty, &first_bare}) {
        EXPECT_EQ(o->font(), 0u);
        EXPECT_EQ(o->size(), 16);
        EXPECT_EQ(o->color(), document::paint_srgb(20, 20, 20));
    }
}

TEST(PointText, SettersReachEveryRun) {
    TextObject t = sample();
    t.content.paragraphs.push_back(richtext::Paragraph{});  // no runs: left alone
    // Setting a font has to clear a run's embedded font as well, which the loop below checks.
    t.content.paragraphs[1].runs[0].embedded = 2;
    t.set_bold(true);
    t.set_italic(true);
    t.set_underline(true);
    t.set_font(5);
    t.set_size(13);
    t.set_color(color::Hsva::from_srgb(9, 9, 9));
    for (const richtext::Paragraph& p : t.content.paragraphs)
        for (const richtext::TextRun& r : p.runs) {
            EXPECT_TRUE(r.bold && r.italic && r.underline);
            EXPECT_EQ(r.font, 5u);
            EXPECT_FALSE(r.embedded);
            EXPECT_EQ(r.size, 13);
            EXPECT_EQ(r.color, color::Hsva::from_srgb(9, 9, 9));
        }
    EXPECT_TRUE(t.content.paragraphs[2].runs.empty());
}

TEST(PointText, BaselineAsPath) {
    TextObject t = sample();
    EXPECT_FALSE(t.baseline_owned());  // width 0
    t.width = 40;
    t.ascent = 6;
    // The baseline runs from (0, 6) to (40, 6) in the text's own space, as the ascent is the
    // distance down to it. A quarter turn maps (x, y) to (-y, x), giving (-6, 0) and (-6, 40), and
    // the shift by (100, 50) gives (94, 50) and (94, 90).
    t.xform = Affine::translate(100, 50) * Affine::rotate(std::numbers::pi / 2);
    const auto b = t.baseline_owned();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->anchors.size(), 2u);
    EXPECT_NEAR(b->anchors[0].point.x, 94, 1e-9);
    EXPECT_NEAR(b->anchors[0].point.y, 50, 1e-9);
    EXPECT_NEAR(b->anchors[1].point.x, 94, 1e-9);
    EXPECT_NEAR(b->anchors[1].point.y, 90, 1e-9);
    EXPECT_FALSE(b->anchors[0].handle_in || b->anchors[0].handle_out);
    // The path is open and not drawn, although a stroke colour and width are filled in.
    EXPECT_FALSE(b->closed || b->stroke_on || b->fill || b->shape);
    EXPECT_EQ(b->stroke, document::paint_srgb(30, 30, 30));
    EXPECT_EQ(b->stroke_width, 1.0);
    EXPECT_TRUE(b->scale_gradient);
    EXPECT_EQ(b->seq, 0u);

    // Text on a path: its own path.
    t.path = b;
    // The name tells the stored path from one newly built out of width and ascent, which would not
    // carry it.
    t.path->name = "own";
    EXPECT_EQ(t.baseline_owned()->name, "own");
    // A NaN width counts as no width. The stored path is removed as well, since it would otherwise
    // be the one returned.
    t.width = NAN;
    t.path.reset();
    EXPECT_FALSE(t.baseline_owned());
}

// Making the baseline a path leaves the transform as it is and moves its scale into the run sizes.
// With scale 2 the first run's 10 becomes 20 and every run gets that size, instead of 20, 40 and
// 16. A transform that is singular or not finite still yields a path but leaves the sizes alone.
TEST(PointText, MaterializeBaseline) {
    struct Case {
        const char* name;
        Affine xform;
        double width;
        bool on_path;
        // Whether there is a path afterwards, so it is also true for text that had one from the
        // start.
        bool becomes_path;
        std::vector<double> sizes;  // of the runs afterwards
    } cases[] = {
        {"scaled by 2: every run twice the first run's size", Affine::scale(2), 30, false, true, {20, 20, 20}},
        {"singular: sizes stay", Affine::scale(0, 3), 30, false, true, {10, 20, 8}},
        {"not a number: sizes stay", Affine{NAN, 0, 0, 1, 0, 0}, 30, false, true, {10, 20, 8}},
        {"no width: nothing", Affine::scale(2), 0, false, false, {10, 20, 8}},
        {"already on a path: nothing", Affine::scale(2), 30, true, true, {10, 20, 8}},
    };
    for (const Case& c : cases) {
        TextObject t = sample();
        t.xform = c.xform;
        t.width = c.width;
        t.ascent = 4;
        if (c.on_path) t.path = document::VectorPath{};
        // Taken before the call, because the result must equal the baseline as it was then, or the
        // path the text already had.
        const std::optional<document::VectorPath> before = c.on_path ? t.path : t.baseline_owned();
        t.materialize_baseline();
        EXPECT_EQ(t.path.has_value(), c.becomes_path) << c.name;
        // NaN coordinates compare unequal to themselves: compare only finite placements.
        if (c.xform.is_finite()) {
            if (c.becomes_path) {
                EXPECT_EQ(t.path, before) << c.name;
            }
            EXPECT_EQ(t.xform, c.xform) << c.name;
        }
        std::vector<double> sizes;
        for (const auto& p : t.content.paragraphs)
            for (const auto& r : p.runs) sizes.push_back(r.size);
        EXPECT_EQ(sizes, c.sizes) << c.name;
    }
}

TEST(PointText, RelayoutMeasuresTheLayout) {
    test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;
    TextObject t = sample();  // lines "ab" at 10 pt (stops 0, 5, 10) and "cde" at 8 pt (0, 4, 8, 12)
    t.relayout(fonts, {});
    ASSERT_TRUE(t.layout);
    EXPECT_EQ(t.layout->lines.size(), 2u);
    // The widest line decides: three letters of 4 make 12, against two of 5 in the first line.
    EXPECT_EQ(t.width, 12);
    // Ascent and descent come from the first line: 7.5 + 2.5 = 10, its size, and not the 8 of the
    // second.
    EXPECT_EQ(t.ascent, 7.5);
    EXPECT_EQ(t.descent, 2.5);

    TextObject empty;
    empty.relayout(fonts, {});
    EXPECT_EQ(empty.width, 0);
    // Text without runs is measured at the default size of 16, split into 12.8 and 3.2. The width
    // is 0, so there is no baseline to turn into a path.
    EXPECT_EQ(empty.ascent, 12.8);
    EXPECT_EQ(empty.descent, 3.2);
    EXPECT_FALSE(empty.baseline_owned());
    empty.materialize_baseline();
    EXPECT_FALSE(empty.path);
}

TEST(PointText, RelayoutOnAPathKeepsMeasuresWithoutFont) {
    test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;  // no faces: font 0 cannot be read
    TextObject t = sample();
    t.path = document::VectorPath{};
    t.width = 3;
    t.ascent = 2;
    t.descent = 1;
    // A layout left from before the text went onto a path must be dropped, even though the
    // measures cannot be renewed.
    t.layout = std::make_shared<const text_layout::LaidOut>();
    t.relayout(fonts, {});
    EXPECT_FALSE(t.layout);
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.ascent, 2);
    EXPECT_EQ(t.descent, 1);
}

TEST(PointText, RelayoutOnAPathMeasuresTheWholeTextInTheFirstRunsFont) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", path, 0}, text::FontFace{"Missing", "/nonexistent.ttf", 0}});
    const std::optional<text::FontData> fd = fonts.font_data(0);
    if (!fd) GTEST_SKIP() << "DejaVu Sans is not installed";
    TextObject t = sample();  // first run 10 pt; later runs' sizes play no part
    t.path = document::VectorPath{};
    t.relayout(fonts, {});
    // The whole text, line break included, is shaped as one run in the first run's font and size,
    // so the expected values come from the same call.
    const text::ShapedRun whole = text::layout(*fd, "ab\ncde", 10.0f);
    EXPECT_GT(whole.advance, 0);
    EXPECT_EQ(t.width, whole.advance);
    EXPECT_EQ(t.ascent, whole.ascent);
    EXPECT_EQ(t.descent, whole.descent);
    EXPECT_FALSE(t.layout);

    // A first run in an unreadable face keeps the last measurements.
    t.set_font(1);
    // At size 40 a new measurement would give a clearly different width, so an unchanged one shows
    // that the old values were kept.
    t.set_size(40);
    t.relayout(fonts, {});
    EXPECT_EQ(t.width, whole.advance);
}

// Relayout may skip the work only if nothing that affects the result has changed. Besides the text
// and sizes that includes the global kerning switch, which no field of the object shows.
TEST(PointText, RelayoutKeepsALayoutThatStillHolds) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const text::FontLibrary fonts({text::FontFace{"DejaVu Sans", path, 0}});
    if (!fonts.font_data(0)) GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Case {
        const char* what;
        void (*change)(TextObject&);
        bool laid_out_again;
    };
    const Case cases[] = {
        {"nothing changed", [](TextObject&) {}, false},
        {"a letter typed", [](TextObject& t) { t.content.paragraphs[1].runs[0].text += "f"; }, true},
        {"a new size", [](TextObject& t) { t.set_size(30); }, true},
        {"the layout dropped", [](TextObject& t) { t.layout.reset(); }, true},
        {"kerning switched", [](TextObject&) { text::KERNING = !text::KERNING; }, true},
    };
    const bool kerning = text::KERNING;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextObject t = sample();
        t.relayout(fonts, {});
        ASSERT_TRUE(t.layout && t.layout_memo);
        // Kept from before the change: a different memo after relayout means the text was laid out
        // again.
        const auto memo = t.layout_memo;
        c.change(t);
        // The copy loses both layout and memo, so it has to be laid out from scratch. It serves as
        // the reference the reused layout must equal.
        TextObject fresh = t;
        fresh.layout.reset();
        fresh.layout_memo.reset();
        fresh.relayout(fonts, {});
        t.relayout(fonts, {});
        // Restored before the checks, since a failing ASSERT leaves the test at once and would
        // carry the switched setting into later tests.
        text::KERNING = kerning;
        EXPECT_EQ(t.layout_memo != memo, c.laid_out_again);
        ASSERT_TRUE(t.layout);
        EXPECT_EQ(*t.layout, *fresh.layout) << "the layout is the one a fresh layout gives";
        EXPECT_EQ(t.width, fresh.width);
        EXPECT_EQ(t.ascent, fresh.ascent);
    }
}

TEST(PointText, CaretAtPoint) {
    test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;
    TextObject t = sample();
    t.xform = Affine::translate(100, 50);
    EXPECT_FALSE(t.caret_at_point(fonts, {}, {100, 50}));  // never laid out
    t.relayout(fonts, {});
    struct Case {
        Point page;
        std::size_t pos;
    } cases[] = {
        {{100, 50}, 0}, {{107.6, 55}, 2}, {{107.4, 55}, 1}, {{103, 62}, 4}, {{500, 62}, 6}, {{0, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(t.caret_at_point(fonts, {}, c.page), c.pos) << c.page.x << "," << c.page.y;

    // A transform without an inverse puts the caret nowhere.
    for (Affine bad : {Affine::scale(0), Affine{1, 0, 0, 1, NAN, 0}, Affine{INFINITY, 0, 0, 1, 0, 0}}) {
        // The layout from above is still in place, so the transform alone decides that there is no
        // caret.
        t.xform = bad;
        EXPECT_FALSE(t.caret_at_point(fonts, {}, {1, 1}));
    }
}

