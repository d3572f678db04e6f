// The line breaker and line assembly over fixed font metrics: every character
// advances 0.5 × size, ascent 0.8 × size, descent 0.2 × size, cap height
// 0.7 × size; glyph ids are the code points. Font 99 is "not installed".
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "text/richtext.h"
#include "text/text_layout.h"
#include "obstacle_fixture.h"
#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace {

using namespace text_layout;
using detail::ShapedText;
using richtext::Align;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

class FixedShaper : public detail::Shaper {
public:
    std::optional<std::size_t> face(const TextRun& run) override {
        if (run.font == 99) return std::nullopt;
        return std::size_t(run.font);
    }
    ShapedText shape(std::size_t, std::string_view text, double size) override {
        ShapedText s;
        double x = 0;
        for (char32_t c : utf8::chars(text)) {
            s.glyphs.push_back({std::uint32_t(c), float(x), 0.0f});
            x += 0.5 * size;
        }
        s.advance = float(x);
        s.ascent = float(0.8 * size);
        s.descent = float(0.2 * size);
        s.cap_height = float(0.7 * size);
        return s;
    }
    std::optional<double> glyph_top(std::size_t, std::uint32_t, double size) override { return 0.75 * size; }
};

TextRun run(std::string text, double size = 10) {
    TextRun r;
    r.text = std::move(text);
    r.size = size;
    return r;
}

Paragraph para(std::vector<TextRun> runs, richtext::ParagraphStyle style = {}) {
    Paragraph p;
    p.style = std::move(style);
    p.runs = std::move(runs);
    return p;
}

RichText text(std::vector<Paragraph> paras) {
    RichText rt;
    rt.paragraphs = std::move(paras);
    return rt;
}

// Glyph metrics arrive as 32-bit floats, so 9.6 is 9.6000004.
constexpr double kF32 = 1e-4;

LaidOut lay(const RichText& rt, double width, std::span<const WrapObstacle> obstacles = {},
            double limit = 0, bool stop = false) {
    FixedShaper shaper;
    return detail::layout_with(rt, shaper, obstacles, width, limit, stop);
}

// The text of a line's glyphs, for reading what went where.
std::string glyph_text(const LineRef& l) {
    std::string s;
    for (const Segment& seg : l.segments())
        for (const PlacedGlyph& g : seg.glyphs) utf8::append(s, g.ch);
    return s;
}

double stop_x_of(const LineRef& l, std::uint32_t pos) {
    for (const CaretStop s : l.stops())
        if (s.pos == pos) return s.x;
    ADD_FAILURE() << "no stop " << pos;
    return NAN;
}

// ---- line assembly ---------------------------------------------------------------------------

TEST(LineAssembly, LeadingSplitsTheExtraSpaceAboveAndBelow) {
    struct Case {
        double leading;
        std::optional<double> exact;
        double advance, above;
    } cases[] = {
        {1.5, std::nullopt, 18, 3},   // 1.5 × 12: 6 extra, 3 above
        {1.5, 20.0, 20, 4},           // exact height 20: 8 extra, 4 above
        {1.0, 0.4, 12, 0},            // an exact height of 0.5 or less is ignored
    };
    for (const Case& c : cases) {
        richtext::ParagraphStyle st;
        st.leading = c.leading;
        st.line_exact = c.exact;
        const LaidOut lo = lay(text({para({run("Hello", 12)}, st), para({run("x", 12)}, st)}), 500);
        ASSERT_EQ(lo.lines.size(), 2u);
        EXPECT_NEAR(lo.lines[0].ascent(), 9.6, kF32);
        EXPECT_NEAR(lo.lines[0].descent(), 2.4, kF32);
        EXPECT_NEAR(lo.lines[0].baseline(), c.above + 9.6, kF32);
        EXPECT_NEAR(lo.lines[1].baseline(), c.advance + c.above + 9.6, kF32);
        EXPECT_NEAR(lo.height, 2 * c.advance, kF32);
    }
}

TEST(LineAssembly, SpacesAtTheEdgesOfALine) {
    // "  ab  ": the leading spaces take no room and have no stops; trailing ones do.
    LaidOut lo = lay(text({para({run("  ab  ")})}), 500);
    ASSERT_EQ(lo.lines.size(), 1u);
    const std::vector<CaretStop> left{{2, 0}, {3, 5}, {4, 10}, {5, 15}, {6, 20}};
    EXPECT_EQ(lo.lines[0].stops().to_vector(), left);
    EXPECT_EQ(lo.lines[0].start(), 0u);

    // Right aligned: "b" ends at the edge, the trailing spaces stand beyond it.
    richtext::ParagraphStyle right;
    right.align = Align::Right;
    lo = lay(text({para({run("ab  ")}, right)}), 100);
    const std::vector<CaretStop> r{{0, 90}, {1, 95}, {2, 100}, {3, 105}, {4, 110}};
    EXPECT_EQ(lo.lines[0].stops().to_vector(), r);

    // A line of spaces only: a stop per space and the minimum metrics.
    lo = lay(text({para({run("   ", 10)})}), 100);
    EXPECT_EQ(lo.lines[0].stops().size(), 4u);
    EXPECT_DOUBLE_EQ(lo.lines[0].ascent(), 8);
    EXPECT_DOUBLE_EQ(lo.lines[0].descent(), 2);
}

TEST(LineAssembly, JustifyWidensSpacesExceptOnTheLastLine) {
    richtext::ParagraphStyle st;
    st.align = Align::Justify;
    // 5 per character at size 10; width 60 holds "aaa bbb ccc" (55) but not "... ddd".
    const LaidOut lo = lay(text({para({run("aaa bbb ccc ddd")}, st)}), 60);
    ASSERT_EQ(lo.lines.size(), 2u);
    const LineRef first = lo.lines[0];
    // Two spaces share 5 points of free space.
    EXPECT_DOUBLE_EQ(stop_x_of(first, 4), 22.5);
    EXPECT_DOUBLE_EQ(stop_x_of(first, 8), 45);
    EXPECT_DOUBLE_EQ(first.stops().back().x, 60);
    EXPECT_DOUBLE_EQ(lo.lines[1].stops().front().x, 0);   // last line flush left
    EXPECT_DOUBLE_EQ(lo.lines[1].stops().back().x, 15);
    // The space at the break belongs to neither line.
    EXPECT_EQ(first.stops().back().pos, 11u);
    EXPECT_EQ(lo.lines[1].start(), 12u);
}

