// Paragraph frame drawing: background, border, the clip of a fixed-height frame, paragraph
// background bands, the text and, while editing, the faded overflow.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/document_object.h"
#include "render/scene_build.h"
#include "text/laid_out.h"
#include "text/richtext.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using geom::Rect;

// Paints a paragraph frame from back to front: background, border, paragraph bands, then text.
// draw_paragraph drives it and needs the frame's stored layout; without one it draws nothing.
// Border, bands and text go through the view combined with the frame's transform, while the
// background polygon is moved to page space first. A fixed-height frame wraps bands and text in a
// clip layer, which must be popped before the faded overflow gets its own. para_bands works in
// text coordinates, so its result is only right under the same matrix as the text.
BezPath frame_border_outline(const document::FrameBorder& border, const std::array<Point, 4>& corners) {
    const Point origin = corners[0];
    const Point size = corners[2] - corners[0];
    BezPath outline;
    if (border.corner > 1e-6) {
        const Rect r = Rect::from_points(origin, corners[2]);
        const double half_short = std::min(r.width(), r.height()) / 2;
        // The radius can't pass half of either side, and a negative size gives 0 instead of a
        // negative radius. For a 100 by 40 frame with corner 30, min(30, 50, 20) gives 20, so the
        // short sides become half circles.
        const double radius =
            std::min(std::max(std::min({border.corner, size.x / 2, size.y / 2}), 0.0), half_short);
        outline = geom::rounded_rect(r, radius, 0.1);
    } else {
        outline.move_to(origin);
        outline.line_to({origin.x + size.x, origin.y});
        outline.line_to({origin.x + size.x, origin.y + size.y});
        outline.line_to({origin.x, origin.y + size.y});
        outline.close_path();
    }
    return outline;
}

namespace {

// Fixed height: the frame neither grows nor shrinks with its text, so its text is cut at its
// bottom edge.
bool fixed_height(const document::TextFrame& f) {
    return f.height && !f.auto_grow_top && !f.auto_grow_bottom;
}

void draw_background(vg::Scene& scene, const document::ParagraphText& frame,
                     const std::array<Point, 4>& corners, const Affine& view) {
    // The corners are mapped by the frame's transform here and the view is handed on separately,
    // so the polygon and its bounding box are in the same space when the fill is placed.
    BezPath poly;
    poly.move_to(frame.xform.apply(corners[0]));
    for (int i = 1; i < 4; ++i) poly.line_to(frame.xform.apply(corners[i]));
    poly.close_path();
    if (const auto bbox = geom::bounding_box(poly))
        fill_shape_ruled(scene, *frame.frame.background, view, poly, *bbox, vg::FillRule::NonZero);
}

void draw_border(vg::Scene& scene, const document::FrameBorder& border,
                 const std::array<Point, 4>& corners, const Affine& t) {
    scene.stroke(border_stroke(border.style, border.width), t, col(border.color), std::nullopt,
                 frame_border_outline(border, corners));
}

}  // namespace

void draw_paragraph(vg::Scene& scene, const document::ParagraphText& frame,
                    const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                    const Affine& view) {
    if (!frame.layout) return;
    const text_layout::LaidOut& laid = *frame.layout;
    const document::TextFrame& f = frame.frame;
    const bool body = f.kind.is_page();
    const Affine t = view * frame.xform;
    // The body frame of a page gets neither background nor border, even if its frame data carries
    // them.
    if (!body && (f.background || f.border)) {
        const std::array<Point, 4> corners = frame.local_corners();
        if (f.background) draw_background(scene, frame, corners, view);
        if (f.border) draw_border(scene, *f.border, corners, t);
    }
    const bool clip = fixed_height(f);
    // This layer stays open over the bands and the first text pass. The return for unclipped
    // frames below comes before pop_layer, so pushes and pops stay paired.
    if (clip) scene.push_layer_rect(vg::BlendMode::Normal, 1.0f, t, {0, 0, f.width(), *f.height});
    // Text coordinates start inside the inset on both axes, moved down further by content_dy.
    const Affine m = t * Affine::translate(f.inset, f.inset + frame.content_dy());
    // Bands are filled before the text is drawn, otherwise they would cover the glyphs.
    for (const Band& b : para_bands(frame.content, laid, f.inset))
        fill_shape_ruled(scene, b.fill, m, Rect{b.x0, b.y0, b.x1, b.y1});
    draw_laid_full(scene, laid.lines, m, fonts, embedded, std::nullopt);
    if (!clip) return;
    scene.pop_layer();
    // While the frame is edited, text running past its bottom shows faded below it.
    const double total = 2 * f.inset + laid.height;
    // One unit of slack keeps a tiny overrun from showing. With height 100, inset 4 and text 95
    // high, total is 103, which is over 101, so the overflow is drawn.
    if (frame.editing && total > *f.height + 1) {
        // The clip starts where the first one ended, so the whole text can be drawn again and only
        // the part below the frame appears, at 0.4 opacity. Bands aren't repeated there.
        scene.push_layer_rect(vg::BlendMode::Normal, 0.4f, t,
                         {0, *f.height, f.width(), total + 2});
        draw_laid_full(scene, laid.lines, m, fonts, embedded, std::nullopt);
        scene.pop_layer();
    }
}

// Joins neighbouring lines with equal fills into one band, so the gaps between them are covered
// too. Bands come out in line order and can't share a line.
std::vector<Band> para_bands(const richtext::RichText& text, const text_layout::LaidOut& layout,
                             double inset) {
    std::vector<Band> out;
    const auto& paras = text.paragraphs;
    const bool any = std::any_of(paras.begin(), paras.end(),
                                 [](const richtext::Paragraph& p) { return p.style.background.has_value(); });
    if (!any || layout.lines.empty()) return out;
    // The background of a line's paragraph; none when the index is out of range.
    auto background = [&](const text_layout::LineRef& line) -> const std::optional<document::FillStyle>* {
        if (line.paragraph() >= paras.size()) return nullptr;
        return &paras[line.paragraph()].style.background;
    };
    const auto& lines = layout.lines;
    std::size_t i = 0;
    while (i < lines.size()) {
        const auto* bg = background(lines[i]);
        if (!bg || !*bg) {
            ++i;
            continue;
        }
        const document::FillStyle& fill = **bg;
        double top = std::numeric_limits<double>::infinity();
        double bottom = -std::numeric_limits<double>::infinity();
        std::size_t j = i;
        // The first line is taken before any test, so j always ends beyond i and the outer loop
        // moves on.
        do {
            top = std::min(top, lines[j].top());
            bottom = std::max(bottom, lines[j].bottom());
            ++j;
        } while (j < lines.size() && [&] {
            // Fills are compared by value, not by paragraph: two adjacent paragraphs with the same
            // background share one band, while a line without a background ends it.
            const auto* next = background(lines[j]);
            return next && *next && **next == fill;
        }());
        // The negative start cancels the inset in the drawing matrix. With inset 4 and layout
        // width 192 the band runs from -4 to 196, which lands on 0 to 200 in the frame.
        out.push_back({-inset, top, layout.width + inset, bottom, fill});
        i = j;
    }
    return out;
}

}  // namespace scene_build
