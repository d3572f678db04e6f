// The full-text column: its width and scale, which frames become blocks and how they stack,
// scrolling, following the caret, hit testing, navigation and the status line; the kept
// layouts against fresh ones after edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "font_builder.h"
#include "model/document.h"
#include "render/immersive.h"
#include "test_layout.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using document::Document;
using document::FrameKind;
using document::Group;
using document::Object;
using document::ParagraphText;
using immersive::Current;
using immersive::Path;
using immersive::Placed;
using immersive::Target;
using richtext::RichText;

const color::Hsva kInk = color::Hsva::from_srgb(0, 0, 0);

// Builds a paragraph frame from plain text. The kind and the flow decide whether it counts as body
// text, and seq names it in labels when it has no text. Under the fixed layout a character is half
// of size wide and a line is size high, so 40 characters of size 10 take 200 points.
Object frame(std::string text, std::uint32_t seq, FrameKind kind = FrameKind::Box{200},
             std::optional<std::uint32_t> flow = std::nullopt, double size = 16) {
    ParagraphText f;
    f.frame.kind = std::move(kind);
    f.content = RichText::plain(std::move(text), 0, size, kInk);
    f.seq = seq;
    f.flow = flow;
    return f;
}

// The pointer from get_if is used unchecked because frame() puts a ParagraphText into each object
// it returns.
Object note_area(std::string text, std::uint32_t seq) {
    Object o = frame(std::move(text), seq);
    o.get_if<ParagraphText>()->frame.note_area = true;
    return o;
}

Object group(std::vector<Object> children) {
    Group g;
    g.children = std::move(children);
    return g;
}

// An open path with two anchors. It gives no block but still takes an index among its siblings, so
// the frames placed after it show that a path counts objects, not frames.
Object line_path() {
    document::VectorPath p;
    p.anchors = {document::Anchor{{0, 0}}, document::Anchor{{10, 0}}};
    return p;
}

// The result points into pages, so the vector must outlive it and must not be resized while the
// pointers are in use.
std::vector<const Document*> views(const std::vector<Document>& pages) {
    std::vector<const Document*> out;
    for (const Document& d : pages) out.push_back(&d);
    return out;
}

// Lays out with a font library that has no fonts and a cache that starts empty and ends with the
// call, so nothing passes from one call to the next. The caller has to hold a FixedLayout
// meanwhile, because the expected line counts and heights rest on it.
std::vector<Placed> place(const std::vector<Document>& pages, double width = 540, double s = 1) {
    const text::FontLibrary fonts;
    immersive::LayoutCache cache;
    return immersive::placements(views(pages), fonts, width, s, cache);
}

std::vector<Path> paths_of(const std::vector<Placed>& blocks) {
    std::vector<Path> out;
    for (const Placed& b : blocks) out.push_back(b.path);
    return out;
}

// ---- Column width and scale -------------------------------------------------------------------

