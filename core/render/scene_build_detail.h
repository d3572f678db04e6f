// What the scene-building files share: the fixed colours of the editing marks and the stroke
// style every mark uses (round joins and caps, miter limit 4, dash offset 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>

#include "base/geom.h"
#include "base/vg.h"
#include "render/scene_build.h"
#include "text/font_data.h"

namespace text {
class FontLibrary;
}

namespace scene_build::detail {

inline constexpr vg::Color kWhite = vg::Color::rgb8(255, 255, 255, 255);
inline constexpr vg::Color kSelectionBlue = vg::Color::rgb8(40, 120, 230, 255);
inline constexpr vg::Color kSelectionFill = vg::Color::rgb8(40, 120, 230, 70);

inline vg::Stroke round_stroke(double width, std::initializer_list<double> dashes = {}) {
    vg::Stroke s;
    s.width = width;
    s.join = vg::Join::Round;
    s.cap = vg::Cap::Round;
    s.miter_limit = 4.0;
    s.dashes.assign(dashes.begin(), dashes.end());
    return s;
}

// A closed polygon through the points.
inline geom::BezPath polygon(std::initializer_list<geom::Point> points) {
    geom::BezPath p;
    bool first = true;
    for (geom::Point q : points) {
        if (first) p.move_to(q);
        else p.line_to(q);
        first = false;
    }
    p.close_path();
    return p;
}

// A square of side `side` centred on a point.
inline geom::BezPath square(geom::Point c, double side) {
    const double h = side / 2;
    return geom::rect_path({c.x - h, c.y - h, c.x + h, c.y + h});
}

// A flat text position as layouts count them; positions past what a layout can hold stand for
// its end.
inline std::uint32_t pos32(std::size_t p) {
    return std::uint32_t(std::min<std::size_t>(p, std::numeric_limits<std::uint32_t>::max()));
}

// The face of a run: the embedded font it names (none when out of range), else the library's.
std::optional<text::FontData> font_of(const text::FontLibrary& fonts,
                                      std::span<const text::FontData> embedded,
                                      const std::optional<std::uint32_t>& emb, std::size_t font);
vg::FontRef ref_of(const text::FontData& f);

// The last steps of the page scene: the box of the edited text and its thread, or the marks of
// the current tool; then the previews of the tools at work.
void draw_tool_marks(vg::Scene& scene, const ToolStates& tools, const document::Document& page,
                     const PageView& view);
void draw_tool_previews(vg::Scene& scene, const ToolStates& tools, const document::Document& page,
                        const PageView& view);

}  // namespace scene_build::detail
