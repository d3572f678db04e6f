// Editing marks: selections, carets and misspelling zigzags over laid-out text, formatting marks,
// path anchors and star knobs.
#include <gtest/gtest.h>

#include <cmath>

#include "model/document_object.h"
#include "model/document_shape.h"
#include "render/scene_build.h"
#include "render/scene_test_util.h"
#include "text/laid_out.h"

namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;
using scene_test::all;
using scene_test::box;
using scene_test::rgba;

const vg::Color kSel = rgba(40, 120, 230, 70);
const vg::Color kBlue = rgba(40, 120, 230);
const vg::Color kWhite = rgba(255, 255, 255);

// A line starting at `start` with one stop per position, 5 points apart from x0.
text_layout::LineData line(std::uint32_t start, std::uint32_t count, double baseline, double ascent = 8,
                       double descent = 3, double x0 = 0) {
    text_layout::LineData l;
    l.start = start;
    l.baseline = baseline;
    l.ascent = ascent;
    l.descent = descent;
    for (std::uint32_t i = 0; i < count; ++i) l.stops.push_back({start + i, x0 + 5.0 * i});
    return l;
}

text_layout::LaidOut laid(std::vector<text_layout::LineData> lines, double width = 100) {
    text_layout::LaidOut lo;
    for (auto& l : lines) lo.lines.push_back(std::move(l));
    lo.width = width;
    return lo;
}

// The x positions of a zigzag's points.
std::vector<double> xs(const geom::BezPath& p) {
    std::vector<double> out;
    for (const geom::PathEl& el : p.elements()) out.push_back(el.p[0].x);
    return out;
}

struct Guard {  // leaves the blink flag as every test expects it
    ~Guard() { scene_build::set_caret_visible(true); }
};

}  // namespace

TEST(TextMarks, SelectionOverTwoLinesMakesTwoRectangles) {
    // "AAAAA" soft-wrapped after 5: line 0 has positions 0..5, line 1 positions 5..10.
    const auto lo = laid({line(0, 6, 10), line(5, 6, 25)});
    vg::Scene s;
    const Affine m = Affine::translate(7, 9);
    scene_build::draw_laid_selection(s, lo.lines, m, 2, 8);
    const auto fills = all<vg::FillCmd>(s);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->transform, m);
    EXPECT_EQ(std::get<vg::Color>(fills[0]->paint), kSel);
    EXPECT_EQ(box(fills[0]->path), Rect(10, 2, 25, 13)) << "to the next line's start stop";
    EXPECT_EQ(box(fills[1]->path), Rect(0, 17, 15, 28));

    s.reset();  // a selection ending at the second line's start paints only the first
    scene_build::draw_laid_selection(s, lo.lines, m, 2, 5);
    EXPECT_EQ(all<vg::FillCmd>(s).size(), 1u);
}

TEST(TextMarks, CaretOnlyWhileTheBlinkShowsIt) {
    Guard g;
    const auto lo = laid({line(0, 6, 10), line(5, 6, 25)});
    vg::Scene s;
    scene_build::set_caret_visible(true);
    scene_build::draw_laid_caret(s, lo, {}, 10, 3, 7);
    ASSERT_EQ(all<vg::StrokeCmd>(s).size(), 1u);
    const vg::StrokeCmd& caret = *all<vg::StrokeCmd>(s)[0];
    EXPECT_EQ(caret.style.width, 1.2);
    EXPECT_EQ(caret.style.cap, vg::Cap::Round);
    EXPECT_EQ(std::get<vg::Color>(caret.paint), kBlue);
    const auto at_end = lo.caret_at(10);
    ASSERT_TRUE(at_end);
    EXPECT_EQ(box(caret.path), Rect(at_end->x, at_end->top, at_end->x, at_end->top + at_end->height));
    EXPECT_EQ(at_end->x, 25) << "the end of the text is the last stop of the last line";
    EXPECT_EQ(all<vg::FillCmd>(s).size(), 2u);

    s.reset();
    scene_build::set_caret_visible(false);
    scene_build::draw_laid_caret(s, lo, {}, 10, 3, 7);
    EXPECT_TRUE(all<vg::StrokeCmd>(s).empty());
    EXPECT_EQ(all<vg::FillCmd>(s).size(), 2u) << "the selection is still drawn";

    s.reset();  // no lines: nothing at all
    scene_build::set_caret_visible(true);
    scene_build::draw_laid_caret(s, laid({}), {}, 0, 0, 3);
    EXPECT_TRUE(s.empty());
}

