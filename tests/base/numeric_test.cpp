/*
 * Pins down the edges of the float-to-integer and double-to-float conversions, where a plain C++
 * cast is undefined once the value is out of range. The integer conversions clamp to the target's
 * limits and turn NaN into 0; the narrowing to float overflows to infinity and keeps NaN.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SaturatingCast, ClampsTruncatesAndMapsNanToZero) {
    struct Case {
        double x;
        std::int32_t i32;
        std::uint8_t u8;
    };
    // Truncation toward zero comes before the range matters: 255.99 becomes 255 and fits a byte,
    // while 256.0 has to be clamped. Likewise -0.99 becomes 0, but -1.5 becomes -1, which the
    // unsigned type clamps to 0.
    const Case cases[] = {
        {nan, 0, 0},
        {inf, INT32_MAX, 255},
        {-inf, INT32_MIN, 0},
        {1e10, INT32_MAX, 255},
        {-1e10, INT32_MIN, 0},
        {2147483647.0, INT32_MAX, 255},
        {2147483648.0, INT32_MAX, 255},
        {-2147483648.0, INT32_MIN, 0},
        {-2147483649.0, INT32_MIN, 0},
        {255.99, 255, 255},
        {256.0, 256, 255},
        {-0.99, 0, 0},
        {-1.5, -1, 0},
        {127.5, 127, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numeric::saturating_cast<std::int32_t>(c.x), c.i32) << c.x;
        EXPECT_EQ(numeric::saturating_cast<std::uint8_t>(c.x), c.u8) << c.x;
        EXPECT_EQ(numeric::saturating_cast<std::uint8_t>(static_cast<float>(c.x)), c.u8) << c.x;
    }
}

TEST(SaturatingCast, FloatNearTheIntegerLimits) {
    // INT32_MAX is not a float: the float just below 2^31 must still convert exactly.
    const float below = std::nextafter(2147483648.0f, 0.0f);
    // Floats just below 2^31 are 128 apart, hence 2147483648 - 128 = 2147483520.
    EXPECT_EQ(numeric::saturating_cast<std::int32_t>(below), 2147483520);
    EXPECT_EQ(numeric::saturating_cast<std::int32_t>(2147483648.0f), INT32_MAX);
    // This double is exactly 2^64, one more than UINT64_MAX, which no double can represent. The
    // next double down is 2048 less and must convert exactly, not clamp.
    EXPECT_EQ(numeric::saturating_cast<std::uint64_t>(1.8446744073709552e19), UINT64_MAX);
    EXPECT_EQ(numeric::saturating_cast<std::uint64_t>(std::nextafter(1.8446744073709552e19, 0.0)),
              18446744073709549568ull);
    EXPECT_EQ(numeric::saturating_cast<std::int64_t>(-9.3e18), INT64_MIN);
}

TEST(SaturatingCast, FloorAndRound) {
    EXPECT_EQ(numeric::saturating_floor<int>(-0.5), -1);
    EXPECT_EQ(numeric::saturating_floor<int>(nan), 0);
    // Halves go away from zero; rounding to even would give 2 and -2 here.
    EXPECT_EQ(numeric::saturating_round<int>(2.5), 3);
    EXPECT_EQ(numeric::saturating_round<int>(-2.5), -3);
    EXPECT_EQ(numeric::saturating_round<std::uint16_t>(1e9), 65535);
}

TEST(ToF32, OutOfRangeBecomesInfinityLikeHardware) {
    constexpr float fmax = std::numeric_limits<float>::max();
    EXPECT_EQ(numeric::to_f32(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(numeric::to_f32(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(numeric::to_f32(static_cast<double>(fmax)), fmax);
    // Just above FLT_MAX but below the rounding midpoint still rounds to FLT_MAX.
    EXPECT_EQ(numeric::to_f32(std::nextafter(static_cast<double>(fmax), inf)), fmax);
    // Exactly halfway between FLT_MAX and 2^128. The tie goes to the even significand, which is
    // 2^128, and that overflows to infinity.
    EXPECT_EQ(numeric::to_f32(0x1.ffffffp127), std::numeric_limits<float>::infinity());
    EXPECT_EQ(numeric::to_f32(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(numeric::to_f32(nan)));
}

}  // namespace