TEST(LineAssembly, AlignedTabsLandOnTheirStop) {
    struct Case {
        richtext::TabAlign align;
        const char* after;
        std::uint32_t pos;  // the position whose stop lands at `x`
        double x;
    } cases[] = {
        {richtext::TabAlign::Right, "1234", 6, 200},    // the text ends at 200
        {richtext::TabAlign::Decimal, "12.50", 4, 200}, // its '.' at 200
        {richtext::TabAlign::Center, "ab", 2, 195},     // 20 wide, centred on 200: "a" at 190
        {richtext::TabAlign::Left, "ab", 2, 200},
    };
    for (const Case& c : cases) {
        richtext::ParagraphStyle st;
        st.tab_stops.push_back({200, c.align, richtext::TabLeader::None});
        const LaidOut lo = lay(text({para({run(std::string("x\t") + c.after, 20)}, st)}), 400);
        ASSERT_EQ(lo.lines.size(), 1u);
        const double got = c.align == richtext::TabAlign::Center ? stop_x_of(lo.lines[0], 2) + 5
                                                                 : stop_x_of(lo.lines[0], c.pos);
        EXPECT_DOUBLE_EQ(got, c.x) << int(c.align);
        EXPECT_EQ(glyph_text(lo.lines[0]), std::string("x") + c.after);  // the tab draws nothing
    }
}

TEST(LineBreaking, RightTabNearTheEdgeKeepsItsNumberOnTheLine) {
    // A table of contents entry: right tab at width − 2 with dots, then the page number.
    richtext::ParagraphStyle st;
    st.tab_stops.push_back({298, richtext::TabAlign::Right, richtext::TabLeader::Dots});
    LaidOut lo = lay(text({para({run("Introduction\t12")}, st)}), 300);
    ASSERT_EQ(lo.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lo.lines[0].stops().back().x, 298);
    EXPECT_EQ(glyph_text(lo.lines[0]), "Introduction12");
    // An entry with a space that only stays on one line because the number is right-aligned.
    lo = lay(text({para({run(std::string(28, 'a') + " " + "aa\t123")}, st)}), 300);
    ASSERT_EQ(lo.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lo.lines[0].stops().back().x, 298);
}

TEST(LineAssembly, JustifiedSpringFillsTheLineWithItsLeader) {
    richtext::ParagraphStyle st;
    st.align = Align::Justify;
    const LaidOut lo = lay(text({para({run("Name\t.12")}, st)}), 100);
    ASSERT_EQ(lo.lines.size(), 1u);
    const LineRef l = lo.lines[0];
    EXPECT_DOUBLE_EQ(l.stops().back().x, 100);        // "12" ends at the right edge
    EXPECT_DOUBLE_EQ(stop_x_of(l, 6), 90);              // the '.' takes no room
    const auto spring = std::find_if(l.segments().begin(), l.segments().end(),
                                     [](const Segment& s) { return s.fill.has_value(); });
    ASSERT_NE(spring, l.segments().end());
    EXPECT_EQ(spring->fill, U'.');
    EXPECT_DOUBLE_EQ(spring->x, 20);
    EXPECT_DOUBLE_EQ(spring->width, 70);
    EXPECT_TRUE(spring->glyphs.empty());
}

TEST(LineAssembly, TwoSpringsShareTheFreeSpace) {
    richtext::ParagraphStyle st;
    st.align = Align::Justify;
    // "a\tb\tc": 15 of content in 115 leaves 100, 50 per spring.
    const LaidOut lo = lay(text({para({run("a\tb\tc")}, st)}), 115);
    EXPECT_DOUBLE_EQ(stop_x_of(lo.lines[0], 2), 55);
    EXPECT_DOUBLE_EQ(stop_x_of(lo.lines[0], 4), 110);
}

// ---- breaking ---------------------------------------------------------------------------------

TEST(LineBreaking, DefaultTabStopsEvery36Points) {
    struct Case {
        double from, to;
    } cases[] = {{10, 36}, {35.9, 39.9}, {36, 72}, {0.5, 36}};
    for (const Case& c : cases) {
        TextRun lead = run("a", 20);
        lead.tracking = c.from - 10;  // the running x before the tab
        const LaidOut lo = lay(text({para({lead, run("\tb", 20)})}), 1000);
        EXPECT_NEAR(stop_x_of(lo.lines[0], 2), c.to, 1e-9) << c.from;
    }
}

TEST(LineBreaking, ExplicitStopAdvancesAtLeastOnePoint) {
    richtext::ParagraphStyle st;
    st.tab_stops.push_back({100, richtext::TabAlign::Left, richtext::TabLeader::Dots});
    TextRun lead = run("a", 20);
    lead.tracking = 89.5;
    const LaidOut lo = lay(text({para({lead, run("\tb", 20)}, st)}), 1000);
    EXPECT_DOUBLE_EQ(stop_x_of(lo.lines[0], 2), 100.5);
    const auto leader = std::find_if(lo.lines[0].segments().begin(), lo.lines[0].segments().end(),
                                     [](const Segment& s) { return s.fill == U'.'; });
    ASSERT_NE(leader, lo.lines[0].segments().end());
    EXPECT_DOUBLE_EQ(leader->width, 1.0);
}

TEST(LineBreaking, SoftHyphenShowsOnlyAtALineEnd) {
    const RichText rt = text({para({run("abc\u00ADdef")})});
    // Wide: no hyphen drawn and the soft hyphen takes no room.
    LaidOut lo = lay(rt, 500);
    ASSERT_EQ(lo.lines.size(), 1u);
    EXPECT_EQ(glyph_text(lo.lines[0]), "abcdef");
    EXPECT_DOUBLE_EQ(lo.lines[0].stops().back().x, 30);
    // "abc" + hyphen is 20 wide: it fits in 22, "abcdef" does not.
    lo = lay(rt, 22);
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_EQ(glyph_text(lo.lines[0]), "abc\u00AD");
    EXPECT_EQ(lo.lines[0].segments().back().glyphs.back().id, std::uint32_t('-'));
    EXPECT_DOUBLE_EQ(lo.lines[0].stops().back().x, 20);
    EXPECT_EQ(glyph_text(lo.lines[1]), "def");
    EXPECT_EQ(lo.lines[1].start(), 4u);
}

TEST(LineBreaking, LineSeparatorForcesABreak) {
    const LaidOut lo = lay(text({para({run("ab\u2028  cd")})}), 500);
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_EQ(glyph_text(lo.lines[0]), "ab");
    EXPECT_EQ(glyph_text(lo.lines[1]), "cd");
    EXPECT_EQ(lo.lines[1].start(), 5u);  // the spaces after it are skipped
    EXPECT_DOUBLE_EQ(lo.lines[1].stops().front().x, 0);
}

