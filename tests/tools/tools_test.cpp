/*
 * Checks the two dash lengths a stroke pattern yields: none for pattern 0, otherwise two lengths
 * proportional to the stroke width, which counts as at least 0.5.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/tools.h"

namespace {

TEST(PatternDashes, SolidHasNoDashes) {
    EXPECT_FALSE(tools::pattern_dashes(0, 2.0).has_value());
    EXPECT_FALSE(tools::pattern_dashes(0, 0.1).has_value());
}

TEST(PatternDashes, PatternsScaleWithWidthAboveTheFloor) {
    struct Case {
        std::uint8_t pattern;
        double width;
        std::vector<double> want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pattern 1 gives 3 and 2 times the width, the others 0.01 and 1.8 times. Width 2.0 so gives
    // 6.0 and 4.0 for pattern 1, while -3.0 counts as 0.5 and gives 0.005 and 0.9 for pattern 2.
    const Case cases[] = {
        {1, 0.2, {1.5, 1.0}},     // thin strokes use 0.5
        {1, 0.5, {1.5, 1.0}},     // exactly the floor
        {1, 2.0, {6.0, 4.0}},
        {2, 2.0, {0.02, 3.6}},
        {2, -3.0, {0.005, 0.9}},
        {7, 2.0, {0.02, 3.6}},    // unknown patterns are dotted
        {1, nan, {1.5, 1.0}},     // a width that is not a number counts as the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << int(c.pattern) << " width " << c.width);
        const auto got = tools::pattern_dashes(c.pattern, c.width);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(got->size(), 2u);
        EXPECT_DOUBLE_EQ((*got)[0], c.want[0]);
        EXPECT_DOUBLE_EQ((*got)[1], c.want[1]);
    }
}

}  // namespace
