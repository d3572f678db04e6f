/*
 * Checks how text frames are laid out around the objects near them, on bare object lists, whole
 * pages and text-wrap groups. The helpers build text whose widths can be worked out by hand, so
 * the first tests can state where lines start. The later tests change objects in place, run the
 * page pass again and compare the layouts and outlines it kept with ones computed from the edited
 * objects. Kerning and wrap looseness live outside the page and are written by the page pass, so a
 * direct layout call that should match a page comes after that pass.
 */
#include "flow/document_frame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "flow_fixtures.h"
#include <string>

#include "editing/para_edit.h"
#include "flow/document_wrap.h"
#include "font_builder.h"
#include "text/text.h"
#include "text/text_layout.h"

using document::Document;
using document::FrameKind;
using document::Group;
using document::ImageObject;
using document::Object;
using document::ParagraphText;
using document::TableObject;
using document::TextObject;
using document::WrapOutline;
using geom::Affine;
using text_layout::LaidOut;
using text_layout::LineRef;
using text_layout::Margins;

namespace {

using flow_test::image;

// Text in an embedded square face: 'A' and 'B' advance half the size, a space a quarter;
// at size 10 a line is 12 high.
struct Fonts {
    text::FontLibrary library;
    std::vector<text::FontData> embedded{[] {
        fontfix::FontRecipe s;
        s.glyphs = fontfix::basic_glyphs();
        return text::FontData::from_bytes(fontfix::build_font(s), 0);
    }()};
};

richtext::TextRun run(std::string text) {
    richtext::TextRun r;
    r.text = std::move(text);
    r.size = 10;
    r.embedded = 0;
    return r;
}

// Each paragraph is one run of words in the pattern ABBA, AB, AB. With the space after each they
// are 22.5 + 12.5 + 12.5 = 47.5 wide at size 10, so 30 words come to 475 and need at least three
// lines in a 200 wide frame.
richtext::RichText words(int paragraphs, int per_paragraph) {
    richtext::RichText rt;
    for (int p = 0; p < paragraphs; ++p) {
        std::string t;
        for (int w = 0; w < per_paragraph; ++w) t += w % 3 == 0 ? "ABBA " : "AB ";
        richtext::Paragraph para;
        para.runs.push_back(run(t));
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

// The frame has no layout yet; a relayout call has to fill it in before a test may dereference it.
// The Page kind makes it a body frame, and tests that want a text box overwrite the kind.
ParagraphText body_frame(double width, richtext::RichText content, std::uint32_t seq) {
    ParagraphText f;
    f.frame.kind = FrameKind::Page{width};
    f.content = std::move(content);
    f.seq = seq;
    return f;
}


// The x where each line's text starts, by the line's top.
std::vector<std::pair<double, double>> starts(const LaidOut& lo) {
    std::vector<std::pair<double, double>> out;
    for (const LineRef l : lo.lines) out.push_back({l.top(), l.stops().front().x});
    return out;
}

// Lines whose top is above `until` start at `x`, the others at 0; both kinds occur unless
// `until` is 0.
void expect_starts(const LaidOut& lo, double until, double x) {
    ASSERT_GT(lo.lines.size(), 5u);
    bool any_beside = false, any_below = false;
    for (auto [top, start] : starts(lo)) {
        // Strictly above: with `until` 46, a line whose top is at 36 counts as beside the
        // obstacle, one at 48 as below it.
        const bool beside = top < until;
        EXPECT_NEAR(start, beside ? x : 0.0, 1e-9) << "line at " << top;
        (beside ? any_beside : any_below) = true;
    }
    // Without these two checks, text too short to get past the obstacle, or with every line below
    // it, would pass unnoticed.
    EXPECT_TRUE(any_below);
    if (until > 0) {
        EXPECT_TRUE(any_beside);
    }
}

// The result is dereferenced unchecked, so `i` must name a ParagraphText.
const ParagraphText& frame_at(const Document& doc, std::size_t i) { return *doc.objects[i].get_if<ParagraphText>(); }

}  // namespace

TEST(FrameRelayout, PlainLayoutAtTheTextWidth) {
    Fonts f;
    ParagraphText box;
    box.frame.kind = FrameKind::Box{100};
    box.frame.inset = 8;
    box.content = words(1, 20);
    document::relayout(box, f.library, f.embedded);
    ASSERT_TRUE(box.layout);
    // The inset comes off both sides: 100 - 2 × 8 = 84 is the width left for the text, and the
    // same 16 is added to the layout's height further down.
    EXPECT_EQ(box.layout->width, 84);
    EXPECT_EQ(*box.layout, text_layout::layout(box.content, f.library, f.embedded, 84));
    // The frame's height now follows its layout.
    EXPECT_EQ(box.content_height(), 16 + box.layout->height);
}

TEST(FrameRelayout, BodyFramesFlowAroundThePageWithSixPointsToSpare) {
    Fonts f;
    Document page;
    page.objects = {Object(image(0, 0, 40, 40, 1)), Object(body_frame(200, words(3, 30), 2))};
    document::relayout_doc_body(page, f.library, f.embedded);
    // Lines whose band reaches above 40 + 6 start at 40 + 6.
    expect_starts(*frame_at(page, 1).layout, 46, 46);

    // Only the list of excluded seqs changes, not the image or the frame, and the layout from the
    // pass before must still be replaced.
    page.body_no_wrap = {1};
    document::relayout_doc_body(page, f.library, f.embedded);
    expect_starts(*frame_at(page, 1).layout, 0, 0);

    // Only body frames wrap; a text box beside the image does not.
    page.body_no_wrap.clear();
    // The box lies at the same place as the body frame. To the body frame it is now an obstacle as
    // well, so only the box's own lines are checked.
    ParagraphText box = body_frame(200, words(3, 30), 3);
    box.frame.kind = FrameKind::Box{200};
    page.objects.push_back(Object(box));
    document::relayout_doc_body(page, f.library, f.embedded);
    expect_starts(*frame_at(page, 2).layout, 0, 0);
}

// Obstacles are taken into a frame's coordinates through the inverse of its transform. A scale of
// 0 has no inverse, and NaN or infinite entries give none that can be used. Such a frame is still
// laid out, at its full width of 200, as if nothing stood around it.
TEST(FrameRelayout, AFrameWithoutAnInverseFlowsAroundNothing) {
    Fonts f;
    for (const Affine& xform : {Affine::scale(0), Affine{NAN, 0, 0, 1, 0, 0}, Affine::translate(INFINITY, 0)}) {
        Document page;
        ParagraphText body = body_frame(200, words(2, 30), 2);
        body.xform = xform;
        page.objects = {Object(image(0, 0, 40, 40, 1)), Object(body)};
        // The image is among these outlines whatever the body's transform, so the empty result
        // below comes from wrap_exclusions and not from an empty input.
        const auto outlines = document::body_obstacles_cfg(page.objects, document::body_wrap_seqs(page.objects, {}),
                                                           {}, {});
        EXPECT_TRUE(document::wrap_exclusions(frame_at(page, 1), outlines, {6, 6, 6, 6}).empty());
        document::relayout_doc_body(page, f.library, f.embedded);
        ASSERT_TRUE(frame_at(page, 1).layout);
        EXPECT_EQ(*frame_at(page, 1).layout, text_layout::layout(body.content, f.library, f.embedded, 200));
    }
}

TEST(FrameRelayout, ObstaclesInTheTextAreaNonFiniteOnesDropped) {
    ParagraphText body = body_frame(200, words(1, 1), 1);
    body.xform = Affine::translate(100, 50);
    body.frame.inset = 5;
    // In the frame's text area the square loses the translation and the inset: x runs from 100 -
    // 100 - 5 = -5 to 140 - 100 - 5 = 35, and y from 50 - 50 - 5 = -5 to 90 - 50 - 5 = 35. An
    // obstacle may thus start at negative coordinates.
    const WrapOutline square{geom::rect_path({100, 50, 140, 90}), {1, 2, 3, 4}};
    WrapOutline nan_path = square;
    // The next three outlines differ from the square in one value each: a NaN coordinate, a NaN
    // margin, an infinite coordinate. One such value is enough to drop the whole outline, and so
    // is a path with no elements.
    nan_path.path.elements_mut()[1].p[0].x = NAN;
    WrapOutline nan_margin = square;
    nan_margin.margins.left = NAN;
    WrapOutline huge = square;
    huge.path.elements_mut()[2].p[0].y = INFINITY;
    const WrapOutline empty{geom::BezPath{}, {}};
    const WrapOutline outlines[] = {nan_path, square, nan_margin, huge, empty};
    const auto obs = document::wrap_exclusions(body, outlines, {10, 0, 0, 0});
    ASSERT_EQ(obs.size(), 1u);
    // The extra margins are added to the outline's own for each side: left 1 + 10 = 11, the others
    // unchanged. The bounds include the margins, hence -5 - 11 = -16 on the left.
    EXPECT_EQ(obs[0].margins, (Margins{11, 2, 3, 4}));
    EXPECT_EQ(obs[0].bounds, (geom::Rect{-5 - 11, -5 - 2, 35 + 3, 35 + 4}));

    // Laying out around them is laying out around the one that is left.
    Fonts f;
    EXPECT_EQ(document::layout_wrapped(body, f.library, f.embedded, outlines, {10, 0, 0, 0}),
              text_layout::layout_excl(body.content, f.library, f.embedded, obs, 190, 0, false));
}

TEST(FrameRelayout, TextWrapGroupsFlowAroundTheirOwnMembersOnly) {
    Fonts f;
    Group g;
    g.seq = 3;
    g.wrap = true;
    // Inside the group these margins take the place of the page's six points: the image ends at
    // 40, so the text starts at 40 + 3 = 43.
    g.wrap_margins = {3, 3, 3, 3};
    ParagraphText inside = body_frame(200, words(3, 30), 4);
    inside.frame.kind = FrameKind::Box{200};
    g.children = {Object(image(0, 0, 40, 40, 5)), Object(inside)};
    Group plain;
    plain.seq = 6;
    plain.children = {Object(body_frame(200, words(3, 30), 7))};
    Document page;
    // An image the group's frame must not see, and a body frame in a plain group that does not wrap.
    page.objects = {Object(image(0, 0, 30, 100, 1)), Object(g), Object(plain)};
    document::relayout_doc_body(page, f.library, f.embedded);
    const ParagraphText& wrapped = *page.objects[1].get_if<Group>()->children[1].get_if<ParagraphText>();
    // Had the frame seen the page's image, which is 30 wide and 100 high, lines below 43 would
    // still be pushed to its right instead of starting at 0.
    expect_starts(*wrapped.layout, 43, 43);
    const ParagraphText& unwrapped = *page.objects[2].get_if<Group>()->children[0].get_if<ParagraphText>();
    expect_starts(*unwrapped.layout, 0, 0);
}

TEST(FrameRelayout, ListedObjectsOnly) {
    Fonts f;
    std::vector<Object> objects = {Object(image(0, 0, 40, 40, 1)), Object(body_frame(200, words(3, 30), 2))};
    // The list names the objects to flow around, not the frames to lay out: the body frame's seq 2
    // is missing from it, and the frame is laid out all the same. The six points to spare apply
    // here too, 40 + 6 = 46.
    const std::uint32_t seqs[] = {1};
    document::relayout_paragraphs(objects, seqs, f.library, f.embedded);
    expect_starts(*objects[1].get_if<ParagraphText>()->layout, 46, 46);
    document::relayout_paragraphs(objects, {}, f.library, f.embedded);  // master objects: around nothing
    expect_starts(*objects[1].get_if<ParagraphText>()->layout, 0, 0);
}

// WRAP_MIN_EM and KERNING are variables outside the page, and the page pass writes them even when
// the page holds no objects. They keep their values after the call. The second half turns both
// flags off, since a pass that could only switch them on would get through the first half.
TEST(FrameRelayout, ThePageSetsTheThreadsSettings) {
    Fonts f;
    Document page;
    page.wrap_loose = true;
    page.kerning = true;
    document::relayout_doc_body(page, f.library, f.embedded);
    EXPECT_EQ(text_layout::WRAP_MIN_EM, 7.0);
    EXPECT_TRUE(text::KERNING);
    page.wrap_loose = false;
    page.kerning = false;
    document::relayout_doc_body(page, f.library, f.embedded);
    EXPECT_EQ(text_layout::WRAP_MIN_EM, 2.0);
    EXPECT_FALSE(text::KERNING);
}

TEST(AnyLayoutMissing, FramesPointTextAndAnchorCells) {
    Fonts f;
    TableObject table;
    table.col_widths = {50, 50};
    table.cells.assign(2, std::vector<document::TableCell>(2));
    for (auto& row : table.cells)
        for (auto& c : row) c.content.paragraphs.push_back({});
    table.merge(0, 0, 0, 1);  // (0, 1) is covered from here on
    table.repair();
    TextObject point;
    point.content = words(1, 1);
    TextObject on_path = point;
    on_path.path = document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 0);
    Group g;
    g.children = {Object(table), Object(point)};
    // The cases below reach into this list by position: 2 is the group, with the table and the
    // point text as its children, and 3 is the body frame.
    std::vector<Object> objects = {Object(image(0, 0, 1, 1, 1)), Object(on_path), Object(g),
                                   Object(body_frame(100, words(1, 1), 2))};
    EXPECT_TRUE(document::any_layout_missing(objects));
    document::relayout_paragraphs_with(objects, {}, f.library, f.embedded);
    // Laid out, a merged table reports nothing missing: its covered cell holds no text to lay out.
    EXPECT_FALSE(document::any_layout_missing(objects));

    struct Case {
        const char* what;
        void (*drop)(std::vector<Object>&);
    } cases[] = {
        {"a frame", [](std::vector<Object>& o) { o[3].get_if<ParagraphText>()->layout.reset(); }},
        {"a cell in a group",
         [](std::vector<Object>& o) {
             o[2].get_if<Group>()->children[0].get_if<TableObject>()->cells[1][1].layout.reset();
         }},
        {"point text in a group",
         [](std::vector<Object>& o) { o[2].get_if<Group>()->children[1].get_if<TextObject>()->layout.reset(); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one layout alone is missing and the answer has to
        // come from that one. The cell case uses (1, 1) because the covered (0, 1) would not
        // count.
        std::vector<Object> copy = objects;
        c.drop(copy);
        EXPECT_TRUE(document::any_layout_missing(copy)) << c.what;
    }
    EXPECT_FALSE(document::any_layout_missing(std::vector<Object>{Object(on_path)}));  // text on a path never counts
}

TEST(FrameRelayout, AnUnchangedPageKeepsItsLayouts) {
    Fonts f;
    Document page;
    TableObject table;
    table.col_widths = {60, 60};
    table.cells.assign(2, std::vector<document::TableCell>(2));
    for (auto& row : table.cells)
        for (auto& c : row) c.content = words(1, 3);
    table.repair();
    // At x 300 the table and the point text lie clear of the body frame, which ends at 200, so
    // they take no room from its lines.
    table.xform = Affine::translate(300, 0);
    TextObject point;
    point.content = words(2, 4);
    point.xform = Affine::translate(300, 100);
    page.objects = {Object(image(0, 0, 40, 40, 1)), Object(body_frame(200, words(6, 30), 2)), Object(table),
                    Object(point)};
    document::relayout_doc_body(page, f.library, f.embedded);
    const Document before = page;
    document::relayout_doc_body(page, f.library, f.embedded);
    EXPECT_EQ(frame_at(page, 1).layout, frame_at(before, 1).layout);
    EXPECT_EQ(page.objects[2].get_if<TableObject>()->cells[1][0].layout,
              before.objects[2].get_if<TableObject>()->cells[1][0].layout);
    EXPECT_EQ(page.objects[3].get_if<TextObject>()->layout, before.objects[3].get_if<TextObject>()->layout);

    // An edit far below the image: the paragraphs above keep their lines.
    page.edit_para = 1;
    // Paragraph 4, counted from 0, starts well below the image's reach: four paragraphs of at
    // least three 12 high lines make 144, against 46. The caret goes three characters into its
    // first word, so the B turns ABBA into ABBBA. Caret and anchor at one place mean an empty
    // selection.
    page.caret = page.anchor = richtext::para_start(frame_at(page, 1).content, 4) + 3;
    para_edit::insert(page, "B");
    EXPECT_FALSE(frame_at(page, 1).layout);
    document::relayout_doc_body(page, f.library, f.embedded);
    const auto& now = frame_at(page, 1).layout->lines.blocks();
    const auto& was = frame_at(before, 1).layout->lines.blocks();
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(now[p].lines, was[p].lines) << p;
    // Guards the loop above: had the edit changed no line at all, equal lines would prove nothing.
    EXPECT_NE(now[4].lines, was[4].lines);
}

// The page pass after random edits gives what laying every frame out anew gives, bit for bit.
TEST(FrameRelayout, KeptLayoutsEqualFreshOnesAfterRandomEdits) {
    Fonts f;
    Document page;
    page.objects = {Object(image(0, 0, 40, 40, 1)), Object(body_frame(200, words(12, 25), 2)),
                    Object(image(120, 400, 60, 80, 3))};
    // A linear congruential generator with a fixed seed. It returns 0 to n - 1, taken from the
    // upper bits of the state because the low ones repeat after short cycles.
    unsigned seed = 99;
    const auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7fff) % n;
    };
    // Bit patterns, because == on doubles takes 0.0 and -0.0 as equal.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    page.edit_para = 1;
    for (int step = 0; step < 150; ++step) {
        const std::size_t len = richtext::text_len(frame_at(page, 1).content);
        // From 0 to len, both included, so edits can also hit the very start, where backspace has
        // nothing before it, and the very end.
        page.caret = page.anchor = next(unsigned(len + 1));
        // Five of the eight values go to special edits, the other three to typing. Moving the
        // image, flipping wrap_loose and changing the width are written straight into the page,
        // with no call that drops the layout, so the pass has to notice them by itself.
        switch (next(8)) {
            case 0: para_edit::insert_newline(page); break;
            case 1: para_edit::backspace(page); break;
            case 2: page.objects[2].get_if<ImageObject>()->xform = Affine::translate(next(150), next(600)); break;
            case 3: page.wrap_loose = !page.wrap_loose; break;
            case 4:
                page.objects[1].get_if<ParagraphText>()->frame.kind = FrameKind::Page{150.0 + next(100)};
                break;
            default: para_edit::insert(page, next(2) ? "AB" : " "); break;
        }
        document::relayout_doc_body(page, f.library, f.embedded);
        const ParagraphText& body = frame_at(page, 1);
        const auto outlines = document::body_obstacles_cfg(page.objects, document::body_wrap_seqs(page.objects, {}),
                                                           {}, {});
        // This comes after the page pass, which has put the page's wrap_loose setting in place.
        // layout_wrapped has no parameter for it and would otherwise work with the setting of the
        // step before.
        const LaidOut fresh = document::layout_wrapped(body, f.library, f.embedded, outlines, {6, 6, 6, 6});
        ASSERT_TRUE(body.layout);
        const LaidOut& kept = *body.layout;
        // Equal layouts have equally many lines, so the loop below may index both with one
        // counter.
        ASSERT_EQ(kept, fresh) << "step " << step;
        ASSERT_EQ(bits(kept.height), bits(fresh.height));
        for (std::size_t i = 0; i < kept.lines.size(); ++i)
            ASSERT_EQ(bits(kept.lines[i].baseline()), bits(fresh.lines[i].baseline())) << step << " line " << i;
    }
}

// The outlines a page keeps between passes follow every edit of what its body flows around:
// after each edit (they add up) the kept outlines are the ones made anew, the body's text is
// laid out around them, and the edit did change what the body flows around or how.
TEST(FrameRelayout, KeptOutlinesFollowEveryEdit) {
    Fonts f;
    Document page;
    TableObject table;
    table.col_widths = {50, 50};
    table.cells.assign(1, std::vector<document::TableCell>(2));
    table.repair();
    table.xform = Affine::translate(20, 200);
    table.seq = 4;
    ParagraphText box;
    box.frame.kind = FrameKind::Box{60};
    box.content = words(1, 2);
    box.xform = Affine::translate(120, 120);
    box.seq = 5;
    document::VectorPath path = document::VectorPath::rect({100, 40}, {160, 80}, std::nullopt, std::nullopt, 0);
    path.seq = 3;
    Group group;
    group.seq = 6;
    group.children = {Object(image(0, 300, 30, 30, 7))};
    // The edits find their objects by position: 0 body, 1 image, 2 path, 3 table, 4 text box, 5
    // group. The body frame has to stay at 0, where the checks read it.
    page.objects = {Object(body_frame(200, words(20, 25), 1)), Object(image(0, 0, 40, 40, 2)), Object(path),
                    Object(table), Object(box), Object(group)};

    const auto path_at = [](Document& d) -> document::VectorPath& {
        return *d.objects[2].get_if<document::VectorPath>();
    };
    struct Case {
        const char* what;
        std::function<void(Document&)> edit;
    };
    // Order matters. The edits of the stroke and the outline come while the path is still wrapped
    // by its outline; once its seq is in body_wrap_box, the stroke no longer counts. The path is
    // deleted after the last edit that looks up an object behind it, because the erase moves those
    // objects down by one.
    const Case cases[] = {
        {"an image moved", [](Document& d) { d.objects[1].get_if<ImageObject>()->xform = Affine::translate(10, 60); }},
        {"an image scaled", [](Document& d) {
             d.objects[1].get_if<ImageObject>()->xform = Affine::translate(10, 60) * Affine::scale(2, 1);
         }},
        {"a path's corner dragged", [&](Document& d) { path_at(d).anchors[2].point.x += 30; }},
        {"a path's side bent", [&](Document& d) { path_at(d).anchors[0].handle_out = geom::Point{130, 10}; }},
        {"a stroke turned on", [&](Document& d) {
             // Half the stroke goes into the outline's margins: 8 gives 4 on each side, and the 20
             // of the next edit gives 10.
             path_at(d).stroke_on = true;
             path_at(d).stroke_width = 8;
         }},
        {"the stroke widened", [&](Document& d) { path_at(d).stroke_width = 20; }},
        {"a hole cut", [&](Document& d) {
             path_at(d).subpaths.push_back({document::Anchor{{110, 50}}, document::Anchor{{120, 50}},
                                            document::Anchor{{120, 60}}});
         }},
        {"the path wrapped by its box", [](Document& d) { d.body_wrap_box = {3}; }},
        {"margins given to it", [](Document& d) { d.body_wrap_margin = {{3, {10, 0, 10, 0}}}; }},
        {"margins given to another", [](Document& d) { d.body_wrap_margin.insert(d.body_wrap_margin.begin(), {2, {0, 30, 0, 0}}); }},
        {"the image left out", [](Document& d) { d.body_no_wrap = {2}; }},
        {"the image back in", [](Document& d) { d.body_no_wrap.clear(); }},
        {"a table column widened", [](Document& d) { d.objects[3].get_if<TableObject>()->col_widths[0] += 90; }},
        {"a text box grown by its text", [](Document& d) {
             // Writing the content directly leaves the layout of the old text in place, so it is
             // reset by hand.
             ParagraphText& b = *d.objects[4].get_if<ParagraphText>();
             b.content = words(4, 8);
             b.layout.reset();
         }},
        {"a group member moved", [](Document& d) {
             d.objects[5].get_if<Group>()->children[0].get_if<ImageObject>()->xform = Affine::translate(150, 100);
         }},
        {"a group clipped and wrapped by its box", [](Document& d) {
             d.body_wrap_box = {3, 6};
             d.objects[5].get_if<Group>()->clip =
                 document::VectorPath::rect({140, 90}, {260, 230}, std::nullopt, std::nullopt, 0);
         }},
        {"its clip moved", [](Document& d) {
             auto& clip = *d.objects[5].get_if<Group>()->clip;
             clip = clip.map_points([](geom::Point p) { return geom::Point{p.x - 40, p.y}; });
         }},
        {"the body frame moved", [](Document& d) { d.objects[0].get_if<ParagraphText>()->xform = Affine::translate(0, 25); }},
        {"the body frame's inset", [](Document& d) { d.objects[0].get_if<ParagraphText>()->frame.inset = 7; }},
        {"the path deleted", [](Document& d) { d.objects.erase(d.objects.begin() + 2); }},
        {"an ellipse added", [](Document& d) {
             document::VectorPath e = document::VectorPath::ellipse({0, 150}, {90, 260}, std::nullopt, std::nullopt, 0);
             e.seq = 8;
             d.objects.push_back(Object(e));
         }},
        {"everything but the body deleted", [](Document& d) { d.objects.resize(1); }},
    };
    const auto fresh_outlines = [](const Document& d) {
        return document::body_obstacles_cfg(d.objects, document::body_wrap_seqs(d.objects, d.body_no_wrap),
                                            d.body_wrap_box, d.body_wrap_margin);
    };
    document::relayout_doc_body(page, f.library, f.embedded);
    std::vector<WrapOutline> was = fresh_outlines(page);
    LaidOut was_laid = *frame_at(page, 0).layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit(page);
        // A frame that grows with its text is an obstacle of its last height: the next pass
        // settles it, as the next frame on screen does.
        document::relayout_doc_body(page, f.library, f.embedded);
        document::relayout_doc_body(page, f.library, f.embedded);
        const std::vector<WrapOutline> fresh = fresh_outlines(page);
        const auto kept =
            document::kept_body_obstacles(page.objects, page.body_no_wrap, page.body_wrap_box, page.body_wrap_margin);
        // The kept outlines must be there even after the last edit, which leaves no obstacle: the
        // result is then an empty list, not a missing one.
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, fresh);
        const ParagraphText& body = frame_at(page, 0);
        ASSERT_TRUE(body.layout);
        const LaidOut laid = document::layout_wrapped(body, f.library, f.embedded, fresh, {6, 6, 6, 6});
        EXPECT_EQ(*body.layout, laid);
        // Moving the body frame or changing its inset leaves the page's outlines as they are and
        // shows in the layout alone, so either difference counts. An edit that changed neither
        // would let stale outlines pass.
        EXPECT_TRUE(fresh != was || laid != was_laid) << "the edit changes nothing the body flows around";
        was = fresh;
        was_laid = laid;
    }
}

