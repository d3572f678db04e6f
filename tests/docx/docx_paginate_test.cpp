/*
 * Checks paginate_body, which spreads body paragraphs over pages of linked text frames laid out by
 * a page template. Each test makes paragraphs, sends them through the fixture's paginate(), and
 * then either inspects the frames one by one or joins their content again with story_of(). The
 * fixed layout gives known character and line sizes, so the expected page counts and positions can
 * be worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/docx_import.h"
#include "test_layout.h"
#include "text/text.h"
#include "tools/body.h"

namespace {

// With the fixed layout at size 10 a character is 5 wide and a line 10 high.
richtext::Paragraph para(const std::string& text, bool break_before = false) {
    richtext::Paragraph p;
    richtext::TextRun r;
    r.text = text;
    r.size = 10;
    p.runs.push_back(r);
    p.style.page_break_before = break_before;
    return p;
}

// One paragraph per chunk: every paragraph after the first starts a new body area.
std::vector<richtext::Paragraph> chunks(int n) {
    std::vector<richtext::Paragraph> out;
    for (int i = 1; i <= n; ++i) out.push_back(para("chunk " + std::to_string(i), i > 1));
    return out;
}

// The pointer f refers to an object inside the documents given to body_frames, so those documents
// have to outlive the Frame and stay unchanged while it is used.
struct Frame {
    std::size_t page, object;
    const document::ParagraphText* f;
};
// Frames come out by page and then by object order within the page. The tests rely on this when
// they take frame k as the k-th area of the flow.
std::vector<Frame> body_frames(const std::vector<document::Document>& pages) {
    std::vector<Frame> out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t o = 0; o < pages[p].objects.size(); ++o)
            if (const auto* f = pages[p].objects[o].get_if<document::ParagraphText>())
                if (f->frame.kind.is_page()) out.push_back({p, o, f});
    return out;
}

std::vector<std::string> paragraph_texts(const richtext::RichText& rt) {
    std::vector<std::string> out;
    for (const auto& p : rt.paragraphs) out.push_back(p.plain_text());
    return out;
}

// Goes through the body flow lookup instead of gluing frames together itself, so it also checks
// that the frames are linked well enough to be found as one flow. Without a flow the test is
// marked as failed and an empty list is returned, which avoids dereferencing the empty result.
std::vector<std::string> story_of(const std::vector<document::Document>& pages) {
    std::vector<const document::Document*> views;
    for (const auto& d : pages) views.push_back(&d);
    const auto flow = body::find_body_flow(views);
    EXPECT_TRUE(flow);
    return flow ? paragraph_texts(body::body_story(views, *flow)) : std::vector<std::string>{};
}

// The style must equal the default too. A frame left without text has to hold a plain paragraph,
// not one that still carries a style name or a page break from the text before it.
bool is_empty_paragraph(const richtext::RichText& rt) {
    return rt.paragraphs.size() == 1 && rt.paragraphs[0].runs.empty() && !rt.paragraphs[0].style_name &&
           rt.paragraphs[0].style == richtext::ParagraphStyle{};
}

// Members are built in the order of declaration, so the fixed layout exists before the font
// library and is destroyed after it.
struct DocxPaginate : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
    page::PageLayout layout;  // margins of 36

    std::vector<document::Document> paginate(std::vector<richtext::Paragraph> body, page::PageTemplate tmpl,
                                             double w = 612, double h = 792) {
        // The text area is the page less its margins: with margins of 36, a page of 612 by 792
        // leaves 540 by 720. The first frame is placed at the left and top margin.
        const page::Margins& m = layout.margins;
        return docx_import::paginate_body(std::move(body), fonts, layout, tmpl, w - m.left - m.right,
                                          h - m.top - m.bottom, m.left, m.top, w, h);
    }
};

TEST_F(DocxPaginate, TwoColumnsOfFiveChunksMakeThreePages) {
    // Each chunk fills one column, so five chunks need three pages, and the sixth frame exists
    // only because the template has a second column. Frame ids run on over all pages from 1 to 6,
    // while seq starts again on each page. The last frame has a predecessor, no successor and no
    // text.
    const auto pages = paginate(chunks(5), page::PageTemplate::TwoColumn{});
    ASSERT_EQ(pages.size(), 3u);
    const auto frames = body_frames(pages);
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto& f = *frames[k].f;
        EXPECT_EQ(frames[k].page, k / 2);
        EXPECT_EQ(f.id, k + 1);
        EXPECT_EQ(f.flow, 1u);
        EXPECT_FALSE(f.next);
        EXPECT_EQ(f.seq, k % 2 + 1);  // every page numbers from 1
        EXPECT_EQ(f.has_prev, k > 0);
        EXPECT_EQ(f.has_next, k < 5);
        // A chunk cut before a paragraph ends with the empty start of that paragraph.
        if (k < 5)
            EXPECT_EQ(paragraph_texts(f.content).front(), "chunk " + std::to_string(k + 1));
        else
            EXPECT_TRUE(is_empty_paragraph(f.content));
    }
    EXPECT_EQ(story_of(pages), (std::vector<std::string>{"chunk 1", "chunk 2", "chunk 3", "chunk 4", "chunk 5"}));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // Only the first page is not marked as automatic. Two frames with seq 1 and 2 leave 3 as
        // the next free number on each page.
        EXPECT_EQ(pages[p].auto_page, p != 0);
        EXPECT_EQ(pages[p].next_seq, 3u);
        EXPECT_EQ(pages[p].body_template, page::PageTemplate{page::PageTemplate::TwoColumn{}});
        EXPECT_TRUE(pages[p].body_text);
    }
    // The two columns side by side, the first at the first frame's place.
    const auto& a = *frames[2].f;
    const auto& b = *frames[3].f;
    EXPECT_EQ(a.xform.f, b.xform.f);
    EXPECT_LT(a.xform.e + a.frame.width(), b.xform.e);
    EXPECT_EQ(a.frame.height, b.frame.height);
}

TEST_F(DocxPaginate, FramesAreFixedPageFramesAtTheirAreas) {
    const auto pages = paginate(chunks(2), page::PageTemplate::Margins{});
    ASSERT_EQ(pages.size(), 2u);
    for (const Frame& fr : body_frames(pages)) {
        const auto& f = *fr.f;
        EXPECT_EQ(f.frame.width(), 540);
        EXPECT_EQ(f.frame.height, 720);
        EXPECT_EQ(f.frame.inset, 0);
        EXPECT_EQ(f.frame.columns, 1u);
        EXPECT_EQ(f.frame.column_gap, 12);
        EXPECT_FALSE(f.frame.background);
        EXPECT_FALSE(f.frame.border);
        EXPECT_FALSE(f.frame.auto_grow_top || f.frame.auto_grow_bottom || f.frame.note_area);
        EXPECT_EQ(f.frame.role, document::FrameRole::None);
        EXPECT_EQ(f.xform, geom::Affine::translate(36, 36));
        EXPECT_EQ(f.opacity, 1.0f);
        EXPECT_EQ(f.blend, 0);
        EXPECT_FALSE(f.shadow);
    }

    // The very first frame stands where the caller says; later ones at their areas.
    const page::Margins& m = layout.margins;
    const auto moved = docx_import::paginate_body(chunks(2), fonts, layout, page::PageTemplate::Margins{}, 540, 720,
                                                  m.left + 5, m.top + 7, 612, 792);
    const auto frames = body_frames(moved);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].f->xform, geom::Affine::translate(41, 43));
    EXPECT_EQ(frames[1].f->xform, geom::Affine::translate(36, 36));
}

TEST_F(DocxPaginate, TwoSidedMarginsSwapOnOddPages) {
    // The swap goes by the zero-based page index: pages 0 and 2 keep the left margin of 36, and
    // page 1 takes the right margin of 72 on its left. The two sides add up to 108 either way, so
    // the width stays 504 and only the position moves.
    layout.margins = {36, 72, 36, 36};  // top, right, bottom, left
    layout.two_sided = true;
    const auto pages = paginate(chunks(3), page::PageTemplate::Margins{});
    const auto frames = body_frames(pages);
    ASSERT_EQ(frames.size(), 3u);
    const double xs[] = {36, 72, 36};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(frames[k].f->xform.e, xs[k]) << k;
        EXPECT_EQ(frames[k].f->frame.width(), 612 - 108) << k;
    }

    layout.two_sided = false;
    const auto one_sided = paginate(chunks(3), page::PageTemplate::Margins{});
    for (const Frame& fr : body_frames(one_sided)) EXPECT_EQ(fr.f->xform.e, 36);
}

TEST_F(DocxPaginate, PageSizeAndOrientation) {
    struct Case {
        double w, h;
        page::Orientation orientation;
    } cases[] = {
        {792, 612, page::Orientation::Landscape},
        {612, 792, page::Orientation::Portrait},
        {500, 500, page::Orientation::Portrait},
    };
    // The custom size is stored with the shorter side first, and the orientation tells which way
    // round it is used. A page of 792 by 612 is kept as 612 by 792 with Landscape, and page_dims
    // has to turn it back. A square page counts as Portrait.
    for (const Case& c : cases) {
        const auto pages = paginate(chunks(2), page::PageTemplate::Margins{}, c.w, c.h);
        ASSERT_EQ(pages.size(), 2u);
        for (const auto& d : pages) {
            EXPECT_EQ(d.page_size, page::PageSize::Custom);
            EXPECT_EQ(d.page_custom, (std::pair{std::min(c.w, c.h), std::max(c.w, c.h)}));
            EXPECT_EQ(d.orientation, c.orientation);
            EXPECT_EQ(d.page_dims(layout), (std::pair{c.w, c.h}));
        }
        EXPECT_EQ(body_frames(pages)[1].f->frame.width(), c.w - 72);
    }
}

// The text is cut where an area is full, and the frames of all pages give it back whole.
TEST_F(DocxPaginate, LongTextRunsOverPagesAndComesBackWhole) {
    // 540 wide holds 108 characters a line; 720 high holds 72 lines.
    std::vector<richtext::Paragraph> body;
    std::vector<std::string> want;
    for (int i = 0; i < 40; ++i) {
        // The text has no spaces, so lines break purely by width. A page of 72 lines holds 14
        // paragraphs of five lines and two lines of the next, so the page break falls inside a
        // paragraph and story_of must join the halves without a seam.
        want.push_back(std::string(108 * 5, char('a' + i % 26)));  // five lines each
        body.push_back(para(want.back()));
    }
    const auto pages = paginate(body, page::PageTemplate::Margins{});
    EXPECT_EQ(pages.size(), 3u);  // 200 lines over pages of 72
    EXPECT_EQ(story_of(pages), want);
    for (const Frame& f : body_frames(pages)) EXPECT_FALSE(f.f->content.paragraphs.empty());

    const auto cols = paginate(body, page::PageTemplate::Columns{3});
    const auto frames = body_frames(cols);
    // A page gets all three column frames even if the text ends in an earlier one, so the count is
    // a multiple of three. The gaps between columns take up room, which is why more pages are
    // needed than with a single frame.
    EXPECT_EQ(frames.size() % 3, 0u);
    EXPECT_GT(cols.size(), pages.size());
    EXPECT_EQ(story_of(cols), want);
}

TEST_F(DocxPaginate, AnEmptyBodyGivesOnePageOfEmptyFrames) {
    // With no paragraphs at all, the page still gets one frame for each area of the template, each
    // holding a single empty paragraph.
    for (const page::PageTemplate& tmpl : {page::PageTemplate{page::PageTemplate::Margins{}},
                                           page::PageTemplate{page::PageTemplate::TwoColumn{}}}) {
        const auto pages = paginate({}, tmpl);
        ASSERT_EQ(pages.size(), 1u);
        const auto frames = body_frames(pages);
        EXPECT_EQ(frames.size(), std::holds_alternative<page::PageTemplate::TwoColumn>(tmpl.kind) ? 2u : 1u);
        for (const Frame& f : frames) EXPECT_TRUE(is_empty_paragraph(f.f->content));
        EXPECT_FALSE(pages[0].auto_page);
    }
}

// A template without body areas would leave the text nowhere: its pages take the margins' frame.
TEST_F(DocxPaginate, ABlankTemplateKeepsTheText) {
    const auto pages = paginate(chunks(2), page::PageTemplate::Blank{});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(story_of(pages), (std::vector<std::string>{"chunk 1", "chunk 2"}));
    for (const Frame& f : body_frames(pages)) EXPECT_EQ(f.f->frame.width(), 540);
}

}  // namespace
