/*
 * Checks the rich text model: runs grouped into paragraphs, paragraphs into a text, with a flat
 * position counting code points plus one separator between paragraphs. Small helpers build texts
 * in memory, and the expected results sit in tables or in whole records compared by equality.
 * Position queries are asked twice, through functions that take the text and through an index
 * built from it, and both must agree. Character styles are applied to runs and derived from the
 * difference between two runs, so the two directions are checked against each other.
 */
#include "text/richtext.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using richtext::CharStyle;
using richtext::Paragraph;
using richtext::ParaPos;
using richtext::RichText;
using richtext::RunPos;
using richtext::TextRun;

// Sets just text and size and leaves the other fields at their TextRun defaults, so a test states
// only what matters to it. The default size repeats the record's own default of 16.
TextRun run(std::string text, double size = 16.0) {
    TextRun r;
    r.text = std::move(text);
    r.size = size;
    return r;
}

// Positional initialisation, so it depends on the member order of Paragraph: default style first,
// then the runs, then an unset optional.
Paragraph para(std::vector<TextRun> runs) { return Paragraph{{}, std::move(runs), std::nullopt}; }

RichText text(std::vector<Paragraph> ps) { return RichText{std::move(ps)}; }

TEST(RichText, DefaultRecords) {
    const TextRun r;
    EXPECT_EQ(r.font, 0u);
    EXPECT_EQ(r.size, 16.0);
    EXPECT_EQ(r.color, color::Hsva::from_srgb(20, 20, 20));
    // The colour is held as HSV, so this also shows that 20, 20, 20 comes back from the conversion
    // as the same bytes, with full opacity.
    EXPECT_EQ(r.color.to_srgba_unmultiplied(), (std::array<std::uint8_t, 4>{20, 20, 20, 255}));
    EXPECT_EQ(r.scale_x, 1.0);
    EXPECT_EQ(r.underline_style, 0);
    EXPECT_EQ(r.effect, 0);
    // The optionals are tested for presence, not content: a present note number 0 would fail here
    // just as any other number would.
    EXPECT_FALSE(r.embedded || r.note || r.comment || r.char_style || r.underline_color || r.highlight);
    EXPECT_FALSE(r.bold || r.italic || r.underline || r.strikethrough || r.top_align || r.no_line_height ||
                 r.all_caps || r.small_caps || r.hidden || r.dstrike);
    EXPECT_EQ(r.tracking, 0.0);
    EXPECT_EQ(r.baseline_shift, 0.0);

    const richtext::ParagraphStyle s;
    EXPECT_EQ(s.align, richtext::Align::Left);
    EXPECT_EQ(s.leading, 1.2);
    EXPECT_EQ(s.list, richtext::ListKind::None);
    EXPECT_EQ(s.drop_lines, 0);
    EXPECT_EQ(s.drop_chars, 1);
    EXPECT_FALSE(s.language || s.line_exact || s.background);
    EXPECT_TRUE(s.tab_stops.empty());
    EXPECT_FALSE(s.page_break_before || s.auto_hyphenate || s.widow_orphan || s.keep_lines || s.keep_with_next);

    const richtext::TabStop t;
    EXPECT_EQ(t.align, richtext::TabAlign::Left);
    EXPECT_EQ(t.leader, richtext::TabLeader::None);
}

// The expected run starts from a default TextRun and changes the four arguments of plain(), so
// whole-record equality also catches any other field that plain() might alter.
TEST(RichText, PlainBuildsOneDefaultRun) {
    const color::Hsva red = color::Hsva::from_srgb(255, 0, 0);
    const RichText rt = RichText::plain("Hi", 3, 12.5, red);
    ASSERT_EQ(rt.paragraphs.size(), 1u);
    const Paragraph& p = rt.paragraphs[0];
    EXPECT_EQ(p.style, richtext::ParagraphStyle{});
    EXPECT_FALSE(p.style_name);
    ASSERT_EQ(p.runs.size(), 1u);
    TextRun want;
    want.text = "Hi";
    want.font = 3;
    want.size = 12.5;
    want.color = red;
    EXPECT_EQ(p.runs[0], want);
}

