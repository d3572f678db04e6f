// Reading recorded scenes in tests: commands by kind, their order, and a few fixtures shared by
// the scene-building tests (fonts built in code, pixels of a rendered raster).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/vg.h"
#include "font_builder.h"
#include "text/font_data.h"

namespace scene_test {

inline const color::Hsva kRed = color::Hsva::from_srgb(255, 0, 0);
inline const color::Hsva kGreen = color::Hsva::from_srgb(0, 255, 0);
inline const color::Hsva kBlue = color::Hsva::from_srgb(0, 0, 255);
inline const color::Hsva kYellow = color::Hsva::from_srgb(255, 255, 0);
inline const color::Hsva kBlack = color::Hsva::from_srgb(0, 0, 0);

// The kinds of the recorded commands, in order: "fill", "stroke", "image", "glyphs", "push",
// "pop".
inline std::vector<std::string> kinds(const vg::Scene& s) {
    std::vector<std::string> out;
    for (const vg::Command& c : s.commands())
        out.push_back(std::visit(
            [](const auto& cmd) -> std::string {
                using T = std::decay_t<decltype(cmd)>;
                if constexpr (std::is_same_v<T, vg::FillCmd>) return "fill";
                else if constexpr (std::is_same_v<T, vg::StrokeCmd>) return "stroke";
                else if constexpr (std::is_same_v<T, vg::ImageCmd>) return "image";
                else if constexpr (std::is_same_v<T, vg::GlyphRunCmd>) return "glyphs";
                else if constexpr (std::is_same_v<T, vg::PushLayerCmd>) return "push";
                else return "pop";
            },
            c));
    return out;
}

// The commands of one kind, in order.
template <class T>
std::vector<const T*> all(const vg::Scene& s) {
    std::vector<const T*> out;
    for (const vg::Command& c : s.commands())
        if (const T* t = std::get_if<T>(&c)) out.push_back(t);
    return out;
}

inline geom::Rect box(const geom::BezPath& p) { return geom::bounding_box(p).value_or(geom::Rect{}); }

// A face whose non-empty glyphs are the square x 50..450, y 0..700 of a 1000-unit em; glyph 1
// is 'A', 2 'V', 3 a space, 4 'B', 5 '.' with an advance of 278.
inline text::FontData square_font() {
    fontfix::FontRecipe s;
    s.glyphs = fontfix::basic_glyphs();
    s.glyphs.push_back({'.', 278, false});
    return text::FontData::from_bytes(fontfix::build_font(s), 0);
}

struct Px {
    int r, g, b, a;
};

inline Px pixel(const vg::Raster& r, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, r.pixels.data() + std::size_t(y) * r.stride + std::size_t(x) * 4, 4);
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}

inline vg::Color rgba(int r, int g, int b, int a = 255) {
    return vg::Color::rgb8(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a));
}

}  // namespace scene_test
