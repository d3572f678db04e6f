// Edited-state comparison of the model records. Every overload lists the
// record's saved fields; caches and derived values are left out on purpose
// (see history.h). Runs every frame on the whole page: no allocation, and the
// cheapest fields first where the order is free.
#include "model/history.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "model/brush.h"
#include "base/color.h"
#include "model/document.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "model/document_path.h"
#include "model/document_shape.h"
#include "base/geom.h"
#include "model/page.h"
#include "text/richtext.h"

namespace history {

bool same(const color::Hsva& a, const color::Hsva& b) noexcept {
    return same(a.h, b.h) && same(a.s, b.s) && same(a.v, b.v) && same(a.a, b.a);
}

bool same(const geom::Point& a, const geom::Point& b) noexcept {
    return same(a.x, b.x) && same(a.y, b.y);
}

bool same(const geom::Affine& a, const geom::Affine& b) noexcept {
    return same(a.a, b.a) && same(a.b, b.b) && same(a.c, b.c) && same(a.d, b.d) && same(a.e, b.e) &&
           same(a.f, b.f);
}

bool same(const geom::Rect& a, const geom::Rect& b) noexcept {
    return same(a.x0, b.x0) && same(a.y0, b.y0) && same(a.x1, b.x1) && same(a.y1, b.y1);
}

bool same(const page::RelRect& a, const page::RelRect& b) noexcept {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.w, b.w) && same(a.h, b.h);
}

bool same(const page::PageTemplate& a, const page::PageTemplate& b) noexcept {
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* ca = std::get_if<page::PageTemplate::Columns>(&a.kind)) {
        return ca->n == std::get<page::PageTemplate::Columns>(b.kind).n;
    }
    if (const auto* ba = std::get_if<page::PageTemplate::Blocks>(&a.kind)) {
        const auto& bb = std::get<page::PageTemplate::Blocks>(b.kind);
        // Entries beyond n are not in use (and not saved).
        if (ba->n != bb.n) return false;
        const std::size_t n = std::min<std::size_t>(ba->n, ba->rects.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!same(ba->rects[i], bb.rects[i])) return false;
        }
    }
    return true;
}

bool same(const document::GradStop& a, const document::GradStop& b) noexcept {
    return same(a.off, b.off) && same(a.color, b.color);
}

bool same(const document::MidStops& a, const document::MidStops& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

namespace {

bool same_geom(const document::LinearGeom& a, const document::LinearGeom& b) noexcept {
    return same(a.start, b.start) && same(a.end, b.end);
}

bool same_geom(const document::RadialGeom& a, const document::RadialGeom& b) noexcept {
    return same(a.center, b.center) && same(a.radius, b.radius);
}

template <class G>
bool same_geom(const std::optional<G>& a, const std::optional<G>& b) noexcept {
    if (a.has_value() != b.has_value()) return false;
    return !a || same_geom(*a, *b);
}

template <class Grad>
bool same_gradient(const Grad& a, const Grad& b) noexcept {
    return same(a.a, b.a) && same(a.b, b.b) && same(a.mid, b.mid) && same_geom(a.geom, b.geom);
}

}  // namespace

bool same(const document::FillStyle& a, const document::FillStyle& b) noexcept {
    using F = document::FillStyle;
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* s = std::get_if<F::Solid>(&a.kind)) {
        return same(s->color, std::get<F::Solid>(b.kind).color);
    }
    if (const auto* l = std::get_if<F::Linear>(&a.kind)) {
        return same_gradient(*l, std::get<F::Linear>(b.kind));
    }
    return same_gradient(std::get<F::Radial>(a.kind), std::get<F::Radial>(b.kind));
}

bool same(const document::Shadow& a, const document::Shadow& b) noexcept {
    return same(a.dx, b.dx) && same(a.dy, b.dy) && same(a.blur, b.blur) && same(a.color, b.color);
}