TEST(RichText, TextQueriesAndLength) {
    // One text with the answers expected from each query. The field what names the case in failure
    // output.
    struct Case {
        const char* what;
        RichText rt;
        std::string plain;
        bool empty;
        double max_size;
        std::size_t len;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Lengths count code points, not bytes or visible characters: precomposed e acute is 1, e plus
    // a combining accent is 2. The separator counts too, so "ab" and "c" give 2 + 1 + 1 = 4, and
    // two empty paragraphs have length 1 yet still count as empty. The largest size never falls
    // below 1.0, so 0.5 and 0.8 give 1.0, and empty runs take part in it, giving 16.
    const Case cases[] = {
        {"no paragraphs", text({}), "", true, 1.0, 0},
        {"two empty paragraphs", text({para({run("")}), para({run("")})}), "\n", true, 16.0, 1},
        {"ab / c", text({para({run("a", 9), run("b", 20)}), para({run("c", 7)})}), "ab\nc", false, 20.0, 4},
        {"paragraph without runs", text({para({}), para({run("x")})}), "\nx", false, 16.0, 2},
        {"empty runs only", text({para({run(""), run("", 3)})}), "", true, 16.0, 0},
        {"small sizes", text({para({run("a", 0.5), run("b", 0.8)})}), "ab", false, 1.0, 2},
        {"NaN size skipped", text({para({run("a", nan), run("b", 0.8)}), para({run("c", nan)})}), "ab\nc", false,
         1.0, 4},
        {"precomposed e acute", text({para({run("\xC3\xA9")})}), "\xC3\xA9", false, 16.0, 1},
        {"e + combining acute", text({para({run("e\xCC\x81")})}), "e\xCC\x81", false, 16.0, 2},
        {"emoji and line separator", text({para({run("\xF0\x9F\x98\x80\xE2\x80\xA8x")})}),
         "\xF0\x9F\x98\x80\xE2\x80\xA8x", false, 16.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rt.plain_text(), c.plain);
        EXPECT_EQ(c.rt.is_empty(), c.empty);
        EXPECT_EQ(c.rt.max_size(), c.max_size);
        EXPECT_EQ(richtext::text_len(c.rt), c.len);
        EXPECT_EQ(richtext::PositionIndex(c.rt).text_len(), c.len);
    }
    EXPECT_EQ(para({run("ab"), run("\xC3\xA9")}).plain_text(), "ab\xC3\xA9");
    EXPECT_EQ(para({run("ab"), run("\xC3\xA9")}).char_len(), 3u);
}

TEST(RichText, LocateFlatPositions) {
    const RichText ab_c = text({para({run("a"), run("b")}), para({run("c")})});
    const RichText two_empty = text({para({run("")}), para({})});
    // A flat position and the paragraph and offset it must resolve to. The text is held by
    // pointer, so the texts above must outlive the table.
    struct Case {
        const RichText* rt;
        std::size_t pos;
        ParaPos want;
    };
    const RichText none;
    // In "ab", "c" position 2 is the end of the first paragraph and 3 the start of the second,
    // because the separator takes one position. Positions past the end clamp to the end of the
    // last paragraph, so 9 gives {1, 1}. Without paragraphs the answer is {0, 0}.
    const Case cases[] = {
        {&ab_c, 0, {0, 0}},      {&ab_c, 2, {0, 2}},      {&ab_c, 3, {1, 0}},
        {&ab_c, 4, {1, 1}},      {&ab_c, 9, {1, 1}},      {&two_empty, 0, {0, 0}},
        {&two_empty, 1, {1, 0}}, {&two_empty, 5, {1, 0}}, {&none, 0, {0, 0}},
        {&none, 3, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(richtext::locate(*c.rt, c.pos), c.want) << c.pos;
        EXPECT_EQ(richtext::PositionIndex(*c.rt).locate(c.pos), c.want) << c.pos;
    }
    EXPECT_EQ(richtext::para_start(ab_c, 1), 3u);
    // One past the last paragraph is a valid argument. Its start is 3 + 1 + 1 = 5, one more than
    // the text length of 4, since the last paragraph is counted with a separator as well.
    EXPECT_EQ(richtext::para_start(ab_c, 2), 5u);
    EXPECT_EQ(richtext::flat_pos(ab_c, {1, 1}), 4u);
    EXPECT_EQ(richtext::para_start(none, 0), 0u);
    EXPECT_EQ(richtext::PositionIndex(none).para_start(0), 0u);
}

// The index must give what the paragraph walk gives, position by position.
TEST(RichText, PositionIndexMatchesWalk) {
    // The fixed seed, used with plain remainders instead of library distributions, yields the same
    // texts on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    const char* pieces[] = {"", "a", "xy", "\xC3\xA9", "\xF0\x9F\x98\x80", "e\xCC\x81"};
    for (int round = 0; round < 200; ++round) {
        RichText rt;
        // Zero to five paragraphs of zero to three runs, with an empty piece among the choices, so
        // empty texts, paragraphs without runs and empty runs can all come up.
        const int np = static_cast<int>(rng() % 6);
        for (int i = 0; i < np; ++i) {
            Paragraph p;
            const int nr = static_cast<int>(rng() % 4);
            for (int k = 0; k < nr; ++k) p.runs.push_back(run(pieces[rng() % std::size(pieces)]));
            rt.paragraphs.push_back(p);
        }
        const richtext::PositionIndex idx(rt);
        const std::size_t len = richtext::text_len(rt);
        ASSERT_EQ(idx.text_len(), len);
        // Goes two positions past the end so that clamping is compared as well.
        for (std::size_t pos = 0; pos <= len + 2; ++pos) {
            const ParaPos at = richtext::locate(rt, pos);
            ASSERT_EQ(idx.locate(pos), at) << pos;
            // The round trip holds only within the text: a position past the end is clamped by
            // locate, so flat_pos would return the length instead.
            if (pos <= len) {
                ASSERT_EQ(richtext::flat_pos(rt, at), pos);
            }
        }
        // Includes the index one past the last paragraph, for which both must give the same start.
        for (std::size_t i = 0; i <= rt.paragraphs.size(); ++i) ASSERT_EQ(idx.para_start(i), richtext::para_start(rt, i));
    }
}

TEST(RichText, RunAtOffsetRules) {
    const Paragraph p = para({run("ab"), run(""), run("c\xC3\xA9")});
    const Paragraph lead_empty = para({run(""), run("x")});
    // A character offset in a paragraph and the run expected from each lookup. They differ at run
    // boundaries: ending is the run that stops at the offset, holding the run that contains the
    // character after it.
    struct Case {
        const Paragraph* p;
        std::size_t offset;
        RunPos ending;
        RunPos holding;
    };
    const Case cases[] = {
        {&p, 0, {0, 0}, {0, 0}},
        {&p, 1, {0, 1}, {0, 1}},
        {&p, 2, {0, 2}, {2, 0}},  // boundary: earlier run ends here, later (non-empty) run holds the char
        {&p, 3, {2, 1}, {2, 1}},
        {&p, 4, {2, 2}, {2, 2}},  // paragraph end: no run holds a char, the last run is taken
        {&p, 9, {2, 2}, {2, 2}},
        {&lead_empty, 0, {0, 0}, {1, 0}},
        {&lead_empty, 1, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(richtext::run_ending_at(*c.p, c.offset), c.ending) << c.offset;
        EXPECT_EQ(richtext::run_holding(*c.p, c.offset), c.holding) << c.offset;
    }
    // A paragraph without runs has no run to name, so both lookups return no value instead of a
    // made-up position.
    EXPECT_FALSE(richtext::run_ending_at(para({}), 0));
    EXPECT_FALSE(richtext::run_holding(para({}), 0));
    // Converts characters to bytes: the two characters before z take 1 + 2 = 3 bytes in UTF-8.
    EXPECT_EQ(richtext::run_byte_offset(run("c\xC3\xA9z"), 2), 3u);
}

TEST(CharStyle, ApplyToOverwritesOnlyWhatTheStyleSets) {
    // The starting run carries non-default values in fields the styles leave alone, so an unwanted
    // reset would show up in the comparison.
    TextRun r = run("text", 20);
    r.embedded = 2;
    r.font = 7;
    r.hidden = true;
    r.note = 4;
    r.comment = 9;
    r.highlight = color::Hsva::from_srgb(255, 255, 0);
    r.bold = true;

    CharStyle size_only;
    size_only.name = "Small";
    size_only.size = 12.0;
    TextRun sized = r;
    size_only.apply_to(sized);
    TextRun want = r;
    want.size = 12.0;
    // Applying a style also records its name on the run. The embedded font index stays, because
    // this style sets no font.
    want.char_style = "Small";
    EXPECT_EQ(sized, want);

    CharStyle all;
    all.name = "Loud";
    all.font = 3;
    all.color = color::Hsva::from_srgb(200, 0, 0);
    // An explicit false differs from an unset field: it must turn off the bold that the run
    // already has.
    all.bold = false;
    all.italic = true;
    all.underline = true;
    all.underline_style = 4;
    all.strikethrough = true;
    all.dstrike = true;
    all.tracking = 1.5;
    all.baseline_shift = -2.0;
    all.all_caps = true;
    all.small_caps = true;
    all.scale_x = 0.8;
    all.effect = 2;
    TextRun loud = r;
    all.apply_to(loud);
    // Every field the style sets, and nothing else: text, size, hidden, note,
    // comment and highlight are never touched by a character style.
    TextRun want_loud = r;
    want_loud.font = 3;
    // Setting a font clears the embedded one, so the run does not keep two competing font choices.
    want_loud.embedded.reset();
    want_loud.color = color::Hsva::from_srgb(200, 0, 0);
    want_loud.bold = false;
    want_loud.italic = true;
    want_loud.underline = true;
    want_loud.underline_style = 4;
    want_loud.strikethrough = true;
    want_loud.dstrike = true;
    want_loud.tracking = 1.5;
    want_loud.baseline_shift = -2.0;
    want_loud.all_caps = true;
    want_loud.small_caps = true;
    want_loud.scale_x = 0.8;
    want_loud.effect = 2;
    want_loud.char_style = "Loud";
    EXPECT_EQ(loud, want_loud);
    EXPECT_TRUE(loud.hidden);
}

TEST(CharStyle, FromDiffCapturesExactlyTheDifferences) {
    const TextRun base = run("", 12.0);

    // Sizes are compared with a tolerance, so a difference of about 1e-10 is not captured, and
    // neither is the differing text. The result sets nothing but its name.
    const CharStyle same = CharStyle::from_diff("Same", run("x", 12.0000000001), base);
    EXPECT_EQ(same, CharStyle{.name = "Same"});

    TextRun r = base;
    r.font = 5;
    // With an embedded font on the run, the changed font number must not be captured, although it
    // differs from the base.
    r.embedded = 1;
    r.size = 14.0;
    r.bold = true;
    r.underline_style = 3;
    r.tracking = 0.5;
    r.hidden = true;  // not captured
    r.top_align = true;
    r.highlight = color::Hsva::from_srgb(1, 2, 3);
    const CharStyle cs = CharStyle::from_diff("Mine", r, base);
    CharStyle want{.name = "Mine"};
    want.size = 14.0;
    want.bold = true;
    want.underline_style = 3;
    want.tracking = 0.5;
    EXPECT_EQ(cs, want);  // the embedded run never sets `font`

    // The same font change without an embedded font is captured.
    TextRun other_font = base;
    other_font.font = 5;
    EXPECT_EQ(CharStyle::from_diff("F", other_font, base).font, 5u);

    // NaN is unequal even to itself, so a colour with a NaN hue counts as different when a run is
    // compared with itself, and is captured.
    TextRun nan_color = base;
    nan_color.color.h = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(CharStyle::from_diff("N", nan_color, nan_color).color);

    // A captured style re-applied to the base reproduces the run's formatting.
    TextRun round = base;
    // Whole-run equality would fail here, since hidden, top_align, highlight and the fonts were
    // not captured and the style name is added. Selected captured fields are compared instead.
    cs.apply_to(round);
    EXPECT_EQ(round.size, r.size);
    EXPECT_EQ(round.bold, r.bold);
    EXPECT_EQ(round.tracking, r.tracking);
}

TEST(RichText, EqualityIsExactFieldByField) {
    // In binary doubles 0.1 + 0.2 is slightly more than 0.3, so the two texts differ. Equality has
    // no tolerance here, unlike the size comparison in from_diff.
    const RichText a = RichText::plain("x", 0, 0.1 + 0.2, richtext::default_text_color());
    RichText b = RichText::plain("x", 0, 0.3, richtext::default_text_color());
    EXPECT_NE(a, b);
    b.paragraphs[0].runs[0].size = 0.1 + 0.2;
    EXPECT_EQ(a, b);
    b.paragraphs[0].style.tab_stops.push_back({10.0, richtext::TabAlign::Decimal, richtext::TabLeader::Dots});
    EXPECT_NE(a, b);
    // Removes the first difference, so that the next check depends on the background alone.
    b.paragraphs[0].style.tab_stops.clear();
    b.paragraphs[0].style.background = document::FillStyle::solid(richtext::default_text_color());
    EXPECT_NE(a, b);
}

TEST(RichText, EnumerationNames) {
    EXPECT_EQ(richtext::name(richtext::Align::Justify), "Justify");
    EXPECT_EQ(richtext::name(richtext::VAlign::Middle), "Middle");
    EXPECT_EQ(richtext::name(richtext::ListKind::Numbered), "Numbered");
    EXPECT_EQ(richtext::name(richtext::TabAlign::Decimal), "Decimal");
    EXPECT_EQ(richtext::name(richtext::TabLeader::Dashes), "Dashes");
    EXPECT_EQ(richtext::parse_align("Center"), richtext::Align::Center);
    EXPECT_EQ(richtext::parse_list_kind("None"), richtext::ListKind::None);
    EXPECT_EQ(richtext::parse_tab_leader("Line"), richtext::TabLeader::Line);
    // Text that matches no name yields no value, not a default, and so does an empty string.
    EXPECT_FALSE(richtext::parse_valign("center"));
    EXPECT_FALSE(richtext::parse_tab_align(""));
}

}  // namespace