TEST(ImmersiveWidth, PageWidthLessSideMargins) {
    struct Case {
        const char* name;
        std::optional<page::PageSize> own;
        page::Orientation orientation;
        page::PageLayout layout;
        double want;
    };
    page::PageLayout letter;  // Letter, 36-point margins
    page::PageLayout legal = letter;
    legal.size = page::PageSize::Legal;
    page::PageLayout wide_margins = letter;
    // Margins of 500 in all leave 612 − 500 = 112 points, just under the least column width of
    // 120.
    wide_margins.margins.left = wide_margins.margins.right = 250;
    page::PageLayout uneven = letter;
    // 20 + 52 is the same sum as two margins of 36, so the width wanted is again Letter's 540.
    uneven.margins.left = 20;
    uneven.margins.right = 52;
    uneven.two_sided = true;
    page::PageLayout custom_layout = letter;
    custom_layout.size = page::PageSize::Custom;
    custom_layout.custom = {300, 400};
    // The width wanted is the page's width less both side margins: 612 − 72 = 540 for Letter, 792
    // − 72 = 720 when it is turned, 300 − 72 = 228 for the custom size. A size set on the page
    // goes before the layout's, and the orientation applies to either.
    const Case cases[] = {
        {"letter", std::nullopt, page::Orientation::Portrait, letter, 540},
        {"letter landscape", std::nullopt, page::Orientation::Landscape, letter, 720},
        {"own A4 over a Letter layout", page::PageSize::A4, page::Orientation::Portrait, letter,
         595.2755905511812 - 72},
        {"layout's Legal", std::nullopt, page::Orientation::Portrait, legal, 540},
        {"own Tabloid landscape", page::PageSize::Tabloid, page::Orientation::Landscape, letter, 1224 - 72},
        {"layout's custom size", std::nullopt, page::Orientation::Portrait, custom_layout, 228},
        {"margins leave less than 120", std::nullopt, page::Orientation::Portrait, wide_margins, 120},
        {"two-sided, uneven margins", std::nullopt, page::Orientation::Portrait, uneven, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.page_size = c.own;
        d.orientation = c.orientation;
        EXPECT_NEAR(immersive::page_column_width(d, c.layout, 0), c.want, 1e-9);
        // The second page of a two-sided layout may swap its margins. Their sum stays the same, so
        // the column must not change its width from page to page.
        EXPECT_NEAR(immersive::page_column_width(d, c.layout, 1), c.want, 1e-9);
    }
    // A page with its own Custom size uses its own custom width, not the layout's.
    Document d;
    d.page_size = page::PageSize::Custom;
    d.page_custom = {500, 700};
    // 500 − 72 = 428, where the layout's custom width would give 300 − 72 = 228.
    EXPECT_DOUBLE_EQ(immersive::page_column_width(d, custom_layout, 0), 428);
}

// The scale is (W − 96) / column, with the numerator held to at least 40 and the column to at
// least 1. So 636 gives 540 / 540 = 1, 1176 gives 1080 / 540 = 2, and 136 is the last width at
// which the margins still leave 40 pixels.
TEST(ImmersiveWidth, ScaleSpansTheViewDownTo136Pixels) {
    struct Case {
        double W, column, want;
    };
    const Case cases[] = {
        {636, 540, 1.0},       // text from 48 to W − 48
        {1176, 540, 2.0},
        {136, 540, 40.0 / 540},
        {100, 540, 40.0 / 540},  // narrower still: the layout keeps the column width
        {0, 540, 40.0 / 540},
        {296, 0, 200.0},       // a zero width counts as 1
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(immersive::column_scale(c.W, c.column), c.want) << c.W;
}

// ---- Which frames become blocks ---------------------------------------------------------------

struct ImmersivePlacements : ::testing::Test {
    // Held for the whole test, so that place() measures text by fixed character widths while its
    // library has no fonts.
    test_layout::FixedLayout fixed;
};

TEST_F(ImmersivePlacements, WithoutBodyFlowEveryFrameButNoteAreasInObjectOrder) {
    std::vector<Document> pages(2);
    // The line is object 0, so "One" has path {1}. The note area at {2} is passed over, "Inner" is
    // child 1 of object 3, and "Deep" is child 0 of the group at {3, 2}. Groups are entered where
    // they stand, which puts both before {4}.
    pages[0].objects = {line_path(), frame("One", 1), note_area("Note", 2),
                        group({line_path(), frame("Inner", 3), group({frame("Deep", 4)})}),
                        // A body-kind frame without a flow does not make a body flow.
                        frame("Loose body", 5, FrameKind::Page{300})};
    pages[1].objects = {frame("Two", 6)};
    const std::vector<Placed> blocks = place(pages);
    EXPECT_EQ(paths_of(blocks), (std::vector<Path>{{1}, {3, 1}, {3, 2, 0}, {4}, {0}}));
    std::vector<std::size_t> page_of;
    for (const Placed& b : blocks) page_of.push_back(b.page);
    EXPECT_EQ(page_of, (std::vector<std::size_t>{0, 0, 0, 0, 1}));
}

TEST_F(ImmersivePlacements, WithBodyFlowOnlyBodyFramesWhereverTheyLie) {
    std::vector<Document> pages(3);
    // One frame with a body kind and a flow is enough to change the rule for the whole document:
    // the header, the note area, the side box and the footer then give no blocks.
    pages[0].objects = {frame("Header", 1), frame("Body one", 2, FrameKind::Page{400}, 7), note_area("Note", 3)};
    // The grouped frame has a body kind but no flow of its own. Once other frames make the
    // document one with a body flow, the kind alone admits it.
    pages[1].objects = {frame("Side box", 4), group({frame("Grouped body", 5, FrameKind::Page{400})})};
    pages[2].objects = {frame("Body two", 6, FrameKind::Page{400}, 7), frame("Footer", 8)};
    const std::vector<Placed> blocks = place(pages);
    EXPECT_EQ(paths_of(blocks), (std::vector<Path>{{1}, {1, 0}, {0}}));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].page, 1u);
    EXPECT_EQ(blocks[2].page, 2u);
}

