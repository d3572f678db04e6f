/*
 * Turns document objects into the PDF objects their drawing refers to: image XObjects with soft
 * masks, shadings with their functions, and ExtGState dictionaries for alpha and blending. The
 * work has two stages. The collect functions walk the object tree, name each resource and take its
 * object numbers from the caller's counter; the write functions then emit the bodies under those
 * numbers, so they must get the lists and maps that were collected. The state collectors carry the
 * opacity of enclosing groups down the tree, and alphas are keyed in thousandths so that equal
 * states are shared.
 */
#include "pdf/pdf_resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "model/brush.h"
#include "model/document_object.h"
#include "render/image_io.h"

namespace pdf_io {

namespace {

// Image samples are compressed at zlib's default level: photos gain little from more effort.
constexpr int kImageLevel = 6;

float clamp01(float a) noexcept { return clamp_alpha(a); }

// The decoded pixels of an image object: the model's, else decoded from its file.
std::optional<vg::Image> pixels_of(const document::ImageObject& img) {
    // Dividing the buffer size, rather than multiplying width by height by 4, cannot overflow, and
    // the zero checks before it keep the division defined. A buffer that passes holds at least
    // width * height RGBA pixels, which the copy loop in collect_images relies on for its reads.
    const auto ok = [](const vg::Image& im) {
        return im.width > 0 && im.height > 0 && im.rgba &&
               im.rgba->size() / 4 / im.width >= im.height;
    };
    if (ok(img.image)) return img.image;
    if (img.data) {
        auto decoded = image_io::decode(*img.data);
        if (decoded && ok(*decoded)) return decoded;
    }
    return std::nullopt;
}

// Visits a group before its children and siblings in list order. The same callable is handed down
// by reference, so whatever it captures builds up over the whole tree.
template <class F>
void walk(std::span<const document::Object> objects, F&& f) {
    for (const auto& obj : objects) {
        f(obj);
        if (const auto* g = obj.get_if<document::Group>()) walk(g->children, f);
    }
}

// ---- alpha states ------------------------------------------------------------------

struct AlphaCollector {
    pdf_writer::Counter& counter;
    AlphaStates& states;

    // A value of alpha `a` painted where `factor` already applies.
    void add(bool stroke, float a, float factor) {
        // An opaque colour needs no state of its own, as the factor is already in force. NaN
        // clamps to 0 and is therefore recorded as fully transparent.
        if (!(clamp01(a) < kOpaque)) return;
        // Setting ca or CA in PDF replaces the current value instead of multiplying it, so the
        // state must hold the whole product. A fill alpha of 0.5 under a factor of 0.5 gives key
        // 250 and the name GAf250.
        const std::uint16_t key = alpha_key(clamp01(a) * factor);
        const auto k = std::pair{stroke, key};
        if (states.contains(k)) return;
        // The number is taken only after the lookup has failed: a number drawn for a repeated key
        // would never get an object written for it.
        const pdf_writer::ObjNum n = counter.next();
        states.emplace(k, State{fmt::format("GA{}{}", stroke ? 's' : 'f', key), n});
    }
    void solid_fill(const std::optional<document::FillStyle>& fill, float factor) {
        if (!fill) return;
        // Gradient fills add nothing here; they are handled by collect_gradients.
        if (const auto* s = std::get_if<document::FillStyle::Solid>(&fill->kind)) add(false, s->color.a, factor);
    }
    // With `backgrounds` false, as for a TextObject, paragraph backgrounds and run highlights are
    // passed over and only the run colours count.
    void rich(const richtext::RichText& content, float factor, bool backgrounds) {
        for (const auto& para : content.paragraphs) {
            if (backgrounds) solid_fill(para.style.background, factor);
            for (const auto& run : para.runs) {
                add(false, run.color.a, factor);
                add(true, run.color.a, factor);
                if (backgrounds && run.highlight) add(false, run.highlight->a, factor);
            }
        }
    }
    void objects(std::span<const document::Object> objs, float inherited, bool wrap_group) {
        for (const auto& obj : objs) {
            // A paragraph frame of a text-wrap group is drawn without its own state.
            const bool bare = wrap_group && obj.get_if<document::ParagraphText>();
            // The result is passed on as the factor for everything inside the object, so nested
            // groups multiply: a group at 0.5 within a group at 0.5 hands 0.25 to its children.
            const float f = bare ? inherited : inner_alpha(obj, inherited);
            if (const auto* p = obj.get_if<document::VectorPath>()) {
                solid_fill(p->fill, f);
                // A path with a brush counts as stroked even when stroke_on is false, and its
                // stroke colour is registered for filling as well as for stroking.
                if (p->stroke_on || p->brush) {
                    add(true, p->stroke.a, f);
                    add(false, p->stroke.a, f);
                }
            } else if (const auto* t = obj.get_if<document::TextObject>()) {
                rich(t->content, f, false);
            } else if (const auto* pt = obj.get_if<document::ParagraphText>()) {
                solid_fill(pt->frame.background, f);
                rich(pt->content, f, true);
            } else if (const auto* tb = obj.get_if<document::TableObject>()) {
                for (const auto& row : tb->cells)
                    for (const auto& cell : row) rich(cell.content, f, true);
            } else if (const auto* g = obj.get_if<document::Group>()) {
                objects(g->children, f, g->wrap);
            }
        }
    }
};

// Collects the states that apply to an object as a whole, with alpha and blend mode together, and
// those of its shadow. AlphaCollector covers the single colours inside the object.
struct ObjectStateCollector {
    pdf_writer::Counter& counter;
    ObjectStates& states;

