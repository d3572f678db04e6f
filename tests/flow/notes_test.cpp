/*
 * Checks how notes get their labels: the two default outlets, the writing of one number in each
 * format, and the numbering of a whole list of references. A count runs separately for each outlet
 * in the order of the references. It begins at the outlet's start value and goes back to it at a
 * new page or section if the outlet asks for that. The number is then formatted and set between
 * prefix and suffix, and a label that would grow too long is written in digits.
 */
#include "flow/notes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using note_layout::NoteRef;
using notes::NoteOutlet;
using notes::NumberFormat;
using notes::NumberRestart;

TEST(NoteOutlets, DefaultsFieldByField) {
    const std::vector<NoteOutlet> o = notes::default_outlets();
    ASSERT_EQ(o.size(), 2u);
    const color::Hsva black{0, 0, 0, 1};
    const std::string names[] = {"Footnotes", "Endnotes"};
    const notes::NoteScope scopes[] = {notes::NoteScope::Page, notes::NoteScope::Document};
    const NumberFormat formats[] = {NumberFormat::Decimal, NumberFormat::LowerRoman};
    // The ids are 1 and 2, and the references further down use them to name their outlet. Name,
    // scope and format differ between the two outlets; the other fields checked in the loop are
    // the same.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o[i].id, i + 1);
        EXPECT_EQ(o[i].name, names[i]);
        EXPECT_EQ(o[i].scope, scopes[i]);
        EXPECT_EQ(o[i].numbering.format, formats[i]);
        EXPECT_EQ(o[i].numbering.restart, NumberRestart::Never);
        EXPECT_EQ(o[i].numbering.start, 1u);
        EXPECT_EQ(o[i].numbering.prefix, "");
        EXPECT_EQ(o[i].numbering.suffix, "");
        EXPECT_TRUE(o[i].rule.visible);
        EXPECT_EQ(o[i].rule.width_pt, 0.5);
        EXPECT_EQ(o[i].rule.length_pt, 72);
        EXPECT_EQ(o[i].rule.color, black);
        EXPECT_EQ(o[i].rule.gap_above, 6);
        EXPECT_EQ(o[i].rule.gap_below, 3);
        EXPECT_EQ(o[i].marker_size, 0.75);
        EXPECT_EQ(o[i].marker_raise, 0.33);
        EXPECT_FALSE(o[i].note_style);
    }
}