TEST(TextMarks, MisspellingZigzags) {
    // Descent 4: the zigzag's centre is at baseline + 2.5 + 0.5.
    const auto lo = laid({line(0, 21, 10, 8, 4)});
    struct Case {
        std::pair<std::size_t, std::size_t> range;
        std::size_t caret;
        std::vector<double> xs;  // empty: not drawn
    };
    // Position p sits at x = 5p; a range 6 points wide needs stops 6 apart, so widths are set by
    // giving a line with 1-point stops below.
    const Case cases[] = {
        {{2, 4}, 10, {10, 12.5, 15, 17.5, 20}},
        {{2, 4}, 2, {}},  // the caret touches the start
        {{2, 4}, 4, {}},  // or the end
        {{2, 4}, 3, {}},
        {{4, 2}, 10, {}},  // empty range
    };
    for (const Case& c : cases) {
        vg::Scene s;
        const std::pair<std::size_t, std::size_t> ranges[] = {c.range};
        scene_build::draw_laid_misspellings(s, lo.lines, {}, ranges, c.caret);
        const auto strokes = all<vg::StrokeCmd>(s);
        if (c.xs.empty()) {
            EXPECT_TRUE(strokes.empty()) << c.range.first << " caret " << c.caret;
            continue;
        }
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(xs(strokes[0]->path), c.xs);
        EXPECT_EQ(std::get<vg::Color>(strokes[0]->paint), rgba(216, 40, 40));
        EXPECT_EQ(strokes[0]->style.width, 1.0);
        const auto& els = strokes[0]->path.elements();
        EXPECT_EQ(els[0].p[0].y, 13);
        EXPECT_NEAR(els[1].p[0].y, 13 - 1.1, 1e-12);
        EXPECT_NEAR(els[2].p[0].y, 13 + 1.1, 1e-12);
    }

    // 6 points wide: segments of 2.5, 2.5 and 1; 1 point wide: a single one.
    text_layout::LineData fine;
    fine.baseline = 10;
    fine.ascent = 8;
    fine.descent = 1;
    for (std::uint32_t i = 0; i <= 10; ++i) fine.stops.push_back({i, double(i)});
    const auto lo_fine = laid({fine});
    for (const auto& [range, expect] :
         {std::pair{std::pair<std::size_t, std::size_t>{1, 7}, std::vector<double>{1, 3.5, 6, 7}},
          std::pair{std::pair<std::size_t, std::size_t>{1, 2}, std::vector<double>{1, 2}}}) {
        vg::Scene s;
        const std::pair<std::size_t, std::size_t> ranges[] = {range};
        scene_build::draw_laid_misspellings(s, lo_fine.lines, {}, ranges, 0);
        ASSERT_EQ(all<vg::StrokeCmd>(s).size(), 1u);
        EXPECT_EQ(xs(all<vg::StrokeCmd>(s)[0]->path), expect);
        EXPECT_EQ(all<vg::StrokeCmd>(s)[0]->path.elements()[0].p[0].y, 10 + 1 + 0.5);
    }
}

TEST(FormattingMarks, DotsArrowsParagraphMarksAndPageBreaks) {
    struct Case {
        double ascent, radius, head;
    };
    for (const Case c : {Case{8, 0.6, 1.5}, Case{30, 1.5, 3.5}}) {
        // "A B\tC" then "AB" on a new page; the first paragraph soft-wraps after "A ".
        document::ParagraphText f;
        f.frame.inset = 2;
        f.xform = Affine::translate(100, 100);
        f.content = richtext::RichText::plain("A B\tC", 0, 10, scene_test::kBlack);
        f.content.paragraphs.push_back(richtext::RichText::plain("AB", 0, 10, scene_test::kBlack).paragraphs[0]);
        ASSERT_EQ(f.content.paragraphs.size(), 2u);
        f.content.paragraphs[1].style.page_break_before = true;
        f.content.paragraphs[0].style.page_break_before = true;  // at position 0: no line
        // Line 0: positions 0..2 (soft wrap); line 1: 2..5; line 2: 6..8.
        text_layout::LineData l0 = line(0, 3, 20, c.ascent), l1 = line(2, 4, 40, c.ascent), l2 = line(6, 3, 60, c.ascent);
        f.layout = std::make_shared<const text_layout::LaidOut>(laid({l0, l1, l2}, 90));
        vg::Scene s;
        const Affine view = Affine::scale(2);
        scene_build::draw_invisibles(s, f, view);
        const Affine m = view * f.xform * Affine::translate(2, 2 + f.content_dy());
        const vg::Color ink = rgba(90, 140, 200, 170);
        for (const vg::Command& cmd : s.commands())
            std::visit([&](const auto& k) {
                if constexpr (requires { k.paint; }) {
                    EXPECT_EQ(std::get<vg::Color>(k.paint), ink);
                    EXPECT_EQ(k.transform, m);
                }
            }, cmd);
        const auto fills = all<vg::FillCmd>(s);
        const auto strokes = all<vg::StrokeCmd>(s);
        // Fills: the space dot on line 0, the bowls of the two paragraph marks (lines 1 and 2).
        ASSERT_EQ(fills.size(), 3u);
        const Rect dot = box(fills[0]->path);
        EXPECT_NEAR(dot.center().x, 7.5, 1e-9);
        EXPECT_NEAR(dot.center().y, 20 - 0.28 * c.ascent, 1e-9);
        EXPECT_NEAR(dot.width() / 2, c.radius, 1e-9);
        // Strokes: the tab's shaft and head on line 1, two stems per paragraph mark, one dashed line.
        ASSERT_EQ(strokes.size(), 3u + 2 + 2 + 1);
        const double ya = 40 - 0.3 * c.ascent;
        EXPECT_EQ(box(strokes[0]->path), Rect(5 + 1.5, ya, 10 - 1.5, ya));
        const Rect head = box(strokes[1]->path);
        EXPECT_NEAR(head.width(), c.head, 1e-9);
        EXPECT_NEAR(head.height(), c.head, 1e-9);
        // Line 0 ends in a soft wrap: no paragraph mark there; its stems start on line 1.
        EXPECT_NEAR(box(strokes[3]->path).y1, 40, 1e-9);
        const auto& dashed = *strokes.back();
        EXPECT_EQ(dashed.style.dashes, (std::vector<double>{4, 3}));
        EXPECT_EQ(box(dashed.path), Rect(0, 60 - c.ascent - 1, 90, 60 - c.ascent - 1));
    }
}