TEST(LineBreaking, OverlongWordBreaksAfterTheOverflowingCharacter) {
    const LaidOut lo = lay(text({para({run("abcdefgh")})}), 22);
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_EQ(glyph_text(lo.lines[0]), "abcde");  // 25 > 22: "e" overflowed and stays
    EXPECT_EQ(glyph_text(lo.lines[1]), "fgh");
}

TEST(LineBreaking, OneLetterWordsOnTheirOwnLines) {
    const LaidOut lo = lay(text({para({run("a b")})}), 3);
    ASSERT_EQ(lo.lines.size(), 2u);
    const std::vector<CaretStop> first{{0, 0}, {1, 5}}, second{{2, 0}, {3, 5}};
    EXPECT_EQ(lo.lines[0].stops().to_vector(), first);
    EXPECT_EQ(lo.lines[1].stops().to_vector(), second);
}

TEST(LineBreaking, ZeroWidthMeansUnlimited) {
    const LaidOut lo = lay(text({para({run(std::string(3000, 'x') + " y")})}), 0);
    EXPECT_EQ(lo.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lo.width, kUnlimitedWidth);
}

TEST(LineBreaking, EmptyParagraphsAndMissingFonts) {
    TextRun missing = run("zzz");
    missing.font = 99;
    richtext::ParagraphStyle center;
    center.align = Align::Center;
    const LaidOut lo = lay(text({para({}, center), para({missing, run("ab")})}), 100);
    ASSERT_EQ(lo.lines.size(), 2u);
    // Empty paragraph: one stop at the aligned start, height leading × 1.0.
    EXPECT_EQ(lo.lines[0].stops().to_vector(), (std::vector<CaretStop>{{0, 50}}));
    EXPECT_DOUBLE_EQ(lo.lines[0].baseline(), 1.2 - 0.2);
    // The missing run draws nothing but keeps its three positions.
    EXPECT_EQ(glyph_text(lo.lines[1]), "ab");
    EXPECT_EQ(lo.lines[1].stops().front(), (CaretStop{4, 0}));
    EXPECT_EQ(lo.lines[1].paragraph(), 1u);
}

TEST(LineBreaking, StopsAtTheHeightLimitAfterAParagraph) {
    richtext::ParagraphStyle st;
    st.line_exact = 40;  // one line of 40, plus 40 after: 80 per paragraph
    st.space_after = 40;
    const RichText rt = text({para({run("ab")}, st), para({run("cd")}, st), para({run("ef")}, st)});
    LaidOut lo = lay(rt, 100, {}, 100, true);
    EXPECT_EQ(lo.stopped_at, std::optional<std::uint32_t>(6));  // flat start of the third
    EXPECT_EQ(lo.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lo.height, 160);
    // The last paragraph crossing the limit: text length + 1.
    lo = lay(text({para({run("ab")}, st), para({run("cd")}, st)}), 100, {}, 100, true);
    EXPECT_EQ(lo.stopped_at, std::optional<std::uint32_t>(6));
    // Without the flag the limit means nothing.
    lo = lay(rt, 100, {}, 100, false);
    EXPECT_FALSE(lo.stopped_at);
    EXPECT_EQ(lo.lines.size(), 3u);
}

using obstacle_fixture::box;

TEST(LineBreaking, ObstacleSplitsALineWhenBothSidesAreWideEnough) {
    // 12-point text: min segment max(12, 6) × 2 = 24.
    struct Case {
        double x0, x1;
        std::size_t parts_on_first_line;
        double first_top;  // top of the first line
    } cases[] = {
        {30, 70, 2, 0},    // 30 left, 30 right: two parts
        {20, 70, 1, 0},    // 20 left is too narrow: the right part alone
        {10, 90, 1, 50},   // neither side: the line moves below the obstacle
    };
    for (const Case& c : cases) {
        const WrapObstacle ob = box(c.x0, 0, c.x1, 50);
        const LaidOut lo = lay(text({para({run("aa aa aa aa aa aa aa aa", 12)})}), 100, std::span(&ob, 1));
        ASSERT_FALSE(lo.lines.empty());
        std::size_t parts = 0;
        for (const LineRef l : lo.lines)
            if (std::abs(l.top() - lo.lines[0].top()) < 1e-9) ++parts;
        EXPECT_EQ(parts, c.parts_on_first_line) << c.x0;
        EXPECT_NEAR(lo.lines[0].top(), c.first_top + (14.4 - 12) / 2, kF32) << c.x0;
        for (const LineRef l : lo.lines)
            if (l.top() < 50)
                for (const Segment& s : l.segments()) {
                    const bool clear = s.x + s.width <= c.x0 + 1e-9 || s.x >= c.x1 - 1e-9;
                    EXPECT_TRUE(clear) << c.x0 << " segment at " << s.x;
                }
    }
}

TEST(LineBreaking, ALeftPartEndingTheParagraphMovesTheNextParagraphDown) {
    // The left part takes "ab" and the line separator; only spaces remain, so no
    // right part follows, and the next paragraph must still start below this line.
    const WrapObstacle ob = box(40, 0, 60, 50);
    const LaidOut lo = lay(text({para({run("ab\u2028   ", 12)}), para({run("cd", 12)})}), 100, std::span(&ob, 1));
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_GE(lo.lines[1].top(), lo.lines[0].bottom());
    EXPECT_NEAR(lo.height, 2 * 14.4, kF32);
}

TEST(LineBreaking, LooseWrappingNeedsSevenEms) {
    const WrapObstacle ob = box(30, 0, 70, 50);
    const RichText rt = text({para({run("aa aa aa aa aa aa", 12)})});
    WRAP_MIN_EM = 7.0;  // 84 points a side
    const LaidOut loose = lay(rt, 200, std::span(&ob, 1));
    WRAP_MIN_EM = 2.0;
    const LaidOut tight = lay(rt, 200, std::span(&ob, 1));
    EXPECT_GE(loose.lines[0].segments().front().x, 70);  // only the 130 on the right qualify
    EXPECT_DOUBLE_EQ(tight.lines[0].segments().front().x, 0);
}

TEST(LineBreaking, NonFiniteObstaclesAreIgnored) {
    WrapObstacle nan = box(0, 0, 100, 50);
    nan.edges[1].x0 = NAN;
    WrapObstacle inf = box(0, 0, 100, 50);
    inf.bounds.y1 = INFINITY;
    const WrapObstacle obs[] = {nan, inf};
    const LaidOut lo = lay(text({para({run("aa aa aa", 12)})}), 100, obs);
    ASSERT_EQ(lo.lines.size(), 1u);
    EXPECT_NEAR(lo.lines[0].top(), 1.2, kF32);
}

