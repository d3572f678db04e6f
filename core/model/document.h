// One page of the open document: its objects in drawing order, guides, size, background, body
// settings, registries of named styles and brushes, embedded fonts and current tool attributes,
// plus run-time state that is never saved (selection, edit targets, view switches).
//
// A copy of a page (undo snapshot, master-page editing) copies every field; embedded font
// blobs, image data and layout caches are shared by reference count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/brush.h"
#include "base/color.h"
#include "model/document_edits.h"
#include "base/document_fill.h"
#include "model/document_fonts.h"
#include "model/document_object.h"
#include "model/document_style.h"
#include "base/geom.h"
#include "base/saved.h"
#include "model/page.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace document {

struct Guide {
    bool vertical = false;  // true: the line x = pos; false: y = pos
    double pos = 0.0;
    friend bool operator==(const Guide&, const Guide&) = default;
};

// The table cell being edited.
struct CellEdit {
    std::size_t table = 0;  // object index
    std::size_t row = 0;
    std::size_t col = 0;
    friend bool operator==(const CellEdit&, const CellEdit&) = default;
};

// A block of cells selected as a whole: two corner cells in either order.
struct CellRange {
    std::size_t table = 0;  // object index
    std::size_t row0 = 0;
    std::size_t col0 = 0;
    std::size_t row1 = 0;
    std::size_t col1 = 0;
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// The transform-again record: the last transform applied to the selection by a drag, and
// whether it followed a duplicate.
struct LastXform {
    geom::Affine xform;
    bool after_duplicate = false;
    friend bool operator==(const LastXform&, const LastXform&) = default;
};

// Per-object clearance between a body wrap object and the body text: left, top, right, bottom.
using WrapMargin = std::pair<std::uint32_t, std::array<float, 4>>;

inline constexpr double kMaxWrapMargin = 200.0;

struct Document {
    std::vector<Object> objects;  // index 0 drawn first
    std::optional<LastXform> last_xform;
    std::optional<std::vector<std::size_t>> dup_selection;
    std::optional<std::size_t> primary;
    std::vector<std::size_t> selection;  // in selection order, no duplicates
    std::vector<std::size_t> selected_anchors;
    std::vector<Guide> guides;
    std::vector<std::size_t> follow_path;
    bool guides_visible = true;
    bool margins_visible = false;
    bool snap_to_guides = false;
    bool snap_to_margins = true;
    bool focus = false;
    bool full_text = false;
    bool show_columns = false;
    bool body_outlines = false;
    bool show_invisibles = false;
    double full_text_scroll = 0.0;
    std::vector<std::size_t> edit_path;  // top-level index, then a child index per group level
    std::size_t follow_caret = 0;
    double full_text_inset = 0.0;
    std::uint8_t full_text_theme = 0;  // 0 Colored, 1 Light, 2 Dark
    std::optional<std::uint32_t> last_placed_frame;
    std::optional<std::size_t> edit_text;
    std::optional<std::size_t> edit_para;
    std::optional<CellRange> cell_range;
    std::optional<CellEdit> edit_cell;
    std::optional<geom::Rect> marquee;
    std::map<std::uint32_t, std::string> layer_names;
    std::size_t caret = 0;
    std::size_t anchor = 0;
    std::optional<std::size_t> flow_anchor;
    std::optional<geom::Rect> preview_rect;
    std::optional<richtext::TextRun> typing_style;
    std::optional<FillStyle> current_fill;
    std::optional<color::Hsva> current_stroke = color::Hsva::from_srgb(30, 30, 30);
    double current_stroke_width = 2.0;
    std::uint8_t current_dash = 0;
    std::optional<std::uint32_t> current_brush;
    std::array<std::optional<std::uint32_t>, 2> last_brush{};
    std::size_t current_font = 0;
    std::optional<std::uint32_t> current_embedded;
    double current_text_size = 32.0;
    color::Hsva current_text_color = richtext::default_text_color();
    std::uint32_t next_seq = 1;
    std::vector<brush::BrushDef> brushes;
    std::vector<richtext::NamedStyle> named_styles = default_named_styles(0);
    std::vector<richtext::CharStyle> char_styles;
    std::optional<color::Hsva> background;  // none: white
    page::Orientation orientation = page::Orientation::Portrait;
    std::optional<page::PageSize> page_size;  // none: the project layout's size
    std::pair<double, double> page_custom{612.0, 792.0};
    bool auto_page = false;
    bool body_text = true;
    page::PageTemplate body_template;
    std::vector<std::uint32_t> wrap_objects;
    std::vector<std::uint32_t> body_no_wrap;
    std::vector<std::uint32_t> body_wrap_box;
    std::vector<WrapMargin> body_wrap_margin;
    bool wrap_loose = false;
    bool kerning = false;
    std::vector<FontBlob> embedded_fonts;
    std::optional<std::string> master;
    std::optional<geom::Affine> pending_xform;
    // Run-time view state the page scene reads.
    bool hide_body = false;  // body frames are not drawn
    // Misspelled ranges (start, end) of the text being edited, flat positions with start < end.
    std::vector<std::pair<std::size_t, std::size_t>> misspellings;
    std::optional<geom::Rect> highlight_box;  // points
    std::optional<std::array<geom::Point, 2>> link_line;  // points, while a frame link is dragged
    // Fields that other parts of the program add to a page go below; a saved one also needs its
    // place in history::edited_eq.