bool same(const document::FrameBorder& a, const document::FrameBorder& b) noexcept {
    return same(a.color, b.color) && same(a.width, b.width) && a.style == b.style &&
           same(a.corner, b.corner);
}

bool same(const document::Anchor& a, const document::Anchor& b) noexcept {
    return same(a.point, b.point) && same(a.handle_in, b.handle_in) &&
           same(a.handle_out, b.handle_out);
}

bool same(const document::LiveShape& a, const document::LiveShape& b) noexcept {
    return a.kind == b.kind && same(a.center, b.center) && same(a.radius, b.radius) &&
           same(a.width, b.width) && same(a.height, b.height) && same(a.rotation, b.rotation) &&
           a.count == b.count && same(a.ratio, b.ratio) && same(a.corner, b.corner);
}

bool same(const document::VectorPath& a, const document::VectorPath& b) noexcept {
    // Scalars first: a moved or recoloured path is told apart before its anchors are walked.
    return a.seq == b.seq && a.closed == b.closed && a.stroke_on == b.stroke_on && a.cap == b.cap &&
           a.join == b.join && a.even_odd == b.even_odd && a.arrow_start == b.arrow_start &&
           a.arrow_end == b.arrow_end && a.blend == b.blend && a.scale_stroke == b.scale_stroke &&
           a.scale_gradient == b.scale_gradient && a.brush == b.brush &&
           same(a.opacity, b.opacity) && same(a.stroke_width, b.stroke_width) &&
           same(a.simplify, b.simplify) && same(a.stroke, b.stroke) &&
           a.anchors.size() == b.anchors.size() && a.subpaths.size() == b.subpaths.size() &&
           same(a.shadow, b.shadow) && same(a.fill, b.fill) && same(a.dash, b.dash) &&
           same(a.gstyle, b.gstyle) && same(a.name, b.name) && same(a.shape, b.shape) &&
           same(a.anchors, b.anchors) && same(a.subpaths, b.subpaths) &&
           same(a.orig_anchors, b.orig_anchors);
}

namespace {

bool same_kind(const brush::BrushKind& a, const brush::BrushKind& b) noexcept {
    if (a.index() != b.index()) return false;
    if (const auto* sa = std::get_if<brush::Spray>(&a)) {
        const auto& sb = std::get<brush::Spray>(b);
        return same(sa->spacing, sb.spacing) && same(sa->scatter, sb.scatter) &&
               same(sa->size, sb.size);
    }
    return true;
}

}  // namespace

bool same(const brush::BrushDef& a, const brush::BrushDef& b) noexcept {
    return a.builtin == b.builtin && a.saved == b.saved && same(a.roundness, b.roundness) &&
           same(a.angle, b.angle) && same(a.min, b.min) && same(a.profile, b.profile) &&
           same_kind(a.kind, b.kind) && a.name == b.name;
}

bool same(const richtext::TextRun& a, const richtext::TextRun& b) noexcept {
    return a.font == b.font && same(a.size, b.size) && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikethrough == b.strikethrough &&
           a.embedded == b.embedded && a.top_align == b.top_align &&
           a.no_line_height == b.no_line_height && a.note == b.note && a.all_caps == b.all_caps &&
           a.small_caps == b.small_caps && a.hidden == b.hidden && a.dstrike == b.dstrike &&
           a.underline_style == b.underline_style && a.effect == b.effect &&
           a.comment == b.comment && same(a.color, b.color) && same(a.tracking, b.tracking) &&
           same(a.baseline_shift, b.baseline_shift) && same(a.scale_x, b.scale_x) &&
           same(a.underline_color, b.underline_color) && same(a.highlight, b.highlight) &&
           a.char_style == b.char_style && a.text == b.text;
}

bool same(const richtext::TabStop& a, const richtext::TabStop& b) noexcept {
    return same(a.pos, b.pos) && a.align == b.align && a.leader == b.leader;
}

