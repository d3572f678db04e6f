/*
 * Checks the conversion between 8-bit sRGB channels and Hsva floats in both directions. The first
 * tests pin from_srgb to quoted floats and known hues, the next feeds to_srgba_unmultiplied
 * ordinary, out-of-range and non-finite components. The last two chain both calls and demand the
 * starting bytes back, first on a sample and then on the full set of triples. The tests share no
 * mutable state, so they can run in any order.
 */
#include "base/color.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using color::Hsva;
using Bytes = std::array<std::uint8_t, 4>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Color, QuotedValuesAreBitExact) {
    // Values computed in 32-bit floats; a double-precision pow or an FMA
    // contraction changes their last bits.
    EXPECT_EQ(Hsva::from_srgb(30, 30, 30), (Hsva{0.0f, 0.0f, 0.012983031f, 1.0f}));
    // Quoted as about 0.2158605: the f32 pow of the f32 base lands 3e-8 below it.
    EXPECT_NEAR(Hsva::from_srgb(128, 128, 128).v, 0.2158605f, 5e-8f);
    // Both routes start from the same three bytes, so the results must be identical; a tolerance
    // here would hide a second, slightly different conversion.
    EXPECT_EQ(document::paint_srgb({30, 30, 30}), Hsva::from_srgb({30, 30, 30}));
    EXPECT_NEAR(Hsva::from_srgb(20, 20, 20).v, 0.0069954f, 1e-7f);
}

TEST(Color, FromSrgbHueSaturationValue) {
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        Hsva want;
    };
    // The 77 row takes its expected value from from_srgb itself, so it really tests only that a
    // grey gets hue 0 and saturation 0.
    const Case cases[] = {
        {{255, 0, 0}, {0.0f, 1.0f, 1.0f, 1.0f}},
        {{0, 255, 0}, {1.0f / 3.0f, 1.0f, 1.0f, 1.0f}},
        {{0, 0, 255}, {2.0f / 3.0f, 1.0f, 1.0f, 1.0f}},
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{255, 255, 255}, {0.0f, 0.0f, 1.0f, 1.0f}},
        {{77, 77, 77}, {0.0f, 0.0f, Hsva::from_srgb(77, 77, 77).v, 1.0f}},  // grey: no hue, no saturation
        {{255, 0, 255}, {5.0f / 6.0f, 1.0f, 1.0f, 1.0f}},  // red-case hue wraps from -1/6
        {{255, 255, 0}, {1.0f / 6.0f, 1.0f, 1.0f, 1.0f}},   // red tie uses the red formula
    };
    for (const Case& c : cases) {
        const Hsva got = Hsva::from_srgb(c.rgb);
        // Hue gets a tolerance because thirds and sixths have no exact float, while saturation,
        // value and alpha must match exactly.
        EXPECT_NEAR(got.h, c.want.h, 1e-6f) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        // The range is half-open: a hue of 1 would be a second spelling of 0, and magenta's raw
        // -1/6 has to come out as 5/6.
        EXPECT_GE(got.h, 0.0f);
        EXPECT_LT(got.h, 1.0f);
        EXPECT_EQ(got.s, c.want.s);
        EXPECT_EQ(got.v, c.want.v);
        EXPECT_EQ(got.a, 1.0f);
    }
}