TEST(LineBreaking, ObstacleCoveringTheColumnStepsDownBelowIt) {
    const WrapObstacle ob = box(-10, 5, 200, 300);
    const LaidOut lo = lay(text({para({run("aa", 12)}), para({run("bb", 12)})}), 100, std::span(&ob, 1));
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_GE(lo.lines[0].top(), 300);
}

TEST(LineBreaking, AZeroWidthSpaceAtALineEndDrawsNothing) {
    // With tracking the break takes room, but there is no glyph to show for it.
    TextRun r = run("abc\u200Bdef");
    r.tracking = 1;
    const LaidOut lo = lay(text({para({r})}), 25);
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_EQ(glyph_text(lo.lines[0]), "abc");
    for (const Segment& seg : lo.lines[0].segments())
        for (const PlacedGlyph& g : seg.glyphs) EXPECT_NE(g.id, 0u);
    EXPECT_EQ(glyph_text(lo.lines[1]), "def");
}

TEST(LineBreaking, ALineMovedBackUpMeetsTheObstaclesThereAgain) {
    // Three lines of 14.4 pass the obstacle; a negative space before takes the
    // next paragraph back to the top, where the obstacle still stands.
    const WrapObstacle ob = box(60, 0, 100, 20);
    richtext::ParagraphStyle back;
    back.space_before = -3 * 14.4;
    const LaidOut lo = lay(text({para({run("aa aa aa aa aa aa aa aa aa", 12)}), para({run("bb bb bb bb", 12)}, back)}),
                           100, std::span(&ob, 1));
    bool checked = false;
    for (const LineRef l : lo.lines) {
        if (l.paragraph() != 1 || l.top() >= 20) continue;
        for (const Segment& seg : l.segments()) EXPECT_LE(seg.x + seg.width, 60 + 1e-9) << glyph_text(l);
        checked = true;
    }
    EXPECT_TRUE(checked) << "the second paragraph should start beside the obstacle";
}

// Every break opportunity a long hyphenated text gets is a dictionary point
// of its word, and every dictionary point is one: enough distinct words that
// the layout's word memo grows and is emptied along the way. A hyphenation
// point shows as a repeated caret stop (the point, then the letter after it).
TEST(LineBreaking, HyphenationPointsOfManyWordsAreTheDictionarys) {
    const char* const syllables[] = {"con", "tra", "dic", "tion", "ary", "pre", "sent", "ation", "mul", "ti",
                                     "plic", "ity", "hy", "phen", "graph", "ic", "al", "ly", "in", "ter",
                                     "na", "tion", "ment", "able", "ous", "ness", "ver", "sa", "tile", "der"};
    unsigned seed = 7;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    richtext::ParagraphStyle st;
    st.auto_hyphenate = true;
    std::vector<Paragraph> paras;
    for (int p = 0; p < 200; ++p) {
        std::vector<TextRun> runs;
        for (int r = 0; r < 4; ++r) {
            std::string t;
            for (int w = 0; w < 50; ++w) {
                for (int k = 0, n = 2 + int(next() % 3); k < n; ++k) t += syllables[next() % std::size(syllables)];
                t += (w % 7 == 3) ? ", " : " ";
            }
            if (r % 2 == 1) t.pop_back();  // a word ends the run, and the next run starts one of its own
            runs.push_back(run(std::move(t)));
        }
        paras.push_back(para(std::move(runs), st));
    }
    const RichText rt = text(std::move(paras));
    const LaidOut lo = lay(rt, 0);  // no limit: one line per paragraph

    std::vector<std::uint32_t> want, got;
    std::uint32_t flat = 0;
    for (const Paragraph& p : rt.paragraphs) {
        for (const TextRun& r : p.runs) {
            for (std::size_t i : hyphenation_points(r.text, "en")) want.push_back(flat + std::uint32_t(i) + 1);
            flat += std::uint32_t(utf8::len(r.text));
        }
        ++flat;
    }
    for (const LineRef l : lo.lines)
        for (std::size_t k = 1; k < l.stops().size(); ++k)
            if (l.stops()[k].pos == l.stops()[k - 1].pos) got.push_back(l.stops()[k].pos);
    ASSERT_GT(want.size(), 20000u);
    EXPECT_EQ(got, want);
}

TEST(LineBreaking, HyphenatesAtDictionaryPointsOnly) {
    richtext::ParagraphStyle st;
    st.auto_hyphenate = true;
    // "hyphenation" (hy-phen-ation) does not fit in 40 (55 wide); "hyphen-" does (35).
    const LaidOut lo = lay(text({para({run("the hyphenation")}, st)}), 60);
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_EQ(glyph_text(lo.lines[0]), "thehyphen\u00AD");  // spaces draw no glyph
    EXPECT_EQ(glyph_text(lo.lines[1]), "ation");
    EXPECT_EQ(lo.lines[1].start(), 10u);
    // The line's last stop is the position after "hyphen", where the next line starts.
    EXPECT_EQ(lo.lines[0].stops().back().pos, 10u);
    // Without hyphenation the word moves whole.
    const LaidOut plain = lay(text({para({run("the hyphenation")})}), 60);
    EXPECT_EQ(glyph_text(plain.lines[1]), "hyphenation");
}

// Hyphenated words are remembered on a thread from one layout to the next:
// what one language taught must never break a word of another, in any order
// the languages come. Each layout is compared with the same one made on a
// thread of its own, which remembers nothing.
TEST(LineBreaking, HyphenationRememberedAcrossLayoutsKeepsLanguagesApart) {
    // At 42 (8 characters) British "hyphena-tion" and American "hyphen-ation" break apart.
    const auto hyphenated = [](const char* language) {
        richtext::ParagraphStyle st;
        st.auto_hyphenate = true;
        st.language = language;
        return text({para({run("hyphenation hyphenation")}, st)});
    };
    const char* const order[] = {"en-GB", "en-US", "en-GB", "de", "en-US", "en-GB", "zh", "en-GB"};
    std::vector<LaidOut> alone;
    for (const char* language : order) {
        LaidOut lo;
        std::thread([&] { lo = lay(hyphenated(language), 42); }).join();
        alone.push_back(std::move(lo));
    }
    ASSERT_FALSE(alone[0].lines.empty());
    EXPECT_EQ(glyph_text(alone[0].lines[0]), "hyphena\u00AD");
    EXPECT_EQ(glyph_text(alone[1].lines[0]), "hyphen\u00AD");
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(order); ++i)
            EXPECT_EQ(lay(hyphenated(order[i]), 42), alone[i]) << order[i] << " in round " << round;
}