TEST_F(ImmersivePlacements, LabelsNameThePageOfItsFirstBlock) {
    std::vector<Document> pages(3);
    // The run of three spaces becomes one in the label, and a frame without text is named by its
    // seq, here 9.
    pages[0].objects = {frame("Hello   world", 1), frame("", 9)};
    pages[1].objects = {line_path()};  // no frames: no block, and the next page keeps its number
    // The page number is the page's index plus one, not a count of the pages that have blocks, so
    // index 2 reads "Page 3".
    pages[2].objects = {frame("", 4), frame("A rather long frame text", 5)};
    const std::vector<Placed> blocks = place(pages);
    std::vector<std::string> labels;
    for (const Placed& b : blocks) labels.push_back(b.label);
    // Just the first block of a page carries the page prefix. The long text is cut after 19
    // characters and ends in an ellipsis.
    EXPECT_EQ(labels, (std::vector<std::string>{"Page 1 \u00b7 Hello world", "Paragraph 9", "Page 3 \u00b7 Paragraph 4",
                                                "A rather long frame\u2026"}));
}

TEST_F(ImmersivePlacements, BlocksStackBelowGapsOfFortyWithScaledHeights) {
    struct Case {
        const char* name;
        std::vector<double> sizes;  // one frame of one line per size
        double s;
        std::vector<std::pair<double, double>> want;  // (top, height)
    };
    // Each top is the former block's bottom plus 40, and the gap does not grow with the scale. In
    // the second case 40 + 32 + 40 = 112. In the third, 8 × 3 = 24 is raised to 11 × 3 = 33, which
    // puts the next block at 40 + 33 + 40 = 113.
    const Case cases[] = {
        {"one line of 16 at scale 1", {16}, 1, {{40, 16}}},
        {"scaled heights, unscaled gaps", {16, 20}, 2, {{40, 32}, {112, 40}}},
        {"text lower than 11 takes 11 × s", {8, 16}, 3, {{40, 33}, {113, 48}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Document> pages(1);
        for (double size : c.sizes) pages[0].objects.push_back(frame("AB", 1, FrameKind::Box{100}, std::nullopt, size));
        const std::vector<Placed> blocks = place(pages, 540, c.s);
        ASSERT_EQ(blocks.size(), c.want.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_DOUBLE_EQ(blocks[i].top, c.want[i].first) << i;
            EXPECT_DOUBLE_EQ(blocks[i].height, c.want[i].second) << i;
        }
    }
    // A frame without paragraphs lays out nothing and still takes the minimum.
    std::vector<Document> pages(1);
    // A default ParagraphText has no paragraphs at all, unlike frame(""), which goes through
    // RichText::plain. The height wanted is the least one, 11 × 2 = 22.
    ParagraphText empty;
    pages[0].objects.push_back(empty);
    const std::vector<Placed> blocks = place(pages, 540, 2);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_DOUBLE_EQ(blocks[0].height, 22);
}

TEST_F(ImmersivePlacements, TextIsLaidOutAtTheColumnWidthNeverBelowForty) {
    std::vector<Document> pages(1);
    // 40 characters of 10 points: 5 points each under the fixed layout.
    pages[0].objects = {frame(std::string(40, 'A'), 1, FrameKind::Box{50}, std::nullopt, 10)};
    struct Case {
        double width;
        std::size_t lines;
    };
    // The text is 200 points long, so a width of 100 gives two lines and a width of 40 gives five
    // lines of eight characters. Widths of 10 and 0 are raised to 40 and give five as well. The
    // frame's own box of 50 would give four lines, so it plays no part.
    const Case cases[] = {{200, 1}, {100, 2}, {40, 5}, {10, 5}, {0, 5}};
    for (const Case& c : cases) {
        const std::vector<Placed> blocks = place(pages, c.width);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].laid.lines.size(), c.lines) << c.width;
    }
    EXPECT_TRUE(place({}).empty());
}

// ---- Scrolling --------------------------------------------------------------------------------

Placed block(std::size_t page, Path path, double top, double height) {
    // Sets just the place of the block and leaves its text layout as constructed. That is enough
    // for the scrolling and navigation tests; following the caret and hit testing need lines and
    // use place() instead.
    Placed b;
    b.page = page;
    b.path = std::move(path);
    b.top = top;
    b.height = height;
    return b;
}

