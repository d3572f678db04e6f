#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/story.h"
#include "font_builder.h"
#include "test_layout.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using richtext::Paragraph;
using richtext::RichText;
using story::Reflow;

// With the fixed layout at size 10 a character is 5 wide and a line 10 high: a frame 50 wide
// holds 10 characters a line, one 40 high holds 4 lines.
constexpr double kWidth = 50;

Paragraph para(std::size_t chars, char fill = 'a') {
    Paragraph p;
    richtext::TextRun r;
    r.text = std::string(chars, fill);
    r.size = 10;
    p.runs.push_back(r);
    return p;
}

// Paragraphs of the given line counts at width 50.
RichText lines_of(std::initializer_list<std::size_t> counts) {
    RichText t;
    char fill = 'a';
    for (std::size_t n : counts) t.paragraphs.push_back(para(n * 10, fill++));
    return t;
}

std::vector<std::size_t> lens(const Reflow& r) {
    std::vector<std::size_t> out;
    for (const RichText& c : r.chunks) out.push_back(story::flat_len(c));
    return out;
}

std::vector<std::optional<double>> heights(std::initializer_list<double> hs) {
    std::vector<std::optional<double>> out;
    for (double h : hs) out.emplace_back(h);
    return out;
}

struct StoryReflow : ::testing::Test {
    test_layout::FixedLayout fixed;
    text::FontLibrary fonts;
    void TearDown() override { story::PAGINATION_CONTROLS = true; }
    Reflow cut(const RichText& t, std::initializer_list<double> hs) {
        return story::reflow(t, heights(hs), fonts, {}, kWidth);
    }
};