TEST(LineBreaking, CaretQueriesOverLaidOutText) {
    // "ab cd" / "ef" at width 26: the space at the break has no stop.
    const LaidOut lo = lay(text({para({run("ab cd ef")})}), 26);
    ASSERT_EQ(lo.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lo.caret_at(3)->x, 15);
    EXPECT_DOUBLE_EQ(lo.caret_at(6)->x, 0);
    EXPECT_DOUBLE_EQ(lo.caret_at(6)->top, 13);  // 12 down, plus 1 of the split leading
    EXPECT_EQ(lo.index_at(11, 100), 8u);   // far below: nearest on the last line
    EXPECT_EQ(lo.index_at(14, -50), 3u);   // far above: the first line
    EXPECT_EQ(lo.move_vertical(4, 1), 8u);  // x 20 lands at the end of "ef"
    EXPECT_EQ(lo.move_vertical(7, -1), 1u);
    EXPECT_EQ(lo.move_vertical(7, 1), 8u);
}

// ---- lists and drop capitals -----------------------------------------------------------------

richtext::ParagraphStyle list(richtext::ListKind kind, std::uint8_t level) {
    richtext::ParagraphStyle st;
    st.list = kind;
    st.list_level = level;
    return st;
}

std::string marker_text(const LineRef& l) {
    std::string s;
    if (!l.marker()) return s;
    for (const PlacedGlyph& g : l.marker()->glyphs) utf8::append(s, char32_t(g.id));
    return s;
}

TEST(ListMarkers, NumberingAcrossLevels) {
    using K = richtext::ListKind;
    struct Item {
        K kind;
        std::uint8_t level;
        const char* want;
    };
    const std::vector<std::vector<Item>> cases = {
        {{K::Numbered, 0, "1."}, {K::Numbered, 1, "a."}, {K::Numbered, 2, "i."}, {K::Numbered, 3, "1."}},
        {{K::Numbered, 0, "1."}, {K::Numbered, 0, "2."}, {K::None, 0, ""}, {K::Numbered, 0, "1."}},
        {{K::Numbered, 0, "1."}, {K::Numbered, 1, "a."}, {K::Numbered, 1, "b."}, {K::Numbered, 0, "2."},
         {K::Numbered, 1, "a."}},
        {{K::Numbered, 0, "1."}, {K::Numbered, 1, "a."}, {K::Bullet, 0, "•"}, {K::Numbered, 1, "a."},
         {K::Numbered, 0, "2."}},
        {{K::Bullet, 1, "◦"}, {K::Bullet, 2, "▪"}, {K::Bullet, 3, "•"}},
        {{K::Numbered, 12, "i."}, {K::Numbered, 8, "ii."}},
    };
    for (const auto& items : cases) {
        std::vector<Paragraph> ps;
        for (const Item& it : items) ps.push_back(para({run("x")}, list(it.kind, it.level)));
        const LaidOut lo = lay(text(ps), 500);
        ASSERT_EQ(lo.lines.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(marker_text(lo.lines[i]), items[i].want) << i;
    }
}

TEST(ListMarkers, LettersAndRomanNumerals) {
    const std::pair<std::uint32_t, const char*> letters[] = {{1, "a"}, {26, "z"}, {27, "aa"}, {28, "ab"},
                                                             {702, "zz"}, {703, "aaa"}};
    for (const auto& [n, s] : letters) EXPECT_EQ(detail::to_letters(n), s);
    EXPECT_EQ(detail::to_roman(1994), "mcmxciv");
    EXPECT_EQ(detail::to_roman(4000), "mmmm");
    EXPECT_EQ(detail::to_roman(4), "iv");
}

TEST(ListMarkers, IndentsAndMarkerPlace) {
    struct Case {
        std::uint8_t level;
        double text_x, marker_x;
    } cases[] = {{0, 24, 0}, {1, 48, 24}, {12, 24 + 192, 192}};
    for (const Case& c : cases) {
        richtext::ParagraphStyle st = list(richtext::ListKind::Bullet, c.level);
        st.left_indent = 24;
        st.first_indent = -24;
        const LaidOut lo = lay(text({para({run("ab")}, st)}), 500);
        ASSERT_TRUE(lo.lines[0].marker());
        EXPECT_DOUBLE_EQ(lo.lines[0].stops().front().x, c.text_x);
        EXPECT_DOUBLE_EQ(lo.lines[0].marker()->x, c.marker_x);
        EXPECT_DOUBLE_EQ(lo.lines[0].marker()->size, 10);
    }
    // A first run in a face that is not there: no marker, the text still laid out.
    TextRun gone = run("ab");
    gone.font = 99;
    const LaidOut lo = lay(text({para({gone, run("c")}, list(richtext::ListKind::Numbered, 0))}), 500);
    EXPECT_FALSE(lo.lines[0].marker());
    EXPECT_EQ(glyph_text(lo.lines[0]), "c");
}

richtext::ParagraphStyle drop(std::uint8_t lines, std::uint8_t chars = 1) {
    richtext::ParagraphStyle st;
    st.drop_lines = lines;
    st.drop_chars = chars;
    return st;
}

TEST(DropCapitals, ThreeLinesAt12PointsAndTheirExclusion) {
    const LaidOut lo = lay(text({para({run("Once upon a time there was a long paragraph of text", 12)}, drop(3))}), 120);
    ASSERT_GE(lo.lines.size(), 4u);
    const Segment& cap = lo.lines[0].segments().front();
    EXPECT_NEAR(cap.size, 3 * 14.4 / 0.76, 1e-9);  // ≈ 56.84
    EXPECT_EQ(cap.glyphs.size(), 1u);
    EXPECT_EQ(cap.glyphs[0].ch, U'O');
    // The first line keeps the text's own height; its glyph tops meet the line top.
    EXPECT_NEAR(lo.lines[0].ascent(), 9.6, kF32);
    EXPECT_NEAR(cap.shift, 9.6 - 0.75 * cap.size, kF32);
    // The capital plus its gap: 0.5 × size + 0.18 × size.
    const double cap_w = 0.68 * cap.size;
    EXPECT_NEAR(lo.lines[0].segments()[1].x, cap_w, kF32);
    // Lines beside the capital start right of it; the first one below it at the left edge.
    const double cap_bottom = lo.lines[0].baseline() - cap.shift + 0.2 * cap.size;
    bool below = false;
    for (std::size_t i = 1; i < lo.lines.size(); ++i) {
        const double x = lo.lines[i].stops().front().x;
        if (lo.lines[i].top() < cap_bottom) EXPECT_NEAR(x, cap_w, kF32) << i;
        else if (!below) {
            EXPECT_DOUBLE_EQ(x, 0) << i;
            below = true;
        }
    }
    EXPECT_TRUE(below);
}

TEST(DropCapitals, TheLineBesideTheCapitalFitsItsColumn) {
    // Breaking counts the capital's gap as assembly places it, so no line runs past the column.
    for (Align align : {Align::Left, Align::Justify}) {
        richtext::ParagraphStyle st = drop(3);
        st.align = align;
        const LaidOut lo = lay(text({para({run("Wab cdefghijklm nn oo pp qq rr ss tt uu vv", 12)}, st)}), 120);
        ASSERT_GE(lo.lines.size(), 3u);
        for (const LineRef l : lo.lines) EXPECT_LE(l.segments().back().x + l.segments().back().width, 120 + kF32);
    }
}

TEST(DropCapitals, WhatIsDropped) {
    std::vector<TextRun> runs;
    TextRun out;
    // drop_lines 1: none.
    runs = {run("Abc")};
    detail::insert_drop_cap(drop(1), runs, runs);
    EXPECT_EQ(runs.size(), 1u);
    // drop_chars 0 drops one character.
    runs = {run("Abc")};
    detail::insert_drop_cap(drop(2, 0), runs, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "A");
    EXPECT_TRUE(runs[0].top_align && runs[0].no_line_height);
    EXPECT_EQ(runs[1].text, "bc");
    // A leading space: nothing to drop.
    runs = {run(" Abc")};
    detail::insert_drop_cap(drop(3), runs, runs);
    EXPECT_EQ(runs.size(), 1u);
    // A first run that is exactly the dropped characters is replaced.
    const std::vector<TextRun> own = {run(""), run("Ab"), run("cd")};
    runs = own;
    detail::insert_drop_cap(drop(2, 2), own, runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "Ab");
    EXPECT_TRUE(runs[1].top_align);
    EXPECT_EQ(runs[2].text, "cd");
}

// ---- leaders ---------------------------------------------------------------------------------

TEST(Leaders, TilingFromTheRightAndDegenerateSizes) {
    const auto dots = leader_positions(0, 50, 2.78, 10);
    ASSERT_FALSE(dots.empty());
    EXPECT_DOUBLE_EQ(dots[0], 47.22);
    EXPECT_NEAR(dots[0] - dots[1], 3.3, 1e-12);
    EXPECT_GE(dots.back(), 0);
    EXPECT_TRUE(leader_positions(0, 2, 2.78, 10).empty());   // narrower than one step
    EXPECT_TRUE(leader_positions(0, 50, 0, 0).empty());      // size 0 must not spin
    EXPECT_TRUE(leader_positions(0, 50, -1, 0).empty());
    EXPECT_TRUE(leader_positions(0, NAN, 2, 10).empty());
    EXPECT_TRUE(leader_positions(1e17, 50, 0.5, 1).size() <= 1);  // spacing lost in the magnitude
}

// ---- keeping paragraphs from one layout to the next ------------------------------------------

// Lays a text out with the memo of its previous layout, as the frames do.
struct MemoRun {
    std::shared_ptr<const LayoutMemo> memo;
    LaidOut lay(const RichText& rt, double width, std::span<const WrapObstacle> obstacles, std::uint64_t fonts = 1,
                std::span<const LayoutMemo* const> previous = {}) {
        FixedShaper shaper;
        auto next = std::make_shared<LayoutMemo>();
        const LayoutMemo* own[] = {memo.get()};
        if (previous.empty() && memo) previous = own;
        const std::uint64_t key[] = {fonts};
        LaidOut lo = detail::layout_with(rt, shaper, obstacles, width, 0, false, previous, key, next.get());
        memo = std::move(next);
        return lo;
    }
};

// Bit for bit: every placed value of every line, and the layout's own fields.
void expect_same_bits(const LaidOut& a, const LaidOut& b, const std::string& what) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
    EXPECT_EQ(bits(a.height), bits(b.height)) << what;
    EXPECT_EQ(a.stopped_at, b.stopped_at) << what;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        const LineRef x = a.lines[i], y = b.lines[i];
        ASSERT_EQ(bits(x.baseline()), bits(y.baseline())) << what << " line " << i;
        ASSERT_EQ(x.start(), y.start()) << what << " line " << i;
        ASSERT_EQ(x.paragraph(), y.paragraph()) << what << " line " << i;
        ASSERT_EQ(x.stops().to_vector(), y.stops().to_vector()) << what << " line " << i;
        ASSERT_EQ(x.local(), y.local()) << what << " line " << i;
    }
    EXPECT_EQ(a, b) << what;
}

