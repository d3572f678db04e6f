// The model's one colour type: hue, saturation, value and straight alpha over
// linear-light RGB (the sRGB transfer curve is removed before the HSV split).
// Colours enter from 8-bit sRGB through `from_srgb` / `document::paint_srgb`
// and leave through `to_srgba_unmultiplied`; both are pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>

#include "base/saved.h"

namespace color {

struct Hsva {
    float h = 0.0f;  // fraction of a turn; any value, wrapped on output
    float s = 0.0f;  // 0..1, clamped on output
    float v = 0.0f;  // largest linear-light channel
    float a = 0.0f;  // straight alpha; its absolute value is used on output

    // The opaque colour of an sRGB byte triple (red, green, blue).
    static Hsva from_srgb(std::array<std::uint8_t, 3> rgb) noexcept;
    static Hsva from_srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
        return from_srgb(std::array<std::uint8_t, 3>{r, g, b});
    }

    // sRGB red, green, blue and alpha bytes, not premultiplied.
    std::array<std::uint8_t, 4> to_srgba_unmultiplied() const noexcept;

    // Exact float comparison of all four components (NaN equals nothing).
    friend bool operator==(const Hsva&, const Hsva&) = default;
};

// The sRGB curve in 32-bit floats: byte -> linear light, linear light -> byte.
float srgb_to_linear(std::uint8_t c) noexcept;
std::uint8_t linear_to_srgb(float l) noexcept;

}  // namespace color

template <>
struct saved::Fields<color::Hsva> {
    static constexpr std::tuple list{
        key<&color::Hsva::h>("h", kRequired),
        key<&color::Hsva::s>("s", kRequired),
        key<&color::Hsva::v>("v", kRequired),
        key<&color::Hsva::a>("a", kRequired),
    };
};

namespace document {

// Twin of color::Hsva::from_srgb; the editing code writes its colour constants through it.
inline color::Hsva paint_srgb(std::array<std::uint8_t, 3> rgb) noexcept { return color::Hsva::from_srgb(rgb); }
inline color::Hsva paint_srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return color::Hsva::from_srgb(r, g, b);
}

}  // namespace document
