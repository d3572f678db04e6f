/*
 * Turns one document object into a bitmap by recording vector drawing commands into a scene and
 * rendering that scene once. rasterize asks rasterize_pixels for straight RGBA and codes it as a
 * PNG. rasterize_pixels measures the object with picture_bounds, picks a scale, and lets draw fill
 * the scene, recursing through groups and outlined text. Measuring and drawing are separate walks
 * over the same objects, so they have to agree on which paths are drawable, which are stroked and
 * how far strokes reach; both use to_raster_path and stroked for that.
 */
#include "render/raster.h"

#include "model/document_object.h"
#include "model/document_path.h"
#include "model/document_text.h"
#include "render/image_io.h"
#include "render/scene_build.h"
#include "tools/edit.h"

#include <algorithm>
#include <cmath>

namespace raster {
namespace {

using geom::Affine;
using geom::Point;
using geom::Rect;

vg::Color col(const color::Hsva& c) {
    const auto b = c.to_srgba_unmultiplied();
    return vg::Color::rgb8(b[0], b[1], b[2], b[3]);
}

// The more opaque end of a gradient (the first on a tie), what a gradient that cannot be built
// is filled with.
vg::Color fallback_colour(const vg::Stops& stops) {
    // Without stops there is no colour to choose, so the fill becomes opaque black.
    if (stops.empty()) return vg::Color{0, 0, 0, 1};
    const vg::Color& a = stops[0].color;
    const vg::Color& b = stops[stops.size() - 1].color;
    return b.a > a.a ? b : a;
}

vg::Stops stops_of(const document::FillStyle& fill) {
    vg::Stops out;
    for (const document::GradStop& s : fill.gradient_stops()) {
        float off = static_cast<float>(s.off);
        // A NaN or infinite offset becomes 0, tested first because clamp would let NaN through; a
        // finite one such as 1.2 becomes 1.
        off = std::isfinite(off) ? std::clamp(off, 0.0f, 1.0f) : 0.0f;
        out.push({off, col(s.color)});
    }
    return out;
}

// The box is in the path's own coordinates, like any stored gradient geometry; the caller's
// transform is applied later to path and paint together.
vg::Paint paint_of(const document::FillStyle& fill, const Rect& box) {
    if (const auto* s = std::get_if<document::FillStyle::Solid>(&fill.kind)) return col(s->color);
    const vg::Stops stops = stops_of(fill);
    if (const auto* l = std::get_if<document::FillStyle::Linear>(&fill.kind)) {
        // Without stored geometry the gradient runs left to right at mid height. A box of zero
        // width then gives two equal points and ends in the fallback colour.
        const double my = (box.y0 + box.y1) / 2;
        const Point a = l->geom ? l->geom->start : Point{box.x0, my};
        const Point b = l->geom ? l->geom->end : Point{box.x1, my};
        if (a == b || !a.is_finite() || !b.is_finite()) return fallback_colour(stops);
        return vg::LinearGradient{a, b, stops, vg::Extend::Pad};
    }
    const auto& r = std::get<document::FillStyle::Radial>(fill.kind);
    const Point c = r.geom ? r.geom->center : Point{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    // Without stored geometry the radius is half the box's diagonal, so the last stop falls on the
    // corners: a 30 by 40 box gives 25. A stored radius of zero or less is raised to 0.01 below,
    // while NaN passes through max and is caught by the finite test.
    double radius = r.geom ? r.geom->radius : std::max(std::hypot(box.width(), box.height()) / 2, 1.0);
    radius = std::max(radius, 0.01);
    if (!c.is_finite() || !std::isfinite(radius)) return fallback_colour(stops);
    return vg::RadialGradient{c, 0, c, radius, stops, vg::Extend::Pad};
}

// Codes other than 1 and 2 mean round. picture_bounds tests the raw codes (join 1, cap 2), so a
// change to either mapping must be made there too.
vg::Cap cap_of(std::uint8_t c) { return c == 1 ? vg::Cap::Butt : c == 2 ? vg::Cap::Square : vg::Cap::Round; }
vg::Join join_of(std::uint8_t j) { return j == 1 ? vg::Join::Miter : j == 2 ? vg::Join::Bevel : vg::Join::Round; }

// NaN fails the comparison with 0 and infinity fails the finite test, so neither reaches the
// renderer or the bounds.
bool stroked(const document::VectorPath& p) { return p.stroke_on && p.stroke_width > 0 && std::isfinite(p.stroke_width); }

// The first box is taken as it is; starting from an empty Rect instead would pull the origin into
// the union.
void unite(std::optional<Rect>& r, const Rect& o) { r = r ? r->united(o) : o; }

}  // namespace

// A path made up of moves and closes alone counts as nothing to draw.
std::optional<geom::BezPath> to_raster_path(const geom::BezPath& path) {
    if (!path.is_finite()) return std::nullopt;
    for (const geom::PathEl& el : path.elements())
        if (el.kind == geom::ElKind::LineTo || el.kind == geom::ElKind::QuadTo || el.kind == geom::ElKind::CurveTo)
            return path;
    return std::nullopt;
}

void draw_path(vg::Scene& scene, const document::VectorPath& p, const Affine& transform) {
    const auto outline = to_raster_path(p.to_bez());
    if (!outline) return;
    if (p.fill) {
        const auto box = geom::bounding_box(*outline).value_or(Rect{});
        scene.fill(p.even_odd ? vg::FillRule::EvenOdd : vg::FillRule::NonZero, transform, paint_of(*p.fill, box),
                   std::nullopt, *outline);
    }
    // Arrowheads belong to the stroke: a path without one gets none, here and in picture_bounds.
    if (!stroked(p)) return;
    vg::Stroke style;
    style.width = p.stroke_width;
    style.cap = cap_of(p.cap);
    style.join = join_of(p.join);
    // picture_bounds grows its box by this same limit; raising it here alone would cut off sharp
    // corners.
    style.miter_limit = 4;
    const vg::Color c = col(p.stroke);
    scene.stroke(style, transform, c, std::nullopt, *outline);
    for (const geom::BezPath& head : p.arrowheads())
        if (const auto h = to_raster_path(head)) scene.fill(vg::FillRule::NonZero, transform, c, std::nullopt, *h);
}

void draw(vg::Scene& scene, const document::Object& obj, const Affine& transform, const text::FontLibrary& fonts,
          std::span<const text::FontData> embedded) {
    if (const auto* p = obj.get_if<document::VectorPath>()) {
        draw_path(scene, *p, transform);
    } else if (const auto* t = obj.get_if<document::TextObject>()) {
        // The outlines come back as an object and go through draw again, under the same transform.
        if (const auto outlined = edit::outline_text(*t, fonts, embedded))
            draw(scene, *outlined, transform, fonts, embedded);
    } else if (const auto* img = obj.get_if<document::ImageObject>()) {
        if (!img->data) return;
        // The stored file, not the cached pixels: a picture must show what will be saved.
        const auto pixels = image_io::decode(*img->data);
        if (!pixels) {
            // A picture that cannot be decoded still takes its place, as a plain rectangle of its
            // recorded size under the image's own transform.
            const Rect box{0, 0, double(img->image.width), double(img->image.height)};
            scene.fill_rect(vg::FillRule::NonZero, transform * img->xform, scene_build::kUndecodedImage, std::nullopt,
                       box);
            return;
        }
        scene.draw_image(*pixels, transform * img->xform, vg::Sampling::Nearest);
    } else if (const auto* g = obj.get_if<document::Group>()) {
        std::optional<geom::BezPath> clip;
        if (g->clip) clip = to_raster_path(g->clip->to_bez());
        // Layers clip what they hold and nest, so clips inside clips intersect.
        if (clip) scene.push_layer(vg::BlendMode::Normal, 1.0f, transform, *clip);
        for (const document::Object& child : g->children) draw(scene, child, transform, fonts, embedded);
        if (clip) scene.pop_layer();
    }
}

std::optional<Rect> picture_bounds(const document::Object& obj) {
    const Rect box = obj.bbox();
    if (const auto* p = obj.get_if<document::VectorPath>()) {
        if (!to_raster_path(p->to_bez())) return std::nullopt;
        Rect r = box;
        if (stroked(*p)) {
            // A mitre reaches out to the miter limit (4) times half the width; a square cap's
            // corner √2 times.
            const double h = p->stroke_width / 2 * std::max(p->join == 1 ? 4.0 : 1.0, p->cap == 2 ? std::sqrt(2.0) : 1.0);
            r = r.inflated(h, h);
            for (const geom::BezPath& head : p->arrowheads())
                if (const auto hb = geom::bounding_box(head)) r = r.united(*hb);
        }
        return r;
    }
    if (const auto* g = obj.get_if<document::Group>()) {
        // Children may reach far outside the clip, so they are not measured here.
        if (g->clip) return box;
        std::optional<Rect> r;
        for (const document::Object& child : g->children)
            if (const auto cb = picture_bounds(child)) unite(r, *cb);
        // Children without bounds are skipped; if none has any, the group's own box stands in.
        return r ? r : std::optional<Rect>(box);
    }
    return box;
}

std::optional<Pixels> rasterize_pixels(const document::Object& obj, const text::FontLibrary& fonts,
                                       std::span<const text::FontData> embedded, double scale) {
    const auto bounds = picture_bounds(obj);
    if (!bounds) return std::nullopt;
    const Rect box = *bounds;
    const double w = box.width(), h = box.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0.5 || h < 0.5) return std::nullopt;
    double s = scale;
    // Lowering one scale for both sides keeps the proportions: an 8000 by 1000 box at scale 1
    // drops to 0.5 and gives 4000 by 500.
    if (kMaxSide / w < s) s = kMaxSide / w;
    if (kMaxSide / h < s) s = kMaxSide / h;
    // Written as a negation so that a NaN scale is refused along with zero and negative ones.
    if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
    const auto side = [](double v) {
        // Rounding up keeps a partly covered last column or row: 10.2 becomes 11, and 0.05 still
        // gives one pixel.
        const double c = std::ceil(v);
        return static_cast<std::uint32_t>(std::clamp(c, 1.0, kMaxSide + 1));
    };
    const std::uint32_t pw = side(w * s), ph = side(h * s);
    // Moves the box's top-left corner to pixel (0, 0): with x0 = -4 and s = 2, x = -4 maps to -8 +
    // 8 = 0.
    const Affine to_pixels{s, 0, 0, s, -box.x0 * s, -box.y0 * s};
    vg::Scene scene;
    draw(scene, obj, to_pixels, fonts, embedded);
    vg::RenderTarget target;
    target.width = static_cast<int>(pw);
    target.height = static_cast<int>(ph);
    target.base = vg::Color{0, 0, 0, 0};
    const vg::Raster r = vg::render_to_raster(scene, target);
    // The loop below reads the raster by pw and ph, so its size must match them exactly.
    if (r.width != target.width || r.height != target.height) return std::nullopt;
    // Premultiplied native ARGB to straight RGBA.
    std::vector<std::uint8_t> rgba(std::size_t{pw} * ph * 4);
    for (std::uint32_t y = 0; y < ph; ++y) {
        // Source rows are stepped by the raster's stride, while the output rows are packed.
        const std::uint8_t* src = r.pixels.data() + std::size_t{y} * r.stride;
        std::uint8_t* dst = rgba.data() + std::size_t{y} * pw * 4;
        for (std::uint32_t x = 0; x < pw; ++x, src += 4, dst += 4) {
            const std::uint32_t a = src[3];
            // The output starts zeroed, so a fully transparent pixel is already right, and the
            // division by alpha below never meets 0.
            if (a == 0) continue;
            if (a == 255) {  // most of a picture: no division
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
                continue;
            }
            // Divides by alpha, rounded to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The cap at 255 keeps a colour value above its alpha from wrapping round in the
            // byte.
            const auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>((c * 255 + a / 2) / a, 255)); };
            dst[0] = un(src[2]);
            dst[1] = un(src[1]);
            dst[2] = un(src[0]);
            dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    return Pixels{std::move(rgba), pw, ph, {box.x0, box.y0}};
}

std::optional<Picture> rasterize(const document::Object& obj, const text::FontLibrary& fonts,
                                 std::span<const text::FontData> embedded, double scale) {
    std::optional<Pixels> pixels = rasterize_pixels(obj, fonts, embedded, scale);
    if (!pixels) return std::nullopt;
    auto png = image_io::encode_png(pixels->rgba, pixels->width, pixels->height);
    if (!png) return std::nullopt;
    return Picture{std::move(*png), pixels->width, pixels->height, pixels->origin};
}

// Looks at what a group holds, so a paragraph frame or table passed in directly gives false. The
// search stops at the first one found. draw has no branch for these two kinds and leaves them out
// of the picture.
bool group_has_flow_content(const document::Object& obj) {
    const auto* g = obj.get_if<document::Group>();
    if (!g) return false;
    for (const document::Object& c : g->children)
        if (c.get_if<document::ParagraphText>() || c.get_if<document::TableObject>() || group_has_flow_content(c))
            return true;
    return false;
}

}  // namespace raster
