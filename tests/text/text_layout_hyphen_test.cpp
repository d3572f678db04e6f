/*
 * Checks how words are divided and how capitals are made. A language tag is mapped to a
 * dictionary, which is looked up through a cache that the whole process shares; hyphenation_points
 * then returns the indexes of the characters a break may follow. Because of that cache, tests that
 * expect a tag to be new depend on what was asked earlier. The capitals tests feed runs to
 * preprocess_caps and check the pieces that come back.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text/richtext.h"
#include "text/text_layout.h"
#include "base/utf8.h"

namespace {

using text_layout::hyphenation_points;
using Points = std::vector<std::size_t>;

TEST(TextLayoutLanguage, ResolvesToEnglishWhenAbsentOrEmpty) {
    EXPECT_EQ(text_layout::resolve_lang(std::nullopt), "en");
    EXPECT_EQ(text_layout::resolve_lang(std::string()), "en");
    EXPECT_EQ(text_layout::resolve_lang(std::string("de-AT")), "de-AT");
}

TEST(TextLayoutLanguage, PicksTheDictionaryOfTheTable) {
    struct Case {
        const char* lang;
        std::optional<std::string_view> dict;
    };
    // Case and the choice of - or _ do not matter. A region counts where it has a dictionary of
    // its own, as en-GB does, and is otherwise dropped: de-CH gives the dictionary of de. The
    // language must match in full, so "eng" is not taken for "en".
    const Case cases[] = {
        {"en", "en-us"},        {"en-US", "en-us"},  {"en-GB", "en-gb"},  {"en_gb", "en-gb"},
        {"EN-uk", "en-gb"},     {"pt-BR", "pt"},     {"de", "de-1996"},   {"de-CH", "de-1996"},
        {"no", "nb"},           {"nb_NO", "nb"},     {"nn", "nn"},        {"el", "el-monoton"},
        {"uk", "uk"},           {"eng", std::nullopt}, {"english", std::nullopt},
        {"zh", std::nullopt},   {"", std::nullopt},  {"e", std::nullopt}, {"ja-JP", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(text_layout::dictionary_id(c.lang), c.dict) << c.lang;
}

TEST(TextLayoutLanguage, LanguagesWithoutDictionaryAreCachedAsNone) {
    // No value means the language was not looked up yet, while false means it was and has no
    // dictionary. This needs "zh" to be new to the cache, so an earlier test must not ask for it
    // through has_dictionary or hyphenation_points.
    EXPECT_EQ(text_layout::cached_dictionary("zh"), std::nullopt);
    EXPECT_FALSE(text_layout::has_dictionary("zh"));
    EXPECT_EQ(text_layout::cached_dictionary("zh"), std::optional<bool>(false));
    EXPECT_TRUE(hyphenation_points("hyphenation", "eng").empty());
    EXPECT_EQ(text_layout::cached_dictionary("eng"), std::optional<bool>(false));
    EXPECT_TRUE(text_layout::has_dictionary("en-GB"));
    EXPECT_EQ(text_layout::cached_dictionary("en-GB"), std::optional<bool>(true));
}

// Counting from 0, y is 1, n is 5 and the a after it is 6, which is the extra point of British
// English.
TEST(TextLayoutHyphenation, BritishAndAmericanDiffer) {
    // hy-phen-ation against hy-phen-a-tion: indexes of the letters a break follows.
    EXPECT_EQ(hyphenation_points("hyphenation", "en"), (Points{1, 5}));
    EXPECT_EQ(hyphenation_points("hyphenation", "en-US"), (Points{1, 5}));
    for (const char* gb : {"en-GB", "en_gb", "EN-uk"})
        EXPECT_EQ(hyphenation_points("hyphenation", gb), (Points{1, 5, 6})) << gb;
}

TEST(TextLayoutHyphenation, CapitalisedAndAllCapsWordsBreakLikeLowerCase) {
    const Points lower = hyphenation_points("hyphenation", "en");
    ASSERT_FALSE(lower.empty());
    EXPECT_EQ(hyphenation_points("Hyphenation", "en"), lower);
    EXPECT_EQ(hyphenation_points("HYPHENATION", "en"), lower);
}

// Points count from the start of the run: "the " takes 4 characters, so 1 and 5 become 5 and 9.
// "ééé " is also 4 characters but 7 bytes in UTF-8; counting bytes would give 8 and 12.
TEST(TextLayoutHyphenation, WordsArePositionedInTheRunAndShortOnesSkipped) {
    // "the" and "tion" are too short; "hyphenation" starts at index 4.
    EXPECT_EQ(hyphenation_points("the hyphenation tion", "en"), (Points{5, 9}));
    EXPECT_TRUE(hyphenation_points("also", "en").empty());
    // A digit splits a word: "hyphen4ation" is "hyphen" and "ation".
    const Points split = hyphenation_points("hyphen4ation", "en");
    for (std::size_t p : split) EXPECT_NE(p, 5u);  // never across the digit
    // Indexes count characters, not bytes.
    EXPECT_EQ(hyphenation_points("ééé hyphenation", "en"), (Points{5, 9}));
}

TEST(TextLayoutHyphenation, EveryLanguageOfTheTableHyphenatesItsOwnLongWord) {
    struct Case {
        const char* lang;
        const char* word;
    };
    const Case cases[] = {
        {"en", "hyphenation"},
        {"en-GB", "hyphenation"},
        {"fr", "anticonstitutionnellement"},
        {"de", "Silbentrennungsalgorithmus"},
        {"es", "electroencefalografista"},
        {"it", "precipitevolissimevolmente"},
        {"pt", "inconstitucionalissimamente"},
        {"nl", "arbeidsongeschiktheidsverzekering"},
        {"ru", "достопримечательность"},
        {"pl", "konstantynopolitańczykowianeczka"},
        {"sv", "nationalencyklopedin"},
        {"nb", "menneskerettighetene"},
        {"no", "menneskerettighetene"},
        {"nn", "menneskerettane"},
        {"tr", "muvaffakiyetsizleştiricileştiriveremeyebileceklerimizdenmişsinizcesine"},
        {"uk", "високоповажний"},
        {"hu", "megszentségteleníthetetlenségeskedéseitekért"},
        {"ro", "neconstituționalitate"},
        {"fi", "lentokonesuihkuturbiinimoottoriapumekaanikkoaliupseerioppilas"},
        {"hr", "prijestolonasljednikovica"},
        {"bg", "непротивоконституционствувателствувайте"},
        {"is", "vaðlaheiðarvegavinnuverkfærageymsluskúr"},
        {"et", "kuuseheinasaluudus"},
        {"lt", "nebeprisikiškiakopūstėlėjantiesiems"},
        {"la", "honorificabilitudinitatibus"},
        {"da", "speciallægepraksisplanlægningsstabiliseringsperiode"},
        {"cs", "nejneobhospodařovávatelnějšími"},
        {"sk", "najneobhospodarovávateľnejšieho"},
        {"el", "ηλεκτροεγκεφαλογράφημα"},
        {"ca", "anticonstitucionalment"},
    };
    for (const Case& c : cases) {
        const Points pts = hyphenation_points(c.word, c.lang);
        EXPECT_GE(pts.size(), 2u) << c.lang;
        const std::size_t n = utf8::len(c.word);
        // In "hyphenation" the last of 11 letters has index 10, so 9 is the highest point allowed;
        // a break after 10 would leave nothing for the next line.
        for (std::size_t p : pts) EXPECT_LT(p + 1, n) << c.lang;  // never after the last letter
    }
}

TEST(TextLayoutHyphenation, ThreadsShareTheDictionaryCache) {
    // Workers meeting the same uncached languages at once, as PDF import's do.
    const char* const langs[] = {"it-IT", "es-MX", "nl-BE", "sv-FI"};
    const char* const words[] = {"precipitevolissimevolmente", "electroencefalografista",
                                 "arbeidsongeschiktheidsverzekering", "nationalencyklopedin"};
    std::vector<Points> first(4);
    // The expected points come from the tags with "-x" added, so the plain tags are not asked for
    // here and the threads are the first in this test to do so.
    for (std::size_t i = 0; i < 4; ++i) first[i] = hyphenation_points(words[i], langs[i] + std::string("-x"));
    std::vector<std::thread> pool;
    std::vector<std::vector<Points>> got(4);
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&, t] {
            // Each thread appends to its own element of got, whose size was fixed before the
            // threads started, so the results need no lock.
            for (int k = 0; k < 8; ++k)
                for (std::size_t i = 0; i < 4; ++i) got[t].push_back(hyphenation_points(words[i], langs[i]));
        });
    for (auto& th : pool) th.join();
    for (int t = 0; t < 4; ++t)
        for (std::size_t j = 0; j < got[t].size(); ++j) EXPECT_EQ(got[t][j], first[j % 4]) << t;
}

// ---- capitals ----

richtext::TextRun run(std::string text, double size = 10) {
    richtext::TextRun r;
    r.text = std::move(text);
    r.size = size;
    return r;
}

// Full upper-casing turns ß into SS, which would lengthen the text and shift the positions after
// it. One S is used instead, so six characters stay six.
TEST(TextLayoutCaps, AllCapsKeepsOneCharacterPerCharacter) {
    richtext::TextRun r = run("straße");
    r.all_caps = true;
    const auto out = text_layout::preprocess_caps(std::span(&r, 1));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "STRASE");
    EXPECT_EQ(out[0].size, 10);
    EXPECT_EQ(r.text, "straße");  // the input is left alone
}

TEST(TextLayoutCaps, SmallCapsCutsLowerCasePiecesAtFourFifths) {
    richtext::TextRun r = run("Hello world", 10);
    r.small_caps = true;
    const auto out = text_layout::preprocess_caps(std::span(&r, 1));
    ASSERT_EQ(out.size(), 4u);
    const std::pair<const char*, double> want[] = {{"H", 10}, {"ELLO", 8}, {" ", 10}, {"WORLD", 8}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].text, want[i].first);
        EXPECT_DOUBLE_EQ(out[i].size, want[i].second);
        EXPECT_TRUE(out[i].small_caps);
    }
}

// Nothing in "ABC 123" is lower case, so the run returns unchanged. A hidden run stays in the list
// with its text and gets a horizontal scale of 0, so its characters still count without taking
// width.
TEST(TextLayoutCaps, SmallCapsWithoutLowerCaseAndHiddenRuns) {
    richtext::TextRun r = run("ABC 123");
    r.small_caps = true;
    richtext::TextRun h = run("gone");
    h.hidden = true;
    const std::vector<richtext::TextRun> in{r, h};
    const auto out = text_layout::preprocess_caps(in);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], r);
    EXPECT_EQ(out[1].text, "gone");
    EXPECT_EQ(out[1].scale_x, 0.0);
}

}  // namespace
