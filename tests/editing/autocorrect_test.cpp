/*
 * Runs the autocorrect rules on small rich texts built in memory, then the word counter that
 * shares their namespace. A rule test puts the typed character into the text first, asks whether a
 * correction would follow, and then lets the correction change the text and return the new caret.
 * Positions are flat: they count characters, not bytes, and one more for each paragraph break. The
 * counting tests feed plain strings, rich texts and nested page objects into running totals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/autocorrect.h"
#include "model/document_object.h"
#include "base/utf8.h"

namespace {

using autocorrect::Options;
using richtext::ListKind;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

// A text whose paragraphs each hold the given runs, in order.
RichText make(std::vector<std::vector<std::string>> paragraphs) {
    RichText rt;
    for (auto& runs : paragraphs) {
        Paragraph p;
        for (auto& t : runs) {
            TextRun r;
            r.text = t;
            p.runs.push_back(std::move(r));
        }
        rt.paragraphs.push_back(std::move(p));
    }
    return rt;
}

// Bit 1 is quotes, 2 dashes, 4 lists and 8 capitals, so 14 switches off quotes alone, 13 dashes
// alone and 7 capitals alone.
Options only(std::uint32_t bits) { return Options::from_bits(bits); }

// Simulates typing: `before` is the paragraph's text already there, `typed` goes in after it,
// and the correction runs at the caret right after the typed character.
struct Typed {
    std::string text;
    std::size_t caret;
    bool predicted;
    ListKind list;
};

Typed type_into(const std::string& before, const std::string& typed, Options o = {}) {
    // Both strings go into one run, so a dash correction here never meets a run boundary; the
    // tests that need split runs build their text themselves.
    RichText rt = make({{before + typed}});
    const std::size_t pos = utf8::len(before) + utf8::len(typed);
    // The prediction has to come first, because after_insert changes rt and the typed character
    // may then no longer stand before the position.
    const bool predicted = autocorrect::would_correct(rt, pos, typed, o);
    // Told where the position lies, the test answers the same without walking the text.
    EXPECT_EQ(autocorrect::would_correct(rt, pos, typed, o, richtext::locate(rt, pos)), predicted) << before << typed;
    // The returned caret can lie before pos: for "a---" and a space pos is 5, three hyphens become
    // one dash, and 3 comes back.
    const std::size_t caret = autocorrect::after_insert(rt, pos, typed, o);
    return {rt.plain_text(), caret, predicted, rt.paragraphs[0].style.list};
}

TEST(AutocorrectOptions, BitsRoundTripAndDefault) {
    EXPECT_EQ(Options{}.bits(), Options::kDefaultBits);
    for (std::uint32_t b = 0; b < 16; ++b) EXPECT_EQ(Options::from_bits(b).bits(), b);
    const Options o = Options::from_bits(2 | 8);
    EXPECT_FALSE(o.quotes);
    EXPECT_TRUE(o.dashes);
    EXPECT_FALSE(o.lists);
    EXPECT_TRUE(o.capitals);
}

// may_fire sees the typed text and the switches but no document, so true means no more than that a
// rule might apply. A capital "A" passes here, though the rules table below shows it is left
// unchanged.
TEST(AutocorrectMayFire, LooksAtTheTypedTextAlone) {
    struct Case {
        const char* typed;
        std::uint32_t bits;
        bool want;
    };
    // A space can set off a dash (2) or a list (4), so either bit is enough, while 9 = 1 | 8 has
    // neither. Bits 15 switch everything on, so the rows that want false with 15 depend on the
    // text alone.
    const Case cases[] = {
        {"\"", 1, true},  {"'", 1, true},      {"\"", 14, false},
        {" ", 2, true},   {" ", 4, true},      {" ", 9, false},
        {"a", 8, true},   {"A", 8, true},      {"a", 7, false},
        {"é", 8, true},   {"ж", 8, true},      {"1", 15, false},
        {".", 15, false}, {"ab", 15, false},   {"", 15, false},
        {"\u00AA", 8, true},  // feminine ordinal: alphabetic at the lower edge of the range
        {"\u2028", 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.typed << "' bits " << c.bits);
        EXPECT_EQ(autocorrect::may_fire(c.typed, only(c.bits)), c.want);
    }
}

TEST(AutocorrectOpensAfter, OpeningContexts) {
    // No value stands for no character before the quote, as at the start of a paragraph.
    EXPECT_TRUE(autocorrect::opens_after(std::nullopt));
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u2028', U'\u3000', U'(', U'[', U'{', U'-', U'/', U'\u00AB',
                       U'\u2013', U'\u2014', U'\u2018', U'\u201C'})
        EXPECT_TRUE(autocorrect::opens_after(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'Z', U'.', U')', U'\u201D', U'\u2019', U'1', U'\u200B'})
        EXPECT_FALSE(autocorrect::opens_after(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(AutocorrectRules, TableOfTypedCharacters) {
    struct Case {
        const char* name;
        std::string before, typed;
        std::string want;
        std::size_t caret;
        bool predicted;
        // Rows that leave these two out expect no list style and run with the default options, so
        // those that correct something also show that their rule is on by default.
        ListKind list = ListKind::None;
        Options opts = {};
    };
    // The rules share triggers, and some rows settle which one wins. "-" and a space become a
    // bullet, "--" an en dash, "---" an em dash, and "----" stays. A list marker disappears with
    // its space, hence the empty text and caret 0. A capital needs a sentence mark and a space
    // before it, or the very start of the paragraph: "  a" stays small. A malformed byte counts as
    // one character, so "\xFF" and a quote end at caret 2.
    const Case cases[] = {
        // Quotes
        {"double quote at paragraph start opens", "", "\"", "\u201C", 1, true},
        {"double quote after letter closes", "word", "\"", "word\u201D", 5, true},
        {"double quote after ( opens", "(", "\"", "(\u201C", 2, true},
        {"double quote after space opens", "say ", "\"", "say \u201C", 5, true},
        {"apostrophe in a word closes", "don", "'", "don\u2019", 4, true},
        {"single quote after space opens", "a ", "'", "a \u2018", 3, true},
        {"quotes off leaves the quote", "a ", "\"", "a \"", 3, false, ListKind::None, only(14)},
        // Dashes
        {"two hyphens at start give en dash", "--", " ", "\u2013 ", 2, true},
        {"two hyphens after word give en dash", "a--", " ", "a\u2013 ", 3, true},
        {"three hyphens after word give em dash", "a---", " ", "a\u2014 ", 3, true},
        {"three hyphens at start give em dash", "---", " ", "\u2014 ", 2, true},
        {"four hyphens are left alone", "a----", " ", "a---- ", 6, false},
        {"four hyphens at start are left alone", "----", " ", "---- ", 5, false},
        {"one hyphen after word is no dash", "a-", " ", "a- ", 3, false},
        {"dashes off", "a--", " ", "a-- ", 4, false, ListKind::None, only(13)},
        // Lists
        {"bullet marker", "\u2022", " ", "", 0, true, ListKind::Bullet},
        {"star marker", "*", " ", "", 0, true, ListKind::Bullet},
        {"hyphen marker", "-", " ", "", 0, true, ListKind::Bullet},
        {"1. starts a numbered list", "1.", " ", "", 0, true, ListKind::Numbered},
        {"1) starts a numbered list", "1)", " ", "", 0, true, ListKind::Numbered},
        {"2. does not", "2.", " ", "2. ", 3, false},
        {"1. after other text does not", "x 1.", " ", "x 1. ", 5, false},
        {"hyphen marker with lists off", "-", " ", "- ", 2, false, ListKind::None, only(2 | 8)},
        {"two hyphens win the dash not a list", "--", " ", "\u2013 ", 2, true},
        // Capitals
        {"first letter of a paragraph", "", "a", "A", 1, true},
        {"after a full stop and a space", "End. ", "x", "End. X", 6, true},
        {"after a question mark and spaces", "Why?   ", "n", "Why?   N", 8, true},
        {"after an exclamation mark", "Oh! ", "é", "Oh! É", 5, true},
        {"right after a full stop", "End.", "x", "End.x", 5, false},
        {"after a comma", "one, ", "t", "one, t", 6, false},
        {"after spaces at paragraph start", "  ", "a", "  a", 3, false},
        {"after a tab, not a space", "End.\t", "x", "End.\tx", 6, false},
        {"sharp s keeps its form", "", "\u00DF", "\u00DF", 1, false},
        {"capital letter stays", "", "A", "A", 1, false},
        {"Cyrillic first letter", "", "ж", "Ж", 1, true},
        {"dotless i capitalised with root rules", "", "\u0131", "I", 1, true},
        {"capitals off", "", "a", "a", 1, false, ListKind::None, only(7)},
        // Nothing at all
        {"all switches off, quote", "", "\"", "\"", 1, false, ListKind::None, only(0)},
        {"all switches off, space", "1.", " ", "1. ", 3, false, ListKind::None, only(0)},
        {"all switches off, dash", "a--", " ", "a-- ", 4, false, ListKind::None, only(0)},
        {"two characters typed", "", "ab", "ab", 2, false},
        {"quote after a malformed byte", "\xFF", "\"", "\xFF\u201D", 2, true},
        {"capital after a malformed byte and a full stop", "\xC3. ", "a", "\xC3. A", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Typed t = type_into(c.before, c.typed, c.opts);
        EXPECT_EQ(t.text, c.want);
        EXPECT_EQ(t.caret, c.caret);
        EXPECT_EQ(t.predicted, c.predicted);
        EXPECT_EQ(t.list, c.list);
    }
}

TEST(AutocorrectRules, WorksInLaterParagraphsAndKeepsFormatting) {
    // The second paragraph starts at flat position 4 ("abc" + break).
    RichText rt = make({{"abc"}, {"x", "--"}, {"z"}});
    // Bold marks the run with the hyphens; the space comes in a run of its own, so the dash must
    // replace text inside the bold run alone.
    rt.paragraphs[1].runs[1].bold = true;
    rt.paragraphs[1].runs.push_back(TextRun{.text = " "});
    const std::size_t pos = 4 + 4;
    EXPECT_TRUE(autocorrect::would_correct(rt, pos, " ", {}));
    // Two hyphens became one dash, so the caret moves from 8 to 7: paragraph start 4, then "x",
    // the dash and the space.
    EXPECT_EQ(autocorrect::after_insert(rt, pos, " ", {}), 4u + 1 + 2);
    EXPECT_EQ(rt.plain_text(), "abc\nx\u2013 \nz");
    // The dash took the formatting of the run that held the hyphens.
    EXPECT_EQ(rt.paragraphs[1].runs[1].text, "\u2013");
    EXPECT_TRUE(rt.paragraphs[1].runs[1].bold);
}

TEST(AutocorrectRules, ListMarkerRemovalKeepsTheRestAndTheStyle) {
    // The marker is split over two runs and is still removed, unlike hyphens, which must lie in
    // one run to become a dash.
    RichText rt = make({{"1", ". "}});
    rt.paragraphs[0].style.list_level = 2;
    rt.paragraphs[0].style.left_indent = 7;
    rt.paragraphs[0].runs[0].italic = true;
    EXPECT_EQ(autocorrect::after_insert(rt, 3, " ", {}), 0u);
    EXPECT_EQ(rt.paragraphs[0].style.list, ListKind::Numbered);
    EXPECT_EQ(rt.paragraphs[0].style.list_level, 2);
    EXPECT_EQ(rt.paragraphs[0].style.left_indent, 7);
    // The paragraph keeps one empty run, formatted like the text that stood at its start.
    ASSERT_EQ(rt.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(rt.paragraphs[0].runs[0].text, "");
    EXPECT_TRUE(rt.paragraphs[0].runs[0].italic);
}

TEST(AutocorrectRules, ListMarkerInAFollowingParagraphReturnsItsStart) {
    // The second paragraph starts at 3 ("ab" and the break), so 5 lies after "* ". The caret comes
    // back as 3, not 0, since it is a position in the whole text.
    RichText rt = make({{"ab"}, {"* "}});
    EXPECT_EQ(autocorrect::after_insert(rt, 5, " ", {}), 3u);
    EXPECT_EQ(rt.plain_text(), "ab\n");
    EXPECT_EQ(rt.paragraphs[1].style.list, ListKind::Bullet);
    EXPECT_EQ(rt.paragraphs[0].style.list, ListKind::None);
}

// The prediction reads the paragraph's characters across runs, but the replacement has to fit
// inside one run. Here the hyphens at 1 to 3 cross the run boundary at 2, so text and caret stay.
// A caller must therefore not take a true prediction as a promise that something changes.
TEST(AutocorrectRules, HyphensSplitOverRunsArePredictedButLeftAlone) {
    RichText rt = make({{"a-", "- "}});
    const RichText before = rt;
    EXPECT_TRUE(autocorrect::would_correct(rt, 4, " ", {}));
    EXPECT_EQ(autocorrect::after_insert(rt, 4, " ", {}), 4u);
    EXPECT_EQ(rt, before);
}

TEST(AutocorrectRules, NothingWhenTheTypedCharacterIsNotBeforeThePosition) {
    RichText rt = make({{"ab\""}});
    const RichText before = rt;
    // The caret is not right after the quote.
    EXPECT_FALSE(autocorrect::would_correct(rt, 2, "\"", {}));
    EXPECT_EQ(autocorrect::after_insert(rt, 2, "\"", {}), 2u);
    // At a paragraph start there is nothing before the caret.
    RichText two = make({{"a"}, {"\""}});
    // The "a" and the break take up 0 and 1, so 2 is where the second paragraph starts, with its
    // quote still ahead.
    EXPECT_FALSE(autocorrect::would_correct(two, 2, "\"", {}));
    EXPECT_EQ(rt, before);
    // Without paragraphs.
    RichText empty;
    EXPECT_FALSE(autocorrect::would_correct(empty, 0, "a", {}));
    EXPECT_EQ(autocorrect::after_insert(empty, 0, "a", {}), 0u);
}

TEST(ReplaceInRun, OnlyInsideOneRun) {
    RichText rt = make({{"héllo", "wörld"}});
    auto& ps = rt.paragraphs;
    // Arguments are paragraph index, start, end and new text, with offsets in characters from the
    // paragraph start: 1 to 2 is the "é", although it is two bytes long.
    EXPECT_TRUE(autocorrect::replace_in_run(ps, 0, 1, 2, "E"));
    EXPECT_EQ(ps[0].runs[0].text, "hEllo");
    // A range at the boundary belongs to the earlier run when it ends there.
    EXPECT_TRUE(autocorrect::replace_in_run(ps, 0, 5, 5, "!"));
    EXPECT_EQ(ps[0].runs[0].text, "hEllo!");
    EXPECT_TRUE(autocorrect::replace_in_run(ps, 0, 7, 8, "o"));
    EXPECT_EQ(ps[0].runs[1].text, "world");
    const RichText before = rt;
    // The runs now cover 0 to 6 and 6 to 11, so 5 to 7 takes a character from both. A refused call
    // must leave the text as it was, which the last check confirms.
    EXPECT_FALSE(autocorrect::replace_in_run(ps, 0, 5, 7, "x"));  // crosses runs
    EXPECT_FALSE(autocorrect::replace_in_run(ps, 0, 9, 13, "x"));  // beyond the text
    EXPECT_FALSE(autocorrect::replace_in_run(ps, 1, 0, 0, "x"));   // no such paragraph
    EXPECT_FALSE(autocorrect::replace_in_run(ps, 0, 3, 2, "x"));   // reversed range
    EXPECT_EQ(rt, before);
}

// ---- Word statistics ----------------------------------------------------------------------

TEST(WordStats, TwoParagraphExample) {
    autocorrect::Stats s;
    autocorrect::count_richtext(make({{"abc def"}, {"ghijk"}}), s);
    // The numbers are words, characters, characters without white space, and paragraphs. The break
    // counts as one character: 7 + 1 + 5 = 13, but 6 + 5 = 11 without space and break.
    EXPECT_EQ(s, (autocorrect::Stats{3, 13, 11, 2}));
}

TEST(WordStats, TextsOfParagraphs) {
    struct Case {
        const char* name;
        std::string text;
        autocorrect::Stats want;  // words, chars, no spaces, (paragraphs unused)
    };
    const Case cases[] = {
        {"spaces only", "   ", {0, 3, 0, 0}},
        {"line separator separates words", "ab\u2028cd", {2, 5, 4, 0}},
        {"no-break space separates words", "ab\u00A0cd", {2, 5, 4, 0}},
        {"ideographic space", "ab\u3000cd", {2, 5, 4, 0}},
        {"hyphenated and punctuated is one word", "well-known.", {1, 11, 11, 0}},
        {"zero-width space is not white space", "ab\u200Bcd", {1, 5, 5, 0}},
        {"characters, not bytes", "żółw éa", {2, 7, 6, 0}},
        {"leading and trailing space", "  a b  ", {2, 7, 2, 0}},
        {"empty", "", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        autocorrect::Stats s;
        // add_text leaves the paragraph count at 0; counting paragraphs falls to count_richtext.
        s.add_text(c.text);
        EXPECT_EQ(s, c.want);
    }
}

TEST(WordStats, RichTextEdges) {
    autocorrect::Stats s;
    autocorrect::count_richtext(RichText{}, s);
    EXPECT_EQ(s, autocorrect::Stats{});
    autocorrect::count_richtext(make({{""}, {}, {""}}), s);
    EXPECT_EQ(s, (autocorrect::Stats{0, 2, 0, 0}));
    // A word split over two runs is one word; a paragraph of spaces is no text paragraph.
    autocorrect::Stats t;
    RichText rt = make({{"wo", "rd ", "x"}, {" \t "}});
    // Hidden text is counted too: without this run, "wo" and "x" would join into one word.
    rt.paragraphs[0].runs[1].hidden = true;
    autocorrect::count_richtext(rt, t);
    // "word x" has 6 characters, the break 1 and " \t " 3, which makes 10; 5 of them are not white
    // space.
    EXPECT_EQ(t, (autocorrect::Stats{2, 10, 5, 1}));
    // Counters only grow.
    autocorrect::count_richtext(rt, t);
    EXPECT_EQ(t, (autocorrect::Stats{4, 20, 10, 2}));
}


// ---- Word statistics over page objects ------------------------------------------------------

document::Object frame_of(std::vector<std::vector<std::string>> paragraphs) {
    document::ParagraphText f;
    f.content = make(std::move(paragraphs));
    return document::Object(std::move(f));
}

document::Object point_text(std::string s) {
    document::TextObject t;
    t.content = make({{std::move(s)}});
    return document::Object(std::move(t));
}

document::Object table_of(std::vector<std::vector<std::string>> grid) {
    document::TableObject t;
    for (auto& row : grid) {
        std::vector<document::TableCell> cells;
        for (auto& s : row) {
            document::TableCell c;
            c.content = make({{s}});
            cells.push_back(std::move(c));
        }
        t.cells.push_back(std::move(cells));
    }
    // The column count comes from the first row; the test for an empty grid keeps grid[0] from
    // being read when there is no row.
    t.col_widths.assign(grid.empty() ? 0 : grid[0].size(), 72.0);
    return document::Object(std::move(t));
}

document::Object group_of(std::vector<document::Object> children) {
    document::Group g;
    g.children = std::move(children);
    return document::Object(std::move(g));
}

TEST(WordStatsObjects, CountsNestedGroupsTablesAndPointText) {
    autocorrect::Stats empty;
    autocorrect::count_objects({}, empty);
    EXPECT_EQ(empty, autocorrect::Stats{});

    document::ParagraphText notes;
    // This flag sets the frame apart from an ordinary one; its two words would otherwise raise the
    // total to 10.
    notes.frame.note_area = true;
    notes.content = make({{"footnote body"}});
    std::vector<document::Object> objects;
    objects.push_back(group_of({group_of({frame_of({{"abc def"}, {"ghijk"}})})}));  // 3 words, 13 chars
    objects.push_back(table_of({{"one", ""}, {"two three", "x"}}));  // 4 words, 3 + 0 + 9 + 1 chars
    objects.push_back(point_text("hi"));                             // 1 word, 2 chars
    objects.push_back(document::Object(document::VectorPath{}));
    objects.push_back(document::Object(std::move(notes)));  // note bodies are not counted
    autocorrect::Stats s;
    autocorrect::count_objects(objects, s);
    // Sums in the order frame, table, point text. Cells and objects are not joined by a break, so
    // no characters are added between them. The empty cell is no text paragraph, which leaves 3
    // for the table.
    EXPECT_EQ(s, (autocorrect::Stats{8, 13 + 13 + 2, 11 + 12 + 2, 2 + 3 + 1}));
}

}  // namespace
