#include "flow/story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

TextRun run(std::string text, double size = 16) {
    TextRun r;
    r.text = std::move(text);
    r.size = size;
    return r;
}

Paragraph para(std::vector<TextRun> runs, richtext::Align align = richtext::Align::Left,
               std::optional<std::string> name = std::nullopt) {
    Paragraph p;
    p.runs = std::move(runs);
    p.style.align = align;
    p.style_name = std::move(name);
    return p;
}

// "Hello" (left, "A") and "World" (right, "B").
RichText hello_world() {
    return {{para({run("Hel", 12), run("lo", 14)}, richtext::Align::Left, "A"),
             para({run("World")}, richtext::Align::Right, "B")}};
}

std::vector<std::string> texts(const RichText& t) {
    std::vector<std::string> out;
    for (const Paragraph& p : t.paragraphs) out.push_back(p.plain_text());
    return out;
}

TEST(StoryChunks, SliceOfHelloWorld) {
    using S = std::vector<std::string>;
    struct Case { std::size_t a, b; S expected; std::size_t len; };
    const Case cases[] = {
        {3, 8, {"lo", "Wo"}, 5}, {8, 3, {"lo", "Wo"}, 5},   {0, 6, {"Hello", ""}, 6}, {6, 11, {"World"}, 5},
        {5, 6, {"", ""}, 1},     {20, 30, {""}, 0},         {0, 11, {"Hello", "World"}, 11},
        {11, 11, {""}, 0},       {0, 0, {""}, 0},
    };
    const RichText t = hello_world();
    EXPECT_EQ(story::flat_len(t), 11u);
    const richtext::PositionIndex index(t);
    for (const Case& c : cases) {
        for (const RichText& piece : {story::slice(t, c.a, c.b), story::slice(t, index, c.a, c.b)}) {
            EXPECT_EQ(texts(piece), c.expected) << c.a << "-" << c.b;
            EXPECT_EQ(story::flat_len(piece), c.len) << c.a << "-" << c.b;
        }
    }
}