// How many paragraphs of `b` kept their lines from `a`.
std::size_t kept(const LaidOut& a, const LaidOut& b) {
    std::size_t n = 0;
    for (const Block& x : b.lines.blocks())
        for (const Block& y : a.lines.blocks())
            if (x.lines == y.lines) ++n;
    return n;
}

TEST(LayoutMemo, EqualsAFreshLayoutAfterRandomEdits) {
    unsigned seed = 2024;
    const auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7fff) % n;
    };
    const char* const words[] = {"wrap", "around", "the", "hyphenation", "a", "picture", "of", "independently",
                                 "tab\tstop", "x"};
    const auto sentence = [&] {
        std::string t;
        for (unsigned w = 0, n = 3 + next(12); w < n; ++w) {
            t += words[next(std::size(words))];
            t += ' ';
        }
        return t;
    };
    const auto random_style = [&] {
        richtext::ParagraphStyle st;
        switch (next(10)) {
            case 0: case 8: case 9:  // lists long enough that their numbers move
                st.list = richtext::ListKind::Numbered;
                st.list_level = std::uint8_t(next(3));
                break;
            case 1: st.list = richtext::ListKind::Bullet; break;
            case 2: st.drop_lines = 2 + std::uint8_t(next(2)); break;
            case 3: st.space_before = -5; break;
            case 4: st.auto_hyphenate = true; break;
            case 5: st.line_exact = 13; break;
            case 6: st.tab_stops = {{40, richtext::TabAlign::Right, richtext::TabLeader::Dots}}; break;
            default: st.space_after = 4; break;
        }
        return st;
    };
    std::vector<Paragraph> paras;
    for (int p = 0; p < 30; ++p) paras.push_back(para({run(sentence(), 8 + next(8))}, random_style()));
    RichText rt = text(std::move(paras));
    std::vector<WrapObstacle> obstacles = {box(60, 40, 120, 90), box(0, 300, 40, 420), box(90, 700, 200, 760)};
    double width = 200;

    MemoRun memo;
    LaidOut before = memo.lay(rt, width, obstacles);
    std::size_t reused = 0;
    for (int step = 0; step < 400; ++step) {
        std::vector<Paragraph>& ps = rt.paragraphs;
        const std::size_t i = next(unsigned(ps.size()));
        switch (next(10)) {
            case 0: case 1: case 2:  // typing
                ps[i].runs.back().text.insert(next(unsigned(ps[i].runs.back().text.size() + 1)), "e");
                break;
            case 3:  // deleting
                if (!ps[i].runs.back().text.empty()) ps[i].runs.back().text.pop_back();
                break;
            case 4:  // a new paragraph
                ps.insert(ps.begin() + std::ptrdiff_t(i), para({run(sentence(), 8 + next(8))}, random_style()));
                break;
            case 5:  // joining two
                if (i + 1 < ps.size()) {
                    ps[i].runs.insert(ps[i].runs.end(), ps[i + 1].runs.begin(), ps[i + 1].runs.end());
                    ps.erase(ps.begin() + std::ptrdiff_t(i) + 1);
                }
                break;
            case 6: ps[i].style = random_style(); break;
            case 7: ps[i].runs.back().size = 6 + next(20); break;
            case 8:  // an obstacle moves
                obstacles[next(3)] = box(next(150), next(900), 60 + next(150), 930);
                break;
            default:
                if (next(4) == 0) width = 150 + next(100);
                if (next(8) == 0) WRAP_MIN_EM = WRAP_MIN_EM == 2.0 ? 7.0 : 2.0;
                break;
        }
        const LaidOut cached = memo.lay(rt, width, obstacles);
        const LaidOut fresh = lay(rt, width, obstacles);
        expect_same_bits(cached, fresh, "step " + std::to_string(step));
        reused += kept(before, cached);
        before = cached;
        if (HasFatalFailure()) break;
    }
    WRAP_MIN_EM = 2.0;
    // Most paragraphs survive most edits.
    EXPECT_GT(reused, 400u * 15u);
}