TEST(NoteNumbers, Formats) {
    struct Case {
        std::uint32_t n;
        NumberFormat format;
        std::string want;
    };
    // Letters count without a zero: 26 is z, 27 = 1 × 26 + 1 is aa, 702 = 26 × 26 + 26 is zz, and
    // 703 moves on to aaa. Symbols go round a cycle of six and each round adds a repeat, so 7 is
    // the first symbol twice and 13 three times. Zero has no letter or numeral and comes out as 0,
    // but as a symbol it gives the same star as 1.
    const Case cases[] = {
        {0, NumberFormat::Decimal, "0"},
        {42, NumberFormat::Decimal, "42"},
        {UINT32_MAX, NumberFormat::Decimal, "4294967295"},
        {0, NumberFormat::LowerAlpha, "0"},
        {1, NumberFormat::LowerAlpha, "a"},
        {26, NumberFormat::LowerAlpha, "z"},
        {27, NumberFormat::LowerAlpha, "aa"},
        {28, NumberFormat::LowerAlpha, "ab"},
        {52, NumberFormat::LowerAlpha, "az"},
        {53, NumberFormat::LowerAlpha, "ba"},
        {702, NumberFormat::LowerAlpha, "zz"},
        {703, NumberFormat::LowerAlpha, "aaa"},
        {UINT32_MAX, NumberFormat::LowerAlpha, "mwlqkwu"},
        {28, NumberFormat::UpperAlpha, "AB"},
        {0, NumberFormat::LowerRoman, "0"},
        {1, NumberFormat::LowerRoman, "i"},
        {4, NumberFormat::LowerRoman, "iv"},
        {9, NumberFormat::LowerRoman, "ix"},
        {888, NumberFormat::LowerRoman, "dccclxxxviii"},
        {4000, NumberFormat::LowerRoman, "mmmm"},
        {1994, NumberFormat::UpperRoman, "MCMXCIV"},
        {0, NumberFormat::Symbols, "*"},
        {1, NumberFormat::Symbols, "*"},
        {2, NumberFormat::Symbols, "\u2020"},
        {3, NumberFormat::Symbols, "\u2021"},
        {4, NumberFormat::Symbols, "\u00a7"},
        {5, NumberFormat::Symbols, "\u2016"},
        {6, NumberFormat::Symbols, "\u00b6"},
        {7, NumberFormat::Symbols, "**"},
        {13, NumberFormat::Symbols, "***"},
        // Huge numbers from a file fall back to digits rather than megabytes of letters.
        {4000000000u, NumberFormat::LowerRoman, "4000000000"},
        {4000000000u, NumberFormat::UpperRoman, "4000000000"},
        {4000000000u, NumberFormat::Symbols, "4000000000"},
        {UINT32_MAX, NumberFormat::Symbols, "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " format " << int(c.format));
        EXPECT_EQ(notes::format_number(c.n, c.format), c.want);
    }
}

TEST(NoteNumbers, LabelsStayShortAtTheBound) {
    // The longest labels still written out, and the first ones past the bound.
    const std::string roman = notes::format_number(20888, NumberFormat::LowerRoman);  // 20 m + 12
    EXPECT_EQ(roman, std::string(20, 'm') + "dccclxxxviii");
    // 21888 would need 21 m and the 12 letters of 888, 33 in all, one more than the label above.
    EXPECT_EQ(notes::format_number(21888, NumberFormat::LowerRoman), "21888");
    std::string stars;
    for (int i = 0; i < 32; ++i) stars += "*";
    // For a number n the symbol is written (n - 1) / 6 + 1 times: 187 gives 186 / 6 + 1 = 32
    // stars, while 193 would give 33 and so comes out as digits.
    EXPECT_EQ(notes::format_number(6 * 31 + 1, NumberFormat::Symbols), stars);
    EXPECT_EQ(notes::format_number(6 * 32 + 1, NumberFormat::Symbols), "193");
    EXPECT_EQ(notes::to_roman(4000), "mmmm");
    EXPECT_EQ(notes::to_alpha(0), "0");
    EXPECT_EQ(notes::to_roman(0), "0");
}

NoteOutlet outlet(std::uint32_t id, NumberFormat format, NumberRestart restart = NumberRestart::Never,
                  std::uint32_t start = 1) {
    NoteOutlet o;
    o.id = id;
    o.numbering.format = format;
    o.numbering.restart = restart;
    o.numbering.start = start;
    return o;
}

TEST(NoteNumbers, NumberingPerOutletInReadingOrder) {
    struct Case {
        const char* what;
        std::vector<NoteOutlet> outlets;
        // In these references the first value is the page, the second the note's own id, under
        // which its label is returned, the third the outlet's id and the last the section.
        std::vector<NoteRef> refs;
        notes::Labels want;
    };
    const std::vector<NoteOutlet> defaults = notes::default_outlets();
    std::vector<NoteOutlet> page_restart = defaults;
    page_restart[0].numbering.restart = NumberRestart::Page;
    std::vector<NoteOutlet> bracketed = defaults;
    bracketed[0].numbering.prefix = "[";
    bracketed[0].numbering.suffix = "]";
    NoteOutlet section = outlet(5, NumberFormat::Decimal, NumberRestart::Section, 10);
    // Two outlets share the id 3. The first one in the list numbers the note, so its label is 1
    // and not A.
    NoteOutlet twin_a = outlet(3, NumberFormat::Decimal);
    NoteOutlet twin_b = outlet(3, NumberFormat::UpperAlpha);

    // A restart looks back one note of the same outlet and no further: in the section case the
    // return from 8 to 7 starts at 10 again, although 7 had already reached 11. The endnote on
    // page 5 leaves the footnote count alone, so the next footnote on page 4 gets 2. A reference
    // to an unknown outlet has no entry in the result and uses up no number. At 4294967295 the
    // counter stays where it is instead of wrapping to 0, so later notes repeat that label.
    const Case cases[] = {
        {"footnotes and endnotes count on their own",
         defaults,
         {{0, 10, 1, 0}, {0, 11, 2, 0}, {1, 12, 1, 0}, {2, 13, 2, 0}, {3, 14, 1, 0}, {3, 15, 2, 0}},
         {{10, "1"}, {11, "i"}, {12, "2"}, {13, "ii"}, {14, "3"}, {15, "iii"}}},
        {"a page restart compares only with the same outlet's previous note",
         page_restart,
         {{0, 1, 1, 0}, {0, 2, 1, 0}, {1, 3, 2, 0}, {2, 4, 1, 0}, {2, 5, 1, 0}, {2, 6, 2, 0}},
         {{1, "1"}, {2, "2"}, {3, "i"}, {4, "1"}, {5, "2"}, {6, "ii"}}},
        {"an endnote between footnotes on one page does not restart them",
         page_restart,
         {{4, 1, 1, 0}, {5, 2, 2, 0}, {4, 3, 1, 0}},
         {{1, "1"}, {2, "i"}, {3, "2"}}},
        {"prefix and suffix", bracketed, {{0, 1, 1, 0}, {0, 2, 1, 0}}, {{1, "[1]"}, {2, "[2]"}}},
        {"section restart from its start value",
         {section},
         {{0, 1, 5, 7}, {1, 2, 5, 7}, {2, 3, 5, 8}, {3, 4, 5, 7}},
         {{1, "10"}, {2, "11"}, {3, "10"}, {4, "10"}}},
        {"start 0", {outlet(1, NumberFormat::Decimal, NumberRestart::Never, 0)}, {{0, 1, 1, 0}}, {{1, "0"}}},
        {"start 0 in letters",
         {outlet(1, NumberFormat::LowerAlpha, NumberRestart::Never, 0)},
         {{0, 1, 1, 0}, {0, 2, 1, 0}},
         {{1, "0"}, {2, "a"}}},
        {"start 0 in symbols",
         {outlet(1, NumberFormat::Symbols, NumberRestart::Never, 0)},
         {{0, 1, 1, 0}, {0, 2, 1, 0}},
         {{1, "*"}, {2, "*"}}},
        {"an unknown outlet gives no label", defaults, {{0, 1, 9, 0}, {0, 2, 1, 0}}, {{2, "1"}}},
        {"the first outlet of an id numbers", {twin_a, twin_b}, {{0, 1, 3, 0}}, {{1, "1"}}},
        {"the counter stops at the maximum",
         {outlet(1, NumberFormat::Decimal, NumberRestart::Never, UINT32_MAX - 1)},
         {{0, 1, 1, 0}, {0, 2, 1, 0}, {0, 3, 1, 0}},
         {{1, "4294967294"}, {2, "4294967295"}, {3, "4294967295"}}},
        {"a huge start in roman gives a short label",
         {outlet(1, NumberFormat::UpperRoman, NumberRestart::Never, 4000000000u)},
         {{0, 1, 1, 0}},
         {{1, "4000000000"}}},
        {"no references", defaults, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(notes::number_notes(c.refs, c.outlets), c.want);
    }
}

}  // namespace
