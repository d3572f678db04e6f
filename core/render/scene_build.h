// Scene building: puts page objects into the frame's vector scene. Objects with their shadow,
// opacity and blend layer; paths with fills, strokes, brushes and arrowheads; images; groups;
// tables; paragraph frames; laid-out text as glyph runs with its decorations; and the fill
// routine every filled area goes through.
//
// Everything is drawn in page coordinates and mapped to the device by the view transform the
// caller passes. The whole scene is rebuilt every frame: nothing here is cached, and drawing
// allocates only the paths and glyph lists it records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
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
struct Document;
struct Object;
struct VectorPath;
struct TableObject;
struct TableCell;
struct ParagraphText;
struct TextObject;
struct LiveShape;
struct FrameBorder;
}  // namespace document
namespace page {
struct Margins;
}
namespace immersive {
struct Placed;
struct Current;
enum class ImmersiveTheme : std::uint8_t;
}  // namespace immersive
namespace tools {
enum class Tool : std::uint8_t;
struct PenState;
struct BrushState;
struct ShapeState;
struct EllipseDrag;
struct SelectDrag;
struct DirectDrag;
}  // namespace tools

namespace scene_build {

// A model colour as the renderer takes it: 8-bit sRGB with straight alpha, divided by 255.
vg::Color col(const color::Hsva& c);

// ---- Objects ------------------------------------------------------------------------------

// The box an image without pixels (a file this build does not decode) is drawn as.
inline constexpr vg::Color kUndecodedImage = vg::kUndecodedImage;

// One object with its shadow, then its body, inside an opacity and blend layer when the object
// is not opaque (opacity below 0.999) or not blended Normally.
void draw_object(vg::Scene& scene, const document::Object& obj, const text::FontLibrary& fonts,
                 std::span<const text::FontData> embedded, const geom::Affine& view,
                 std::span<const brush::BrushDef> brushes);
// The page-space outline an object's shadow takes: a path's silhouette, an image's border or
// pixel rectangle, the bounding box of anything else; moved by the shadow's offset when drawn.
geom::BezPath shadow_silhouette(const document::Object& obj);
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

// Every anchor cell a table draws, rows in order, with the table-space area it covers with its
// spans: rows with both cells and a height, columns with a width, cells with an edge on each side.
void each_drawn_cell(const document::TableObject& table,
                     const std::function<void(std::size_t, std::size_t, const document::TableCell&,
                                              const geom::Rect&)>& f);

// Table space to a cell's text space (inset and vertical alignment); none for a cell the table
// does not have or one without a layout.
std::optional<geom::Affine> cell_text_transform(const document::TableObject& table, std::size_t row,
                                                std::size_t col);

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

// The outline a frame border is stroked along, in frame space: the rectangle of the frame's
// corners (local_corners), with rounded corners when the border has a radius.
geom::BezPath frame_border_outline(const document::FrameBorder& border, const std::array<geom::Point, 4>& corners);

// One band per run of consecutive lines whose paragraphs have equal backgrounds, in line order;
// x0 = −inset and x1 = the layout's width + inset.
std::vector<Band> para_bands(const richtext::RichText& text, const text_layout::LaidOut& layout,
                             double inset);

// ---- Point text and text on a path -------------------------------------------------------

// A text object under the view transform; while it is edited also its selection, its caret and,
// on a path, the path as a guide. Positions are flat positions of its content; without the
// editing flag caret and selection are ignored.
void draw_text(vg::Scene& scene, const document::TextObject& text, bool editing, std::size_t caret,
               std::size_t sel_start, std::size_t sel_end, const text::FontLibrary& fonts,
               std::span<const text::FontData> embedded, const geom::Affine& view);

// ---- Text editing marks -------------------------------------------------------------------

// The caret blink flag of the calling thread (initially visible), read by every caret drawing.
// The frame loop sets it before it builds the scene.
void set_caret_visible(bool visible);
bool caret_visible();

// The selected range line by line, in the text's transform (layout coordinates → device).
void draw_laid_selection(vg::Scene& scene, const text_layout::Lines& lines,
                         const geom::Affine& transform, std::size_t start, std::size_t end);
// The selection (when start < end), then the caret while the blink flag shows it.
void draw_laid_caret(vg::Scene& scene, const text_layout::LaidOut& laid,
                     const geom::Affine& transform, std::size_t caret, std::size_t sel_start,
                     std::size_t sel_end);
// Red zigzags under the misspelled ranges (start, end) the caret is not in.
void draw_laid_misspellings(vg::Scene& scene, const text_layout::Lines& lines,
                            const geom::Affine& transform,
                            std::span<const std::pair<std::size_t, std::size_t>> ranges,
                            std::size_t caret);

// ---- Editing overlays ---------------------------------------------------------------------

// Anchors and Bézier handles of a path, in device pixels around their mapped points; the
// selected flat anchor indices (main contour first, then the subpaths) are filled blue.
void draw_anchors_sel(vg::Scene& scene, const document::VectorPath& path,
                      std::span<const std::size_t> selected, const geom::Affine& view);
// The inner-corner knobs of a live star; other shapes show none.
void draw_shape_knobs(vg::Scene& scene, const document::LiveShape& shape, const geom::Affine& view);
// The dashed box of a multiple selection, page points.
void draw_box(vg::Scene& scene, const geom::Rect& box, const geom::Affine& view);
// Formatting marks of a paragraph frame, or of the frames inside a group; nothing for the rest.
void walk_invisibles(vg::Scene& scene, const document::Object& obj, const geom::Affine& view);
// Space dots, tab arrows, paragraph marks and page-break lines in the frame's text space.
void draw_invisibles(vg::Scene& scene, const document::ParagraphText& frame, const geom::Affine& view);

// ---- The page scene -----------------------------------------------------------------------

// The tool records whose marks and previews the page scene draws; a missing one is idle.
struct ToolStates {
    tools::Tool tool{};
    const tools::PenState* pen = nullptr;
    const tools::EllipseDrag* ellipse = nullptr;
    const tools::BrushState* brush = nullptr;
    const tools::ShapeState* shape = nullptr;
    const tools::SelectDrag* select = nullptr;
    const tools::DirectDrag* direct = nullptr;
};

// Where a page is drawn: T maps its points to device pixels; zoom is logical pixels per point.
struct PageView {
    geom::Affine transform;
    double zoom = 1;
    double width = 612, height = 792;  // the page's size, points
};

// The master-page objects drawn behind a page, with the master page's own embedded fonts and
// brushes: their runs and paths index the master's lists, not the page's.
struct MasterObjects {
    std::span<const document::Object> objects;
    std::span<const text::FontData> embedded;
    std::span<const brush::BrushDef> brushes;
};

// Empties the scene and draws the current page: sheet, margins, masters, objects (the edited
// text with its marks), story selection, body wireframes, formatting marks, thread ports,
// guides, the highlight box, then the marks and previews of the tools. Sets the thread's wrap
// minimum and kerning switch from the page.
void build(vg::Scene& scene, const ToolStates& tools, const document::Document& page,
           const PageView& view, const text::FontLibrary& fonts, const page::Margins& margins,
           const MasterObjects& masters);
// Appends another page of the stack: sheet, masters and objects only.
void append_page(vg::Scene& scene, const document::Document& page, const text::FontLibrary& fonts,
                 const PageView& view, const MasterObjects& masters);
// Rings the current page 2 logical pixels wide, just outside its sheet.
void draw_active_page_outline(vg::Scene& scene, const geom::Affine& view, double page_w, double page_h,
                              double zoom);

// ---- The full-text column --------------------------------------------------------------------

// Draws the column over whatever the scene holds, in logical pixels scaled by the window's scale
// factor: the theme's background over the view, then, clipped below `origin_y` (the column
// content's origin on screen), each block that reaches the view with its dashed separator, its
// label, its frame's background (Colored theme, not for body frames) and its text at scale `s`;
// the edited block also with its selection and caret.
void immersive_stack(vg::Scene& scene, std::span<const document::Document* const> pages,
                     std::span<const immersive::Placed> blocks, const immersive::Current& current,
                     double scroll, double origin_y, double W, double H, double s, double window_scale,
                     std::size_t caret, std::size_t sel_start, std::size_t sel_end,
                     immersive::ImmersiveTheme theme, const text::FontLibrary& fonts);

}  // namespace scene_build