TEST(StoryChunks, SlicesKeepStylesAndFirstRunLooks) {
    const RichText t = hello_world();
    // A piece ending at the start of "World" ends in an empty paragraph with World's style and look.
    const RichText head = story::slice(t, 0, 6);
    EXPECT_EQ(head.paragraphs[1].style.align, richtext::Align::Right);
    EXPECT_EQ(head.paragraphs[1].style_name, "B");
    ASSERT_EQ(head.paragraphs[1].runs.size(), 1u);
    EXPECT_EQ(head.paragraphs[1].runs[0].size, 16);
    // "lo" of 3..8 is a piece of the 14 pt run only.
    const RichText mid = story::slice(t, 3, 8);
    ASSERT_EQ(mid.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(mid.paragraphs[0].runs[0].size, 14);
    EXPECT_EQ(mid.paragraphs[0].style_name, "A");
    // Past the end: the default paragraph with the default run.
    const RichText none = story::slice(t, 20, 30);
    EXPECT_EQ(none.paragraphs[0], (Paragraph{{}, {TextRun{}}, std::nullopt}));
    // A paragraph without runs inside the range gets one default run.
    const RichText bare{{para({}), para({run("x")})}};
    const RichText s = story::slice(bare, 0, 2);
    ASSERT_EQ(s.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(s.paragraphs[0].runs[0], TextRun{});
}

// A paragraph wholly inside a piece comes out as cutting it run by run gives it: empty runs
// dropped, neighbours of one look merged, its style and name kept.
TEST(StoryChunks, WholeParagraphsInAPieceKeepTheirRunsMerged) {
    struct Case {
        const char* name;
        std::vector<TextRun> runs;
        std::vector<TextRun> expected;
    };
    const Case cases[] = {
        {"distinct runs", {run("ab", 10), run("cd", 12)}, {run("ab", 10), run("cd", 12)}},
        {"one look twice", {run("ab", 10), run("cd", 10), run("ef", 12)}, {run("abcd", 10), run("ef", 12)}},
        {"an empty run between", {run("ab", 10), run("", 12), run("cd", 10)}, {run("abcd", 10)}},
        {"an empty run first", {run("", 12), run("ab", 10)}, {run("ab", 10)}},
        {"only empty runs", {run("", 12), run("", 10)}, {run("", 12)}},
        {"one empty run", {run("", 9)}, {run("", 9)}},
    };
    for (const Case& c : cases) {
        const RichText t{{para({run("x")}), para(c.runs, richtext::Align::Center, "S"), para({run("y")})}};
        const std::size_t inner_len = story::flat_len(RichText{{para(c.runs)}});
        const std::size_t end = 2 + inner_len + 2;
        const richtext::PositionIndex index(t);
        for (const RichText& piece : {story::slice(t, 0, end), story::slice(t, index, 1, end - 1)}) {
            ASSERT_EQ(piece.paragraphs.size(), 3u) << c.name;
            const Paragraph& inner = piece.paragraphs[1];
            EXPECT_EQ(inner.runs, c.expected) << c.name;
            EXPECT_EQ(inner.style.align, richtext::Align::Center) << c.name;
            EXPECT_EQ(inner.style_name, "S") << c.name;
        }
    }
}

TEST(StoryChunks, SlicesCountCharactersNotBytes) {
    const RichText t{{para({run("a\xC3\xA9\xE2\x82\xAC" "b")})}};  // a é € b
    EXPECT_EQ(texts(story::slice(t, 1, 3)), std::vector<std::string>{"\xC3\xA9\xE2\x82\xAC"});
}

TEST(StoryChunks, JoinGivesTheCutParagraphsBack) {
    const RichText t = hello_world();
    for (std::size_t cut : {0u, 3u, 5u, 6u, 9u, 11u}) {
        const RichText back = story::join(story::slice(t, 0, cut), story::slice(t, cut, 11));
        EXPECT_EQ(back, t) << cut;
    }
}

TEST(StoryChunks, SeamStyleRules) {
    // Text before the seam: its style wins.
    const RichText a{{para({run("x")}, richtext::Align::Center, "A")}};
    const RichText b{{para({run("y")}, richtext::Align::Right, "B")}};
    const RichText ab = story::join(a, b);
    ASSERT_EQ(ab.paragraphs.size(), 1u);
    EXPECT_EQ(ab.paragraphs[0].style_name, "A");
    EXPECT_EQ(ab.paragraphs[0].runs.size(), 1u);  // equal looks merge
    EXPECT_EQ(ab.paragraphs[0].runs[0].text, "xy");
    // An empty paragraph before the seam takes the next one's style, keeping a page break of either.
    RichText e{{para({run("")}, richtext::Align::Center, "A")}};
    e.paragraphs[0].style.page_break_before = true;
    const RichText eb = story::join(e, b);
    EXPECT_EQ(eb.paragraphs[0].style_name, "B");
    EXPECT_EQ(eb.paragraphs[0].style.align, richtext::Align::Right);
    EXPECT_TRUE(eb.paragraphs[0].style.page_break_before);
    // Runs differing in size stay apart; empty runs at the seam disappear.
    const RichText c{{para({run("ab"), run("")})}};
    const RichText d{{para({run("", 20), run("cd", 20)})}};
    const RichText cd = story::join(c, d);
    ASSERT_EQ(cd.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(cd.paragraphs[0].runs[1].text, "cd");
    // Nothing at all: one empty run with the look of the left side's first run.
    const RichText empty_l{{para({run("", 9)})}};
    const RichText empty_r{{para({run("", 30)})}};
    const RichText ee = story::join(empty_l, empty_r);
    ASSERT_EQ(ee.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(ee.paragraphs[0].runs[0].size, 9);
}

TEST(StoryChunks, JoinAndConcatOfEmptyTexts) {
    const RichText t = hello_world();
    EXPECT_EQ(story::join(RichText{}, t), t);
    EXPECT_EQ(story::join(t, RichText{}), t);
    EXPECT_TRUE(story::concat(std::span<const RichText>{}).paragraphs.empty());
    EXPECT_EQ(story::flat_len(RichText{}), 0u);
    EXPECT_EQ(story::flat_len(RichText{{para({})}}), 0u);
}

TEST(StoryChunks, ConcatOfRandomSlicesGivesTheTextBack) {
    std::mt19937 rng(7);
    const char* words[] = {"alpha ", "b\xC3\xA9ta ", "", "gamma", "\xE2\x82\xAC "};
    for (int round = 0; round < 200; ++round) {
        RichText t;
        const int np = 1 + rng() % 6;
        for (int p = 0; p < np; ++p) {
            Paragraph par = para({}, static_cast<richtext::Align>(rng() % 4), p % 2 ? std::optional<std::string>("S") : std::nullopt);
            const int nr = 1 + rng() % 4;
            for (int r = 0; r < nr; ++r) {
                // Neighbouring runs differ in size so none merge on the way back.
                par.runs.push_back(run(words[rng() % 5] + std::string("w"), 10 + r));
            }
            t.paragraphs.push_back(par);
        }
        const std::size_t len = story::flat_len(t);
        std::vector<std::size_t> cuts{0, len};
        for (int i = rng() % 5; i > 0; --i) cuts.push_back(rng() % (len + 1));
        std::sort(cuts.begin(), cuts.end());
        std::vector<RichText> pieces;
        const richtext::PositionIndex index(t);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            pieces.push_back(story::slice(t, index, cuts[i], cuts[i + 1]));
            EXPECT_EQ(story::flat_len(pieces.back()), cuts[i + 1] - cuts[i]);
        }
        EXPECT_EQ(story::concat(std::span<const RichText>(pieces)), t) << round;
        EXPECT_EQ(story::concat(std::move(pieces)), t) << round;
    }
}

// A random text of a few paragraphs, runs of several looks: neighbours of one look, empty runs
// and empty paragraphs among them, as edits leave chunks.
RichText random_text(std::mt19937& rng, int max_paragraphs) {
    const char* words[] = {"alpha ", "b\xC3\xA9ta ", "", "gamma", "\xE2\x82\xAC "};
    RichText t;
    const int np = int(rng() % unsigned(max_paragraphs + 1));
    for (int p = 0; p < np; ++p) {
        Paragraph par = para({}, static_cast<richtext::Align>(rng() % 4),
                             p % 2 ? std::optional<std::string>("S") : std::nullopt);
        const int nr = int(rng() % 4);
        for (int r = 0; r < nr; ++r) par.runs.push_back(run(words[rng() % 5], 10 + double(rng() % 2)));
        t.paragraphs.push_back(par);
    }
    return t;
}

// Lent chunks join as concat joins them and come back exactly as they were, also after pieces of
// the joined text that do not overlap them were taken out; pieces taken are the slices.
TEST(StoryChunks, LentChunksComeBackAndTakenPiecesAreSlices) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<RichText> chunks;
        for (int k = 1 + int(rng() % 5); k > 0; --k) chunks.push_back(random_text(rng, 4));
        const std::vector<RichText> originals = chunks;
        std::vector<RichText*> lent_texts;
        for (RichText& c : chunks) lent_texts.push_back(&c);
        story::Lent lent(lent_texts);
        const RichText joined = story::concat(std::span<const RichText>(originals));
        ASSERT_EQ(lent.story, joined) << round;
        const richtext::PositionIndex index(lent.story);
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            EXPECT_TRUE(chunks[k].paragraphs.empty());
            EXPECT_EQ(lent.lent_len(k, index), story::flat_len(originals[k])) << round << " chunk " << k;
            EXPECT_TRUE(lent.lent_equals(k, originals[k])) << round << " chunk " << k;
            for (std::size_t j = 0; j < chunks.size(); ++j)
                if (!(originals[j] == originals[k])) EXPECT_FALSE(lent.lent_equals(k, originals[j]));
        }
        // Where each chunk lies in the joined text; chunks picked to keep their text are given
        // back, the text between them cut into pieces at random and taken in random order.
        std::vector<std::size_t> at{0};
        for (const RichText& c : originals) at.push_back(at.back() + story::flat_len(c));
        std::vector<bool> keep(chunks.size());
        for (std::size_t k = 0; k < chunks.size(); ++k) keep[k] = rng() % 2 == 0;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (std::size_t k = 0; k < chunks.size();) {
            if (keep[k]) {
                ++k;
                continue;
            }
            std::size_t e = k;
            while (e < chunks.size() && !keep[e]) ++e;
            std::vector<std::size_t> cuts{at[k], at[e]};
            for (int c = int(rng() % 4); c > 0; --c) cuts.push_back(at[k] + rng() % (at[e] - at[k] + 1));
            std::sort(cuts.begin(), cuts.end());
            for (std::size_t c = 0; c + 1 < cuts.size(); ++c) ranges.emplace_back(cuts[c], cuts[c + 1]);
            k = e;
        }
        std::shuffle(ranges.begin(), ranges.end(), rng);
        for (const auto& [a, b] : ranges)
            EXPECT_EQ(story::take(lent.story, index, a, b), story::slice(joined, a, b))
                << round << ": " << a << "-" << b;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            if (!keep[k]) continue;
            lent.give_back(k, chunks[k]);
            EXPECT_EQ(chunks[k], originals[k]) << round << " chunk " << k;
        }
    }
}

}  // namespace
