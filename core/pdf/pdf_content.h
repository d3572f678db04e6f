// Page content of an exported PDF: the operators that draw one page object (paths, shadows,
// images, groups, tables, point text, text on a path, paragraph frames) into a page's content
// stream, in page space (points, y downwards; the page's own "cm" flips it).
//
// Transparency goes only through the named graphics states of pdf_resources.h, looked up by the
// same keys the collectors made them under: an object's state is object_gs_key(obj, inherited),
// a translucent colour inside it is keyed by its alpha times the object's inner alpha, a shadow by
// the inherited factor alone, and group children inherit the group's inner alpha. A state that is
// missing writes no "gs". Every "q" written here is closed before the call returns.
//
// Text is real text: every glyph of a laid-out run is shown with its 2-byte code in the face's
// subset font, positioned absolutely by its own text matrix; a glyph the font set cannot encode
// is filled as an outline instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/geom.h"
#include "base/numeric.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_resources.h"
#include "pdf/pdf_writer.h"
#include "text/font_data.h"

namespace document {
struct Object;
struct VectorPath;
struct ParagraphText;
struct TextObject;
}  // namespace document
namespace text {
class FontLibrary;
}
namespace text_layout {
struct LaidOut;
struct PlacedGlyph;
class Lines;
}  // namespace text_layout
namespace brush {
struct BrushDef;
}
namespace vg {
struct Stroke;
}

namespace pdf_io {

// Everything the drawing of one page's objects needs. The cursors walk the page's image and
// gradient lists in the order the collectors built them; `inherited` is the alpha factor of the
// enclosing groups.
struct DrawContext {
    pdf_writer::Content& out;
    std::span<const brush::BrushDef> brushes;
    const text::FontLibrary& fonts;
    std::span<const text::FontData> embedded;
    const pdf_fonts::FontSet& font_set;
    std::span<const Img> images;
    std::span<const Grad> gradients;
    const AlphaStates& alphas;
    const ObjectStates& states;
    std::size_t image_cursor = 0;
    std::size_t gradient_cursor = 0;
    float inherited = 1.0f;
};

// The object's shadow, then the object under its object state.
void draw_object(DrawContext& ctx, const document::Object& obj);
// The object alone, by kind; `factor` is the alpha already applied to what it paints.
void draw_object_inner(DrawContext& ctx, const document::Object& obj, float factor);
void draw_path(DrawContext& ctx, const document::VectorPath& path, float factor);
// Point text as laid-out text; text on a path as filled glyph outlines, a fill per colour.
void draw_text_object(DrawContext& ctx, const document::TextObject& text, float factor);
// "gs" with the alpha state of (stroke flag, alpha) when it exists.
void gs_alpha(DrawContext& ctx, bool stroke, float alpha);

// Path construction operators; quadratic segments are raised to cubics. The second form maps
// every point by `t` first.
void emit_path(pdf_writer::Content& out, const geom::BezPath& path);
void emit_path(pdf_writer::Content& out, const geom::BezPath& path, const geom::Affine& t);
// The path's dash pattern when it has a non-empty one; whether one was written.
bool stroke_dashes(pdf_writer::Content& out, const document::VectorPath& path);

// One glyph run as a text object: `matrix` maps the run's baseline space (x along the baseline,
// y downwards, origin at the run's start) to page space; glyph x positions are in that space.
// Synthetic bold strokes the glyphs as well (width max(0.03 × size, 0.3)); italic leans them
// by 0.21. Glyphs without a code are filled as outlines after the text object. Invisible text
// is written in rendering mode 3 (found and copied by readers, drawn by none), without outlines.
void emit_text_run(pdf_writer::Content& out, const pdf_fonts::FontSet& set, const text::FontData& font,
                   std::span<const text_layout::PlacedGlyph> glyphs, const geom::Affine& matrix, double size,
                   const std::array<float, 3>& rgb, bool bold, bool italic, bool invisible = false);

// A laid-out paragraph frame: its solid background, paragraph backgrounds, then the text (list
// markers, highlights, tab leaders, glyph runs, underlines and strike lines), clipped to the
// frame when its height is fixed.
void draw_paragraph_laid(DrawContext& ctx, const document::ParagraphText& frame,
                         const text_layout::LaidOut& layout, float factor);
// The lines of a layout under `m` (layout space → page space), as draw_paragraph_laid draws text.
void draw_laid(DrawContext& ctx, const text_layout::Lines& lines, const geom::Affine& m, float factor);

// The layout the export shows for a frame or a point text: the cached one, else one made now at
// the frame's text width (unlimited for point text). Shared by the glyph collection and the
// drawing so that both see the same glyphs.
std::shared_ptr<const text_layout::LaidOut> frame_layout(const document::ParagraphText& frame,
                                                         const text::FontLibrary& fonts,
                                                         std::span<const text::FontData> embedded);
std::shared_ptr<const text_layout::LaidOut> point_layout(const document::TextObject& text,
                                                         const text::FontLibrary& fonts,
                                                         std::span<const text::FontData> embedded);

// The glyph a tab leader repeats: the leader character shaped in the face, with its advance.
struct LeaderGlyph {
    std::uint32_t id = 0;
    double advance = 0;
};
std::optional<LeaderGlyph> leader_glyph(const text::FontData& font, char32_t c, double size);

namespace detail {
// Every number the content holds is a 32-bit float.
inline float f32(double v) { return numeric::to_f32(v); }
// "rg" or "RG" with a colour's three components.
inline void rgb(pdf_writer::Content& out, std::string_view op, const std::array<float, 3>& c) {
    out.op(op, {c[0], c[1], c[2]});
}
// A stroke style of the screen's (borders, decoration lines) as PDF's line state: width, cap,
// join and dashes, each length times `scale`.
void line_style(pdf_writer::Content& out, const vg::Stroke& s, double scale);
}  // namespace detail

}  // namespace pdf_io