// The frames of a text-wrap group follow its members as they are edited, the same way.
TEST(FrameRelayout, KeptGroupOutlinesFollowEveryEdit) {
    Fonts f;
    Group g;
    g.wrap = true;
    g.seq = 1;
    ParagraphText inner;
    inner.frame.kind = FrameKind::Box{200};
    inner.content = words(12, 20);
    inner.seq = 2;
    // Position 0 is the frame, 1 the image, 2 the ellipse. The image is deleted only after the
    // edits that use positions 1 and 2; the edit after that just appends.
    g.children = {Object(inner), Object(image(0, 0, 50, 40, 3)),
                  Object(document::VectorPath::ellipse({100, 60}, {180, 160}, std::nullopt, std::nullopt, 0))};
    Document page;
    page.objects = {Object(g)};
    const auto group_of = [](Document& d) -> Group& { return *d.objects[0].get_if<Group>(); };
    struct Case {
        const char* what;
        std::function<void(Group&)> edit;
    };
    const Case cases[] = {
        {"a member moved", [](Group& x) { x.children[1].get_if<ImageObject>()->xform = Affine::translate(40, 30); }},
        {"members wrapped by their boxes", [](Group& x) { x.wrap_box = true; }},
        {"the ellipse moved while boxed", [](Group& x) {
             // The ellipse moves while the boxes are in use, so the switch back to outlines in the
             // next edit must give the curve at its new place, not one kept from before the boxes.
             auto& e = *x.children[2].get_if<document::VectorPath>();
             e = e.map_points([](geom::Point p) { return geom::Point{p.x - 60, p.y + 40}; });
         }},
        {"members wrapped by their outlines", [](Group& x) { x.wrap_box = false; }},
        {"the group's margins", [](Group& x) { x.wrap_margins = {12, 0, 12, 0}; }},
        {"the frame moved", [](Group& x) { x.children[0].get_if<ParagraphText>()->xform = Affine::translate(0, -30); }},
        {"a member deleted", [](Group& x) { x.children.erase(x.children.begin() + 1); }},
        {"a member added", [](Group& x) { x.children.push_back(Object(image(150, 0, 50, 300, 4))); }},
    };
    document::relayout_doc_body(page, f.library, f.embedded);
    LaidOut was = *group_of(page).children[0].get_if<ParagraphText>()->layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit(group_of(page));
        // One pass is enough here: the group's text frame is not an obstacle in its own group, so
        // its height feeds back into nothing.
        document::relayout_doc_body(page, f.library, f.embedded);
        const Group& now = group_of(page);
        const std::vector<WrapOutline> fresh = document::wrap_group_obstacles(now);
        EXPECT_EQ(*document::kept_group_obstacles(now), fresh);
        const ParagraphText& frame = *now.children[0].get_if<ParagraphText>();
        ASSERT_TRUE(frame.layout);
        // The group's margins are not part of its outlines but go in as the extra margins. An edit
        // of the margins therefore shows only in the layout, which is why the last check compares
        // layouts and not outlines.
        const Margins extra{now.wrap_margins[0], now.wrap_margins[1], now.wrap_margins[2], now.wrap_margins[3]};
        const LaidOut laid = document::layout_wrapped(frame, f.library, f.embedded, fresh, extra);
        EXPECT_EQ(*frame.layout, laid);
        EXPECT_NE(laid, was) << "the edit changes nothing the frame flows around";
        was = laid;
    }
}
