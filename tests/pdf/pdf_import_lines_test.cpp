// Text reconstruction's first stages: fragment order, big initials, page statistics and line
// building, over small tables of fragments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf/pdf_import_recon.h"
#include "recon_fixture.h"

namespace {

using namespace pdf_import;
using recon::debug_quoted;
using recon::trimmed;
using recon_fixture::frag;
using recon_fixture::texts;
using recon_fixture::wide;

// Checks how positioned text fragments become lines of text, on tables of small made-up pages.
// Fragments are put into reading order, plan_frags takes out big initials and doubled text and
// gathers page statistics, and build_lines joins what is left, using those statistics to tell word
// gaps from column gaps. Most line cases go through check_lines, which chains these two steps and
// compares the text of the lines. Helpers place fragments by x, baseline, size and sometimes
// width, with y growing down the page, so each expected result follows from plain arithmetic on
// the gaps. The last test compares the background grid with a search of the plain sample list.
TEST(PdfReconKeys, PositionKeysAndTrimming) {
    struct Case {
        double v;
        // Keys count half points, rounded to the nearest with ties away from zero: 10.25 is 20.5
        // halves and gives 21, −10.25 gives −21. NaN maps to 0, and values beyond the integer
        // range stop at its limits.
        std::int64_t key;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{{10.1, 20},
                                           {10.2, 20},
                                           {10.3, 21},
                                           {10.25, 21},
                                           {-10.25, -21},
                                           {std::nan(""), 0},
                                           {inf, std::numeric_limits<std::int64_t>::max()},
                                           {-1e300, std::numeric_limits<std::int64_t>::min()}})
        EXPECT_EQ(pos_key(c.v), c.key) << c.v;
    // Trimming takes Unicode spaces as well as ASCII ones off both ends, here a no-break space, an
    // em space and a tab, and leaves the space inside alone.
    EXPECT_EQ(trimmed("\u00A0 a b\u2003\t"), "a b");
    EXPECT_EQ(trimmed(" \u3000 "), "");
    // Quotes, backslashes and line breaks are escaped and the invisible line separator is written
    // as its code, while a printable letter such as é stays readable.
    EXPECT_EQ(debug_quoted("a\"b\\\n\u2028é"), "\"a\\\"b\\\\\\n\\u{2028}é\"");
}

TEST(PdfReconOrder, RowsByBaselineThenByX) {
    struct Case {
        const char* name;
        std::vector<Frag> in;
        std::vector<std::string> order;
    };
    // A row takes in baselines within half a size, 5 points here, of its first one. In the offset
    // columns, 100 takes 103.5 but not 107; 107 then starts a row that takes 110 but not 113.5,
    // and 113.5 takes 117. This is why a2 and b2 come before e1 and f1: they share that second row
    // and are sorted by x within it.
    const std::vector<Case> cases = {
        {"within half a size: one row by x", {frag("b", 60, 100.4), frag("a", 10, 100.0)}, {"a", "b"}},
        {"six apart: two rows", {frag("b", 10, 106), frag("a", 60, 100)}, {"a", "b"}},
        {"rows keep their order by y", {frag("c", 5, 200), frag("b", 60, 100), frag("a", 10, 100.3)}, {"a", "b", "c"}},
        {"a NaN baseline keeps its place", {frag("a", 10, std::nan("")), frag("b", 5, 100)}, {"a", "b"}},
        // Three columns whose baselines lie 3.5 apart: each step down the page is within half a
        // size, so rows chained step by step would run down the whole page and, sorted by x,
        // tear every line apart.
        {"offset columns do not chain into one row",
         {frag("a1", 10, 100), frag("b1", 40, 100), frag("c1", 200, 103.5), frag("d1", 230, 103.5),
          frag("e1", 400, 107), frag("f1", 430, 107), frag("a2", 10, 110), frag("b2", 40, 110),
          frag("c2", 200, 113.5), frag("d2", 230, 113.5), frag("e2", 400, 117), frag("f2", 430, 117)},
         {"a1", "b1", "c1", "d1", "a2", "b2", "e1", "f1", "c2", "d2", "e2", "f2"}},
        {"a row is measured from its first baseline",
         {frag("a", 10, 100), frag("b", 40, 104), frag("c", 20, 108)}, {"a", "b", "c"}},
        // An accent drawn after its letter a little above it, at the letter's x: both keep the
        // order they were drawn in, not the order of their baselines.
        {"fragments at one x keep the content's order",
         {frag("e", 10, 100), frag("\u0301", 10, 99), frag("x", 15, 100)}, {"e", "\u0301", "x"}},
        {"at one x on one baseline too", {frag("b", 20, 100), frag("a", 20, 100)}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        std::vector<Frag> f = c.in;
        // Ordering works in place, so each case is copied out of the constant table first.
        order_frags(f);
        std::vector<std::string> got;
        for (const Frag& x : f) got.push_back(x.text);
        EXPECT_EQ(got, c.order) << c.name;
    }
}

// Body text of ten-point words on lines 14 apart, to set the median.
std::vector<Frag> body(int lines, double x = 100, double y = 200) {
    std::vector<Frag> out;
    for (int i = 0; i < lines; ++i) out.push_back(frag("body text here", x, y + 14 * i));
    return out;
}

TEST(PdfReconPlan, MedianAndInitials) {
    struct Case {
        const char* name;
        std::vector<Frag> big;  // on top of six lines of ten-point body text
        std::vector<std::vector<std::string>> initials;  // each frame's runs
        std::size_t rest;  // fragments left for lines, the body's included
    };
    // Up to three capitals side by side are taken as initials, and a fourth turns them all back
    // into text. For the digit, the size of its neighbour decides: 30 beside 12 is taken out, 30
    // beside 20 is not. Letters 300 points apart get a frame each.
    std::vector<Case> cases = {
        {"spaced capitals make one frame",
         {frag("T", 100, 100, 36), frag("H", 130, 100, 36), frag("E", 160, 100, 36)},
         {{"T", "H", "E"}},
         6},
        {"a fourth capital keeps them text",
         {frag("T", 100, 100, 36), frag("H", 130, 100, 36), frag("E", 160, 100, 36), frag("Y", 190, 100, 36)},
         {},
         10},
        {"a big digit beside a small word is an initial", {frag("1", 100, 100, 30), frag("word", 130, 100, 12)}, {{"1"}}, 7},
        {"beside a larger word it is not", {frag("1", 100, 100, 30), frag("word", 130, 100, 20)}, {}, 8},
        {"two letters far apart are two frames", {frag("A", 100, 100, 36), frag("B", 400, 100, 36)}, {{"A"}, {"B"}}, 6},
    };
    for (Case& c : cases) {
        // Six body lines keep the median at 10 under the largest case: six sizes of 10 and four of
        // 36 have 10 as their upper median. With four body lines it would be 36, and no capital
        // would stand out.
        std::vector<Frag> all = body(6);
        all.insert(all.end(), c.big.begin(), c.big.end());
        const FragPlan plan = plan_frags(all);
        ASSERT_TRUE(plan.stats.median_size) << c.name;
        EXPECT_EQ(*plan.stats.median_size, 10) << c.name;
        std::vector<std::vector<std::string>> got;
        for (const auto& o : plan.initials) {
            std::vector<std::string> runs;
            for (const auto& r : o.get_if<document::ParagraphText>()->content.paragraphs.at(0).runs) runs.push_back(r.text);
            got.push_back(runs);
        }
        EXPECT_EQ(got, c.initials) << c.name;
        // Bounds and initials run in parallel: the entry at one index of either list belongs to
        // the same frame.
        EXPECT_EQ(plan.bounds.size(), plan.initials.size()) << c.name;
        EXPECT_EQ(plan.frags.size(), c.rest) << c.name;
    }
    // The spaced title's frame widens over its letters and its bounds with it.
    std::vector<Frag> all = body(6);
    all.push_back(frag("T", 100, 100, 36));
    all.push_back(frag("E", 130, 100, 36));
    const FragPlan plan = plan_frags(all);
    ASSERT_EQ(plan.initials.size(), 1u);
    const auto& frame = *plan.initials[0].get_if<document::ParagraphText>();
    // Index 6 is the "T", the first fragment after the six body lines. The frame is 36 points
    // wider than the span of the letters, while the bounds checked next end exactly at the right
    // edge of the last letter.
    EXPECT_DOUBLE_EQ(frame.frame.width(), (all.back().x + all.back().width - all[6].x) + 36);
    EXPECT_DOUBLE_EQ(plan.bounds[0].right, all.back().x + all.back().width);
}

// Text drawn again over itself reads once, the copy on top kept; repeated letters, accents over
// their letters, text of another size and the next line stay.
TEST(PdfReconPlan, TextDrawnOverItselfReadsOnce) {
    // The fragment comes in by value, so colouring it changes only the copy that is returned.
    const auto coloured = [](Frag f, float hue) {
        f.color = color::Hsva{hue, 1, 1, 1};
        return f;
    };
    struct Case {
        const char* name;
        std::vector<Frag> frags;
        std::vector<std::string> kept;
    };
    // A copy must agree in text and size and lie almost on top of the first. "word" moved by 0.5
    // and 0.3 is dropped, but an "l" 5 points on is the next letter of a word, and an "x" 12
    // points lower belongs to the next line.
    const std::vector<Case> cases = {
        {"a copy in another colour at the same place",
         {coloured(frag("g", 10, 100), 0), coloured(frag("u", 16, 100), 0), coloured(frag("g", 10, 100), 0.5f),
          coloured(frag("u", 16, 100), 0.5f)},
         {"g", "u"}},
        {"a copy a little offset (a faked bold)", {frag("word", 10, 100), frag("word", 10.5, 100.3)}, {"word"}},
        {"the same letter a letter on", {frag("l", 10, 100), frag("l", 15, 100)}, {"l", "l"}},
        {"another letter at the same place", {frag("e", 10, 100), frag("\u00B4", 10, 100)}, {"e", "\u00B4"}},
        {"the same text at another size", {frag("A", 10, 100, 10), frag("A", 10, 100, 20)}, {"A", "A"}},
        {"the same text a line below", {frag("x", 10, 100), frag("x", 10, 112)}, {"x", "x"}},
    };
    for (const Case& c : cases) {
        const FragPlan plan = plan_frags(c.frags);
        std::vector<std::string> got;
        for (const Frag& f : plan.frags) got.push_back(f.text);
        // Both sides are sorted because this table asks which fragments survive, not in which
        // order they come back.
        std::ranges::sort(got);
        std::vector<std::string> want = c.kept;
        std::ranges::sort(want);
        EXPECT_EQ(got, want) << c.name;
    }
    // The copy drawn last, on top, is the one kept.
    const FragPlan plan = plan_frags(cases[0].frags);
    ASSERT_EQ(plan.frags.size(), 2u);
    // The pair with hue 0 comes first in the list and the pair with 0.5 after it, so finding 0.5
    // on both letters shows that the later copy won.
    for (const Frag& f : plan.frags) EXPECT_EQ(f.color.h, 0.5f) << f.text;
}

TEST(PdfReconPlan, FewOrBlankFragmentsHaveNoMedianAndNoInitials) {
    // Three fragments are too few for a median. Without one there is no size to compare with, so
    // even the 40-point "A" stays among the text.
    const std::vector<Frag> three = {frag("A", 10, 10, 40), frag("b", 100, 300), frag("c", 100, 400)};
    FragPlan plan = plan_frags(three);
    EXPECT_FALSE(plan.stats.median_size);
    EXPECT_TRUE(plan.initials.empty());
    EXPECT_EQ(plan.frags.size(), 3u);
    // Four fragments are enough when they have visible text, as the case below shows, but blanks
    // do not count towards that. They stay in the plan all the same.
    const std::vector<Frag> blank = {frag(" ", 10, 10, 40), frag(" ", 20, 10), frag("\t", 30, 10), frag(" ", 40, 10)};
    plan = plan_frags(blank);
    EXPECT_FALSE(plan.stats.median_size);
    EXPECT_EQ(plan.frags.size(), 4u);
    // The upper median of an even count.
    plan = plan_frags({frag("a", 0, 0, 8), frag("b", 0, 50, 12), frag("c", 0, 100, 10), frag("d", 0, 150, 14)});
    // In order the sizes are 8, 10, 12 and 14; of the two in the middle the larger is taken, not
    // their mean of 11.
    EXPECT_EQ(plan.stats.median_size, 12);
}

TEST(PdfReconPlan, AlignedRepeatedStartsAndColumns) {
    // Two columns of eight lines: both starts aligned and repeated, two columns found.
    std::vector<Frag> two;
    for (int i = 0; i < 8; ++i) {
        two.push_back(recon_fixture::wide("left column line", 50, 100 + 14 * i, 200));
        two.push_back(recon_fixture::wide("right column line", 320, 100 + 14 * i, 200));
    }
    const FragPlan plan = plan_frags(two);
    // Start positions are looked up by key, not by coordinate, so x goes through pos_key first.
    // The column lookup below takes the plain x.
    EXPECT_TRUE(plan.stats.is_aligned(pos_key(50)));
    EXPECT_TRUE(plan.stats.is_repeated(pos_key(320)));
    ASSERT_EQ(plan.stats.columns.size(), 2u);
    EXPECT_EQ(plan.stats.column_of(60), 0u);
    EXPECT_EQ(plan.stats.column_of(400), 1u);
    // The columns span 50 to 250 and 320 to 520, so 290 lies in the gutter and belongs to neither.
    EXPECT_FALSE(plan.stats.column_of(290));
    // Seven fragments in two blocks: coverage below eight, no columns.
    std::vector<Frag> seven;
    for (int i = 0; i < 4; ++i) seven.push_back(recon_fixture::wide("left", 50, 100 + 14 * i, 200));
    for (int i = 0; i < 3; ++i) seven.push_back(recon_fixture::wide("right", 320, 100 + 14 * i, 200));
    EXPECT_TRUE(plan_frags(seven).stats.columns.empty());
    // A fragment far off costs nothing and makes no column.
    two.push_back(recon_fixture::wide("far", 1e15, 100, 10));
    // The far fragment goes to find_columns directly, added to the two full columns, and the count
    // must stay at two.
    EXPECT_EQ(find_columns(two).size(), 2u);
}

// One page of fragments and the lines expected from it, in order. The last two fields have
// defaults, so a case names them only if it needs background samples or the result of the first
// pass alone.
struct LineCase {
    const char* name;
    std::vector<Frag> frags;
    std::vector<std::string> lines;
    std::vector<BgSampler::Sample> samples = {};
    bool first_pass_only = false;
};

void check_lines(const std::vector<LineCase>& cases) {
    // The library is empty, so no font data can enter the results: they rest on the positions,
    // widths and sizes given in the cases.
    const text::FontLibrary none;
    for (const LineCase& c : cases) {
        const FragPlan plan = plan_frags(c.frags);
        // join_fragments is the first pass on its own and build_lines the whole process. Cases
        // that ask for the first pass show a break that the second one may close again.
        const auto lines = c.first_pass_only ? join_fragments(plan.frags, plan.stats, none, {}, c.samples).lines
                                             : build_lines(plan.frags, plan.stats, none, {}, c.samples);
        EXPECT_EQ(texts(lines), c.lines) << c.name;
    }
}

// Four more fragments starting at x, on lines far below, so that x is an aligned start.
std::vector<Frag> align_at(std::vector<Frag> f, double x, const std::string& text = "9.99") {
    // The added lines start at y 300, well below the baseline 100 under test, so they shape the
    // page statistics without joining the tested line. They do turn up as four more lines in the
    // expected result.
    for (int i = 0; i < 4; ++i) f.push_back(frag(text, x, 300 + 20 * i));
    return f;
}

TEST(PdfReconLines, GapsBetweenWords) {
    // "Hello" ends at x 25, so each gap is the next x minus 25. At 28 the gap is 3, above a
    // quarter of size 10, and becomes a space; at 26 it is 1 and vanishes. At 95 it is 70 and
    // parts the line, at 94 it is 69 and does not.
    const Frag hello = frag("Hello", 0, 100);  // 25 wide
    // The helper fixes the baseline at 100, the one "Hello" stands on, so only the horizontal
    // distance and the size vary.
    auto at = [](std::string t, double x, double size = 10) { return frag(std::move(t), x, 100, size); };
    // A gap of 20, from 25 to 45, is a word space unless the page says otherwise: it parts the
    // line if other lines start at 45 or end at 25. In the side-by-side columns the gap runs from
    // 160 to 176, 1.6 sizes, and parts only because the line below has a gap ending at 176 too. An
    // accent combines when it lies over the letter before: "Age" ends at 15 and its circumflex
    // covers 10.5 to 14.5, so it joins the "e".
    check_lines({
        {"a gap above a quarter size is a space", {hello, at("world", 28)}, {"Hello world"}},
        {"a gap of one point is none", {hello, at("world", 26)}, {"Helloworld"}},
        {"seventy points always break", {hello, at("world", 95)}, {"Hello", "world"}},
        {"sixty-nine do not", {hello, at("world", 94)}, {"Hello world"}},
        {"twelve before a larger word break", {hello, at("world", 37, 13)}, {"Hello", "world"}, {}, true},
        {"and the second pass joins them again", {hello, at("world", 37, 13)}, {"Hello world"}},
        {"eleven do not break", {hello, at("world", 36, 13)}, {"Hello world"}, {}, true},
        {"a blank fragment joins a line", {hello, at(" ", 25), at("world", 28)}, {"Hello world"}},
        {"a blank fragment never starts one", {frag(" ", 0, 50), hello}, {"Hello"}},
        // Padding of one column drawn under the glyphs of the next parts nothing.
        {"spaces under glyphs are no gaps",
         {at("1", 0), at(" ", 2), at("0", 5), at(" ", 7), at("/", 10), at(" ", 12), at("5", 15)}, {"10/5"}},
        {"a space half under a glyph still is one", {hello, at(" ", 25), at("world", 27.5)}, {"Hello world"}},
        {"overlap beyond the size breaks", {hello, at("world", 10)}, {"Hello", "world"}},
        {"another baseline breaks", {hello, frag("world", 28, 106)}, {"Hello", "world"}},
        {"a price at an aligned start breaks", align_at({frag("Total", 50, 100), at("12.50", 110)}, 110),
         {"Total", "12.50", "9.99", "9.99", "9.99", "9.99"}},
        // A line of the left column running into the right one where no column was found.
        {"two spaces before an aligned start part columns", align_at({hello, at("world", 45)}, 45, "right"),
         {"Hello", "world", "right", "right", "right", "right"}},
        {"one space before an aligned start does not", align_at({hello, at("world", 35)}, 35, "right"),
         {"Hello world", "right", "right", "right", "right"}},
        {"two spaces after an x where lines end part columns",
         {hello, at("world", 45), recon_fixture::wide("left", 5, 300, 20), recon_fixture::wide("left", 5, 320, 20),
          recon_fixture::wide("left", 5, 340, 20), recon_fixture::wide("left", 5, 360, 20)},
         {"Hello", "world", "left", "left", "left", "left"}},
        {"nor do four", {hello, at("world", 65)}, {"Hello world"}},
        {"four spaces after an x where lines end part columns",
         {hello, at("world", 65), recon_fixture::wide("left", 5, 300, 20), recon_fixture::wide("left", 5, 320, 20),
          recon_fixture::wide("left", 5, 340, 20), recon_fixture::wide("left", 5, 360, 20)},
         {"Hello", "world", "left", "left", "left", "left"}},
        {"two spaces elsewhere do not", {hello, at("world", 45)}, {"Hello world"}},
        // Two short columns side by side, a few lines each, on a page without aligned starts.
        {"a gap of one and a half sizes before an x where another line's gap ends parts columns",
         {wide("(5) In the operating procedures chapter", 0, 100, 160), wide("Inoperative paragraph with", 176, 100, 160),
          wide("replace the existing trim", 0, 112, 130), wide("in figure 4 to paragraph", 176, 112, 150)},
         {"(5) In the operating procedures chapter", "Inoperative paragraph with", "replace the existing trim",
          "in figure 4 to paragraph"}},
        {"one line's gap does not",
         {wide("(5) In the operating procedures chapter", 0, 100, 160), wide("Inoperative paragraph with", 176, 100, 160)},
         {"(5) In the operating procedures chapter Inoperative paragraph with"}},
        {"nor do short stretches either side (a table's cells, line numbers)",
         {at("Alpha", 0), at("Beta", 41), frag("Gamma", 0, 112), frag("Delta", 41, 112), frag("1", 0, 124),
          wide("the above entitled matter came on", 26, 124, 150), frag("2", 0, 136),
          wide("for oral argument before the court", 26, 136, 150)},
         {"Alpha Beta", "Gamma Delta", "1 the above entitled matter came on", "2 for oral argument before the court"}},
        // Accents some producers draw as glyphs of their own over the letter before.
        {"an accent over the letter before combines with it",
         {frag("Age", 0, 100, 10, 15), frag("\u02C6", 10.5, 100, 10, 4), frag("ncia", 15, 100, 10, 20)},
         {"Age\u0302ncia"}},
        {"a cedilla and a tilde in one word",
         {frag("Aviac", 0, 100, 10, 25), frag("\u00B8", 21, 100, 10, 3), frag("a", 25, 100, 10, 5),
          frag("\u02DC", 25.5, 100, 10, 4), frag("o", 30, 100, 10, 5)},
         {"Aviac\u0327a\u0303o"}},
        {"an accent after a space stays a character of its own", {hello, at("\u00B4", 28)}, {"Hello \u00B4"}},
        {"and so does one touching the letter before", {hello, at("`", 24.9)}, {"Hello`"}},
        // A table's start under the line's start and a smaller fragment at an aligned x: a
        // subscript touching its letter stays in the word, a cell after a space is parted.
        {"a subscript touching its letter stays",
         align_at({frag("v", 0, 100, 10, 5), frag("m", 5, 101, 6, 3), frag("x", 0, 150)}, 5),
         {"vm", "x", "9.99", "9.99", "9.99", "9.99"}},
        {"a smaller cell after a space is parted",
         align_at({frag("v", 0, 100, 10, 5), frag("m", 8, 101, 6, 3), frag("x", 0, 150)}, 8),
         {"v", "m", "x", "9.99", "9.99", "9.99", "9.99"}},
    });
}

// Right-to-left text is drawn as shown, its last letter leftmost: its lines read from the right.
TEST(PdfReconLines, RightToLeftLinesReadFromTheRight) {
    // A case with two fragments gives their widths, because the gap between them matters: the
    // first word spans 0 to 20 and the second starts at 23, which leaves a word space of 3.
    auto at = [](std::string t, double x, double width = -1) { return frag(std::move(t), x, 100, 10, width); };
    // The characters are turned round, but digits and Latin words keep their inner order. Brackets
    // are mirrored too: a bare reversal of the bracket case would begin with a closing one. A mark
    // moves together with its letter, since reversing code by code would put it in front. Arabic
    // presentation forms are only reordered and keep their codes.
    check_lines({
        {"a word drawn last letter first", {at("\u05DD\u05D5\u05DC\u05E9", 0)}, {"\u05E9\u05DC\u05D5\u05DD"}},
        {"the right word first", {at("\u05DD\u05DC\u05D5\u05E2", 0, 20), at("\u05DD\u05D5\u05DC\u05E9", 23, 20)},
         {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"}},
        {"a number keeps its digits' order", {at("\u05D0\u05D1 2024 \u05D3\u05D2", 0)},
         {"\u05D2\u05D3 2024 \u05D1\u05D0"}},
        {"and Latin words theirs", {at("\u05D0 PDF file \u05D1", 0)}, {"\u05D1 PDF file \u05D0"}},
        {"brackets turn with the text", {at("(\u05D0\u05D1)", 0)}, {"(\u05D1\u05D0)"}},
        {"a mark stays after its letter", {at("\u05D1\u05B8\u05D0", 0)}, {"\u05D0\u05D1\u05B8"}},
        {"Arabic presentation forms", {at("\uFE94\uFEF4\uFE91\uFEAE\uFECC\uFEDF\u0627", 0)},
         {"\u0627\uFEDF\uFECC\uFEAE\uFE91\uFEF4\uFE94"}},
        {"left-to-right text stays", {at("Hello (1)", 0)}, {"Hello (1)"}},
    });
}

// A line across two columns found on the page: a word space over the column start keeps it
// one line, a gap of one and a half sizes there parts it.
TEST(PdfReconLines, LinesAcrossColumns) {
    std::vector<Frag> page;
    // Eight lines a side are enough for both columns to be found, starting at 50 and 320.
    for (int i = 0; i < 8; ++i) {
        page.push_back(recon_fixture::wide("left column line", 50, 100 + 14 * i, 200));
        page.push_back(recon_fixture::wide("right column line", 320, 100 + 14 * i, 200));
    }
    struct Case {
        const char* name;
        double gap;
        // Only the first lines are compared. The title stands at y 60, above the columns, so its
        // line or its two halves lead the result.
        std::vector<std::string> first;
    } cases[] = {
        {"a word space", 3, {"A title across both columns"}},
        {"half a size", 5.5, {"A title across both columns"}},
        {"a gap between columns", 15, {"A title across", "both columns"}},
    };
    const text::FontLibrary none;
    for (const Case& c : cases) {
        std::vector<Frag> frags = page;
        frags.push_back(recon_fixture::wide("A title across", 150, 60, 168));
        // The first part ends at 150 + 168 = 318, two points before the right column starts. A gap
        // of 3 therefore puts the second part at 321, just past that start, and 15 puts it at 333.
        frags.push_back(recon_fixture::wide("both columns", 318 + c.gap, 60, 100));
        const FragPlan plan = plan_frags(frags);
        // The title crosses the gutter and must not hide the columns; with fewer than two found,
        // the cases below would not test a line across them.
        ASSERT_EQ(plan.stats.columns.size(), 2u) << c.name;
        const auto lines = texts(build_lines(plan.frags, plan.stats, none, {}, {}));
        // The check also guards the next statement, which takes that many lines from the front of
        // the list.
        ASSERT_GE(lines.size(), c.first.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(c.first.size())), c.first)
            << c.name;
    }
}

TEST(PdfReconLines, ListMarkersAndTabs) {
    const text::FontLibrary none;
    // The bullet covers 50 to 54 and the word starts at 62, so the gap of 8 after a marker becomes
    // a tab, and the line records 62 as the place where its text begins.
    const std::vector<Frag> one = {frag("\u2022", 50, 100, 10, 4), frag("Item", 62, 100)};
    FragPlan plan = plan_frags(one);
    auto lines = build_lines(plan.frags, plan.stats, none, {}, {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text(), "\u2022\tItem");
    EXPECT_EQ(lines[0].tab, 62);
    // Four bullets at one x: the bullet lines are narrow, the words start lines of their own,
    // and the second pass joins them with a space and no tab.
    std::vector<Frag> list;
    // Repeating the pair makes 62 an aligned start, which the single line above does not have.
    // That is what parts bullet and word in the first pass.
    for (int i = 0; i < 4; ++i) {
        list.push_back(frag("\u2022", 50, 100 + 15 * i, 10, 4));
        list.push_back(frag("Item", 62, 100 + 15 * i));
    }
    plan = plan_frags(list);
    lines = build_lines(plan.frags, plan.stats, none, {}, {});
    ASSERT_EQ(lines.size(), 4u);
    for (const TLine& l : lines) {
        EXPECT_EQ(l.text(), "\u2022 Item");
        EXPECT_FALSE(l.tab);
    }
    // Numbered markers set the tab; a word is no marker.
    check_lines({
        {"12) is a marker", {frag("12)", 50, 100), frag("Item", 80, 100)}, {"12)\tItem"}},
        {"a word is none", {frag("Word", 50, 100), frag("Item", 80, 100)}, {"Word Item"}},
    });
}

TEST(PdfReconLines, BackgroundsAndColours) {
    const BgSampler::Sample light = BgSampler::Solid{{0, 0, 300, 300}, 0.95f};
    // The box covers x 75 to 85, inside the gap between "Left", which ends at 70, and "Right" at
    // 90. The light sample lies under it as well and splits nothing alone, so the split shows that
    // the dark one answers in the gap.
    const BgSampler::Sample dark = BgSampler::Solid{{75, 80, 85, 110}, 0.1f};
    const std::vector<Frag> words = {frag("Left", 50, 100), frag("Right", 90, 100)};  // a gap of 20
    // "Dark" ends at 70, so black text at 85 is 15 away and at 75 only 5. The pair of cases shows
    // that the colour difference counts only once the gap is wide enough.
    Frag white = frag("Dark", 50, 100);
    white.color = color::Hsva::from_srgb(255, 255, 255);
    auto black_at = [](double x) { return frag("Light", x, 100); };
    // Through both passes: what colour or background parted stays apart.
    check_lines({
        {"a dark box between words on a light one splits them", words, {"Left", "Right"}, {dark, light}},
        {"no shapes, no split", words, {"Left Right"}},
        {"a light box alone splits nothing", words, {"Left Right"}, {light}},
        {"white beside black 15 apart split", {white, black_at(85)}, {"Dark", "Light"}},
        {"5 apart neither colour nor background is asked", {white, black_at(75)}, {"Dark Light"}},
    });
}

TEST(PdfReconLines, LeadersAndLongSpaces) {
    // A run of four or more equal characters inside a line shrinks to a tab and one of them, with
    // the spaces around it kept. Length is counted in characters, not bytes: three bullets take
    // nine bytes in UTF-8 and still stay. Only the longest run is replaced, so the six underscores
    // win over the four hyphens.
    check_lines({
        {"a contents line gets a tab and one dot", {frag("Chapter 1 ........ 5", 50, 100)}, {"Chapter 1 \t. 5"}},
        {"dots alone stay", {frag(". . . . . . .", 50, 100)}, {". . . . . . ."}},
        {"four spaces become a tab and one space", {frag("a    b", 50, 100)}, {"a\t b"}},
        {"three dots stay", {frag("Wait... yes", 50, 100)}, {"Wait... yes"}},
        {"four bullets beyond ASCII become a tab and one", {frag("a\u2022\u2022\u2022\u2022b", 50, 100)}, {"a\t\u2022b"}},
        {"three do not", {frag("a\u2022\u2022\u2022b", 50, 100)}, {"a\u2022\u2022\u2022b"}},
        {"the longest span wins", {frag("a ---- b ______ c", 50, 100)}, {"a ---- b \t_ c"}},
    });
}

TEST(PdfReconLines, LargeLeadingNumberTakesNoLineHeight) {
    const text::FontLibrary none;
    // The number is 2.5 times the size of the word beside it and is marked to take no part in the
    // line's height. At 14 beside 12, further down, it is ordinary text and counts.
    const std::vector<Frag> f = {frag("1", 50, 100, 30), frag("Introduction", 80, 100, 12)};
    // Beside each other on one baseline: one line; the number does not set its height.
    auto lines = build_lines(f, PageStats{}, none, {}, {});
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 2u);
    EXPECT_TRUE(lines[0].runs[0].no_line_height);
    const std::vector<Frag> g = {frag("1", 50, 100, 14), frag("Introduction", 80, 100, 12)};
    lines = build_lines(g, PageStats{}, none, {}, {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].runs[0].no_line_height);
}

TEST(PdfReconLines, SpaceRunsFillTheGapWithFontData) {
    if (!recon_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts not installed";
    const text::FontLibrary lib = recon_fixture::library();
    // "Hello" ends at 25 and "world" starts at 31, so the space between them has to fill 6 points.
    Frag a = frag("Hello", 0, 100), b = frag("world", 31, 100);
    b.lib_font = 1;  // another face: the runs cannot merge
    const auto lines = build_lines(std::vector<Frag>{a, b}, PageStats{}, lib, {}, {});
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 3u);
    const auto& space = lines[0].runs[1];
    EXPECT_EQ(space.text, " ");
    const auto face = lib.font_data(1);
    ASSERT_TRUE(face);
    const double advance = text::layout(*face, " ", 10.0f).advance;
    // The font's own space has a fixed advance, so the run's tracking makes up the difference to
    // the gap, and "world" starts where the page had it.
    EXPECT_NEAR(advance + space.tracking, 6.0, 1e-3);  // the gap exactly
    EXPECT_EQ(lines[0].runs[2].text, "world");
}

TEST(PdfReconLines, DebugDumpFiltersLines) {
    const text::FontLibrary none;
    const std::vector<Frag> f = {frag("Hello world", 0, 100), frag("Other", 0, 140)};
    const auto lines = build_lines(f, PageStats{}, none, {}, {});
    // The right edge is 55 because the helper makes the eleven characters 5 points wide each at
    // size 10. The filter looks for its text anywhere in a line, not only at the start.
    EXPECT_EQ(lines_dump(lines, "world"), "LINE y=100 left=0 right=55 size=10.0 rgba=[0, 0, 0] runs=1 \"Hello world\"\n");
    // An empty filter lets both lines through, so its dump is exactly as long as the two filtered
    // ones together.
    EXPECT_EQ(lines_dump(lines, "").size(), lines_dump(lines, "world").size() + lines_dump(lines, "Other").size());
    ::setenv("GW_DEBUG_LINES", "Other", 1);
    testing::internal::CaptureStderr();
    // The lines returned are not needed: with the variable set, build_lines itself writes the
    // matching lines to the error stream, and that output is what is checked.
    build_lines(f, PageStats{}, none, {}, {});
    const std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_DEBUG_LINES");
    EXPECT_EQ(err, "LINE y=140 left=0 right=25 size=10.0 rgba=[0, 0, 0] runs=1 \"Other\"\n");
    testing::internal::CaptureStderr();
    // The variable is read again on each call, so once it is removed the same process falls
    // silent.
    build_lines(f, PageStats{}, none, {}, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PdfReconGrid, AnswersAsTheSampleList) {
    // The fixed seed makes a run repeatable, so a mismatch found once can be found again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-50, 650), len(1, 300);
    std::vector<BgSampler::Sample> samples;
    for (int i = 0; i < 400; ++i) {
        const double x = pos(rng), y = pos(rng);
        // The boxes are at most 30 points on a side and can overlap, and each has its own
        // brightness. If grid and list chose different boxes at a point, the values would differ.
        samples.push_back(BgSampler::Solid{{x, y, x + len(rng) / 10, y + len(rng) / 10}, static_cast<float>(i) / 400});
    }
    samples.push_back(BgSampler::Solid{{-1e300, 100, 1e300, 120}, 0.5f});  // beyond the grid's reach
    samples.push_back(BgSampler::Solid{{0, 0, 600, 600}, 0.9f});            // wide
    // The grid is built after the last sample is added, so it covers the same list that the plain
    // search goes through.
    const SampleGrid grid(samples);
    for (int i = 0; i < 20000; ++i) {
        const double x = pos(rng), y = pos(rng);
        ASSERT_EQ(grid.lum(x, y), BgSampler::lum(samples, x, y)) << x << "," << y;
    }
    // These points lie far outside the random boxes but at y 110, inside the band that reaches
    // from −1e300 to 1e300. The grid must still find that sample there, and must treat NaN as the
    // list does.
    for (double x : {-1e200, 1e200, std::nan("")}) EXPECT_EQ(grid.lum(x, 110), BgSampler::lum(samples, x, 110));
    // With no samples there is no brightness to report, and the answer is empty rather than some
    // default value.
    EXPECT_FALSE(SampleGrid({}).lum(1, 1));
}

}  // namespace
