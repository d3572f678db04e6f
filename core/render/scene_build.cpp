// Object drawing: shadows, opacity and blend layers, paths, images and groups; the fill routine
// and the border stroke shared by frames, images and tables; transform handles.
#include "render/scene_build.h"

#include <algorithm>
#include <cmath>

#include "model/brush.h"
#include "model/document_object.h"
#include "model/document_path.h"
#include "model/path_outline.h"
#include "render/scene_build_detail.h"

namespace scene_build {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using geom::Rect;

namespace {

using detail::round_stroke;
constexpr vg::Color kHandleFill = detail::kWhite;
constexpr vg::Color kHandleBlue = detail::kSelectionBlue;

// The path model's codes; anything outside 0..2 draws round.
vg::Cap cap_of(std::uint8_t code) {
    return code == 1 ? vg::Cap::Butt : code == 2 ? vg::Cap::Square : vg::Cap::Round;
}
// Of the three joins only Miter spikes past half the stroke width, so path_drawn_bounds tests for
// this same code 1.
vg::Join join_of(std::uint8_t code) {
    return code == 1 ? vg::Join::Miter : code == 2 ? vg::Join::Bevel : vg::Join::Round;
}

// Codes 0 to 5 are cast directly, so the model's numbering must match the order of vg::BlendMode.
// A higher code blends as Normal, yet draw_object still opens a layer for it because it tests the
// raw code against 0.
vg::BlendMode blend_of(std::uint8_t code) {
    return code <= 5 ? static_cast<vg::BlendMode>(code) : vg::BlendMode::Normal;
}

// The largest factor by which the transform stretches a length (its largest singular value).
double stretch(const Affine& t) {
    // With singular values p and q, sum is p² + q² and det is ±p·q, so p² is the larger root of x²
    // − sum·x + det². Scaling by 3 and 2 gives sum 13, det 6, disc 169 − 144 = 25, and the square
    // root of (13 + 5) / 2 is 3.
    const double sum = t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d;
    const double det = t.determinant();
    // Under a uniform scale the two terms are equal and rounding can leave a tiny negative
    // difference; the clamp keeps the square root from returning NaN.
    const double disc = std::max(sum * sum - 4.0 * det * det, 0.0);
    return std::sqrt((sum + std::sqrt(disc)) / 2.0);
}

// Half a stroke's width, made 0 when the width draws nothing or is not a number.
double half_width(double width) { return width > 0 && std::isfinite(width) ? width / 2 : 0.0; }

// An empty optional leaves r as it was, so callers can pass the bounds of an outline that may have
// none.
void unite(Rect& r, const std::optional<Rect>& o) {
    if (o) r = r.united(*o);
}

// The image's pixel rectangle on the page.
BezPath image_outline(const document::ImageObject& img) {
    BezPath p = geom::rect_path({0, 0, double(img.image.width), double(img.image.height)});
    p.apply_affine(img.xform);
    return p;
}

// The lambda spells out its reference return type because plain auto would copy the optional, and
// the reference returned here would then refer to a dead temporary. Each kind of object must have
// a shadow member for this to compile.
const std::optional<document::Shadow>& shadow_of(const document::Object& obj) {
    return std::visit([](const auto& o) -> const std::optional<document::Shadow>& { return o.shadow; },
                      obj.kind);
}

// Fills the silhouette once in the shadow colour, then imitates blur with four translucent strokes
// of growing width along the same outline.
void draw_shadow(vg::Scene& scene, const document::Object& obj, const document::Shadow& sh,
                 const Affine& view) {
    const BezPath silhouette = shadow_silhouette(obj);
    if (silhouette.empty()) return;
    // The offset is applied before the view, so it is measured in page units and scales and turns
    // with the page.
    const Affine t = view * Affine::translate(sh.dx, sh.dy);
    const vg::Color c = col(sh.color);
    scene.fill(vg::FillRule::NonZero, t, c, std::nullopt, silhouette);
    const double b = std::max(sh.blur, 0.0);
    // Written as a negated comparison so that a NaN blur, which std::max passes through, also
    // stops here with just the hard shadow.
    if (!(b > 0.05)) return;
    for (int k = 1; k <= 4; ++k) {
        vg::Color halo = c;
        // The halo alpha falls from 0.36 of the shadow's alpha at k = 1 to 0.09 at k = 4. The
        // strokes overlap, so the shadow is densest near the outline and fades outwards.
        halo.a = float((1.0 - k / 5.0) * c.a * 0.45);
        // Half of a stroke lies outside the outline: a blur of 8 gives widths 4, 8, 12 and 16,
        // reaching 2, 4, 6 and 8. The widest therefore reaches exactly the blur, which is the
        // amount shadow_bounds adds.
        scene.stroke(round_stroke(k * 0.5 * b), t, halo, std::nullopt, silhouette);
    }
}

// The area a shadow covers: the silhouette (within what the body covers) moved by the offset
// and grown by the widest halo stroke.
std::optional<Rect> shadow_bounds(const document::Object& obj, const Rect& body) {
    const auto& sh = shadow_of(obj);
    // A non-finite offset gives no area at all, so it cannot spoil the union of a group's bounds
    // in drawn_bounds.
    if (!sh || !std::isfinite(sh->dx) || !std::isfinite(sh->dy)) return std::nullopt;
    Rect r{body.x0 + sh->dx, body.y0 + sh->dy, body.x1 + sh->dx, body.y1 + sh->dy};
    const double b = std::max(sh->blur, 0.0);
    if (b > 0.05 && std::isfinite(b)) r = r.inflated(b, b);
    return r;
}

// Follows the same branches as draw_path, in the same order. A change to what one of them draws or
// skips must be made in the other, or layers will cut strokes or cover too much.
Rect path_drawn_bounds(const document::VectorPath& p, const Rect& box,
                       std::span<const brush::BrushDef> brushes) {
    Rect r = box;
    if (p.brush) {
        // A brush that cannot be found falls through to the ordinary stroke and arrowheads, as it
        // does when drawn.
        if (const auto def = brush::def(brushes, *p.brush)) {
            if (def->is_plain_round()) {
                const double h = half_width(p.stroke_width);
                // Returns without looking at stroke_on or the arrowheads, since a brush replaces
                // both.
                return r.inflated(h, h);
            }
            const bool spray = std::holds_alternative<brush::Spray>(def->kind);
            const auto outline = spray ? brush::spray_with(p, *def) : brush::outline_with(p, *def);
            if (outline) unite(r, geom::bounding_box(*outline));
            return r;
        }
    }
    if (p.stroke_on) {
        // A mitre reaches out to the miter limit (4) times half the width; a square cap's
        // corner √2 times.
        const double h = half_width(p.stroke_width);
        // The larger factor wins. A stroke 10 wide has h = 5, so mitred joins grow the box by 20,
        // while round joins with square caps grow it by about 7.07.
        const double factor = std::max(p.join == 1 ? 4.0 : 1.0, p.cap == 2 ? std::sqrt(2.0) : 1.0);
        r = r.inflated(h * factor, h * factor);
    }
    // Outside the stroke_on test because draw_path fills the arrowheads even when the stroke is
    // off.
    for (const BezPath& head : p.arrowheads()) unite(r, geom::bounding_box(head));
    return r;
}

// Uses the same 0.1 floor as border_stroke, so a border 0.02 wide is measured as the 0.05 it
// really reaches on either side.
double border_reach(const document::FrameBorder& b) { return half_width(std::max(b.width, 0.1)); }

}  // namespace

BezPath shadow_silhouette(const document::Object& obj) {
    if (const auto* p = obj.get_if<document::VectorPath>()) return document::path_shadow_silhouette(*p);
    if (const auto* img = obj.get_if<document::ImageObject>()) {
        // The border outline takes precedence over the pixel rectangle, so a picture with rounded
        // corners casts a rounded shadow.
        if (auto border = img->border_path()) return std::move(*border);
        return image_outline(*img);
    }
    return geom::rect_path(obj.bbox());
}

vg::Color col(const color::Hsva& c) {
    const auto b = c.to_srgba_unmultiplied();
    return vg::Color::rgb8(b[0], b[1], b[2], b[3]);
}

// ---- Bounds ---------------------------------------------------------------------------------

Rect drawn_bounds(const document::Object& obj, std::span<const brush::BrushDef> brushes) {
    const Rect box = obj.bbox();
    if (const auto* p = obj.get_if<document::VectorPath>()) return path_drawn_bounds(*p, box, brushes);
    if (const auto* img = obj.get_if<document::ImageObject>()) {
        // The same threshold as in draw_image: a thinner border is not stroked and adds nothing to
        // the bounds.
        if (img->border && img->border->width > 1e-6) {
            const double h = border_reach(*img->border);
            return box.inflated(h, h);
        }
        return box;
    }
    if (const auto* f = obj.get_if<document::ParagraphText>()) {
        if (f->frame.border && !f->frame.kind.is_page()) {
            // The border outline is in frame space, so the frame's transform also scales its
            // reach: a border 2 wide in a frame enlarged 3 times reaches 3. An image's border is
            // stroked in page space and needs no such factor.
            const double h = border_reach(*f->frame.border) * stretch(f->xform);
            return box.inflated(h, h);
        }
        return box;
    }
    if (const auto* t = obj.get_if<document::TableObject>()) {
        // One reach serves all four sides: the widest of the inner borders, their horizontal and
        // vertical overrides and the outer border.
        double h = 0;
        for (const document::FrameBorder* b :
             {&t->internal, t->internal_h ? &*t->internal_h : nullptr,
              t->internal_v ? &*t->internal_v : nullptr, &t->external})
            if (b && b->width > 1e-6) h = std::max(h, border_reach(*b));
        h *= stretch(t->xform);
        return box.inflated(h, h);
    }
    if (const auto* t = obj.get_if<document::TextObject>()) {
        // Glyphs reach past the measured box: slanted, emboldened or shadowed, and on a path up
        // to a glyph beyond its ends; the largest size bounds all of it.
        double reach = 0;
        for (const richtext::Paragraph& p : t->content.paragraphs)
            for (const richtext::TextRun& r : p.runs)
                if (std::isfinite(r.size)) reach = std::max(reach, std::abs(r.size));
        return box.inflated(reach, reach);
    }
    if (const auto* g = obj.get_if<document::Group>()) {
        // Children are drawn (with their shadows) inside the group's layer; a clip path
        // bounds them all.
        if (g->clip || g->children.empty()) return box;
        // Starts empty so that the first child sets the rectangle; a zero rectangle would pull the
        // page origin into the union.
        std::optional<Rect> r;
        for (const document::Object& child : g->children) {
            // Nested groups recurse here. The child's shadow is added separately because
            // drawn_bounds covers the body alone.
            const Rect body = drawn_bounds(child, brushes);
            r = r ? r->united(body) : body;
            unite(*r, shadow_bounds(child, body));
        }
        return *r;
    }
    return box;
}

// ---- Objects --------------------------------------------------------------------------------

void draw_object(vg::Scene& scene, const document::Object& obj, const text::FontLibrary& fonts,
                 std::span<const text::FontData> embedded, const Affine& view,
                 std::span<const brush::BrushDef> brushes) {
    // Drawn before the layer is pushed, so the object's own opacity and blend mode do not affect
    // its shadow, and the layer's clip need not cover it.
    if (const auto& sh = shadow_of(obj)) draw_shadow(scene, obj, *sh, view);
    const float opacity = obj.opacity();
    const std::uint8_t blend = obj.blend();
    if (opacity >= 0.999f && blend == 0) {
        draw_object_inner(scene, obj, fonts, embedded, view, brushes);
        return;
    }
    // Computed just for objects that need a layer, since it may build brush outlines and walk
    // whole groups. The layer takes page coordinates together with the view.
    const Rect clip = drawn_bounds(obj, brushes).inflated(2, 2);
    scene.push_layer_rect(blend_of(blend), document::clamp_opacity(opacity), view, clip);
    draw_object_inner(scene, obj, fonts, embedded, view, brushes);
    scene.pop_layer();
}

namespace {

// A picture known to have no pixels keeps its place as a plain grey box of its size; one whose
// file is not decoded yet is left to the renderer, which decodes only what it draws (a photo
// drawn small at a fraction of its size) and draws the same box if the file fails.
void draw_pixels(vg::Scene& scene, const document::ImageObject& img, const Affine& t) {
    const vg::Pixels& px = img.image.rgba;
    // Emptiness is tested only once the pixels are ready; otherwise a picture still waiting to be
    // decoded would be mistaken for one without pixels.
    if (!px.none() && !(px.ready() && !px)) {
        scene.draw_image(img.image, t);
        return;
    }
    const Rect box{0, 0, double(img.image.width), double(img.image.height)};
    scene.fill_rect(vg::FillRule::NonZero, t, kUndecodedImage, std::nullopt, box);
}

void draw_image(vg::Scene& scene, const document::ImageObject& img, const Affine& view) {
    // Maps image pixels to the page and then to the device. The border outline is already in page
    // coordinates, so the clip and stroke below use the plain view.
    const Affine t = view * img.xform;
    const auto& border = img.border;
    if (!border) {
        draw_pixels(scene, img, t);
        return;
    }
    const std::optional<BezPath> outline = img.border_path();
    // Rounded corners need the pixels clipped to the outline. The layer is popped before the
    // border is stroked, or the clip would cut off the outer half of the border.
    if (border->corner > 1e-6) {
        scene.push_layer(vg::BlendMode::Normal, 1.0f, view, *outline);
        draw_pixels(scene, img, t);
        scene.pop_layer();
    } else {
        draw_pixels(scene, img, t);
    }
    if (border->width > 1e-6)
        scene.stroke(border_stroke(border->style, border->width), view, col(border->color),
                     std::nullopt, *outline);
}

void draw_group(vg::Scene& scene, const document::Group& g, const text::FontLibrary& fonts,
                std::span<const text::FontData> embedded, const Affine& view,
                std::span<const brush::BrushDef> brushes) {
    if (!g.clip) {
        for (const document::Object& child : g.children)
            draw_object(scene, child, fonts, embedded, view, brushes);
        return;
    }
    // The main contour keeps its own closed flag, while the subpaths are appended as closed.
    BezPath clip;
    document::append_contour(clip, g.clip->anchors, g.clip->closed);
    for (const auto& sub : g.clip->subpaths) document::append_contour(clip, sub, true);
    // Serves purely as a clip, at full opacity: draw_object has already opened a layer for the
    // group's own opacity and blend mode.
    scene.push_layer(vg::BlendMode::Normal, 1.0f, view, clip);
    for (const document::Object& child : g.children)
        draw_object(scene, child, fonts, embedded, view, brushes);
    scene.pop_layer();
}

}  // namespace

// Dispatches on the kind alone. Shadow, opacity and blending belong to draw_object, and a group's
// children go back through it to get their own.
void draw_object_inner(vg::Scene& scene, const document::Object& obj,
                       const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                       const Affine& view, std::span<const brush::BrushDef> brushes) {
    if (const auto* p = obj.get_if<document::VectorPath>()) {
        draw_path(scene, *p, view, brushes);
    } else if (const auto* img = obj.get_if<document::ImageObject>()) {
        draw_image(scene, *img, view);
    } else if (const auto* f = obj.get_if<document::ParagraphText>()) {
        draw_paragraph(scene, *f, fonts, embedded, view);
    } else if (const auto* t = obj.get_if<document::TableObject>()) {
        draw_table(scene, *t, fonts, embedded, view);
    } else if (const auto* g = obj.get_if<document::Group>()) {
        draw_group(scene, *g, fonts, embedded, view, brushes);
    } else if (const auto* t = obj.get_if<document::TextObject>()) {
        draw_text(scene, *t, false, 0, 0, 0, fonts, embedded, view);
    }
}

void draw_path(vg::Scene& scene, const document::VectorPath& path, const Affine& view,
               std::span<const brush::BrushDef> brushes) {
    // The scene copies the outline into a slot of its own: one kept buffer serves every path of
    // every frame.
    thread_local BezPath kept;
    // append_outline adds to what is there, so the previous path must be cleared first.
    kept.clear();
    document::append_outline(kept, path);
    const BezPath& bez = kept;
    if (path.fill) {
        // An outline without a bounding box, such as an empty one, skips the fill.
        if (const auto box = geom::bounding_box(bez))
            fill_shape_ruled(scene, *path.fill, view, bez, *box,
                             path.even_odd ? vg::FillRule::EvenOdd : vg::FillRule::NonZero);
    }
    const vg::Color stroke_color = col(path.stroke);
    if (path.brush) {
        if (const auto def = brush::def(brushes, *path.brush)) {
            // The brush replaces the stroke, switched on or not, and its arrowheads.
            if (def->is_plain_round()) {
                scene.stroke(round_stroke(path.stroke_width), view, stroke_color, std::nullopt, bez);
            } else {
                const bool spray = std::holds_alternative<brush::Spray>(def->kind);
                if (auto outline = spray ? brush::spray_with(path, *def) : brush::outline_with(path, *def))
                    scene.fill(vg::FillRule::NonZero, view, stroke_color, std::nullopt, *outline);
            }
            // Returns even when the brush yields no outline, so the ordinary stroke never stands
            // in for a brush that was found.
            return;
        }
    }
    if (path.stroke_on) {
        vg::Stroke s;
        s.width = path.stroke_width;
        s.join = join_of(path.join);
        s.cap = cap_of(path.cap);
        // path_drawn_bounds assumes this limit in its factor of 4.0; raise both together.
        s.miter_limit = 4.0;
        if (path.dash) s.dashes = *path.dash;
        scene.stroke(s, view, stroke_color, std::nullopt, bez);
    }
    for (const BezPath& head : path.arrowheads())
        scene.fill(vg::FillRule::NonZero, view, stroke_color, std::nullopt, head);
}

// ---- Fills and strokes ----------------------------------------------------------------------

vg::Stops gradient_stop_buf(const color::Hsva& start, const color::Hsva& end,
                            std::span<const document::GradStop> interior) {
    vg::Stops out;
    out.push({0.0f, col(start)});
    // Two places are held back for the start and end colours, so surplus interior stops are
    // dropped rather than the end colour.
    for (const document::GradStop& s : interior.first(std::min(interior.size(), vg::Stops::capacity - 2)))
        out.push({float(s.off), col(s.color)});
    out.push({1.0f, col(end)});
    return out;
}

void fill_shape_ruled(vg::Scene& scene, const document::FillStyle& fill, const Affine& transform,
                      const BezPath& shape, const Rect& bbox, vg::FillRule rule) {
    if (const auto* s = std::get_if<document::FillStyle::Solid>(&fill.kind)) {
        scene.fill(rule, transform, col(s->color), std::nullopt, shape);
    } else if (const auto* l = std::get_if<document::FillStyle::Linear>(&fill.kind)) {
        vg::LinearGradient g;
        if (l->geom) {
            g.start = l->geom->start;
            g.end = l->geom->end;
        } else {
            // Without stored geometry the gradient runs left to right through the middle: a box
            // from (0, 0) to (100, 40) gives (0, 20) to (100, 20).
            const double ym = (bbox.y0 + bbox.y1) / 2;
            g.start = {bbox.x0, ym};
            g.end = {bbox.x1, ym};
        }
        g.stops = gradient_stop_buf(l->a, l->b, l->mid.stops());
        scene.fill(rule, transform, g, std::nullopt, shape);
    } else if (const auto* r = std::get_if<document::FillStyle::Radial>(&fill.kind)) {
        vg::RadialGradient g;
        Point center = bbox.center();
        // Half the diagonal, so the end colour falls on the corners of the box: 30 × 40 gives 25.
        // The minimum of 1 keeps a radius for a box without size.
        double radius = std::max(std::hypot(bbox.width(), bbox.height()) / 2, 1.0);
        if (r->geom) {
            center = r->geom->center;
            radius = r->geom->radius;
        }
        g.start_center = g.end_center = center;
        g.start_radius = 0;
        g.end_radius = radius;
        g.stops = gradient_stop_buf(r->a, r->b, r->mid.stops());
        scene.fill(rule, transform, g, std::nullopt, shape);
    }
}

void fill_shape_ruled(vg::Scene& scene, const document::FillStyle& fill, const Affine& transform,
                      const Rect& rect) {
    fill_shape_ruled(scene, fill, transform, geom::rect_path(rect), rect, vg::FillRule::NonZero);
}

vg::Stroke border_stroke(std::uint8_t style, double width) {
    vg::Stroke s = round_stroke(std::max(width, 0.1));
    // Lengths are on and off in multiples of the width: a width of 2 gives 6 on and 4 off when
    // dashed, 0.02 on and 3.6 off when dotted.
    if (style == 1) s.dashes = {3 * width, 2 * width};
    else if (style == 2) s.dashes = {0.01 * width, 1.8 * width};
    return s;
}

// ---- Transform handles ----------------------------------------------------------------------

void draw_transform(vg::Scene& scene, const Rect& box, const Affine& view, bool sides_only,
                    double zoom) {
    const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    // Runs round the box from (x0, y0): even indices are corners and odd ones are side middles.
    // kSides and the knob's line rely on this order.
    const Point points[8] = {{box.x0, box.y0}, {cx, box.y0}, {box.x1, box.y0}, {box.x1, cy},
                             {box.x1, box.y1}, {cx, box.y1}, {box.x0, box.y1}, {box.x0, cy}};
    static constexpr int kAll[] = {0, 1, 2, 3, 4, 5, 6, 7};
    static constexpr int kSides[] = {7, 3};
    const std::span<const int> order = sides_only ? std::span<const int>(kSides) : kAll;
    const Affine id = Affine::identity();
    const vg::Stroke thin = round_stroke(1.0);
    for (int i : order) {
        // The point is mapped first and the square is then drawn under the identity, so handles
        // keep their size and stay upright at any zoom or rotation.
        const Point p = view.apply(points[i]);
        const BezPath handle = detail::square(p, 7);
        scene.fill(vg::FillRule::NonZero, id, kHandleFill, std::nullopt, handle);
        scene.stroke(thin, id, kHandleBlue, std::nullopt, handle);
    }
    const Point top = view.apply(points[1]);
    // Dividing by zoom keeps the knob 24 logical pixels from the edge: at zoom 2 it sits 12 page
    // units away. Mapping through the view turns it with the page. zoom must not be 0.
    const Point knob = view.apply({cx, box.y0 - 24.0 / zoom});
    scene.stroke_line(thin, id, kHandleBlue, std::nullopt, top, knob);
    const BezPath circle = geom::circle(knob, 4.5);
    scene.fill(vg::FillRule::NonZero, id, kHandleFill, std::nullopt, circle);
    scene.stroke(thin, id, kHandleBlue, std::nullopt, circle);
}

}  // namespace scene_build