TEST(LayoutMemo, OnlyWhatChangedIsLaidOutAgain) {
    std::vector<Paragraph> paras;
    for (int p = 0; p < 20; ++p) paras.push_back(para({run("some words that fill a line or two " + std::to_string(p))}));
    RichText rt = text(std::move(paras));
    // An obstacle beside paragraph 12 or so.
    const std::vector<WrapObstacle> obstacles = {box(50, 200, 90, 215)};
    MemoRun memo;
    const LaidOut first = memo.lay(rt, 100, obstacles);
    EXPECT_EQ(kept(first, memo.lay(rt, 100, obstacles)), 20u);  // nothing changed

    // Typing that keeps the height: only the typed paragraph.
    rt.paragraphs[3].runs[0].text += "x";
    LaidOut typed = memo.lay(rt, 100, obstacles);
    EXPECT_EQ(kept(first, typed), 19u);
    EXPECT_EQ(typed.lines.blocks()[3].y, first.lines.blocks()[3].y);

    // A new line moves everything below: the paragraphs beside the obstacle are
    // laid out again, the others are only placed lower.
    rt.paragraphs[3].runs[0].text += " and more words for a third line";
    const LaidOut taller = memo.lay(rt, 100, obstacles);
    std::size_t moved_and_kept = 0;
    for (std::size_t p = 4; p < 20; ++p) {
        const Block& a = typed.lines.blocks()[p];
        const Block& b = taller.lines.blocks()[p];
        EXPECT_GT(b.y, a.y) << p;
        const bool near = b.y < 215 + 20 && b.y + 40 > 200;
        if (a.lines == b.lines) ++moved_and_kept;
        else EXPECT_TRUE(near) << "paragraph " << p << " was laid out again away from the obstacle";
    }
    EXPECT_GE(moved_and_kept, 12u);

    // Other fonts or another wrap setting share nothing.
    EXPECT_EQ(kept(taller, memo.lay(rt, 100, obstacles, 2)), 0u);
    const LaidOut again = memo.lay(rt, 100, obstacles, 2);
    WRAP_MIN_EM = 7.0;
    EXPECT_EQ(kept(again, memo.lay(rt, 100, obstacles, 2)), 0u);
    WRAP_MIN_EM = 2.0;
}

TEST(LayoutMemo, ParagraphsFoundInOtherMemosByContent) {
    // Two frames of a story, then the story cut at another paragraph.
    std::vector<Paragraph> all;
    for (int p = 0; p < 10; ++p) all.push_back(para({run("paragraph number " + std::to_string(p))}));
    MemoRun a, b;
    a.lay(text({all.begin(), all.begin() + 5}), 120, {});
    b.lay(text({all.begin() + 5, all.end()}), 120, {});
    const LayoutMemo* both[] = {a.memo.get(), b.memo.get()};
    MemoRun cut;
    const RichText middle = text({all.begin() + 3, all.begin() + 8});
    const LaidOut lo = cut.lay(middle, 120, {}, 1, both);
    expect_same_bits(lo, lay(middle, 120), "cut");
    std::size_t shared = 0;
    for (const Block& x : lo.lines.blocks())
        for (const LayoutMemo* m : both)
            for (const auto& e : m->entries)
                if (e->lines == x.lines) ++shared;
    EXPECT_EQ(shared, 5u);
}

// ---- lines as placed ---------------------------------------------------------------------------

// Lines of a paragraph with a top-aligned run are placed one at a time, since
// the run's exclusion narrows the lines below it; other paragraphs have their
// lines placed once all are broken, straight where they are kept. An empty
// top-aligned run adds nothing to break or place, so both ways must give the
// same lines for every kind of piece: tabs with stops and leaders, springs,
// break points, hyphens at line ends, runs of spaces, wide characters.
TEST(LineAssembly, AnEmptyTopAlignedRunChangesNoLine) {
    unsigned seed = 99;
    const auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7fff) % n;
    };
    const char* const words[] = {"plain", "words", "w\xC3\xB6rd", "\xE2\x80\x94", "soft\xC2\xADhyphen", "zero\xE2\x80\x8Bwidth",
                                 "tab\t", "\t.....", "line\xE2\x80\xA8sep", "   ", "a", "independently",
                                 "3.25", "\t42", "x\ty", "hyphenation"};
    const auto sentence = [&] {
        std::string t;
        for (unsigned w = 0, n = 1 + next(14); w < n; ++w) {
            t += words[next(std::size(words))];
            if (next(4) != 0) t += ' ';
        }
        return t;
    };
    const richtext::TabAlign aligns[] = {richtext::TabAlign::Left, richtext::TabAlign::Center,
                                         richtext::TabAlign::Right, richtext::TabAlign::Decimal};
    const richtext::TabLeader leaders[] = {richtext::TabLeader::None, richtext::TabLeader::Dots,
                                           richtext::TabLeader::Dashes, richtext::TabLeader::Line};
    const Align paragraph_aligns[] = {Align::Left, Align::Center, Align::Right, Align::Justify};
    for (int round = 0; round < 300; ++round) {
        richtext::ParagraphStyle st;
        st.align = paragraph_aligns[next(4)];
        st.auto_hyphenate = next(3) == 0;
        st.first_indent = double(next(20));
        st.left_indent = double(next(3) * 6);
        if (next(4) == 0) st.line_exact = 14;
        if (next(5) == 0) st.list = richtext::ListKind::Numbered;
        for (unsigned k = 0, n = next(3); k < n; ++k)
            st.tab_stops.push_back({30.0 + 40.0 * k + next(10), aligns[next(4)], leaders[next(4)]});
        std::vector<TextRun> runs;
        for (unsigned r = 0, n = 1 + next(3); r < n; ++r) {
            TextRun t = run(sentence(), 6 + next(10));
            t.font = next(8) == 0 ? 99 : 0;  // now and then a face that is missing
            t.no_line_height = next(6) == 0;
            if (next(6) == 0) t.baseline_shift = 3;
            if (next(6) == 0) t.tracking = 0.5;
            if (next(6) == 0) t.bold = true;
            runs.push_back(std::move(t));
        }
        const RichText plain = text({para(runs, st)});
        TextRun empty = run("", runs.front().size);
        empty.top_align = true;
        runs.push_back(empty);
        const RichText with_empty = text({para(runs, st)});
        const double width = 40.0 + next(260);
        const std::vector<WrapObstacle> obstacles = {box(width / 2, 10, width / 2 + 30, 40)};
        const std::string what = "round " + std::to_string(round);
        expect_same_bits(lay(plain, width, obstacles), lay(with_empty, width, obstacles), what);
        if (HasFatalFailure()) return;
    }
}

