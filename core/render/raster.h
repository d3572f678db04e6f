// Pictures of objects on the processor: one object (several through a group) rendered into a
// PNG, for the clipboard, font previews and the exporters' pictures of graphics. No opacity,
// blend, shadow, brush or dash is applied; text is drawn from its outlines.
#pragma once

#include "base/geom.h"
#include "base/vg.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace document {
struct Object;
struct VectorPath;
}  // namespace document
namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace raster {

inline constexpr double kMaxSide = 4000;  // pixels

struct Picture {
    std::vector<std::uint8_t> png;  // 8-bit RGBA, straight alpha; uncovered pixels transparent
    std::uint32_t width = 0, height = 0;
    // Page position of the picture's top-left pixel, so callers place it where the object is
    // drawn (strokes and arrowheads reach beyond the geometry).
    geom::Point origin;
};

// None for an object whose drawn box is not finite or thinner than half a point, or when the
// picture cannot be made. The scale is lowered so that no side passes kMaxSide pixels.
std::optional<Picture> rasterize(const document::Object& obj, const text::FontLibrary& fonts,
                                 std::span<const text::FontData> embedded, double scale);

// The same picture's pixels before they are coded as a PNG, for a caller that shows them at once.
struct Pixels {
    std::vector<std::uint8_t> rgba;  // 8-bit RGBA, straight alpha, rows top to bottom
    std::uint32_t width = 0, height = 0;
    geom::Point origin;
};
std::optional<Pixels> rasterize_pixels(const document::Object& obj, const text::FontLibrary& fonts,
                                       std::span<const text::FontData> embedded, double scale);

// What rasterize draws, recorded into a scene under `transform` (page → pixels).
void draw(vg::Scene& scene, const document::Object& obj, const geom::Affine& transform,
          const text::FontLibrary& fonts, std::span<const text::FontData> embedded);
void draw_path(vg::Scene& scene, const document::VectorPath& path, const geom::Affine& transform);

// The path when it can be drawn: finite, with at least one drawing element.
std::optional<geom::BezPath> to_raster_path(const geom::BezPath& path);

// The box an object's picture needs: its geometry grown by what strokes, their caps and joins and
// arrowheads reach (shadows, opacity and blend take no part).
std::optional<geom::Rect> picture_bounds(const document::Object& obj);

// Whether a group holds a paragraph frame or a table at any depth.
bool group_has_flow_content(const document::Object& group);

}  // namespace raster