TEST_F(StoryReflow, TenLinesOverThreeFramesOfFour) {
    const RichText t = lines_of({10});
    const Reflow r = cut(t, {40, 40, 40});
    EXPECT_EQ(lens(r), (std::vector<std::size_t>{40, 40, 20}));
    EXPECT_EQ(r.starts, (std::vector<std::size_t>{0, 40, 80}));
    EXPECT_EQ(r.continued, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(r.overflow);
    EXPECT_FALSE(r.overflow_start);
    EXPECT_EQ(story::concat(r.chunks), t);
}

TEST_F(StoryReflow, KeepAndWidowRules) {
    struct Case {
        const char* name;
        std::vector<std::size_t> lines;  // per paragraph
        std::size_t styled;              // the paragraph given the rule
        int rule;                        // 0 widow/orphan, 1 keep lines, 2 keep with next (styled and the one after)
        bool controls;
        std::size_t first_chunk_lines;
    };
    const Case cases[] = {
        // Only the second paragraph's first line would stay: it moves whole.
        {"orphan", {3, 3}, 1, 0, true, 3},
        {"orphan without the rule", {3, 3}, 99, 0, true, 4},
        {"orphan while editing", {3, 3}, 1, 0, false, 4},
        // Only its last line would go on: its last two go.
        {"widow", {1, 4}, 1, 0, true, 3},
        {"widow without the rule", {1, 4}, 99, 0, true, 4},
        {"keep lines", {2, 3}, 1, 1, true, 2},
        // First in the frame: cut where the limit says.
        {"keep lines first in the frame", {6}, 0, 1, true, 4},
        // Two headings before the text that starts the next frame go with it.
        {"keep with next", {2, 1, 1, 3}, 1, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        story::PAGINATION_CONTROLS = c.controls;
        RichText t;
        char fill = 'a';
        for (std::size_t n : c.lines) t.paragraphs.push_back(para(n * 10, fill++));
        if (c.styled < t.paragraphs.size()) {
            auto& s = t.paragraphs[c.styled].style;
            if (c.rule == 0) s.widow_orphan = true;
            if (c.rule == 1) s.keep_lines = true;
            if (c.rule == 2) {
                s.keep_with_next = true;
                t.paragraphs[c.styled + 1].style.keep_with_next = true;
            }
        }
        const Reflow r = cut(t, {40, 100});
        std::size_t expect = 0, lines = 0;
        // The flat length of the first `first_chunk_lines` lines.
        for (std::size_t p = 0; p < c.lines.size() && lines < c.first_chunk_lines; ++p) {
            const std::size_t take = std::min(c.lines[p], c.first_chunk_lines - lines);
            expect += take * 10 + (take == c.lines[p] ? 1 : 0);
            lines += take;
        }
        ASSERT_EQ(r.starts.size(), 2u);
        EXPECT_EQ(r.starts[1], expect);
        EXPECT_EQ(story::concat(r.chunks), t);
    }
}

TEST_F(StoryReflow, AdjustCutRules) {
    // Paragraphs of 3 lines each: line starts 0, 10, 20 | 31, 41, 51 | 62, 72, 82.
    const std::vector<std::size_t> L{0, 10, 20, 31, 41, 51, 62, 72, 82};
    std::vector<story::ParaMeta> meta{{0, false, false, false}, {31, true, false, false}, {62, false, false, false}};
    EXPECT_EQ(story::adjust_cut(meta, L, 0, 4, true), 3u);   // orphan
    EXPECT_EQ(story::adjust_cut(meta, L, 0, 5, true), 3u);   // widow, then the orphan it leaves
    EXPECT_EQ(story::adjust_cut(meta, L, 3, 4, true), 4u);   // a move to the lower bound is dropped
    EXPECT_EQ(story::adjust_cut(meta, L, 0, 0, true), 0u);
    EXPECT_EQ(story::adjust_cut(meta, L, 0, 9, true), 9u);
    EXPECT_EQ(story::adjust_cut({}, L, 0, 4, true), 4u);
    // The last paragraph's widow moves only when the end is known.
    meta[2].widow_orphan = true;
    EXPECT_EQ(story::adjust_cut(meta, L, 0, 8, false), 8u);
    EXPECT_EQ(story::adjust_cut(meta, L, 0, 8, true), 6u);
}

TEST_F(StoryReflow, ForcedBreaks) {
    RichText t = lines_of({1, 1, 1});
    t.paragraphs[0].style.page_break_before = true;  // no effect on the first
    t.paragraphs[2].style.page_break_before = true;
    EXPECT_EQ(story::forced_breaks(t), (std::vector<std::size_t>{22}));
    const Reflow r = cut(t, {100, 100});
    EXPECT_EQ(r.starts, (std::vector<std::size_t>{0, 22}));
    EXPECT_FALSE(r.overflow);

    // A trailing empty paragraph that asks for a break becomes the overflow.
    RichText e = lines_of({1});
    Paragraph last = para(0);
    last.style.page_break_before = true;
    e.paragraphs.push_back(last);
    const Reflow o = cut(e, {100});
    ASSERT_TRUE(o.overflow);
    EXPECT_EQ(o.overflow_start, 11u);
    EXPECT_EQ(story::flat_len(*o.overflow), 0u);
    EXPECT_TRUE(o.overflow->paragraphs.front().style.page_break_before);
}

TEST_F(StoryReflow, SurplusAndShortFrames) {
    const RichText t = lines_of({2});
    const Reflow r = cut(t, {100, 40});
    EXPECT_EQ(lens(r), (std::vector<std::size_t>{20, 0}));
    EXPECT_EQ(r.continued, (std::vector<bool>{false, false}));
    const Reflow over = cut(lines_of({6}), {20, 20});
    ASSERT_TRUE(over.overflow);
    EXPECT_EQ(over.overflow_start, 40u);
    EXPECT_EQ(story::flat_len(*over.overflow), 20u);
    // A frame without a limit takes the rest.
    const Reflow open = story::reflow(lines_of({6}), std::vector<std::optional<double>>{std::nullopt, 20.0}, fonts, {}, kWidth);
    EXPECT_EQ(lens(open), (std::vector<std::size_t>{60, 0}));
}

TEST_F(StoryReflow, WidthsEqualAndDiffering) {
    const RichText t = lines_of({9, 4});
    const std::vector<double> equal{kWidth, kWidth, kWidth};
    const auto hs = heights({40, 40, 40});
    const Reflow a = story::reflow_widths(t, equal, hs, fonts, {});
    const Reflow b = story::reflow(t, hs, fonts, {}, kWidth);
    EXPECT_EQ(a.chunks, b.chunks);
    EXPECT_EQ(a.starts, b.starts);
    EXPECT_EQ(a.overflow, b.overflow);
    // 10 then 5 characters a line: 40 and 20 characters fit.
    const std::vector<double> differ{kWidth, 25};
    const Reflow c = story::reflow_widths(lines_of({9}), differ, heights({40, 40}), fonts, {});
    EXPECT_EQ(lens(c), (std::vector<std::size_t>{40, 20}));
    EXPECT_EQ(c.overflow_start, 60u);
    EXPECT_EQ(c.continued, (std::vector<bool>{true, true}));
}

TEST_F(StoryReflow, ObstacleAcrossTheFootEndsTheFrame) {
    const RichText t = lines_of({600});
    geom::BezPath box;
    box.move_to({0, 250});
    box.line_to({300, 250});
    box.line_to({300, 420});
    box.line_to({0, 420});
    box.close_path();
    const auto ob = text_layout::WrapObstacle::from_bez(box, {});
    ASSERT_TRUE(ob);
    const std::vector<std::vector<text_layout::WrapObstacle>> obstacles{{*ob}};
    const std::vector<double> widths{300, 300};
    const Reflow r = story::reflow_widths_excl(t, widths, heights({400, 1000}), obstacles, fonts, {});
    // 25 lines of 60 characters end above 250.
    EXPECT_EQ(r.starts[1], 25u * 60u);
    // Without the obstacle the frame takes 40 lines.
    const Reflow free = story::reflow_widths_excl(t, widths, heights({400, 1000}), {}, fonts, {});
    EXPECT_EQ(free.starts[1], 40u * 60u);
}

TEST_F(StoryReflow, LocateAndEditCaret) {
    const Reflow r = cut(lines_of({4}), {40, 40, 40});
    // The text fills the first frame exactly; the end belongs to it, not to the empty ones.
    EXPECT_EQ(r.locate(40), (std::pair<std::size_t, std::size_t>{0, 40}));
    EXPECT_EQ(r.locate(0), (std::pair<std::size_t, std::size_t>{0, 0}));
    const Reflow s = cut(lines_of({6}), {40, 40});
    EXPECT_EQ(s.locate(45), (std::pair<std::size_t, std::size_t>{1, 5}));
    // Continued into: the start of the second frame is its own.
    EXPECT_EQ(s.locate(40), (std::pair<std::size_t, std::size_t>{1, 0}));

    const std::vector<RichText> chunks{lines_of({2}), lines_of({2})};
    const std::vector<double> widths{kWidth, kWidth};
    auto [joined, caret] = story::apply_edit_widths(chunks, 500, widths, heights({40, 40}), {}, fonts, {});
    EXPECT_EQ(caret, 40u);
    EXPECT_EQ(story::concat(joined.chunks), story::concat(std::vector<RichText>(chunks)));
}

TEST_F(StoryReflow, PagePiecesGiveTheStoryBack) {
    RichText t = lines_of({3, 7, 2, 9});
    t.paragraphs[2].style.page_break_before = true;
    const std::vector<RichText> pieces = story::reflow_pages(t, fonts, {}, kWidth, 40);
    EXPECT_EQ(story::concat(std::vector<RichText>(pieces)), t);
    ASSERT_GE(pieces.size(), 5u);
    EXPECT_EQ(story::flat_len(pieces[0]), 31u + 10u);
    EXPECT_EQ(story::reflow_pages(RichText{}, fonts, {}, kWidth, 40).size(), 1u);
}

// With the real line breaker (which stops early at a height) a long story cut frame by frame
// from a window of its rest gives what cutting the whole rest gives, and one layout cut over
// equal frames gives the page pieces.
struct StoryReflowFonts : ::testing::Test {
    text::FontLibrary library;
    std::vector<text::FontData> embedded{[] {
        fontfix::FontRecipe s;
        s.glyphs = fontfix::basic_glyphs();
        return text::FontData::from_bytes(fontfix::build_font(s), 0);
    }()};

    RichText long_story() const {
        RichText t;
        for (int p = 0; p < 90; ++p) {
            Paragraph para;
            richtext::TextRun r;
            r.size = 10;
            r.embedded = 0;
            for (int w = 0; w < 40 + p % 7 * 9; ++w) r.text += w % 3 ? "AB " : "ABBA ";
            para.runs.push_back(r);
            para.style.widow_orphan = p % 3 == 0;
            para.style.keep_with_next = p % 11 == 5;
            para.style.page_break_before = p % 17 == 16;
            t.paragraphs.push_back(para);
        }
        return t;
    }
};

TEST_F(StoryReflowFonts, WindowedCutsMatchWholeRest) {
    const RichText t = long_story();
    ASSERT_GT(story::flat_len(t), 20000u);
    std::vector<double> widths;
    std::vector<std::optional<double>> hs;
    for (int k = 0; k < 30; ++k) {
        widths.push_back(k % 2 ? 150 : 230);
        hs.emplace_back(k % 3 ? 180 : 260);
    }
    const Reflow r = story::reflow_widths(t, widths, hs, library, embedded);
    // Frame by frame over copies of the rest, as the cut is defined.
    RichText rest = t;
    std::size_t w = 0;
    for (std::size_t j = 0; j < widths.size(); ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(r.starts[j], w);
        const std::size_t len = story::flat_len(rest);
        if (len == 0) break;
        const Reflow one = story::reflow_widths(rest, std::vector<double>{widths[j], 1},
                                                std::vector<std::optional<double>>{hs[j], std::nullopt},
                                                library, embedded);
        EXPECT_EQ(r.chunks[j], one.chunks[0]);
        const std::size_t end = story::flat_len(one.chunks[0]);
        rest = story::slice(rest, end, len);
        w += end;
    }
    std::vector<RichText> all = r.chunks;
    if (r.overflow) all.push_back(*r.overflow);
    EXPECT_EQ(story::concat(std::move(all)), t);
}

TEST_F(StoryReflowFonts, OneLayoutCutLikePages) {
    const RichText t = long_story();
    const std::vector<RichText> pieces = story::reflow_pages(t, library, embedded, 240, 300);
    const std::vector<std::optional<double>> hs(pieces.size(), 300.0);
    const Reflow r = story::reflow(t, hs, library, embedded, 240);
    EXPECT_EQ(r.chunks, pieces);
    EXPECT_FALSE(r.overflow);
}

}  // namespace