TEST(ImmersiveScroll, OffsetsClampToTheContent) {
    // Visible extent 400 − (20 + 28) − 28 = 324; content 40 + 500 + 28 = 568; largest 244.
    const std::vector<Placed> tall = {block(0, {0}, 40, 100), block(0, {1}, 180, 360)};
    // The content is 40 + 50 + 28 = 118, less than the visible 324, so 0 is the only offset
    // allowed.
    const std::vector<Placed> short_column = {block(0, {0}, 40, 50)};
    struct Case {
        const char* name;
        const std::vector<Placed>* blocks;
        double start;
        bool by;  // scroll_by, else set_scroll
        double v;
        double want;
    };
    const std::vector<Placed> none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // scroll_by adds v to the present offset before the limits apply: 200 + 100 = 300 comes down
    // to 244, and 20 − 100 goes up to 0. NaN needs a rule of its own, because comparisons with it
    // are false and a plain clamp could let it through into the document.
    const Case cases[] = {
        {"set inside", &tall, 0, false, 100, 100},
        {"set above the top", &tall, 50, false, -30, 0},
        {"set past the end", &tall, 0, false, 1000, 244},
        {"set NaN", &tall, 50, false, nan, 0},
        {"by down", &tall, 100, true, 60, 160},
        {"by past the end", &tall, 200, true, 100, 244},
        {"by past the top", &tall, 20, true, -100, 0},
        {"short column cannot scroll", &short_column, 0, true, 40, 0},
        {"no blocks", &none, 30, false, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        d.full_text_inset = 20;
        d.full_text_scroll = c.start;
        if (c.by) immersive::scroll_by(d, *c.blocks, c.v, 800, 400);
        else immersive::set_scroll(d, *c.blocks, c.v, 800, 400);
        EXPECT_DOUBLE_EQ(d.full_text_scroll, c.want);
    }
}

TEST(ImmersiveScroll, MetricsReportWithoutChanging) {
    Document d;
    d.full_text_inset = 20;
    d.full_text_scroll = 12;
    const std::vector<Placed> tall = {block(0, {0}, 40, 100), block(0, {1}, 180, 360)};
    // The three values are the content height, the visible extent and the present offset. The
    // offset is reported as it stands.
    EXPECT_EQ(immersive::scroll_metrics(tall, d, 400), (immersive::ScrollMetrics{568, 324, 12}));
    // Without blocks the content is just the 28 at the bottom. The offset of 12 is still reported,
    // although it is more than such a column could be scrolled.
    EXPECT_EQ(immersive::scroll_metrics({}, d, 400), (immersive::ScrollMetrics{28, 324, 12}));
    // A view lower than its bands still has a visible extent of 1.
    EXPECT_EQ(immersive::scroll_metrics(tall, d, 30).visible, 1);
    EXPECT_DOUBLE_EQ(d.full_text_scroll, 12);
}

TEST(ImmersiveScroll, PageTopShowsThePagesFirstBlock) {
    // The offset is the block's top less 40, which keeps the gap above it in view: 180 − 40 = 140
    // for the page at index 2. Page 1 is left out to show what a page without blocks gives.
    const std::vector<Placed> blocks = {block(0, {0}, 40, 100), block(2, {0}, 180, 50), block(2, {1}, 270, 50)};
    EXPECT_DOUBLE_EQ(immersive::page_top_scroll(blocks, 0), 0);  // top 40 gives offset 0
    EXPECT_DOUBLE_EQ(immersive::page_top_scroll(blocks, 2), 140);
    EXPECT_DOUBLE_EQ(immersive::page_top_scroll(blocks, 1), 0);  // no block on the page
    // 10 − 40 would be −30, and the offset must not be negative.
    const std::vector<Placed> odd = {block(0, {0}, 10, 10)};
    EXPECT_DOUBLE_EQ(immersive::page_top_scroll(odd, 0), 0);
}

// ---- Editing path, caret following -------------------------------------------------------------

TEST(ImmersiveEditing, EditingPathFromTheEditedFrame) {
    struct Case {
        std::optional<std::size_t> para;
        Path edit_path;
        std::optional<Path> want;
    };
    // edit_para alone decides whether a frame is being edited. edit_path is used only if its first
    // step equals edit_para; otherwise the path is just that top-level index.
    const Case cases[] = {
        {std::nullopt, {}, std::nullopt},
        {std::nullopt, {2, 1}, std::nullopt},
        {2, {}, Path{2}},
        {2, {2, 1}, Path{2, 1}},
        {2, {3, 0}, Path{2}},  // a stale path of another object
    };
    for (const Case& c : cases) {
        Document d;
        d.edit_para = c.para;
        d.edit_path = c.edit_path;
        EXPECT_EQ(immersive::editing_path(d), c.want);
    }
}

// One frame of 100 characters at 10 points in a column of 50: ten lines of ten characters, 10
// apart. At scale 2 the block spans 40 … 240.
struct ImmersiveFollow : ::testing::Test {
    // Must stay the first member. Members are initialised in the order of declaration, and blocks
    // below is laid out while this one is already in force.
    test_layout::FixedLayout fixed;
    std::vector<Document> pages = [] {
        std::vector<Document> p(1);
        p[0].objects = {frame(std::string(100, 'A'), 1, FrameKind::Box{50}, std::nullopt, 10),
                        frame("B", 2)};
        return p;
    }();
    std::vector<Placed> blocks = place(pages, 50, 2);
    // Refers into pages, so a test must not resize that vector. follow_caret writes the offset and
    // the remembered caret into this document.
    Document& page = pages[0];
    const Current editing{0, Path{0}};
    // Visible extent 128 − 28 − 28 = 72.
    void follow(std::size_t caret) {
        page.caret = caret;
        // The scale must be the 2 that blocks was placed with, or the lines inside a block would
        // not fit its top and height.
        immersive::follow_caret(page, blocks, editing, 300, 128, 2);
    }
};

TEST_F(ImmersiveFollow, ScrollsJustEnoughToShowTheCaretsLine) {
    ASSERT_EQ(blocks[0].laid.lines.size(), 10u);
    struct Step {
        std::size_t caret;
        double want;
    };
    const Step steps[] = {
        {95, 168},  // line 9 (220 … 240) at the bottom edge
        {75, 168},  // line 7 (180 … 200) already shows
        {5, 40},    // line 0 at the top edge
        {25, 40},
    };
    for (const Step& s : steps) {
        follow(s.caret);
        EXPECT_DOUBLE_EQ(page.full_text_scroll, s.want) << s.caret;
    }
    EXPECT_EQ(page.follow_path, (Path{0}));
    EXPECT_EQ(page.follow_caret, 25u);
}

// follow_path and follow_caret keep what was followed last. The view moves only when one of them
// differs from the present state, so a repeated call does not pull the user back to a caret that
// has not moved.
TEST_F(ImmersiveFollow, ResistsOnlyWhileTheCaretRests) {
    follow(95);
    ASSERT_DOUBLE_EQ(page.full_text_scroll, 168);
    page.full_text_scroll = 0;  // the user scrolls away
    follow(95);
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 0);
    follow(96);  // the caret moves
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 168);
    // Another frame edited with the same caret is followed as well.
    page.full_text_scroll = 0;
    // The caret keeps its number, so the path is the only change. 96 lies past the end of "B" and
    // still leads to its one line: 312 − 72 = 240.
    page.caret = 96;
    immersive::follow_caret(page, blocks, Current{0, Path{1}}, 300, 128, 2);
    EXPECT_EQ(page.follow_path, (Path{1}));
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 240);  // "B" at 280 … 312, its bottom at the edge
    page.full_text_scroll = 0;
    // Going back to the first frame is a change of path too, so the line of caret 96 comes into
    // view again at 168.
    immersive::follow_caret(page, blocks, editing, 300, 128, 2);
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 168);
}

