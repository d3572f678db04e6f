// Scene building: puts page objects into the frame's vector scene. Objects with their shadow,
// opacity and blend layer; paths with fills, strokes, brushes and arrowheads; images; groups;
// tables; paragraph frames; laid-out text as glyph runs with its decorations; and the fill
// routine every filled area goes through.
//
// Everything is drawn in page coordinates and mapped to the device by the view transform the
// caller passes. The whole scene is rebuilt every frame: nothing here is cached, and drawing
// allocates only the paths and glyph lists it records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/color.h"
#include "base/document_fill.h"
#include "base/geom.h"
#include "base/vg.h"
#include "text/font_data.h"

namespace text {
class FontLibrary;
}
namespace text_layout {
class Lines;
struct LaidOut;
}  // namespace text_layout
namespace richtext {
struct RichText;
}
namespace brush {
struct BrushDef;
}
namespace document {
struct Object;
struct VectorPath;
struct TableObject;
struct ParagraphText;
}  // namespace document

namespace scene_build {

// A model colour as the renderer takes it: 8-bit sRGB with straight alpha, divided by 255.
vg::Color col(const color::Hsva& c);

// ---- Objects ------------------------------------------------------------------------------

// One object with its shadow, then its body, inside an opacity and blend layer when the object
// is not opaque (opacity below 0.999) or not blended Normally.
void draw_object(vg::Scene& scene, const document::Object& obj, const text::FontLibrary& fonts,
                 std::span<const text::FontData> embedded, const geom::Affine& view,
                 std::span<const brush::BrushDef> brushes);
// The object's body only, by kind.
void draw_object_inner(vg::Scene& scene, const document::Object& obj,
                       const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                       const geom::Affine& view, std::span<const brush::BrushDef> brushes);
// Fill, then the plain or brush stroke, then the arrowheads.
void draw_path(vg::Scene& scene, const document::VectorPath& path, const geom::Affine& view,
               std::span<const brush::BrushDef> brushes);

// The page-space area an object's body covers when drawn: its bounding box grown by its
// strokes' reach (half widths, mitred joins, square caps, arrowheads, brushes, borders) and, for
// a group, its children's shadows. A semi-transparent object's layer is clipped to it, grown by
// 2 points, so that drawing through a layer never cuts what would be drawn without one.
geom::Rect drawn_bounds(const document::Object& obj, std::span<const brush::BrushDef> brushes);

// ---- Fills and strokes --------------------------------------------------------------------

// Fills a shape with a model fill. `bbox` (in the shape's coordinates) gives the gradient
// geometry when the fill stores none.
void fill_shape_ruled(vg::Scene& scene, const document::FillStyle& fill,
                      const geom::Affine& transform, const geom::BezPath& shape,
                      const geom::Rect& bbox, vg::FillRule rule);
// The rectangle form, non-zero: the rectangle is its own gradient box.
void fill_shape_ruled(vg::Scene& scene, const document::FillStyle& fill,
                      const geom::Affine& transform, const geom::Rect& rect);

// Start colour at 0, the interior stops as stored (neither sorted nor clamped), end colour at 1.
// At most 10 stops: the model holds at most 8 interior ones.
vg::Stops gradient_stop_buf(const color::Hsva& start, const color::Hsva& end,
                            std::span<const document::GradStop> interior);

// The stroke of frame, image and table borders: style 1 dashed, 2 dotted, else solid; the
// width is at least 0.1 while the dashes follow the width given.
vg::Stroke border_stroke(std::uint8_t style, double width);

// Transform handles of a selection box (page coordinates): 7 × 7 device-pixel squares and the
// rotation knob; sides-only draws the left and right middle handles alone.
void draw_transform(vg::Scene& scene, const geom::Rect& box, const geom::Affine& view,
                    bool sides_only, double zoom);

// ---- Tables -------------------------------------------------------------------------------

// Cell fills and texts, inner lines that follow merged cells, then the outer border.
void draw_table(vg::Scene& scene, const document::TableObject& table,
                const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                const geom::Affine& view);

// ---- Laid-out text ------------------------------------------------------------------------

// All lines of a layout under the text transform `m` (layout coordinates → device): list
// markers, highlights, tab leaders, glyph runs with synthetic bold and italic, horizontal
// scale and effects, underlines and strike lines. `override_color` replaces the text's own
// colours (not highlights, underline colours or the effects' fixed colours).
void draw_laid_full(vg::Scene& scene, const text_layout::Lines& lines,
                    const geom::Affine& m, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded,
                    const std::optional<vg::Color>& override_color);

// One underline from x0 to x1 at y: style 0 single, 1 double, 2 dotted, 3 dashed, 4 wavy;
// t is the line thickness.
void draw_underline(vg::Scene& scene, const geom::Affine& transform, const vg::Color& color,
                    std::uint8_t style, double t, double x0, double x1, double y);

// ---- Paragraph frames ---------------------------------------------------------------------

// A paragraph background band in text coordinates: the frame's full width, from the top of a
// run of paragraphs with equal backgrounds to its bottom, across the spacing between them.
struct Band {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    document::FillStyle fill;
    friend bool operator==(const Band&, const Band&) = default;
};

// Background, border, the clip of a fixed-height frame, paragraph bands and the text; while the
// frame is edited, the text that overflows a fixed height again below it, faded. A body frame
// draws no background or border; a frame without a layout draws nothing.
void draw_paragraph(vg::Scene& scene, const document::ParagraphText& frame,
                    const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                    const geom::Affine& view);

// One band per run of consecutive lines whose paragraphs have equal backgrounds, in line order;
// x0 = −inset and x1 = the layout's width + inset.
std::vector<Band> para_bands(const richtext::RichText& text, const text_layout::LaidOut& layout,
                             double inset);

}  // namespace scene_build