bool same(const richtext::ParagraphStyle& a, const richtext::ParagraphStyle& b) noexcept {
    return a.align == b.align && same(a.leading, b.leading) &&
           same(a.space_before, b.space_before) && same(a.space_after, b.space_after) &&
           same(a.first_indent, b.first_indent) && same(a.left_indent, b.left_indent) &&
           same(a.right_indent, b.right_indent) && a.list == b.list &&
           a.list_level == b.list_level && a.page_break_before == b.page_break_before &&
           a.auto_hyphenate == b.auto_hyphenate && a.widow_orphan == b.widow_orphan &&
           a.keep_lines == b.keep_lines && a.keep_with_next == b.keep_with_next &&
           a.drop_lines == b.drop_lines && a.drop_chars == b.drop_chars &&
           same(a.line_exact, b.line_exact) && same(a.tab_stops, b.tab_stops) &&
           a.language == b.language && same(a.background, b.background);
}

bool same(const richtext::Paragraph& a, const richtext::Paragraph& b) noexcept {
    return a.runs.size() == b.runs.size() && same(a.style, b.style) &&
           a.style_name == b.style_name && same(a.runs, b.runs);
}

bool same(const richtext::RichText& a, const richtext::RichText& b) noexcept {
    return same(a.paragraphs, b.paragraphs);
}

bool same(const richtext::CharStyle& a, const richtext::CharStyle& b) noexcept {
    return a.font == b.font && same(a.size, b.size) && same(a.color, b.color) && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline &&
           a.underline_style == b.underline_style && a.strikethrough == b.strikethrough &&
           a.dstrike == b.dstrike && same(a.tracking, b.tracking) &&
           same(a.baseline_shift, b.baseline_shift) && a.all_caps == b.all_caps &&
           a.small_caps == b.small_caps && same(a.scale_x, b.scale_x) && a.effect == b.effect &&
           a.name == b.name;
}

bool same(const richtext::NamedStyle& a, const richtext::NamedStyle& b) noexcept {
    return a.name == b.name && same(a.paragraph, b.paragraph) && same(a.run, b.run) &&
           a.based_on == b.based_on && a.next_style == b.next_style;
}

// ---- Page objects ------------------------------------------------------------------------------

// The measurements and layout are what relayout derives; they take no part.
bool same(const document::TextObject& a, const document::TextObject& b) noexcept {
    return a.seq == b.seq && a.blend == b.blend && same(a.opacity, b.opacity) &&
           same(a.xform, b.xform) && same(a.shadow, b.shadow) && same(a.path, b.path) &&
           same(a.content, b.content);
}

namespace {

// Identity first: snapshots share the bytes, so an unchanged image never costs a byte compare.
bool same_blob(const std::shared_ptr<const std::vector<std::uint8_t>>& a,
               const std::shared_ptr<const std::vector<std::uint8_t>>& b) noexcept {
    if (a == b) return true;
    if (!a || !b || a->size() != b->size()) return false;
    return a->empty() || std::memcmp(a->data(), b->data(), a->size()) == 0;
}

}  // namespace

// The decoded pixels (and their renderer id) are derived from the data.
bool same(const document::ImageObject& a, const document::ImageObject& b) noexcept {
    return a.seq == b.seq && a.blend == b.blend && same(a.opacity, b.opacity) &&
           same(a.xform, b.xform) && same(a.shadow, b.shadow) && same(a.border, b.border) &&
           a.ext == b.ext && same_blob(a.data, b.data);
}

bool same(const document::FrameKind& a, const document::FrameKind& b) noexcept {
    using K = document::FrameKind;
    if (a.kind.index() != b.kind.index()) return false;
    if (const auto* x = std::get_if<K::Box>(&a.kind))
        return same(x->width, std::get<K::Box>(b.kind).width);
    if (const auto* x = std::get_if<K::Page>(&a.kind))
        return same(x->width, std::get<K::Page>(b.kind).width);
    return same(std::get<K::Shape>(a.kind).path, std::get<K::Shape>(b.kind).path);
}

