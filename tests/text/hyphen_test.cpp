#include "text/hyphen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Offsets = std::vector<std::size_t>;

// Liang's classic example patterns, enough to hyphenate "hyphenation" as TeX does.
constexpr std::string_view kPatterns = "hy3ph he2n hena4 hen5at 1na n2at 1tio 2io o2n";

TEST(HyphenDictionary, PatternsGiveTheOddInterLetterValues) {
    auto d = hyphen::Dictionary::parse(kPatterns, "", 2, 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pattern_count(), 9u);
    // hy-phen-ation: breaks after 2 and 6 letters (byte offsets in ASCII).
    EXPECT_EQ(d->hyphenate("hyphenation"), (Offsets{2, 6}));
}

TEST(HyphenDictionary, MatchesOnLowerCaseAndReportsOffsetsAsWritten) {
    auto d = hyphen::Dictionary::parse(kPatterns, "", 2, 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hyphenate("Hyphenation"), (Offsets{2, 6}));
    EXPECT_EQ(d->hyphenate("HYPHENATION"), (Offsets{2, 6}));
    // Multi-byte letters before a break move its byte offset, not its letter count.
    auto g = hyphen::Dictionary::parse("ä1b", "", 1, 1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->hyphenate("äbä"), (Offsets{2}));   // "ä" is two bytes
    EXPECT_EQ(g->hyphenate("ÄBÄ"), (Offsets{2}));
    EXPECT_EQ(g->break_counts(U"äbä"), (Offsets{1}));
}

TEST(HyphenDictionary, HyphenMinimumsHoldAtBothEnds) {
    // Every inter-letter value odd: only the minimums limit the breaks.
    auto d = hyphen::Dictionary::parse("1a 1b 1c 1d 1e 1f", "", 2, 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->break_counts(U"abcdef"), (Offsets{2, 3}));
    auto loose = hyphen::Dictionary::parse("1a 1b 1c 1d 1e 1f", "", 1, 1);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->break_counts(U"abcdef"), (Offsets{1, 2, 3, 4, 5}));
    EXPECT_TRUE(loose->break_counts(U"a").empty());
    EXPECT_TRUE(loose->break_counts(U"").empty());
}

TEST(HyphenDictionary, ExceptionsReplaceThePatternsForTheirWord) {
    auto d = hyphen::Dictionary::parse(kPatterns, "hyphen-ation tab-le", 2, 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hyphenate("hyphenation"), (Offsets{6}));
    EXPECT_EQ(d->hyphenate("Hyphenation"), (Offsets{6}));
    // "tab-le" would break 2 from the end, which the right minimum forbids.
    EXPECT_TRUE(d->hyphenate("table").empty());
}

TEST(HyphenDictionary, RejectsEmptyPatternsAndUnknownIds) {
    EXPECT_FALSE(hyphen::Dictionary::parse(" \n ", "", 2, 2));
    EXPECT_FALSE(hyphen::Dictionary::load("xx"));
}

TEST(HyphenDictionary, EveryCompiledInDictionaryLoads) {
    const auto ids = hyphen::available();
    EXPECT_EQ(ids.size(), 29u);
    for (std::string_view id : ids) {
        auto d = hyphen::Dictionary::load(id);
        ASSERT_TRUE(d) << id;
        EXPECT_GT(d->pattern_count(), 100u) << id;
    }
}

TEST(HyphenDictionary, AmericanEnglishBreaksLikeTeX) {
    auto d = hyphen::Dictionary::load("en-us");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hyphenate("hyphenation"), (Offsets{2, 6}));
    EXPECT_EQ(d->hyphenate("HYPHENATION"), (Offsets{2, 6}));
    // From the exception list: as-so-ciate.
    EXPECT_EQ(d->hyphenate("associate"), (Offsets{2, 4}));
}

}  // namespace