    // Appends on top with the next seq; returns its index.
    std::size_t push_object(Object obj);
    // Numbers an object about to be added (and a group's children, depth first, parents first).
    void assign_fresh_seqs(Object& obj);

    // The selection becomes [i] with i primary; marquee, anchors and cell targets are cleared.
    void select_only(std::size_t i);
    // Adds or removes i; primary is the new last element (or i when added).
    void select_toggle(std::size_t i);
    // Nothing selected: no primary, and the marquee, anchors and cell targets cleared.
    void select_none();
    // Union of the bounding boxes of the selected objects that exist.
    std::optional<geom::Rect> selection_bbox() const;

    // The text-wrap group settings of the primary object.
    bool selected_wrap_group() const;
    std::optional<bool> wrap_box() const;
    std::optional<std::array<double, 4>> wrap_margins() const;
    void set_wrap_box(bool flag);
    // Side 0..3 is left, top, right, bottom; the value is clamped to [0, 200].
    void set_wrap_margin(std::size_t side, double value);

    // One font handle per embedded font, in order, from the process-wide cache: a blob keeps
    // the same handle (and id) on every call, on every page and in every snapshot sharing it.
    std::vector<text::FontData> embedded_font_data() const;

    // Width and height in points under the project layout.
    std::pair<double, double> page_dims(const page::PageLayout& layout) const;

    // The selected object when it is a text-wrap group.
    const Group* primary_wrap_group() const;
    Group* primary_wrap_group();

    // ---- Brushes of the page ------------------------------------------------------------------
    // Ids below brush::builtin_count() name the built-in brushes, the next ones `brushes`.

    // The path whose attributes the stroke, fill and brush controls show: the primary object's
    // (the first path inside it when it is a group), else the first path found in selection
    // order. Null when the selection holds no path.
    const VectorPath* representative_path() const;
    // The representative path's brush when there is such a path, else current_brush.
    std::optional<std::uint32_t> active_brush_id() const;
    std::optional<brush::BrushDef> brush_def(std::uint32_t id) const;
    std::optional<brush::BrushDef> current_brush_def() const;
    // "Brush" for an id that names no brush.
    std::string brush_name(std::uint32_t id) const;
    std::uint32_t brush_count() const;
    // Built-in brushes always; page brushes once saved.
    bool brush_is_listed(std::uint32_t id) const;
    // Paths of the page, at any depth inside groups, drawn with this brush.
    std::size_t brush_use_count(std::uint32_t id) const;
    // Appends a page brush (its builtin flag cleared) and returns its id.
    std::uint32_t add_brush(brush::BrushDef def);
    // Marks the active page brush saved; none when the active brush is not a page brush.
    std::optional<std::uint32_t> save_current_brush();
    // Makes `brush` current and gives it to the selected paths; a brush replaces their dashes.
    void set_brush(std::optional<std::uint32_t> brush);
    // Chooses the spray (true) or calligraphic family: the active brush when it is of that
    // family, else the family's last choice, else its first built-in brush.
    void switch_stroke_family(bool spray);
    // Selected paths, counting the paths inside selected groups at any depth.
    std::size_t selected_paths_count() const;
    // Edits the active brush, first copying it into a new page brush ("Custom {n}") when the
    // edit would otherwise reach a built-in or saved brush, or paths that are not selected.
    // Returns the id of the brush that received the edit.
    std::optional<std::uint32_t> edit_current_brush(const BrushEdit& edit);

