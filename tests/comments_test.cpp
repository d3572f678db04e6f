/*
 * Checks how marked runs of a rich text turn into comment ranges over the flattened text. Each
 * case builds paragraphs from small run records through rich, passes them to comments::ranges and
 * compares the whole list, so the order of the ranges counts too.
 */
#include "comments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "richtext.h"

using comments::Range;

namespace {

struct R {
    std::string text;
    std::optional<std::uint32_t> comment;
};

// One vector of runs per paragraph.
richtext::RichText rich(const std::vector<std::vector<R>>& paras) {
    richtext::RichText rt;
    for (const auto& runs : paras) {
        richtext::Paragraph p;
        for (const R& r : runs) {
            richtext::TextRun run;
            run.text = r.text;
            run.comment = r.comment;
            p.runs.push_back(run);
        }
        rt.paragraphs.push_back(p);
    }
    return rt;
}

}  // namespace

TEST(CommentRanges, JoinRules) {
    // Offsets count characters, one of them for each paragraph break, and a Range reads start,
    // comment id, exclusive end. "He", "llo" and "Wo" take 0–1, 2–4 and 6–7, so the mark across
    // the break is {2, 3, 8}.
    struct Case {
        const char* name;
        std::vector<std::vector<R>> text;
        std::vector<Range> expect;
    } cases[] = {
        {"no marks", {{{"Hello", {}}}, {{"World", {}}}}, {}},
        {"no paragraphs", {}, {}},
        {"across a paragraph break", {{{"He", {}}, {"llo", 3}}, {{"Wo", 3}, {"rld", {}}}}, {{2, 3, 8}}},
        {"across one unmarked character", {{{"ab", 1}, {"c", {}}, {"de", 1}}}, {{0, 1, 5}}},
        {"not across two characters", {{{"ab", 1}, {"cd", {}}, {"ef", 1}}}, {{0, 1, 2}, {4, 1, 6}}},
        {"only the last range is extended", {{{"a", 1}, {"b", 2}, {"c", 1}}}, {{0, 1, 1}, {1, 2, 2}, {2, 1, 3}}},
        {"characters, not bytes", {{{"é", {}}, {"x", 4}}}, {{1, 4, 2}}},
        {"an empty marked run", {{{"ab", {}}, {"", 5}}}, {{2, 5, 2}}},
        {"an empty marked run extends", {{{"ab", 5}, {"", 5}}, {{"", 5}}}, {{0, 5, 3}}},
        {"an empty paragraph between marks", {{{"ab", 1}}, {}, {{"c", 1}}}, {{0, 1, 2}, {4, 1, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(comments::ranges(rich(c.text)), c.expect) << c.name;
}
