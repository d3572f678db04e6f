// Look attributes shared by every page object: opacity, blend mode, drop
// shadow, and the border of frames, images and tables.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/color.h"
#include "base/saved.h"

namespace document {

// Blend modes are stored as a byte code in each object.
enum class BlendMode : std::uint8_t { Normal = 0, Multiply = 1, Screen = 2, Overlay = 3, Darken = 4, Lighten = 5 };

inline constexpr std::uint8_t BLEND_MAX = 5;

// What an object's blend setter stores: codes above 5 become 5 (Lighten).
constexpr std::uint8_t clamp_blend(std::uint8_t code) noexcept { return code > BLEND_MAX ? BLEND_MAX : code; }

// The mode a stored code draws with: a code beyond the six, read from a file as it stood, is
// Normal.
constexpr BlendMode blend_mode(std::uint8_t code) noexcept {
    return code > BLEND_MAX ? BlendMode::Normal : static_cast<BlendMode>(code);
}

constexpr std::string_view blend_name(BlendMode m) noexcept {
    switch (m) {
        case BlendMode::Normal: return "Normal";
        case BlendMode::Multiply: return "Multiply";
        case BlendMode::Screen: return "Screen";
        case BlendMode::Overlay: return "Overlay";
        case BlendMode::Darken: return "Darken";
        case BlendMode::Lighten: return "Lighten";
    }
    return "Lighten";
}

// What an object's opacity setter stores: clamped to [0, 1]; not finite gives 1.
inline float clamp_opacity(float v) noexcept {
    if (!std::isfinite(v)) return 1.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

struct Shadow {
    double dx = 3.0;    // points, positive = right
    double dy = 3.0;    // points, positive = down
    double blur = 4.0;  // blur radius, points
    color::Hsva color{0.0f, 0.0f, 0.0f, 0.38f};

    // The shadow an object gets when its shadow is switched on.
    static Shadow default_shadow() noexcept { return Shadow{}; }

    friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class BorderStyle : std::uint8_t { Solid = 0, Dashed = 1, Dotted = 2 };

struct FrameBorder {
    color::Hsva color{0.0f, 0.0f, 0.0f, 1.0f};  // opaque black
    double width = 1.0;                          // line width, points
    std::uint8_t style = 0;                      // 0 solid, 1 dashed, 2 dotted
    double corner = 0.0;                         // corner radius, points; 0 = square

    friend bool operator==(const FrameBorder&, const FrameBorder&) = default;
};

}  // namespace document

template <>
struct saved::Fields<document::Shadow> {
    using S = document::Shadow;
    static constexpr std::tuple list{
        key<&S::dx>("dx", kRequired),
        key<&S::dy>("dy", kRequired),
        key<&S::blur>("blur", kRequired),
        key<&S::color>("color", kRequired),
    };
};

template <>
struct saved::Fields<document::FrameBorder> {
    using B = document::FrameBorder;
    static constexpr std::tuple list{
        key<&B::color>("color", kRequired),
        key<&B::width>("width", 0, 1.0),
        key<&B::style>("style"),
        key<&B::corner>("corner"),
    };
};