    // ---- Selection-wide path edits --------------------------------------------------------------
    // Each setter reaches every selected path, inside groups at any depth, and keeps the current
    // tool attributes in step for the next drawn path.

    // With nothing selected only current_fill changes. Otherwise paths and the backgrounds of
    // frames (never body frames) are filled; current_fill follows when the selection holds a path.
    void set_selection_fill(const std::optional<FillStyle>& fill);
    // The fill half of set_selection_fill.
    void apply_to_selected_fills(const std::optional<FillStyle>& fill);
    void set_selection_stroke_on(bool on);
    void set_selection_stroke_color(const color::Hsva& color);
    // Dash lists are rescaled by the ratio of new to old width.
    void set_selection_stroke_width(double width);
    // Pattern 0 solid, 1 dashed, 2 dotted; clears the brush of the paths and current_brush.
    void set_selection_dash(std::uint8_t pattern);
    // Rebuilds the selected rectangles with the radius.
    void set_selection_corner_radius(double radius);
    // Edits the live shape of every selected path that has one and rebuilds its outline.
    void apply_to_selected_paths(const ShapeEdit& edit);
    // The star-ratio knob of the selection tool.
    void edit_selection_shape(double ratio);
    // The fill the fill control shows: none when no selected object has a fill slot, else the
    // content of the first slot found (primary object first).
    std::optional<std::optional<FillStyle>> representative_fill() const;
    std::optional<LiveShape> selection_shape() const;
    std::optional<double> selection_rect_radius() const;
};

// The first path inside an object, depth first (the object itself when it is a path).
const VectorPath* first_path_in(const Object& obj);
// The first fill slot inside an object, depth first: a path's fill or the background of a frame
// that is not a body frame. The outer level is none when there is no slot.
std::optional<std::optional<FillStyle>> first_fill_in(const Object& obj);

// Clears the editing mark of every paragraph frame (groups included), then marks the frame the
// index path names: top-level index, then child indices through groups. An empty path marks
// nothing.
void mark_editing(std::vector<Object>& objects, std::span<const std::size_t> path);

// The new page takes over the current tool attributes of the page left; the current brush only
// when it names the same brush on both pages.
void carry_tool_attrs(const Document& from, Document& to);

// This thread's line-layout settings become the page's (looser word spacing before text wraps
// around objects, pair kerning); every layout of the page's text runs under them.
void use_layout_settings(const Document& page);

// At most 12 font names a new document starts with: the current font, the fonts of the named
// styles, then the preferred names the library has usable faces for.
std::vector<std::string> starter_doc_fonts(const text::FontLibrary& fonts,
                                           std::span<const richtext::NamedStyle> styles,
                                           std::size_t current_font);

struct Master {
    Document page;                  // the default variant
    std::optional<Document> even;   // for even pages
    std::optional<Document> first;  // for the first page

    // page, then even and first when present.
    std::vector<Document*> documents_mut();
};

// A named fill of the project's swatch list.
struct Swatch {
    std::string name;
    FillStyle fill;
    friend bool operator==(const Swatch&, const Swatch&) = default;
};

}  // namespace document

template <>
struct saved::Fields<document::Guide> {
    static constexpr std::tuple list{
        key<&document::Guide::vertical>("vertical", kRequired),
        key<&document::Guide::pos>("pos", kRequired),
    };
};

template <>
struct saved::Fields<document::Swatch> {
    static constexpr std::tuple list{
        key<&document::Swatch::name>("name", kRequired),
        key<&document::Swatch::fill>("fill", kRequired),
    };
};

