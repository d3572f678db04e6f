#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/find.h"

namespace {

using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

RichText make(std::vector<std::vector<std::string>> paragraphs) {
    RichText rt;
    for (auto& runs : paragraphs) {
        Paragraph p;
        for (auto& t : runs) p.runs.push_back(TextRun{.text = t});
        rt.paragraphs.push_back(std::move(p));
    }
    return rt;
}

std::vector<std::size_t> starts(std::string_view text, std::string_view query, bool match_case) {
    std::vector<std::size_t> out;
    find::Matcher(query, match_case).scan(text, out);
    return out;
}

using V = std::vector<std::size_t>;

TEST(FindMatcher, LeftmostNonOverlappingMatches) {
    struct Case {
        const char* text;
        const char* query;
        bool match_case;
        V want;
    };
    const Case cases[] = {
        {"aaaa", "aa", true, {0, 2}},
        {"aaaaa", "aa", true, {0, 2}},
        {"aaa", "aa", true, {0}},
        {"abcabc", "abc", true, {0, 3}},
        {"abcab", "", true, {}},
        {"ab", "abc", true, {}},
        {"", "a", false, {}},
        {"xAbAB ab", "ab", true, {6}},
        {"xAbAB ab", "ab", false, {1, 3, 6}},
        {"Cat CAT cat", "CAT", false, {0, 4, 8}},
        {"Cat CAT cat", "CAT", true, {4}},
        // Offsets count characters, not bytes.
        {"żółw żółw", "żółw", true, {0, 5}},
        {"ŻÓŁW żółw", "żółw", false, {0, 5}},
        {"éé x É", "x é", false, {3}},
        // Full lower-case mapping, not case folding: ß does not match "ss", final sigma is
        // its own letter, and Σ lowers to σ.
        {"Strasse Straße", "straße", false, {8}},
        {"Strasse Straße", "STRASSE", false, {0}},
        {"ΟΔΟΣ οδος οδοσ", "οδοσ", false, {0, 10}},
        // U+0130 lowers to two characters ("i" + U+0307): it matches only what lowers the same.
        {"\u0130 i I i\u0307", "\u0130", false, {0}},
        {"\u0130 i I", "i", false, {2, 4}},
        // The root locale, not the user's: dotless ı is its own letter; I lowers to i.
        {"\u0131 I", "i", false, {2}},
        // Characters beyond the BMP.
        {"a\U0001D400b\U0001D400", "\U0001D400", true, {1, 3}},
        {"\U00010400\U00010428", "\U00010428", false, {0, 1}},  // Deseret capital and small
        // A malformed byte is one character (U+FFFD), so later offsets stay in step with the
        // flat positions of the same text.
        {"a\xFF" "b ab", "ab", true, {4}},
        {"\xE2\x82" "x\xFF" "x", "x", false, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.query << "' in '" << c.text << "' case " << c.match_case);
        EXPECT_EQ(starts(c.text, c.query, c.match_case), c.want);
    }
}

TEST(FindMatcher, RichTextIsItsPlainText) {
    // Runs join without separation; paragraphs join with one line feed.
    const RichText rt = make({{"ab", "cd"}, {"ef"}});
    const find::Matcher m("bc", true);
    V got;
    EXPECT_EQ(m.scan(rt, got), 7u);
    EXPECT_EQ(got, (V{1}));
    got.clear();
    find::Matcher("d\ne", true).scan(rt, got);
    EXPECT_EQ(got, (V{3}));
    got.clear();
    find::Matcher("de", true).scan(rt, got);  // the paragraph break sits between them
    EXPECT_TRUE(got.empty());
    got.clear();
    EXPECT_EQ(m.scan(RichText{}, got), 0u);
}

TEST(FindUnits, GlobalOffsetsAndUnitOrder) {
    const RichText first = make({{"ab"}, {"cd"}});  // five characters with the break
    const RichText second = make({{"xcdx"}});
    const RichText empty;
    const RichText third = make({{"cd"}});
    const std::vector<find::Unit> units = {
        {0, 0, &first}, {0, 3, &second}, {1, 0, &empty}, {2, 5, &third}};
    const auto got = find::matches_in(units, "CD", false);
    const std::vector<find::Match> want = {
        {0, 0, 3, 5, 3},
        {0, 3, 1, 3, 6 + 1},
        {2, 5, 0, 2, 6 + 5 + 1},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(find::matches_in(units, "", false).empty());
    // The kept list is replaced, not appended to.
    std::vector<find::Match> kept = {{9, 9, 9, 9, 9}};
    find::matches_in(units, "CD", false, kept);
    EXPECT_EQ(kept, want);
    find::matches_in(units, "", false, kept);
    EXPECT_TRUE(kept.empty());

    EXPECT_EQ(find::global_offset(units, 0, 3, 0), 6u);  // first character of the second unit
    EXPECT_EQ(find::global_offset(units, 0, 0, 4), 4u);
    EXPECT_EQ(find::global_offset(units, 2, 5, 1), 13u);
    EXPECT_EQ(find::global_offset(units, 0, 3, 99), 105u);  // not compared with the length
    EXPECT_EQ(find::global_offset(units, 0, 1, 2), 0u);     // not a unit
    EXPECT_EQ(find::global_offset({}, 0, 0, 2), 0u);
}

}  // namespace