TEST(PlacedLines, ParagraphsPlaceTheirLines) {
    const LaidOut lo = lay(text({para({run("ab cd ef", 10)}), para({run("gh", 10)})}), 20);
    ASSERT_EQ(lo.lines.blocks().size(), 2u);
    const Block& second = lo.lines.blocks()[1];
    ASSERT_EQ(lo.lines.size(), 4u);  // "ab", "cd", "ef", "gh"
    EXPECT_EQ(second.first_line, 3u);
    EXPECT_EQ(second.start, 9u);
    EXPECT_EQ(second.y, 36);
    const LineRef gh = lo.lines[3];
    EXPECT_EQ(gh.local().start, 0u);
    EXPECT_EQ(gh.start(), 9u);
    EXPECT_EQ(gh.paragraph(), 1u);
    EXPECT_DOUBLE_EQ(gh.baseline(), 36 + gh.local().baseline);
    EXPECT_EQ(gh.stops().front().pos, 9u);
    // Walking the lines visits them in order.
    std::size_t i = 0;
    for (const LineRef l : lo.lines) EXPECT_EQ(l.start(), lo.lines[i++].start());
    EXPECT_EQ(i, 4u);
    EXPECT_EQ(lo.lines.block_at(8)->paragraph, 0u);
    EXPECT_EQ(lo.lines.block_at(9)->paragraph, 1u);
    EXPECT_EQ(lo.lines.block_at(100)->paragraph, 1u);
}

TEST(PlacedLines, PushedLinesKeepTheirValues) {
    Lines lines;
    text_layout::LineData a;
    a.start = 5;
    a.baseline = 12;
    a.stops = {{5, 0}, {6, 4}};
    text_layout::LineData b = a;
    b.start = 7;
    b.stops = {{7, 0}};
    lines.push_back(a, 0);
    const Lines copy = lines;  // shares the paragraph, which must not change under it
    lines.push_back(b, 0);
    lines.push_back(b, 3);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.blocks()[0].lines->size(), 1u);
    EXPECT_EQ(lines.blocks().size(), 2u);
    EXPECT_EQ(lines[1].start(), 7u);
    EXPECT_EQ(lines[1].stops().to_vector(), b.stops);
    EXPECT_EQ(lines[2].paragraph(), 3u);
    EXPECT_EQ(lines[0].baseline(), 12);
}

// A paragraph's lines keep their segments, glyphs and markers in arrays they
// share: each line must still read its own after later lines join them.
TEST(PlacedLines, PushedSegmentsAndMarkersReadTheirOwnGlyphs) {
    const auto segment = [](double x, std::vector<PlacedGlyph> glyphs) {
        SegmentData s;
        s.x = x;
        s.size = 10;
        s.glyphs = std::move(glyphs);
        return s;
    };
    LineData a;
    a.segments = {segment(0, {{0, 1, U'a'}, {5, 2, U'b'}}), segment(20, {}), segment(30, {{0, 3, U'c'}})};
    a.stops = {{0, 0}, {1, 5}};
    a.marker = MarkerData{{std::nullopt, 0, -12, 9, {}}, {{0, 7, U'1'}, {4, 8, U'.'}}};
    LineData b;
    b.start = 3;
    b.baseline = 20;
    b.segments = {segment(0, {{0, 4, U'd'}})};
    b.stops = {{3, 0}};
    b.marker = MarkerData{{std::nullopt, 0, -12, 9, {}}, {{0, 9, U'2'}}};  // a second marker, read as given
    Lines lines;
    lines.push_back(a, 0);
    lines.push_back(b, 0);
    ASSERT_EQ(lines.blocks().size(), 1u);
    const auto ids = [](std::span<const PlacedGlyph> gs) {
        std::vector<std::uint32_t> out;
        for (const PlacedGlyph& g : gs) out.push_back(g.id);
        return out;
    };
    const LineRef first = lines[0], second = lines[1];
    ASSERT_EQ(first.segments().size(), 3u);
    EXPECT_EQ(ids(first.segments()[0].glyphs), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(first.segments()[1].glyphs.empty());
    EXPECT_EQ(ids(first.segments()[2].glyphs), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(first.segments()[2].x, 30);
    ASSERT_NE(first.marker(), nullptr);
    EXPECT_EQ(ids(first.marker()->glyphs), (std::vector<std::uint32_t>{7, 8}));
    ASSERT_EQ(second.segments().size(), 1u);
    EXPECT_EQ(ids(second.segments()[0].glyphs), (std::vector<std::uint32_t>{4}));
    ASSERT_NE(second.marker(), nullptr);
    EXPECT_EQ(ids(second.marker()->glyphs), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(second.stops().to_vector(), (std::vector<CaretStop>{{3, 0}}));
    EXPECT_EQ(first.stops().to_vector(), a.stops);

    // Equal content compares equal whatever arrays hold it; one glyph apart does not.
    Lines again;
    again.push_back(a, 0);
    again.push_back(b, 0);
    EXPECT_EQ(again, lines);
    b.segments[0].glyphs[0].id = 5;
    Lines other;
    other.push_back(a, 0);
    other.push_back(b, 0);
    EXPECT_NE(other, lines);
}

}  // namespace
