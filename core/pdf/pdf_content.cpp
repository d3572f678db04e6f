// Page content: objects with their shadows and object states, paths (fills, gradients, strokes,
// brushes, arrowheads), images, groups and tables.
#include "pdf/pdf_content.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "model/brush.h"
#include "model/document_object.h"
#include "render/scene_build.h"
#include "text/laid_out.h"
#include "text/text_path.h"
#include "text/text.h"

namespace pdf_io {

using geom::Affine;
using geom::BezPath;
using geom::Point;

namespace {

using detail::f32;
using detail::rgb;
using detail::line_style;

// The model's cap and join codes (0 round, 1 butt or miter, 2 square or bevel; anything else
// round, as the screen draws them) as PDF's.
float pdf_cap(std::uint8_t code) { return code == 1 ? 0.0f : code == 2 ? 2.0f : 1.0f; }
float pdf_join(std::uint8_t code) { return code == 1 ? 0.0f : code == 2 ? 2.0f : 1.0f; }


// Tells whether a path draws anything beyond moves and closes, so that an empty silhouette writes
// no shadow operators.
bool has_segments(const BezPath& p) {
    return std::any_of(p.elements().begin(), p.elements().end(), [](const geom::PathEl& e) {
        return e.kind == geom::ElKind::LineTo || e.kind == geom::ElKind::QuadTo || e.kind == geom::ElKind::CurveTo;
    });
}

// Each kind of object in the variant must have a `shadow` member for this to compile. The
// reference points into `obj` and lives no longer than it.
const std::optional<document::Shadow>& shadow_of(const document::Object& obj) {
    return std::visit([](const auto& o) -> const std::optional<document::Shadow>& { return o.shadow; }, obj.kind);
}

// Fills the object's silhouette, moved by the shadow's offset, then imitates blur by stroking the
// same outline four times at growing widths. PDF has no blur operator, so the soft edge is built
// from these overlapping translucent strokes.
void draw_shadow(DrawContext& ctx, const document::Object& obj, const document::Shadow& sh) {
    BezPath outline = scene_build::shadow_silhouette(obj);
    if (!has_segments(outline)) return;
    outline.apply_affine(Affine::translate(sh.dx, sh.dy));
    const float a = clamp_alpha(sh.color.a);
    const auto c = rgb_of(sh.color);
    auto& out = ctx.out;
    // The shadow is drawn before the object's own state is set, so its alpha is multiplied by the
    // inherited factor only. The 0 completes the key the state was stored under.
    auto state = [&](float alpha) {
        if (auto it = ctx.states.find({alpha_key(alpha * ctx.inherited), 0}); it != ctx.states.end())
            out.name_op(it->second.name, "gs");
    };
    out.op("q");
    state(a);
    rgb(out, "rg", c);
    emit_path(out, outline);
    out.op("f").op("Q");
    const double beta = std::max(sh.blur, 0.0);
    // Blur too small to see leaves just the hard silhouette; the negated test also stops on NaN.
    if (!(beta > 0.05)) return;
    // Round ends and joins, as the screen's soft edges.
    rgb(out, "RG", c);
    // Set outside the q and Q pairs below, so that colour, caps and joins hold for all four
    // strokes.
    out.op("J", {1}).op("j", {1});
    for (int i = 1; i <= 4; ++i) {
        out.op("q");
        state(shadow_edge_alpha(a, i));
        // A stroke is centred on the outline, hence the factor 2: with a blur of 4 the widths are
        // 2, 4, 6 and 8, reaching 1, 2, 3 and 4 points outwards.
        out.op("w", {f32(i * 0.25 * beta * 2)});
        emit_path(out, outline);
        out.op("S").op("Q");
    }
}

void draw_image(DrawContext& ctx, const document::ImageObject& img) {
    auto& out = ctx.out;
    // This branch returns without moving the image cursor, so the image list must hold no entry
    // for such a picture. Otherwise every later image on the page would show its neighbour's
    // pixels.
    if (!has_pixels(img)) {
        // A picture this build cannot decode keeps its place as the screen's grey box.
        if (img.image.width == 0 || img.image.height == 0) return;
        const vg::Color grey = scene_build::kUndecodedImage;
        rgb(out, "rg", {grey.r, grey.g, grey.b});
        emit_path(out, geom::rect_path({0, 0, double(img.image.width), double(img.image.height)}), img.xform);
        out.op("f");
        return;
    }
    // The images were collected in drawing order; a cursor past the list cannot occur.
    if (ctx.image_cursor >= ctx.images.size()) return;
    const Img& e = ctx.images[ctx.image_cursor++];
    const std::optional<BezPath> border = img.border ? img.border_path() : std::nullopt;
    out.op("q");
    // The rounded clip is written before the "cm" because the border path is already in page
    // space, while the image matrix applies to what follows it.
    if (border && img.border->corner > 1e-6) {
        emit_path(out, *border);
        out.op("W").op("n");
    }
    out.op("cm", e.matrix);
    out.name_op(e.name, "Do").op("Q");
    // The border is stroked after the "Q", free of the image matrix and the clip. Inside the clip,
    // the outer half of its width would be cut off.
    if (border && img.border->width > 1e-6) {
        out.op("q");
        rgb(out, "RG", rgb_of(img.border->color));
        line_style(out, scene_build::border_stroke(img.border->style, img.border->width), 1.0);
        emit_path(out, *border);
        out.op("S").op("Q");
    }
}

// Draws the children within the group's clip, if it has one. `factor` becomes the inherited alpha
// meanwhile, so the children look up their states under the same product the collectors used.
void draw_group(DrawContext& ctx, const document::Group& g, float factor) {
    auto& out = ctx.out;
    out.op("q");
    if (g.clip) {
        emit_path(out, g.clip->to_bez());
        out.op("W").op("n");
    }
    const float saved = ctx.inherited;
    ctx.inherited = factor;
    for (const document::Object& child : g.children) {
        const auto* frame = child.get_if<document::ParagraphText>();
        if (g.wrap && frame) {
            // The frames of a text-wrap group are drawn bare: no shadow, no state of their own.
            if (auto laid = frame_layout(*frame, ctx.fonts, ctx.embedded)) draw_paragraph_laid(ctx, *frame, *laid, factor);
        } else {
            draw_object(ctx, child);
        }
    }
    // Restored so that objects drawn after the group do not take on its alpha.
    ctx.inherited = saved;
    out.op("Q");
}

// Maps the end points itself rather than through a "cm", which would also scale and skew the pen.
// Each segment is a path of its own, so a dash pattern starts afresh on it.
void segment(pdf_writer::Content& out, const Affine& t, Point a, Point b) {
    const Point p = t.apply(a), q = t.apply(b);
    out.op("m", {f32(p.x), f32(p.y)}).op("l", {f32(q.x), f32(q.y)}).op("S");
}

// Paints cell backgrounds and text first, then the inner lines, then the outer frame, so that
// borders lie over the backgrounds. Cell text comes from the layout a cell already holds; none is
// made here.
void draw_table(DrawContext& ctx, const document::TableObject& table, float factor) {
    auto& out = ctx.out;
    const Affine& t = table.xform;
    const std::vector<double> xs = table.col_x();
    const std::vector<double> ys = table.row_y();
    scene_build::each_drawn_cell(table, [&](std::size_t r, std::size_t c, const document::TableCell& cell,
                                            const geom::Rect& area) {
        if (cell.bg) {
            // A gradient background shows its start colour.
            rgb(out, "rg", rgb_of(cell.bg->gradient_stops()[0].color));
            emit_path(out, geom::rect_path(area), t);
            out.op("f");
        }
        if (cell.layout)
            if (const auto m = scene_build::cell_text_transform(table, r, c))
                draw_laid(ctx, cell.layout->lines, t * *m, factor);
    });
    // Rows without a height are left out, because the line loops read the row edge at r + 1.
    const std::size_t rows = std::min(table.rows(), table.row_heights.size());
    const std::size_t cols = table.cols();

    // Line widths do not pass through `t`, so they are scaled by the square root of its area
    // factor. Doubling both sides gives a determinant of 4 and a scale of 2; stretching only one
    // side by 4 gives 2 as well.
    const double scale = std::sqrt(std::abs(t.determinant()));
    auto lines = [&](const document::FrameBorder& b, bool vertical) {
        if (!(b.width > 1e-6)) return;
        // Inner lines need a neighbour on each side: at least two columns for vertical ones, two
        // rows for horizontal ones.
        if (vertical ? (cols < 2 || rows < 1) : (rows < 2 || cols < 1)) return;
        out.op("q");
        rgb(out, "RG", rgb_of(b.color));
        line_style(out, scene_build::border_stroke(b.style, b.width), scale);
        if (vertical) {
            // Two neighbours with the same anchor belong to one merged cell, and no line may cross
            // it. If columns 0 and 1 are merged in row 0 only, the line at xs[1] is skipped in row
            // 0 and drawn in the other rows.
            for (std::size_t c = 1; c < cols; ++c)
                for (std::size_t r = 0; r < rows; ++r)
                    if (table.anchor_of(r, c - 1) != table.anchor_of(r, c))
                        segment(out, t, {xs[c], ys[r]}, {xs[c], ys[r + 1]});
        } else {
            for (std::size_t r = 1; r < rows; ++r)
                for (std::size_t c = 0; c < cols; ++c)
                    if (table.anchor_of(r - 1, c) != table.anchor_of(r, c))
                        segment(out, t, {xs[c], ys[r]}, {xs[c + 1], ys[r]});
        }
        out.op("Q");
    };
    // Each direction may have its own border; without one it uses the shared internal border.
    lines(table.internal_v ? *table.internal_v : table.internal, true);
    lines(table.internal_h ? *table.internal_h : table.internal, false);

    const document::FrameBorder& ext = table.external;
    if (ext.width > 1e-6 && !xs.empty() && !ys.empty()) {
        const double w = xs.back(), h = ys.back();
        // The radius is limited to half the shorter side, so that opposite corners cannot overlap:
        // a corner of 30 on a 100 by 40 table becomes 20.
        const BezPath outline = ext.corner > 1e-6
                                    ? geom::rounded_rect({0, 0, w, h}, std::max(std::min({ext.corner, w / 2, h / 2}), 0.0), 0.1)
                                    : geom::rect_path({0, 0, w, h});
        out.op("q");
        rgb(out, "RG", rgb_of(ext.color));
        line_style(out, scene_build::border_stroke(ext.style, ext.width), scale);
        emit_path(out, outline, t);
        out.op("S").op("Q");
    }
}

}  // namespace

// Dashes set here are not reset, and a style without dashes writes no dash operator. The callers
// in this file therefore wrap the call in "q" and "Q", which also stops the width, cap and join
// from reaching later strokes.
void detail::line_style(pdf_writer::Content& out, const vg::Stroke& s, double scale) {
    out.op("w", {f32(s.width * scale)});
    out.op("J", {s.cap == vg::Cap::Butt ? 0.0f : s.cap == vg::Cap::Square ? 2.0f : 1.0f});
    out.op("j", {s.join == vg::Join::Miter ? 0.0f : s.join == vg::Join::Bevel ? 2.0f : 1.0f});
    if (!s.dashes.empty()) {
        std::vector<float> d;
        d.reserve(s.dashes.size());
        for (double v : s.dashes) d.push_back(f32(v * scale));
        out.dash(d, 0);
    }
}

void gs_alpha(DrawContext& ctx, bool stroke, float alpha) {
    if (auto it = ctx.alphas.find({stroke, alpha_key(alpha)}); it != ctx.alphas.end())
        ctx.out.name_op(it->second.name, "gs");
}

// Writes construction operators only; the caller adds the painting or clipping operator. `cur` and
// `start` stay in the path's own space and points are mapped just before writing, which is exact
// because an affine map of a Bézier curve is the curve of the mapped points.
void emit_path(pdf_writer::Content& out, const BezPath& path, const Affine& t) {
    Point cur{}, start{};
    auto pt = [&](Point p) {
        const Point q = t.apply(p);
        return std::pair{f32(q.x), f32(q.y)};
    };
    for (const geom::PathEl& el : path.elements()) {
        switch (el.kind) {
            case geom::ElKind::MoveTo: {
                const auto [x, y] = pt(el.p[0]);
                out.op("m", {x, y});
                cur = start = el.p[0];
                break;
            }
            case geom::ElKind::LineTo: {
                const auto [x, y] = pt(el.p[0]);
                out.op("l", {x, y});
                cur = el.p[0];
                break;
            }
            case geom::ElKind::QuadTo: {
                // PDF has no quadratic operator. The equal cubic has its controls two thirds of
                // the way from each end to the quadratic control: from (0, 0) by (3, 3) to (6, 0),
                // they are (2, 2) and (4, 2).
                constexpr double k = 2.0 / 3.0;
                const Point q = el.p[0], end = el.p[1];
                const Point c1{cur.x + k * (q.x - cur.x), cur.y + k * (q.y - cur.y)};
                const Point c2{end.x + k * (q.x - end.x), end.y + k * (q.y - end.y)};
                const auto [x1, y1] = pt(c1);
                const auto [x2, y2] = pt(c2);
                const auto [x3, y3] = pt(end);
                out.op("c", {x1, y1, x2, y2, x3, y3});
                cur = end;
                break;
            }
            case geom::ElKind::CurveTo: {
                const auto [x1, y1] = pt(el.p[0]);
                const auto [x2, y2] = pt(el.p[1]);
                const auto [x3, y3] = pt(el.p[2]);
                out.op("c", {x1, y1, x2, y2, x3, y3});
                cur = el.p[2];
                break;
            }
            case geom::ElKind::ClosePath:
                out.op("h");
                // A closed subpath leaves the current point at its start.
                cur = start;
                break;
        }
    }
}

void emit_path(pdf_writer::Content& out, const BezPath& path) { emit_path(out, path, Affine::identity()); }

bool stroke_dashes(pdf_writer::Content& out, const document::VectorPath& path) {
    if (!path.dash || path.dash->empty()) return false;
    std::vector<float> d;
    d.reserve(path.dash->size());
    for (double v : *path.dash) d.push_back(f32(v));
    out.dash(d, 0);
    return true;
}

// The shadow comes first and outside the object's state, so the object's own alpha is not applied
// to it a second time. If the object needs no state, or its state is not in the map, it is drawn
// without a "q" pair.
void draw_object(DrawContext& ctx, const document::Object& obj) {
    if (const auto& sh = shadow_of(obj)) draw_shadow(ctx, obj, *sh);
    const float factor = inner_alpha(obj, ctx.inherited);
    if (const auto key = object_gs_key(obj, ctx.inherited)) {
        if (auto it = ctx.states.find(*key); it != ctx.states.end()) {
            ctx.out.op("q").name_op(it->second.name, "gs");
            draw_object_inner(ctx, obj, factor);
            ctx.out.op("Q");
            return;
        }
    }
    draw_object_inner(ctx, obj, factor);
}

void draw_object_inner(DrawContext& ctx, const document::Object& obj, float factor) {
    if (const auto* p = obj.get_if<document::VectorPath>()) {
        draw_path(ctx, *p, factor);
    } else if (const auto* img = obj.get_if<document::ImageObject>()) {
        draw_image(ctx, *img);
    } else if (const auto* f = obj.get_if<document::ParagraphText>()) {
        if (auto laid = frame_layout(*f, ctx.fonts, ctx.embedded)) draw_paragraph_laid(ctx, *f, *laid, factor);
    } else if (const auto* t = obj.get_if<document::TableObject>()) {
        draw_table(ctx, *t, factor);
    } else if (const auto* g = obj.get_if<document::Group>()) {
        draw_group(ctx, *g, factor);
    } else if (const auto* t = obj.get_if<document::TextObject>()) {
        draw_text_object(ctx, *t, factor);
    }
}

// A brush that is found draws the whole path and ends the call. Otherwise fill and stroke are
// painted, then the arrowheads on top. The outline is built once and written again for each
// painting step, since a painting operator uses up the current path.
void draw_path(DrawContext& ctx, const document::VectorPath& path, float factor) {
    auto& out = ctx.out;
    const float sa = clamp_alpha(path.stroke.a);
    const auto stroke_rgb = rgb_of(path.stroke);
    // Draws `body` under the alpha state of a translucent value.
    auto with_alpha = [&](bool stroke, float a, auto&& body) {
        // An opaque colour writes no state whatever `factor` is, and so stays under the state
        // already in force. A translucent one is looked up by the product: alpha 0.5 with factor
        // 0.8 uses the state for 0.4.
        if (!(a < kOpaque)) {
            body();
            return;
        }
        out.op("q");
        gs_alpha(ctx, stroke, a * factor);
        body();
        out.op("Q");
    };
    auto fill_shape = [&](const BezPath& shape) {
        with_alpha(false, sa, [&] {
            rgb(out, "rg", stroke_rgb);
            emit_path(out, shape);
            out.op("f");
        });
    };
    const BezPath geometry = path.to_bez();

    if (path.brush) {
        // A brush that is not found falls through to the ordinary fill and stroke, so the path
        // does not vanish.
        if (const auto def = brush::def(ctx.brushes, *path.brush)) {
            // The brush replaces the fill, the stroke and the arrowheads.
            if (std::holds_alternative<brush::Spray>(def->kind)) {
                if (auto shape = brush::spray_with(path, *def)) fill_shape(*shape);
            } else if (def->is_plain_round()) {
                with_alpha(true, sa, [&] {
                    rgb(out, "RG", stroke_rgb);
                    out.op("w", {f32(path.stroke_width)}).op("J", {1});
                    stroke_dashes(out, path);
                    emit_path(out, geometry);
                    // Dash and cap are put back by hand because an opaque stroke runs without "q"
                    // and "Q", and they would otherwise carry over to the next object.
                    out.op("S").dash({}, 0).op("J", {0});
                });
            } else if (auto shape = brush::outline_with(path, *def)) {
                fill_shape(*shape);
            }
            // Reached even when the brush yields no shape, in which case nothing is painted. A
            // gradient fill on a brushed path takes no entry from the gradient list, so the list
            // must not contain one for it.
            return;
        }
    }

    auto stroke_state = [&] {
        out.op("w", {f32(path.stroke_width)}).op("J", {pdf_cap(path.cap)}).op("j", {pdf_join(path.join)});
        return stroke_dashes(out, path);
    };
    // Returns to PDF's defaults, a solid line with butt caps and miter joins, for the same reason
    // as in the plain round brush. The width is left, as each stroke sets its own.
    auto stroke_reset = [&](bool dashed) {
        if (dashed) out.dash({}, 0);
        out.op("J", {0}).op("j", {0});
    };
    // Null both for a path without a fill and for a gradient fill; the else branch below tells
    // them apart.
    const auto* solid = path.fill ? std::get_if<document::FillStyle::Solid>(&path.fill->kind) : nullptr;
    if (solid) {
        const float fa = clamp_alpha(solid->color.a);
        if (path.stroke_on) {
            // "B" fills and strokes in one operator, so both alphas must be in force together,
            // within a single "q" pair. Fill and stroke alpha have separate states, and only the
            // translucent one is set.
            const bool wrap = fa < kOpaque || sa < kOpaque;
            if (wrap) out.op("q");
            if (fa < kOpaque) gs_alpha(ctx, false, fa * factor);
            if (sa < kOpaque) gs_alpha(ctx, true, sa * factor);
            rgb(out, "rg", rgb_of(solid->color));
            rgb(out, "RG", stroke_rgb);
            const bool dashed = stroke_state();
            emit_path(out, geometry);
            out.op(path.even_odd ? "B*" : "B");
            stroke_reset(dashed);
            if (wrap) out.op("Q");
        } else {
            with_alpha(false, fa, [&] {
                rgb(out, "rg", rgb_of(solid->color));
                emit_path(out, geometry);
                out.op(path.even_odd ? "f*" : "f");
            });
        }
    } else {
        // The cursor moves once for each gradient fill, so paths must be drawn in the order the
        // list was built. With the list used up, the fill is skipped and the stroke still drawn.
        if (path.fill && ctx.gradient_cursor < ctx.gradients.size()) {
            const Grad& g = ctx.gradients[ctx.gradient_cursor++];
            // "sh" paints the whole clip area, so the path serves as the clip. The closing "Q"
            // lifts it before the stroke, whose outer half would otherwise be lost.
            out.op("q");
            emit_path(out, geometry);
            // The even-odd rule keeps the holes of compound paths, as the solid fill's "f*" does.
            out.op(path.even_odd ? "W*" : "W").op("n").name_op(g.name, "sh").op("Q");
        }
        if (path.stroke_on)
            with_alpha(true, sa, [&] {
                rgb(out, "RG", stroke_rgb);
                const bool dashed = stroke_state();
                emit_path(out, geometry);
                out.op("S");
                stroke_reset(dashed);
            });
    }
    // Arrowheads are closed shapes filled with the stroke's colour and alpha, so dashes and line
    // width do not affect how they are painted.
    for (const BezPath& head : path.arrowheads()) fill_shape(head);
}

}  // namespace pdf_io