TEST(Color, ToSrgbaWrapsClampsAndSaturates) {
    const Hsva base{0.25f, 0.8f, 0.6f, 1.0f};
    const Bytes quarter = base.to_srgba_unmultiplied();
    // Whole turns drop out of the hue. 1.25, 0.25 and 0.75 are exact in binary, so wrapping adds
    // no rounding and the bytes can be compared for equality.
    EXPECT_EQ((Hsva{1.25f, 0.8f, 0.6f, 1.0f}).to_srgba_unmultiplied(), quarter);
    EXPECT_EQ((Hsva{-0.25f, 0.8f, 0.6f, 1.0f}).to_srgba_unmultiplied(),
              (Hsva{0.75f, 0.8f, 0.6f, 1.0f}).to_srgba_unmultiplied());
    EXPECT_EQ((Hsva{0.4f, 1.5f, 0.6f, 1.0f}).to_srgba_unmultiplied(),
              (Hsva{0.4f, 1.0f, 0.6f, 1.0f}).to_srgba_unmultiplied());
    // Saturation clamped to 0 leaves a grey, so the hues 0.4 and 0.9 must give the same bytes.
    EXPECT_EQ((Hsva{0.4f, -2.0f, 0.6f, 1.0f}).to_srgba_unmultiplied(),
              (Hsva{0.9f, 0.0f, 0.6f, 1.0f}).to_srgba_unmultiplied());

    struct Case {
        Hsva c;
        Bytes want;
    };
    // Alpha is linear and counts by magnitude: -0.5 gives 127.5, rounded to 128, and -inf
    // saturates to 255, whereas a negative value clamps to black. Colour channels go through the
    // sRGB curve: 0.002 * 12.92 * 255 is about 6.6, hence 7. For hue 0.1, saturation 0.5 and value
    // 0.5, the channels in sector 0 are v = 0.5, t = 0.5 * (1 - 0.5 * 0.4) = 0.4 and p = 0.25,
    // which encode to 188, 170 and 137.
    const Case cases[] = {
        {{0.0f, 0.0f, 2.0f, 1.0f}, {255, 255, 255, 255}},
        {{0.0f, 1.0f, 1.0f, 1.0f}, {255, 0, 0, 255}},
        {{1.0f / 3.0f, 1.0f, 1.0f, 1.0f}, {0, 255, 0, 255}},
        {{0.0f, 0.0f, 0.0f, -0.5f}, {0, 0, 0, 128}},
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 255}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
        {{0.0f, 0.0f, 0.0f, 7.0f}, {0, 0, 0, 255}},
        {{0.0f, 0.0f, 0.002f, 1.0f}, {7, 7, 7, 255}},      // linear segment of the curve
        {{0.0f, 0.0f, -0.3f, 1.0f}, {0, 0, 0, 255}},
        // Non-numbers: channels that are not numbers become 255, a NaN alpha 0.
        {{nan, 0.0f, 0.5f, 1.0f}, {188, 255, 188, 255}},   // sector 0, t = q = NaN
        {{inf, 0.0f, 0.5f, 1.0f}, {188, 255, 188, 255}},
        {{0.1f, nan, 0.5f, 1.0f}, {188, 255, 255, 255}},    // sector 0: (v, t, p) with t, p NaN
        {{0.1f, 0.5f, nan, 1.0f}, {255, 255, 255, 255}},
        {{0.1f, 0.5f, inf, 1.0f}, {255, 255, 255, 255}},
        {{0.1f, 0.5f, -inf, 1.0f}, {0, 0, 0, 255}},
        {{0.1f, 0.5f, 0.5f, nan}, {188, 170, 137, 0}},
        {{0.1f, 0.5f, 0.5f, -inf}, {188, 170, 137, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c.to_srgba_unmultiplied(), c.want) << c.c.h << " " << c.c.s << " " << c.c.v << " " << c.c.a;
}

// A fatal assertion leaves only this helper, so the calling loops go on and report each triple
// that fails.
void expect_round_trip(int r, int g, int b) {
    const std::array<std::uint8_t, 3> rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
    const Bytes out = Hsva::from_srgb(rgb).to_srgba_unmultiplied();
    ASSERT_EQ(out, (Bytes{rgb[0], rgb[1], rgb[2], 255})) << r << "," << g << "," << b;
}

TEST(Color, RoundTripDenseSample) {
    // Every value of each channel against the extremes of the other two, plus a grid.
    for (int x = 0; x < 256; ++x)
        for (int e1 : {0, 1, 254, 255})
            for (int e2 : {0, 1, 254, 255}) {
                expect_round_trip(x, e1, e2);
                expect_round_trip(e1, x, e2);
                expect_round_trip(e1, e2, x);
            }
    for (int x = 0; x < 256; ++x) expect_round_trip(x, x, x);
    // The grid adds 37 * 23 * 20 = 17,020 triples with mixed channels, which the edge and grey
    // loops above mostly miss.
    for (int r = 0; r < 256; r += 7)
        for (int g = 3; g < 256; g += 11)
            for (int b = 5; b < 256; b += 13) expect_round_trip(r, g, b);
}

// Covers all 16,777,216 triples. It sits in a suite of its own, so a test filter can leave it out
// of quick runs.
TEST(ColorSlow, RoundTripEveryTriple) {
    int failures = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const std::array<std::uint8_t, 3> rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                const Bytes out = Hsva::from_srgb(rgb).to_srgba_unmultiplied();
                // The increment stands behind the &&, so it runs only on a mismatch: each failure
                // is counted, but just the first five are printed.
                if (out != Bytes{rgb[0], rgb[1], rgb[2], 255} && ++failures <= 5)
                    ADD_FAILURE() << r << "," << g << "," << b << " -> " << int(out[0]) << "," << int(out[1])
                                  << "," << int(out[2]);
            }
    EXPECT_EQ(failures, 0);
}

}  // namespace