TEST_F(ImmersiveFollow, NothingToFollow) {
    page.full_text_scroll = 7;
    page.caret = 95;
    // With no frame being edited the remembered path is emptied and the offset left alone. A later
    // edit then counts as new, even in the frame that was followed before.
    immersive::follow_caret(page, blocks, Current{0, std::nullopt}, 300, 128, 2);
    EXPECT_TRUE(page.follow_path.empty());
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 7);
    // No block for the path, or no blocks: recorded, not scrolled.
    immersive::follow_caret(page, blocks, Current{3, Path{0}}, 300, 128, 2);
    EXPECT_EQ(page.follow_path, (Path{0}));
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 7);
    // The caret moves so that there is a reason to scroll, and only the lack of blocks prevents
    // it.
    page.caret = 96;
    immersive::follow_caret(page, {}, editing, 300, 128, 2);
    EXPECT_EQ(page.follow_caret, 96u);
    EXPECT_DOUBLE_EQ(page.full_text_scroll, 7);
}

// ---- Hit testing ------------------------------------------------------------------------------

TEST(ImmersiveHit, NearestBlockAndTheTextPositionUnderThePoint) {
    // Must be alive before place() is called below, since the positions in the cases assume
    // characters 6 points wide.
    test_layout::FixedLayout fixed;
    std::vector<Document> pages(2);
    // Ten characters of 12 points: 6 points each, one line 12 high.
    pages[0].objects = {frame("AAAAAAAAAA", 1, FrameKind::Box{100}, std::nullopt, 12)};
    pages[1].objects = {line_path(), frame("BBBBBBBBBB", 2, FrameKind::Box{100}, std::nullopt, 12)};
    const std::vector<Placed> blocks = place(pages, 540, 2);
    // Blocks at 40 … 64 and 104 … 128; halfway between them is 84.
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_DOUBLE_EQ(blocks[1].top, 104);
    // This document holds only the inset and the offset. hit() gets the text and its lines from
    // the blocks, so the view needs no objects.
    Document view;
    view.full_text_inset = 12;   // column origin on screen at 40
    view.full_text_scroll = 30;  // screen y = column y + 10
    struct Case {
        double x, y;  // screen
        Target want;
    };
    // A target is a path, a page and a caret. The text starts at x = 48, and a character is 6 × 2
    // = 12 pixels wide, so 36 pixels in gives caret 3 and 84 pixels in gives 7. Screen y 94 is
    // column y 84, as far from 64 as from 104, and the tie goes to the upper block. Points outside
    // are drawn to the nearest block and the nearest end of its line.
    const Case cases[] = {
        {48 + 2 * 18, 55, {{0}, 0, 3}},   // inside the first block, 3 characters in
        {48, 94, {{0}, 0, 0}},            // exactly halfway: the upper block
        {48, 94.5, {{1}, 1, 0}},
        {48 + 2 * 42, 125, {{1}, 1, 7}},  // inside the second
        {0, -500, {{0}, 0, 0}},           // far above
        {2000, 900, {{1}, 1, 10}},        // far below, past the end of the line
    };
    for (const Case& c : cases)
        EXPECT_EQ(immersive::hit(view, blocks, c.x, c.y, 2), std::optional<Target>(c.want)) << c.x << "," << c.y;
    EXPECT_FALSE(immersive::hit(view, {}, 48, 55, 2));
}

