/*
 * Pins the defaults of shadows and frame borders, and how out-of-range blend codes and opacities
 * are brought into range.
 */
#include "base/document_look.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Look, DefaultShadowAndBorder) {
    const document::Shadow s = document::Shadow::default_shadow();
    EXPECT_EQ(s.dx, 3.0);
    EXPECT_EQ(s.dy, 3.0);
    EXPECT_EQ(s.blur, 4.0);
    EXPECT_EQ(s.color, (color::Hsva{0.0f, 0.0f, 0.0f, 0.38f}));
    // An alpha of 0.38 * 255 = 96.9 rounds to 97.
    EXPECT_EQ(s.color.to_srgba_unmultiplied(), (std::array<std::uint8_t, 4>{0, 0, 0, 97}));

    const document::FrameBorder b;
    EXPECT_EQ(b.color, color::Hsva::from_srgb(0, 0, 0));
    EXPECT_EQ(b.width, 1.0);
    EXPECT_EQ(b.style, 0);
    EXPECT_EQ(b.corner, 0.0);
    EXPECT_NE(b, (document::FrameBorder{b.color, 1.0, 1, 0.0}));
}

TEST(Look, BlendCodesAndOpacityClamp) {
    const char* names[] = {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten"};
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // The two functions treat a large code differently: clamp_blend turns 200 into 5, while
        // blend_mode turns it into Normal.
        EXPECT_EQ(document::clamp_blend(c), code <= 5 ? code : 5);
        // Stored beyond the six (a file is read as it stands), a code draws as Normal.
        EXPECT_EQ(document::blend_name(document::blend_mode(c)), names[code <= 5 ? code : 0]);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Finite opacities clamp to 0 to 1, but each non-finite one becomes fully opaque, even -inf.
    const std::pair<float, float> cases[] = {{-0.5f, 0.0f}, {1.7f, 1.0f}, {0.25f, 0.25f},
                                             {nan, 1.0f},   {inf, 1.0f},  {-inf, 1.0f}};
    for (auto [in, want] : cases) EXPECT_EQ(document::clamp_opacity(in), want) << in;
}

}  // namespace