    void add(std::uint16_t key, std::uint8_t blend) {
        const auto k = std::pair{key, blend};
        if (states.contains(k)) return;
        const pdf_writer::ObjNum n = counter.next();
        states.emplace(k, State{fmt::format("GO{}b{}", key, blend), n});
    }
    void objects(std::span<const document::Object> objs, float inherited, bool wrap_group) {
        for (const auto& obj : objs) {
            const bool bare = wrap_group && obj.get_if<document::ParagraphText>();
            if (!bare) {
                // The inherited alpha is part of the key, so an opaque object in a translucent
                // group still gets a state.
                if (auto key = object_gs_key(obj, inherited)) add(key->first, key->second);
                if (const auto* shadow = shadow_of(obj)) {
                    // The shadow is painted outside the object's own state, under the groups'.
                    const float a = clamp01(shadow->color.a);
                    const std::uint16_t k0 = alpha_key(a * inherited);
                    // Keys 999 and 1000 count as opaque and get no state. The blend is 0, so a
                    // shadow shares its state with any object of the same alpha and normal
                    // blending.
                    if (k0 < 999) add(k0, 0);
                    // The four steps match the fifths in shadow_edge_alpha; a fifth step would
                    // have alpha 0.
                    for (int i = 1; i <= 4; ++i) {
                        const std::uint16_t ki = alpha_key(shadow_edge_alpha(a, i) * inherited);
                        if (ki < 999) add(ki, 0);
                    }
                }
            }
            if (const auto* g = obj.get_if<document::Group>())
                objects(g->children, bare ? inherited : inner_alpha(obj, inherited), g->wrap);
        }
    }
    static const document::Shadow* shadow_of(const document::Object& obj) {
        return std::visit([](const auto& o) -> const document::Shadow* {
            // The choice is made at compile time from whether the kind has a `shadow` member, so a
            // new object kind with such a member is picked up without a change here.
            if constexpr (requires { o.shadow; }) return o.shadow ? &*o.shadow : nullptr;
            else return nullptr;
        }, obj.kind);
    }
};

// Writes a type 2 function with exponent 1, which is a straight blend from c0 at 0 to c1 at 1.
// Range needs one 0 to 1 pair for each of the three colour components.
void write_type2(pdf_writer::Value& v, const std::array<float, 3>& c0, const std::array<float, 3>& c1) {
    v.dict().key("FunctionType").integer(2).key("Domain").array().integer(0).integer(1).end_array();
    v.key("Range").array();
    for (int i = 0; i < 3; ++i) v.integer(0).integer(1);
    v.end_array().key("C0").num_array(c0).key("C1").num_array(c1).key("N").integer(1).end_dict();
}

}  // namespace

float clamp_alpha(float a) noexcept {
    if (!(a > 0.0f)) return 0.0f;  // NaN as well
    return a > 1.0f ? 1.0f : a;
}

// Uses the unmultiplied colour, so a translucent colour is not darkened; its alpha is left out of
// the result.
std::array<float, 3> rgb_of(const color::Hsva& c) {
    const auto px = c.to_srgba_unmultiplied();
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
}

// Falls in equal steps from 45% of the shadow's alpha: for a = 1, steps 1 to 4 give 0.36, 0.27,
// 0.18 and 0.09.
float shadow_edge_alpha(float a, int i) noexcept {
    return (1.0f - static_cast<float>(i) / 5.0f) * a * 0.45f;
}

// Gives 0 to 1000. Alphas that round to the same thousandth share one state, and write_states
// divides by 1000 to get the value back.
std::uint16_t alpha_key(float alpha) noexcept {
    return numeric::saturating_round<std::uint16_t>(clamp01(alpha) * 1000.0f);
}

float inner_alpha(const document::Object& obj, float inherited) noexcept {
    const float a = clamp01(obj.opacity()) * inherited;
    // When the product counts as opaque, the inherited value goes on unchanged, in step with
    // object_gs_key, which sets no alpha in that case.
    return a < kOpaque ? a : inherited;
}

std::optional<std::pair<std::uint16_t, std::uint8_t>> object_gs_key(const document::Object& obj,
                                                                     float inherited) noexcept {
    const float a = clamp01(obj.opacity()) * clamp01(inherited);
    // Blend numbers above 5 become 5, the last index of kBlend in write_states.
    const std::uint8_t b = std::min<std::uint8_t>(obj.blend(), 5);
    if (a < kOpaque) return std::pair{alpha_key(a), b};
    // An opaque object with a blend mode still needs a state, keyed with full alpha 1000. Opaque
    // with blend 0 needs none.
    if (b != 0) return std::pair{std::uint16_t{1000}, b};
    return std::nullopt;
}

// Applies the same test as collect_images, so it tells whether an image gets an entry there. When
// the model holds no usable pixels, each call decodes the file again.
bool has_pixels(const document::ImageObject& img) { return pixels_of(img).has_value(); }

void collect_images(std::span<const document::Object> objects, pdf_writer::Counter& counter, std::vector<Img>& out) {
    // Names count from the entries present at the start, so each call begins again at Im0 even
    // when `out` already holds images. Images without pixels are skipped before naming and leave
    // no gap.
    const std::size_t first = out.size();
    walk(objects, [&](const document::Object& obj) {
        const auto* im = obj.get_if<document::ImageObject>();
        if (!im) return;
        auto px = pixels_of(*im);
        if (!px) return;
        Img e;
        e.name = fmt::format("Im{}", out.size() - first);
        e.width = px->width;
        e.height = px->height;
        const std::size_t n = std::size_t{px->width} * px->height;
        // PDF keeps transparency in a separate grey image, so the interleaved RGBA samples are
        // split into a colour plane and an alpha plane.
        e.rgb.resize(3 * n);
        e.alpha.resize(n);
        const std::uint8_t* src = px->rgba->data();
        for (std::size_t i = 0; i < n; ++i) {
            e.rgb[3 * i] = src[4 * i];
            e.rgb[3 * i + 1] = src[4 * i + 1];
            e.rgb[3 * i + 2] = src[4 * i + 2];
            e.alpha[i] = src[4 * i + 3];
        }
        const auto& x = im->xform;
        const double W = px->width, H = px->height;
        // PDF draws an image into the unit square with its top row at y = 1, while xform maps
        // pixel coordinates with row 0 at the top. The matrix scales by the size and flips: with
        // an identity xform, a 200 by 100 image gives 200, 0, 0, -100, 0, 100, which sends (0, 1)
        // to the origin.
        e.matrix = {numeric::to_f32(W * x.a), numeric::to_f32(W * x.b), numeric::to_f32(-H * x.c),
                    numeric::to_f32(-H * x.d), numeric::to_f32(H * x.c + x.e), numeric::to_f32(H * x.d + x.f)};
        e.image_ref = counter.next();
        e.mask_ref = counter.next();
        out.push_back(std::move(e));
    });
}

void collect_gradients(std::span<const document::Object> objects, std::span<const brush::BrushDef> page_brushes,
                       pdf_writer::Counter& counter, std::vector<Grad>& out) {
    const std::size_t first = out.size();
    walk(objects, [&](const document::Object& obj) {
        const auto* p = obj.get_if<document::VectorPath>();
        if (!p || !p->fill || p->fill->is_solid()) return;
        // A path whose brush is found among the page's brushes gets no shading; one whose brush is
        // not found is treated like any other path.
        if (p->brush && brush::def(page_brushes, *p->brush)) return;
        // A path without a bounding box falls back to an empty rectangle, so the default geometry
        // below still has numbers to work from.
        const geom::Rect box = geom::bounding_box(p->to_bez()).value_or(geom::Rect{});
        Grad g;
        auto f = [](double v) { return numeric::to_f32(v); };
        if (const auto* l = std::get_if<document::FillStyle::Linear>(&p->fill->kind)) {
            g.kind = GradKind::Axial;
            if (l->geom) {
                g.coords = {f(l->geom->start.x), f(l->geom->start.y), f(l->geom->end.x), f(l->geom->end.y)};
            } else {
                // Without its own geometry the gradient runs left to right at mid height: a box
                // from (0, 0) to (100, 40) gives the axis (0, 20) to (100, 20).
                const double ym = (box.y0 + box.y1) / 2;
                g.coords = {f(box.x0), f(ym), f(box.x1), f(ym)};
            }
            g.start = rgb_of(l->a);
            g.end = rgb_of(l->b);
        } else if (const auto* r = std::get_if<document::FillStyle::Radial>(&p->fill->kind)) {
            g.kind = GradKind::Radial;
            double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
            // Half the diagonal reaches the corners of the box: 60 by 80 gives 50. The minimum of
            // 1 keeps an empty box from giving a zero radius.
            double radius = std::max(std::hypot(box.x1 - box.x0, box.y1 - box.y0) / 2, 1.0);
            if (r->geom) {
                cx = r->geom->center.x;
                cy = r->geom->center.y;
                radius = r->geom->radius;
            }
            // Both circles share one centre, the first with radius 0, so the colours spread
            // outwards from a point.
            g.coords = {f(cx), f(cy), 0.0f, f(cx), f(cy), f(radius)};
            g.start = rgb_of(r->a);
            g.end = rgb_of(r->b);
        }
        for (const auto& s : p->fill->gradient_stops())
            g.stops.push_back({numeric::to_f32(std::isfinite(s.off) ? std::clamp(s.off, 0.0, 1.0) : 0.0), rgb_of(s.color)});
        // Ascending offsets are needed for the Bounds array in write_gradients. The sort is stable
        // so that two stops at one offset, a hard colour edge, keep their order; non-finite
        // offsets were replaced above because NaN would break the comparison.
        std::stable_sort(g.stops.begin(), g.stops.end(),
                         [](const GradStop& a, const GradStop& b) { return a.offset < b.offset; });
        g.name = fmt::format("Sh{}", out.size() - first);
        g.function_ref = counter.next();
        g.shading_ref = counter.next();
        out.push_back(std::move(g));
    });
}

void collect_alphas(std::span<const document::Object> objects, pdf_writer::Counter& counter, AlphaStates& states,
                    float inherited) {
    // The map may be passed to several calls: state names come from the key alone, so a repeated
    // alpha keeps its name and number. Top-level objects are not in a text-wrap group, hence the
    // false.
    AlphaCollector{counter, states}.objects(objects, clamp01(inherited), false);
}

void collect_object_gses(std::span<const document::Object> objects, pdf_writer::Counter& counter,
                         ObjectStates& states, float inherited) {
    ObjectStateCollector{counter, states}.objects(objects, clamp01(inherited), false);
}

void write_images(pdf_writer::Writer& w, std::span<const Img> images) {
    for (const auto& e : images) {
        pdf_writer::Value mask;
        mask.key("Type").name("XObject").key("Subtype").name("Image");
        mask.key("Width").integer(e.width).key("Height").integer(e.height).key("BitsPerComponent").integer(8);
        mask.key("ColorSpace").name("DeviceGray").key("Filter").name("FlateDecode");
        // The mask has the same pixel size as the colour image, which points to it through SMask.
        // Its number was fixed at collection, so the order of writing does not matter to the
        // reference.
        w.stream(e.mask_ref, mask, pdf_writer::deflate(e.alpha, kImageLevel));
        pdf_writer::Value im;
        im.key("Type").name("XObject").key("Subtype").name("Image");
        im.key("Width").integer(e.width).key("Height").integer(e.height).key("BitsPerComponent").integer(8);
        im.key("ColorSpace").name("DeviceRGB").key("SMask").ref(e.mask_ref).key("Filter").name("FlateDecode");
        w.stream(e.image_ref, im, pdf_writer::deflate(e.rgb, kImageLevel));
    }
}

void write_gradients(pdf_writer::Writer& w, std::span<const Grad> gradients) {
    for (const auto& g : gradients) {
        pdf_writer::Value fn;
        if (g.stops.size() <= 2) {
            write_type2(fn, g.start, g.end);
        } else {
            // One type 2 piece between each pair of neighbouring stops, joined at the interior
            // stops' offsets.
            fn.dict().key("FunctionType").integer(3).key("Domain").array().integer(0).integer(1).end_array();
            fn.key("Functions").array();
            for (std::size_t i = 0; i + 1 < g.stops.size(); ++i) write_type2(fn, g.stops[i].color, g.stops[i + 1].color);
            fn.end_array().key("Bounds").array();
            // Only the interior stops are bounds. Stops at 0, 0.3 and 1 give two functions, Bounds
            // of 0.3 alone, and two Encode pairs.
            for (std::size_t i = 1; i + 1 < g.stops.size(); ++i) fn.num(g.stops[i].offset);
            fn.end_array().key("Encode").array();
            // Each piece runs over its own 0 to 1, so Encode stretches every subinterval to that
            // range.
            for (std::size_t i = 0; i + 1 < g.stops.size(); ++i) fn.integer(0).integer(1);
            fn.end_array().end_dict();
        }
        w.object(g.function_ref, fn);
        pdf_writer::Value sh;
        sh.dict().key("ShadingType").integer(g.kind == GradKind::Axial ? 2 : 3).key("ColorSpace").name("DeviceRGB");
        sh.key("Coords").num_array(g.coords).key("Function").ref(g.function_ref);
        // Extends the end colours past both ends of the axis or circles, so parts of the shape
        // outside them are painted too.
        sh.key("Extend").array().boolean(true).boolean(true).end_array().end_dict();
        w.object(g.shading_ref, sh);
    }
}

void write_states(pdf_writer::Writer& w, const AlphaStates& alphas, const ObjectStates& objects) {
    for (const auto& [key, st] : alphas) {
        pdf_writer::Value v;
        // CA is the alpha for stroking and ca the one for filling. Each state sets just one,
        // leaving the other as it stands.
        v.dict().key("Type").name("ExtGState").key(key.first ? "CA" : "ca").num(static_cast<float>(key.second) / 1000.0f);
        v.end_dict();
        w.object(st.ref, v);
    }
    static constexpr const char* kBlend[] = {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten"};
    for (const auto& [key, st] : objects) {
        const float a = static_cast<float>(key.first) / 1000.0f;
        pdf_writer::Value v;
        v.dict().key("Type").name("ExtGState").key("ca").num(a).key("CA").num(a);
        // BM is written for normal blending too, so that selecting the state also replaces a blend
        // mode set before it.
        v.key("BM").name(key.second <= 5 ? kBlend[key.second] : "Normal").end_dict();
        w.object(st.ref, v);
    }
}

}  // namespace pdf_io
