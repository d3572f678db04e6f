// What the object panels decide, as plain functions over the page: the control strip's fill
// kinds, stroke toggle, shadow, opacity and path ends; the Stroke window's dash style; the Wrap
// window's objects, mode and clearances; the Borders window's targets, table presets and the
// borders of text blocks and images. The panels draw the controls and call these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/document.h"

namespace ui {

// ---- Fill -------------------------------------------------------------------------------------

// 0 none, 1 solid, 2 linear, 3 radial.
inline constexpr std::uint8_t kFillNone = 0, kFillSolid = 1, kFillLinear = 2, kFillRadial = 3;
std::uint8_t fill_kind(const std::optional<document::FillStyle>& fill);
// The fill written when the kind list is set to `kind` over the fill shown. A gradient starts from
// light grey to dark slate without a fill before, a solid colour at both ends, or the other
// gradient's colours and interior stops (never its geometry); a solid fill takes a gradient's
// start colour. The fill itself when the kind is already its own.
std::optional<document::FillStyle> fill_of_kind(const std::optional<document::FillStyle>& before, std::uint8_t kind);
// A gradient with new end colours, its geometry and interior stops kept; a solid fill is returned
// as it is.
document::FillStyle with_gradient_colors(const document::FillStyle& fill, const color::Hsva& a, const color::Hsva& b);
// The fill written: to the selection when there is one, else the page's current fill.
void write_fill(document::Document& page, bool has_selection, const std::optional<document::FillStyle>& fill);

// ---- Stroke -----------------------------------------------------------------------------------

// The stroke shown as on: the representative path's switch with a selection, else whether the
// page has a current stroke.
bool stroke_shown_on(const document::Document& page, bool has_selection);
// The "None" toggle clicked to `none`: with a selection the selected paths' strokes switch; else
// the current stroke is cleared, or restored (near-black when there was none).
void set_stroke_none(document::Document& page, bool has_selection, bool none);

// The ends and corners of paths: cap, join and the two arrowheads.
enum class PathEnd : std::uint8_t { Cap, Join, ArrowStart, ArrowEnd };
// Sets the field on every selected object that is itself a path; paths inside groups stay.
void set_selected_path_end(document::Document& page, PathEnd field, std::uint8_t value);

// ---- Opacity, blend, shadow, rotation -----------------------------------------------------------

// The selected objects that exist, in selection order.
std::vector<std::size_t> selected_indices(const document::Document& page);
const document::Object* primary_object(const document::Document& page);
void set_selection_opacity(document::Document& page, float opacity);
void set_selection_blend(document::Document& page, std::uint8_t blend);
const std::optional<document::Shadow>& shadow_of(const document::Object& obj);
// Ticked: objects without a shadow get the default one, the others keep theirs. Cleared: every
// selected object loses its shadow.
void set_selection_shadow(document::Document& page, bool on);
// The primary's shadow as edited goes whole to every selected object that has a shadow.
void spread_shadow(document::Document& page, const document::Shadow& shadow);
// "Rotate" is offered only for an angle that turns anything.
bool rotate_enabled(double degrees);

// The control strip offers "Wrap" when a selected object is not a page-body frame, or the
// primary is a text-wrap group.
bool strip_offers_wrap(const document::Document& page);
// ... and "Borders" while a table cell is edited, or a selected object or the object whose text
// is edited is an image, a table or a text frame that is not a page-body frame.
bool strip_offers_borders(const document::Document& page);

// ---- Stroke window ----------------------------------------------------------------------------

inline constexpr std::uint8_t kDashSolid = 0, kDashDashed = 1, kDashDotted = 2;
// The dash style a path shows: no dash list solid; an empty one dashed; dotted when the first
// length is at most a tenth of the second (a missing second counting 0), else dashed. Without a
// path the page's preset.
std::uint8_t dash_style(const document::VectorPath* path, std::uint8_t preset);
// A style button clicked: with a selection the selected paths take it (losing their brush); else
// the page's preset becomes it and its current brush is cleared.
void choose_dash(document::Document& page, std::uint8_t style);
// A colour or thickness chosen in the Stroke window turns the selection's stroke on first.
void stroke_window_color(document::Document& page, const color::Hsva& colour);
void stroke_window_width(document::Document& page, double width);
// The colour shown: the representative path's, the current stroke, or near-black.
color::Hsva stroke_window_shown_color(const document::Document& page);
double stroke_window_shown_width(const document::Document& page);
// Nib angle between the stored radians and the degrees shown.
double nib_degrees(double radians);

// ---- Object ribbon ------------------------------------------------------------------------------

struct ObjectRibbonParts {
    bool gradient_guide = false;
    bool align = false;
    bool distribute = false;  // the two Distribute buttons enabled
    friend bool operator==(const ObjectRibbonParts&, const ObjectRibbonParts&) = default;
};
ObjectRibbonParts object_ribbon_parts(bool gradient_tool, std::size_t selected);

// ---- Wrap -------------------------------------------------------------------------------------

inline constexpr std::uint8_t kWrapNone = 0, kWrapFull = 1, kWrapBox = 2;
// The sequence numbers of the selected objects in selection order, page-body frames and
// indices out of range left out.
std::vector<std::uint32_t> wrap_objects(const document::Document& page);
// The same into `out`, whose storage is reused.
void wrap_objects(const document::Document& page, std::vector<std::uint32_t>& out);
// None when every listed object is in the no-wrap list, else Box when every one is in the box
// list, else Full.
std::uint8_t wrap_mode(const document::Document& page, std::span<const std::uint32_t> listed);
// The listed objects leave both lists, then join the one of the mode (Full joins none).
void set_wrap_mode(document::Document& page, std::span<const std::uint32_t> listed, std::uint8_t mode);
// The clearances of the first listed object's entry, all 0 without one.
std::array<float, 4> wrap_clearances(const document::Document& page, std::span<const std::uint32_t> listed);
// The listed objects' entries are replaced by one each with the values; all zero removes them.
void set_wrap_clearances(document::Document& page, std::span<const std::uint32_t> listed,
                         const std::array<float, 4>& values);

// ---- Borders ----------------------------------------------------------------------------------

// A border that draws nothing: width and radius both at most 1e-6.
bool border_empty(const document::FrameBorder& border);

struct BorderTargets {
    std::optional<std::size_t> table;
    std::vector<std::size_t> text_blocks;  // the frame being edited first, then selected ones
    std::vector<std::size_t> images;
    bool any() const { return table || !text_blocks.empty() || !images.empty(); }
};
BorderTargets border_targets(const document::Document& page);

inline constexpr std::uint8_t kTableAll = 0, kTableGrid = 1, kTableOuter = 2, kTableNone = 3;
// Presets: the outer and grid lines on or off (an on line at least 1 wide), the row and column
// lines falling back to the grid's.
void table_preset(document::TableObject& table, std::uint8_t preset);
// The line between rows (or columns) as shown: its own, else the grid's.
const document::FrameBorder& table_inner_line(const document::TableObject& table, bool rows);

// The checkbox of a border row: on gives width 1, off width 0.
document::FrameBorder border_switched(document::FrameBorder border, bool on);

// The border the text-block row shows for the listed objects, and whether it was empty.
struct ShownBorder {
    document::FrameBorder border;
    bool was_empty = true;
};
ShownBorder text_block_shown_border(const document::Document& page, std::span<const std::size_t> listed);
// An edited border given to the listed frames (an empty one stored as none); a border turned on
// raises a padding below 2 to 6 so that the text clears the line.
void set_text_block_border(document::Document& page, std::span<const std::size_t> listed,
                           const document::FrameBorder& edited, bool was_empty);
double text_block_padding(const document::Document& page, std::span<const std::size_t> listed);
void set_text_block_padding(document::Document& page, std::span<const std::size_t> listed, double padding);
// The image row: the first image's border, or a black line 1 wide.
document::FrameBorder image_shown_border(const document::Document& page, std::span<const std::size_t> images);
void set_image_border(document::Document& page, std::span<const std::size_t> images,
                      const document::FrameBorder& edited);

}  // namespace ui
