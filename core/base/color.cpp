/*
 * Converts between sRGB bytes and linear-light HSV in 32-bit floats. Input bytes pass through a
 * 256-entry table and are split into hue, saturation and value by their largest and smallest
 * channel. Output rebuilds three linear channels from the hue's sector and sends each through the
 * inverse curve.
 */
#include "base/color.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace color {

namespace {

// 269.025, 14.025 and 3294.6 are the sRGB curve's 1.055, 0.055 and 12.92 times 255.
constexpr float k_scale = 269.025f;
constexpr float k_offset = 14.025f;
constexpr float k_linear = 3294.6f;

const std::array<float, 256>& linear_table() {
    // Built on the first call; the language initialises a local static once even when several
    // threads arrive together.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const float cf = static_cast<float>(c);
            t[c] = c <= 10 ? cf / k_linear : std::pow((cf + k_offset) / k_scale, 2.4f);
        }
        return t;
    }();
    return table;
}

inline std::uint8_t to_byte(float x) noexcept { return numeric::saturating_cast<std::uint8_t>(x); }

}  // namespace

float srgb_to_linear(std::uint8_t c) noexcept { return linear_table()[c]; }

std::uint8_t linear_to_srgb(float l) noexcept {
    if (l <= 0.0f) return 0;
    if (l <= 0.0031308f) return to_byte(k_linear * l + 0.5f);
    // At l = 1 this is 269.025 - 14.025 + 0.5 = 255.5, which still fits the byte once the fraction
    // is dropped.
    if (l <= 1.0f) return to_byte(k_scale * std::pow(l, 1.0f / 2.4f) - k_offset + 0.5f);
    return 255;  // above 1, and NaN
}

Hsva Hsva::from_srgb(std::array<std::uint8_t, 3> rgb) noexcept {
    const auto& lin = linear_table();
    const float r = lin[rgb[0]], g = lin[rgb[1]], b = lin[rgb[2]];
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    float h = 0.0f;
    if (mx != mn) {
        const float d = 6.0f * (mx - mn);
        if (mx == r) h = (g - b) / d;
        else if (mx == g) h = (b - r) / d + 1.0f / 3.0f;
        else h = (r - g) / d + 2.0f / 3.0f;
    }
    // With red largest and blue above green the hue is negative: bytes (255, 0, 255) give -1/6,
    // which becomes 5/6 here.
    h = numeric::fract(h + 1.0f);
    // Black has mx = 0, and the test keeps it from dividing zero by zero.
    const float s = mx == 0.0f ? 0.0f : 1.0f - mn / mx;
    return {h, s, mx, 1.0f};
}

std::array<std::uint8_t, 4> Hsva::to_srgba_unmultiplied() const noexcept {
    const float hw = numeric::fract(numeric::fract(h) + 1.0f);
    const float sc = numeric::clamp_keep_nan(s, 0.0f, 1.0f);
    // For h = 0.5 and s = v = 1, h6 is 3 and f is 0, so sector 3 gives r = 0, g = 1, b = 1.
    const float h6 = 6.0f * hw;
    const float fl = std::floor(h6);
    int sector = numeric::saturating_cast<int>(fl) % 6;
    if (sector < 0) sector += 6;
    const float f = h6 - fl;
    const float p = v * (1.0f - sc);
    const float q = v * (1.0f - f * sc);
    const float t = v * (1.0f - (1.0f - f) * sc);
    float r, g, b;
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    return {linear_to_srgb(r), linear_to_srgb(g), linear_to_srgb(b), to_byte(std::fabs(a) * 255.0f + 0.5f)};
}

}  // namespace color