bool same(const document::TextFrame& a, const document::TextFrame& b) noexcept {
    return a.role == b.role && a.valign == b.valign && a.columns == b.columns &&
           a.auto_grow_top == b.auto_grow_top && a.auto_grow_bottom == b.auto_grow_bottom &&
           a.note_area == b.note_area && same(a.inset, b.inset) &&
           same(a.column_gap, b.column_gap) && same(a.height, b.height) &&
           same(a.border, b.border) && same(a.background, b.background) && same(a.kind, b.kind);
}

bool same(const document::TocLevel& a, const document::TocLevel& b) noexcept {
    return a.heading_style == b.heading_style && a.entry_style == b.entry_style;
}

bool same(const document::TocConfig& a, const document::TocConfig& b) noexcept {
    return same(a.levels, b.levels);
}

// The layout cache, the editing mark and the flow's run-time state take no part.
bool same(const document::ParagraphText& a, const document::ParagraphText& b) noexcept {
    return a.seq == b.seq && a.id == b.id && a.flow == b.flow && a.next == b.next &&
           a.blend == b.blend && same(a.opacity, b.opacity) && same(a.xform, b.xform) &&
           same(a.shadow, b.shadow) && same(a.frame, b.frame) && same(a.toc, b.toc) &&
           same(a.content, b.content);
}

bool same(const document::Group& a, const document::Group& b) noexcept {
    return a.seq == b.seq && a.wrap == b.wrap && a.wrap_box == b.wrap_box && a.blend == b.blend &&
           same(a.opacity, b.opacity) && same(a.wrap_margins, b.wrap_margins) &&
           same(a.shadow, b.shadow) && same(a.clip, b.clip) && same(a.children, b.children);
}

// The layout cache takes no part.
bool same(const document::TableCell& a, const document::TableCell& b) noexcept {
    return a.col_span == b.col_span && a.row_span == b.row_span && a.valign == b.valign &&
           same(a.bg, b.bg) && same(a.content, b.content);
}

// row_heights is derived: relayout_cells recomputes it whole.
bool same(const document::TableObject& a, const document::TableObject& b) noexcept {
    return a.seq == b.seq && a.blend == b.blend && same(a.opacity, b.opacity) &&
           same(a.xform, b.xform) && same(a.inset, b.inset) && same(a.shadow, b.shadow) &&
           same(a.internal, b.internal) && same(a.internal_h, b.internal_h) &&
           same(a.internal_v, b.internal_v) && same(a.external, b.external) &&
           same(a.col_widths, b.col_widths) && same(a.row_min, b.row_min) && same(a.cells, b.cells);
}

bool same(const document::Object& a, const document::Object& b) noexcept {
    if (a.kind.index() != b.kind.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            return same(x, std::get<T>(b.kind));
        },
        a.kind);
}

bool same(const document::Guide& a, const document::Guide& b) noexcept {
    return a.vertical == b.vertical && same(a.pos, b.pos);
}

// ---- The page ----------------------------------------------------------------------------------

bool edited_eq(const document::Document& a, const document::Document& b) noexcept {
    return same(a.objects, b.objects) && same(a.guides, b.guides) &&
           same(a.background, b.background) && a.page_size == b.page_size &&
           same(a.page_custom, b.page_custom) && a.body_text == b.body_text &&
           same(a.body_template, b.body_template) && a.orientation == b.orientation &&
           a.master == b.master && a.wrap_objects == b.wrap_objects &&
           a.body_no_wrap == b.body_no_wrap && a.body_wrap_box == b.body_wrap_box &&
           same(a.body_wrap_margin, b.body_wrap_margin) && a.wrap_loose == b.wrap_loose &&
           a.kerning == b.kerning && same(a.brushes, b.brushes) &&
           same(a.named_styles, b.named_styles) &&
           // The very same shared blobs: a new blob with equal bytes is a change.
           a.embedded_fonts == b.embedded_fonts;
}

}  // namespace history