TEST(FormattingMarks, GroupsAreWalkedAndFramesWithoutLayoutDrawNothing) {
    document::ParagraphText f;
    f.content = richtext::RichText::plain("A", 0, 10, scene_test::kBlack);
    vg::Scene s;
    scene_build::draw_invisibles(s, f, {});
    EXPECT_TRUE(s.empty());
    f.layout = std::make_shared<const text_layout::LaidOut>(laid({line(0, 2, 10)}));
    document::Group g;
    g.children = {document::Object(f), document::Object(document::VectorPath::rect({0, 0}, {5, 5}, {}, {}, 1))};
    document::Group outer;
    outer.children = {document::Object(g)};
    scene_build::walk_invisibles(s, document::Object(outer), {});
    EXPECT_EQ(all<vg::FillCmd>(s).size(), 1u) << "the paragraph mark's bowl of the nested frame";
}

TEST(EditingOverlays, AnchorsHandlesAndTheirSelection) {
    document::VectorPath p;
    p.anchors = {{{10, 10}, Point{5, 5}, Point{15, 5}}, {{40, 10}}};
    p.subpaths = {{{{70, 70}}}};
    vg::Scene s;
    const Affine view = Affine::scale(2);
    const std::size_t selected[] = {2};  // the subpath's anchor
    scene_build::draw_anchors_sel(s, p, selected, view);
    const auto fills = all<vg::FillCmd>(s);
    const auto strokes = all<vg::StrokeCmd>(s);
    // Two handle dots and three squares; two handle lines and three square outlines.
    ASSERT_EQ(fills.size(), 5u);
    ASSERT_EQ(strokes.size(), 5u);
    EXPECT_EQ(box(strokes[0]->path), Rect(10, 10, 20, 20));
    EXPECT_NEAR(box(fills[0]->path).width(), 6, 1e-9);  // radius 3 device px
    EXPECT_EQ(box(fills[2]->path), Rect(17, 17, 23, 23));
    EXPECT_EQ(std::get<vg::Color>(fills[2]->paint), kWhite);
    EXPECT_EQ(std::get<vg::Color>(fills[3]->paint), kWhite);
    EXPECT_EQ(box(fills[4]->path), Rect(137, 137, 143, 143));
    EXPECT_EQ(std::get<vg::Color>(fills[4]->paint), kBlue);
    for (const vg::FillCmd* f : fills) EXPECT_EQ(f->transform, Affine::identity());
}

TEST(EditingOverlays, StarKnobsAndTheMultipleSelectionBox) {
    document::LiveShape star;
    star.kind = document::LiveShapeKind::Star;
    star.center = {100, 100};
    star.radius = 50;
    star.count = 5;
    star.ratio = 0.5;
    vg::Scene s;
    scene_build::draw_shape_knobs(s, star, {});
    const auto knobs = all<vg::FillCmd>(s);
    ASSERT_EQ(knobs.size(), 5u);
    const auto v = star.vertices();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(box(knobs[i]->path).center().x, v[2 * i + 1].x, 1e-9);
        EXPECT_NEAR(box(knobs[i]->path).width(), 7.2, 1e-9);
    }
    for (auto kind : {document::LiveShapeKind::Polygon, document::LiveShapeKind::Rect}) {
        document::LiveShape other = star;
        other.kind = kind;
        vg::Scene t;
        scene_build::draw_shape_knobs(t, other, {});
        EXPECT_TRUE(t.empty());
    }

    s.reset();
    scene_build::draw_box(s, {1, 2, 3, 4}, Affine::scale(3));
    const auto strokes = all<vg::StrokeCmd>(s);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->style.dashes, (std::vector<double>{4, 3}));
    EXPECT_EQ(strokes[0]->transform, Affine::scale(3));
}
