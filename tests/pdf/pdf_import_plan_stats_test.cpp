// The page statistics of text reconstruction on pages with text far off or at negative
// positions, where the statistics are counted another way than on an ordinary page: starts,
// repeated starts, columns and the order of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf_import.h"
#include "recon_fixture.h"

namespace {

using namespace pdf_import;
using recon_fixture::frag;
using recon_fixture::wide;

// Four lines at x = 50 and two at x = 320, on separate baselines.
std::vector<Frag> two_starts() {
    // Starts are counted by key, which is x in half points: 50 gives 100 and 320 gives 640. Four
    // lines at one start are enough to make it aligned, while two make it repeated only.
    std::vector<Frag> out;
    for (int i = 0; i < 4; ++i) out.push_back(frag("left", 50, 100 + 14 * i));
    for (int i = 0; i < 2; ++i) out.push_back(frag("right", 320, 100 + 14 * i));
    return out;
}

TEST(PdfReconStats, StartsAnywhereOnAndOffThePage) {
    struct Case {
        const char* name;
        std::vector<Frag> extra;
        std::vector<std::int64_t> aligned, repeated;
    };
    // The keys go past 32 bits: x = -3e9 gives -6,000,000,000, listed because it occurs twice,
    // while 3e9 occurs once and is left out. For -20.25 the key is -40.5, rounded to -41. The last
    // case has 1073741823.5 × 2 = 2147483647, the largest signed 32-bit value.
    const std::vector<Case> cases = {
        {"an ordinary page", {}, {100}, {100, 640}},
        {"a fragment far off beyond 32-bit keys changes nothing", {frag("far", 1e12, -1e12)}, {100}, {100, 640}},
        {"far off on both sides, twice at one x: a repeated start there",
         {frag("a", -3e9, 100), frag("b", -3e9, 5e9), frag("c", 3e9, 100)},
         {100},
         {-6'000'000'000, 100, 640}},
        {"negative starts, half points rounded away from zero",
         {frag("n", -20.25, 300), frag("n", -20.25, 320), frag("n", -20.25, 340), frag("n", -20.25, 360)},
         {-41, 100},
         {-41, 100, 640}},
        {"keys at the ends of 32 bits",
         {frag("x", 1073741823.5, 100), frag("y", 1073741823.5, -1073741824)},
         {100},
         {100, 640, 2147483647}},
    };
    for (const Case& c : cases) {
        std::vector<Frag> all = two_starts();
        all.insert(all.end(), c.extra.begin(), c.extra.end());
        const FragPlan plan = plan_frags(all);
        EXPECT_EQ(plan.stats.aligned, c.aligned) << c.name;
        EXPECT_EQ(plan.stats.repeated, c.repeated) << c.name;
        // Far-off fragments may be left out of the statistics, but they must stay in the plan.
        EXPECT_EQ(plan.frags.size(), all.size()) << c.name;
        // The lookups answer as the lists, beside every listed key and at the ends of the range.
        std::vector<std::int64_t> probes = {0, std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max()};
        // Each listed key is probed with its neighbours up to two away, so 100 also tests 98 to
        // 102. The bounds are compared before adding, because k + d could otherwise overflow near
        // the ends of the range.
        for (const auto* list : {&c.aligned, &c.repeated})
            for (const std::int64_t k : *list)
                for (const std::int64_t d : {-2, -1, 0, 1, 2})
                    if ((d < 0 && k >= std::numeric_limits<std::int64_t>::min() - d) ||
                        (d >= 0 && k <= std::numeric_limits<std::int64_t>::max() - d))
                        probes.push_back(k + d);
        // The binary search needs the expected lists in ascending order, so new cases must list
        // their keys sorted.
        for (const std::int64_t k : probes) {
            EXPECT_EQ(plan.stats.is_aligned(k), std::ranges::binary_search(c.aligned, k)) << c.name << " at " << k;
            EXPECT_EQ(plan.stats.is_repeated(k), std::ranges::binary_search(c.repeated, k)) << c.name << " at " << k;
        }
    }
}

TEST(PdfReconStats, ColumnsWithTextFarToTheSide) {
    struct Case {
        const char* name;
        std::vector<Frag> extra;
        std::vector<std::pair<double, double>> columns;
    };
    // A column is given as its left and right edge: x = 50 with width 200 gives {50, 250}. One
    // word 10 points wide far to the right adds no column, while four lines of width 200 there do.
    // The blank fragment is 500 points wide and still has no effect.
    const std::vector<Case> cases = {
        {"two columns", {}, {{50, 250}, {320, 520}}},
        {"a word 30,000 points to the right", {wide("far", 30000, 100, 10)}, {{50, 250}, {320, 520}}},
        {"a block of text that far makes a third column",
         {wide("far", 30000, 100, 200), wide("far", 30000, 114, 200), wide("far", 30000, 128, 200),
          wide("far", 30000, 142, 200)},
         {{50, 250}, {320, 520}, {30000, 30200}}},
        {"blank text far off is not counted", {wide("   ", 90000, 100, 500)}, {{50, 250}, {320, 520}}},
    };
    for (const Case& c : cases) {
        std::vector<Frag> all;
        // Left and right lines share their baselines, so the columns can be told apart only by the
        // gap from 250 to 320.
        for (int i = 0; i < 8; ++i) {
            all.push_back(wide("left column line", 50, 100 + 14 * i, 200));
            all.push_back(wide("right column line", 320, 100 + 14 * i, 200));
        }
        all.insert(all.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(find_columns(all), c.columns) << c.name;
    }
}

TEST(PdfReconStats, RowsKeepTheirFragmentsWhole) {
    // Ordering moves each fragment with all its fields, whatever the rows' sizes.
    std::vector<Frag> in;
    // Makes four rows of ten, at y = 100, 130, 160 and 190. As x falls by 13 with each step, every
    // row arrives in reverse order and has to be rearranged.
    for (int i = 0; i < 40; ++i) {
        Frag f = frag(std::string(static_cast<std::size_t>(20 + i % 7), static_cast<char>('a' + i % 26)), 600 - 13.0 * i,
                      100 + 30.0 * (i % 4), 8 + i % 3);
        f.char_spacing = i;
        // Doubles as the fragment's index in the input, which the last loop uses to find the
        // original again.
        f.lib_font = static_cast<std::size_t>(i);
        in.push_back(f);
    }
    std::vector<Frag> out = in;
    order_frags(out);
    ASSERT_EQ(out.size(), in.size());
    // No two fragments share an x, so the order can be checked strictly. That also rules out a
    // fragment appearing twice in place of a lost one.
    for (std::size_t k = 1; k < out.size(); ++k) {
        // Rows descend the page; within a row x ascends.
        EXPECT_TRUE(out[k - 1].y < out[k].y || (out[k - 1].y == out[k].y && out[k - 1].x < out[k].x)) << k;
    }
    for (const Frag& f : out) {
        const Frag& original = in[f.lib_font];
        // Compares whole fragments, so text, size or spacing swapped between two of them would
        // show even when the positions are in order.
        EXPECT_EQ(f, original) << f.lib_font;
    }
}

}  // namespace