// ---- Navigation -------------------------------------------------------------------------------

TEST(ImmersiveNav, BlocksAndPagesToEitherEnd) {
    // Page 1 has no blocks, and pages 0 and 3 have two each. This tells a step by block from a
    // step by page and shows that empty pages are passed over.
    const std::vector<Placed> blocks = {block(0, {0}, 40, 10), block(0, {1}, 90, 10), block(2, {0}, 140, 10),
                                        block(3, {0}, 190, 10), block(3, {2, 1}, 240, 10)};
    // Target takes the path before the page, the reverse of Current. Navigation lands at the start
    // of a block, hence the caret of 0.
    auto at = [](std::size_t page, Path path) { return std::optional<Target>(Target{std::move(path), page, 0}); };
    const std::optional<Target> none;
    struct Case {
        const char* name;
        bool page_step;
        Current current;
        int dir;
        std::optional<Target> want;
    };
    // A block is found by page and path together: {0} on page 1 matches nothing, although page 0
    // has that path, and so counts as no edited frame. The step then starts from outside, forward
    // to the first block and back to the last. A page step needs just the page number, so it works
    // from page 1 too, and going back it lands on the first block of the page, not the last.
    const Case cases[] = {
        {"block +1", false, {0, Path{1}}, 1, at(2, {0})},
        {"block -1", false, {3, Path{0}}, -1, at(2, {0})},
        {"block +1 on the last", false, {3, Path{2, 1}}, 1, none},
        {"block -1 on the first", false, {0, Path{0}}, -1, none},
        {"block +1 without an edited frame", false, {2, std::nullopt}, 1, at(0, {0})},
        {"block -1 without an edited frame", false, {2, std::nullopt}, -1, at(3, {2, 1})},
        {"block of a path on another page", false, {1, Path{0}}, 1, at(0, {0})},
        {"page +1", true, {0, Path{1}}, 1, at(2, {0})},
        {"page +1 from the last page", true, {3, Path{0}}, 1, none},
        {"page -1", true, {3, Path{2, 1}}, -1, at(2, {0})},
        {"page -1 to a page's first block", true, {2, Path{0}}, -1, at(0, {0})},
        {"page -1 from the first page", true, {0, Path{1}}, -1, none},
        {"page +1 without an edited frame", true, {3, std::nullopt}, 1, at(0, {0})},
        {"page -1 without an edited frame", true, {0, std::nullopt}, -1, at(3, {0})},
        {"page +1 from a page without blocks", true, {1, Path{0}}, 1, at(2, {0})},
        {"page -1 from a page without blocks", true, {1, Path{0}}, -1, at(0, {0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = c.page_step ? immersive::nav_page(blocks, c.current, c.dir)
                                     : immersive::nav_block(blocks, c.current, c.dir);
        EXPECT_EQ(got, c.want);
    }
    // Without blocks there is no end to start from, so both directions give nothing.
    for (int dir : {1, -1}) {
        EXPECT_FALSE(immersive::nav_block({}, Current{0, std::nullopt}, dir));
        EXPECT_FALSE(immersive::nav_page({}, Current{0, std::nullopt}, dir));
    }
}

// ---- Status -----------------------------------------------------------------------------------

TEST(ImmersiveStatus, LineAndColumnOfTheCaret) {
    Object two = frame("ab", 3);
    // Gives the frame a second paragraph. The break between the two counts as one caret position,
    // so "cd" starts at caret 3.
    two.get_if<ParagraphText>()->content.paragraphs.push_back(RichText::plain("cd", 0, 16, kInk).paragraphs[0]);
    Document d;
    d.objects = {line_path(), two, group({line_path(), frame("\u00e9t\u00e9", 4)})};
    struct Case {
        const char* name;
        std::optional<std::size_t> para;
        Path edit_path;
        std::size_t caret;
        std::optional<immersive::Status> want;
    };
    using S = immersive::Status;
    const Case cases[] = {
        {"caret at 0", 1, {}, 0, S{1, 1, "ab cd"}},
        {"second paragraph", 1, {}, 4, S{2, 2, "ab cd"}},
        {"end of the first", 1, {}, 2, S{1, 3, "ab cd"}},
        {"caret past the end", 1, {}, 99, S{2, 3, "ab cd"}},
        {"characters, not bytes", 2, {2, 1}, 2, S{1, 3, "\u00e9t\u00e9"}},
        {"nothing edited", std::nullopt, {}, 0, std::nullopt},
        {"not a frame", 0, {}, 0, std::nullopt},
        {"a step into a non-group", 1, {1, 0}, 0, std::nullopt},
        {"index out of range", 2, {2, 5}, 0, std::nullopt},
        {"out of range at the top", 9, {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.edit_para = c.para;
        d.edit_path = c.edit_path;
        d.caret = c.caret;
        EXPECT_EQ(immersive::status(d), c.want);
    }
}

TEST(ImmersiveStatus, StatusBarTexts) {
    // The page is passed as an index from 0, so 4 is shown as "Page 5".
    EXPECT_EQ(immersive::status_texts(immersive::Status{2, 2, "ab cd"}, 4),
              (std::pair<std::string, std::string>{"Ln 2, Col 2", "Page 5 \u00b7 ab cd"}));
    EXPECT_EQ(immersive::status_texts(std::nullopt, 4).first, "Ln \u2014, Col \u2014");
    EXPECT_EQ(immersive::theme_of(1), immersive::ImmersiveTheme::Light);
    EXPECT_EQ(immersive::theme_of(2), immersive::ImmersiveTheme::Dark);
    // Only 1 and 2 have themes of their own. Any other stored code has to give a valid theme as
    // well, so values outside the known range are tried.
    for (std::uint8_t code : {0, 3, 255}) EXPECT_EQ(immersive::theme_of(code), immersive::ImmersiveTheme::Colored);
}

// ---- Kept layouts against fresh ones ----------------------------------------------------------

// The real line breaker over an embedded test face: the kept layouts must be exactly what a
// fresh layout of the edited document gives.
struct ImmersiveCache : ::testing::Test {
    // The kept and the fresh layouts use this same library, so a difference between them can only
    // come from the cache.
    text::FontLibrary fonts;
    document::FontBlob face = [] {
        fontfix::FontRecipe s;
        s.glyphs = fontfix::basic_glyphs();
        return std::make_shared<const std::vector<std::uint8_t>>(fontfix::build_font(s));
    }();
    std::vector<Document> pages;

    void SetUp() override {
        pages.resize(6);
        std::uint32_t seq = 1;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // All pages share one blob. The test of replaced fonts depends on this: it gives a
            // single page another blob with the same bytes.
            pages[p].embedded_fonts = {face};
            for (int f = 0; f < 3; ++f) {
                Object o = frame("", seq++, FrameKind::Box{200});
                RichText& t = o.get_if<ParagraphText>()->content;
                t.paragraphs.clear();
                for (int k = 0; k < 4; ++k) {
                    richtext::Paragraph para;
                    richtext::TextRun r;
                    // The run names its font by its index in the page's embedded fonts, so its
                    // layout depends on the page as well as on the frame.
                    r.embedded = 0;
                    r.size = 9 + double((p + f + k) % 4);
                    for (int w = 0; w < 12 + k * 5; ++w) r.text += (w + f) % 3 ? "AB " : "ABBA VAV ";
                    para.runs.push_back(r);
                    para.style.space_after = 4;
                    t.paragraphs.push_back(para);
                }
                // The third frame of each page lies in a group behind a path, at {2, 1}, so that
                // frames below the top level are covered too. This makes 6 × 3 = 18 frames.
                if (f == 2) pages[p].objects.push_back(group({line_path(), std::move(o)}));
                else pages[p].objects.push_back(std::move(o));
            }
        }
    }
    // A frame for writing: as every writer does, its layout goes and it takes a new revision.
    ParagraphText& at(std::size_t p, Path path) {
        Object* o = &pages[p].objects[path[0]];
        for (std::size_t k = 1; k < path.size(); ++k) o = &o->get_if<Group>()->children[path[k]];
        ParagraphText& f = *o->get_if<ParagraphText>();
        // Marks the frame before the caller writes to it. This is enough as long as nothing is
        // laid out between this call and the edit.
        document::mark_changed(f);
        return f;
    }
    std::vector<Placed> fresh(double width, double s) {
        // An empty cache for each call makes every block a new layout, which serves as the
        // reference.
        immersive::LayoutCache none;
        return immersive::placements(views(pages), fonts, width, s, none);
    }
};

TEST_F(ImmersiveCache, KeptBlocksEqualFreshOnesAfterEdits) {
    immersive::LayoutCache cache;
    std::vector<Placed> last;  // handed back, as the column does
    // Places the pages with the kept cache, compares each block with a fresh one, and checks that
    // exactly relaid frames were laid out in this call. The equality shows that the result is
    // right, the count that no more work was done than needed.
    auto check = [&](const char* what, double width, double s, std::size_t relaid) {
        SCOPED_TRACE(what);
        const std::vector<Placed> kept = immersive::placements(views(pages), fonts, width, s, cache, std::move(last));
        last = kept;
        EXPECT_EQ(cache.laid_out_last(), relaid);
        const std::vector<Placed> want = fresh(width, s);
        ASSERT_EQ(kept.size(), want.size());
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], want[i]) << i;
        // The cache holds one entry for each block in the column, so frames that were removed or
        // changed leave nothing behind.
        EXPECT_EQ(cache.size(), want.size());
    };
    check("first", 240, 1.5, 18);
    check("unchanged", 240, 1.5, 0);
    // Layouts are kept in unscaled points. Another scale changes just tops and heights, so no text
    // is broken into lines again.
    check("another scale only", 240, 2, 0);

    at(2, {1}).content.paragraphs[1].runs[0].text.insert(3, "VAVAVA ");
    check("a character typed", 240, 2, 1);

    // Text moves from one frame to the next, as a body reflow moves it.
    ParagraphText& a = at(3, {0});
    ParagraphText& b = at(3, {1});
    // Copies the paragraph before it is removed from the first frame. Both references stay valid,
    // since at() changes no vector of objects.
    b.content.paragraphs.insert(b.content.paragraphs.begin(), a.content.paragraphs.back());
    a.content.paragraphs.pop_back();
    check("a paragraph moved on", 240, 2, 2);

    at(4, {2, 1}).content.paragraphs[0].runs[0].size = 14;
    check("a run's size in a group", 240, 2, 1);

    // The frame is marked twice but laid out once, because the cache looks at its state only when
    // the pages are placed.
    at(1, {0}).seq = 77;
    at(1, {0}).content.paragraphs.clear();  // its label becomes "Paragraph 77"
    check("emptied", 240, 2, 1);

    // Five pages of three frames remain, and all 15 are laid out again, although their text is the
    // same.
    pages.erase(pages.begin());  // every frame changes its page
    check("a page removed", 240, 2, 15);
    // The three pages behind the new one move on by one, which gives 3 × 3 = 9 layouts. The two
    // pages before it keep theirs.
    pages.insert(pages.begin() + 2, Document{});
    check("an empty page inserted", 240, 2, 9);

    check("another column width", 300, 2, 15);

    // The bytes are equal but the blob is another object, and that alone makes the page's three
    // frames be laid out again. The other pages still hold the old blob and are not touched.
    pages[0].embedded_fonts = {std::make_shared<const std::vector<std::uint8_t>>(*face)};
    check("the page's fonts replaced by equal bytes", 300, 2, 3);

    text::KERNING = !text::KERNING;
    check("kerning switched", 300, 2, 15);
    // The switch is global, so it has to be set back for the tests that follow. All 15 frames are
    // laid out once more, because the cache keeps one layout for a frame and not one for each
    // setting.
    text::KERNING = !text::KERNING;
    check("kerning back", 300, 2, 15);
}

TEST_F(ImmersiveCache, FramesLeavingTheColumnLeaveTheCache) {
    immersive::LayoutCache cache;
    // Called only to fill the cache; the blocks are not needed.
    immersive::placements(views(pages), fonts, 240, 1, cache);
    EXPECT_EQ(cache.size(), 18u);
    // The two pages left keep their index and their content, so their six layouts are used again
    // and the other twelve entries go.
    pages.resize(2);
    const auto blocks = immersive::placements(views(pages), fonts, 240, 1, cache);
    EXPECT_EQ(cache.size(), 6u);
    EXPECT_EQ(cache.laid_out_last(), 0u);
    EXPECT_EQ(blocks, fresh(240, 1));
    // Becoming a body document drops the other frames.
    at(0, {0}).frame.kind = FrameKind::Page{200};
    at(0, {0}).flow = 1;
    const auto body = immersive::placements(views(pages), fonts, 240, 1, cache);
    EXPECT_EQ(paths_of(body), (std::vector<Path>{{0}}));
    EXPECT_EQ(cache.size(), 1u);
    // at() gave the frame a new revision, yet nothing is laid out: its text is unchanged, and a
    // new revision alone does not cost a layout.
    EXPECT_EQ(cache.laid_out_last(), 0u);
}

}  // namespace
