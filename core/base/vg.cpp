#include "base/vg.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vg {

std::uint64_t next_image_id() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// ---- Pixels ---------------------------------------------------------------------

struct Pixels::Block {
    std::shared_ptr<const Source> source;
    std::once_flag once;
    std::atomic<bool> made{false};
    Ptr px;
};

Pixels Pixels::deferred(std::shared_ptr<const Source> source) {
    Pixels p;
    if (!source) return p;
    p.block_ = std::make_shared<Block>();
    p.block_->source = std::move(source);
    return p;
}

const Pixels::Ptr& Pixels::shared() const {
    if (!block_) return held_;
    Block& b = *block_;
    if (!b.made.load(std::memory_order_acquire)) {
        std::call_once(b.once, [&b] {
            b.px = b.source->make();
            b.made.store(true, std::memory_order_release);
        });
    }
    return b.px;
}

bool Pixels::ready() const noexcept { return !block_ || block_->made.load(std::memory_order_acquire); }

Pixels::Ptr Pixels::reduced(int level) const {
    if (level < 1 || ready()) return nullptr;
    return block_->source->make_reduced(level);
}

Pixels Pixels::separate() const {
    if (!block_) return held_ ? Pixels(std::make_shared<const Buffer>(*held_)) : Pixels();
    if (ready()) return block_->px ? Pixels(std::make_shared<const Buffer>(*block_->px)) : Pixels();
    return deferred(block_->source);
}

// ---- Scene ----------------------------------------------------------------------

namespace {

void rect_into(geom::BezPath& path, const geom::Rect& r) {
    path.clear();
    path.move_to({r.x0, r.y0});
    path.line_to({r.x1, r.y0});
    path.line_to({r.x1, r.y1});
    path.line_to({r.x0, r.y1});
    path.close_path();
}

// Lets go of what spare slots point at (pixels, font bytes), so a scene kept between frames
// holds nothing of the commands it no longer draws.
void release(std::span<Command> spare) {
    for (Command& c : spare) {
        if (auto* img = std::get_if<ImageCmd>(&c)) img->image.rgba.reset();
        else if (auto* run = std::get_if<GlyphRunCmd>(&c)) run->font.bytes.reset();
    }
}

// What fills and strokes share: where they are drawn and with what.
template <class Cmd>
void place_paint(Cmd& c, const geom::Affine& transform, const Paint& paint, std::optional<geom::Affine> paint_transform) {
    c.transform = transform;
    c.paint = paint;
    c.paint_transform = paint_transform;
}

}  // namespace

Scene::Scene(const Scene& o) : cmds_(o.cmds_.begin(), o.cmds_.begin() + std::ptrdiff_t(o.used_)), used_(o.used_) {}

Scene::Scene(Scene&& o) noexcept : cmds_(std::move(o.cmds_)), used_(std::exchange(o.used_, 0)) { o.cmds_.clear(); }

Scene& Scene::operator=(const Scene& o) {
    if (this == &o) return *this;
    // Element-wise, so that slots holding the same kind of command keep their vectors.
    const std::size_t n = o.used_;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < cmds_.size())
            cmds_[i] = o.cmds_[i];
        else
            cmds_.push_back(o.cmds_[i]);
    }
    release(std::span(cmds_).subspan(n));
    used_ = n;
    return *this;
}

Scene& Scene::operator=(Scene&& o) noexcept {
    if (this == &o) return *this;
    cmds_ = std::move(o.cmds_);
    used_ = std::exchange(o.used_, 0);
    o.cmds_.clear();
    return *this;
}

bool Scene::operator==(const Scene& o) const {
    const std::span<const Command> a = commands(), b = o.commands();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void Scene::reset() {
    release(cmds_);
    used_ = 0;
}

template <class T>
T& Scene::slot() {
    if (used_ == cmds_.size()) cmds_.emplace_back(std::in_place_type<T>);
    Command& c = cmds_[used_++];
    if (T* t = std::get_if<T>(&c)) return *t;
    return c.emplace<T>();
}

void Scene::fill(FillRule rule, const geom::Affine& transform, const Paint& paint,
                 std::optional<geom::Affine> paint_transform, const geom::BezPath& path) {
    FillCmd& c = slot<FillCmd>();
    c.rule = rule;
    place_paint(c, transform, paint, paint_transform);
    c.path = path;
}

void Scene::fill_rect(FillRule rule, const geom::Affine& transform, const Paint& paint,
                      std::optional<geom::Affine> paint_transform, const geom::Rect& rect) {
    FillCmd& c = slot<FillCmd>();
    c.rule = rule;
    place_paint(c, transform, paint, paint_transform);
    rect_into(c.path, rect);
}

void Scene::stroke(const Stroke& style, const geom::Affine& transform, const Paint& paint,
                   std::optional<geom::Affine> paint_transform, const geom::BezPath& path) {
    StrokeCmd& c = slot<StrokeCmd>();
    c.style = style;
    place_paint(c, transform, paint, paint_transform);
    c.path = path;
}

void Scene::stroke_rect(const Stroke& style, const geom::Affine& transform, const Paint& paint,
                        std::optional<geom::Affine> paint_transform, const geom::Rect& rect) {
    StrokeCmd& c = slot<StrokeCmd>();
    c.style = style;
    place_paint(c, transform, paint, paint_transform);
    rect_into(c.path, rect);
}

void Scene::stroke_line(const Stroke& style, const geom::Affine& transform, const Paint& paint,
                        std::optional<geom::Affine> paint_transform, geom::Point a, geom::Point b) {
    StrokeCmd& c = slot<StrokeCmd>();
    c.style = style;
    place_paint(c, transform, paint, paint_transform);
    c.path.clear();
    c.path.move_to(a);
    c.path.line_to(b);
}

void Scene::draw_image(const Image& image, const geom::Affine& transform, Sampling sampling) {
    ImageCmd& c = slot<ImageCmd>();
    c.image = image;
    c.transform = transform;
    c.sampling = sampling;
}

void Scene::glyph_run(const FontRef& font, float size, const geom::Affine& transform,
                      const Color& color, const std::optional<Stroke>& outline,
                      std::span<const Glyph> glyphs) {
    if (glyphs.empty()) return;
    GlyphRunCmd& c = slot<GlyphRunCmd>();
    c.font = font;
    c.size = size;
    c.transform = transform;
    c.color = color;
    c.outline = outline;
    c.glyphs.assign(glyphs.begin(), glyphs.end());
}

void Scene::push_layer(BlendMode blend, float alpha, const geom::Affine& transform,
                       const geom::BezPath& clip) {
    PushLayerCmd& c = slot<PushLayerCmd>();
    c.blend = blend;
    c.alpha = alpha;
    c.transform = transform;
    c.clip = clip;
}

void Scene::push_layer_rect(BlendMode blend, float alpha, const geom::Affine& transform, const geom::Rect& clip) {
    PushLayerCmd& c = slot<PushLayerCmd>();
    c.blend = blend;
    c.alpha = alpha;
    c.transform = transform;
    rect_into(c.clip, clip);
}

void Scene::pop_layer() { slot<PopLayerCmd>(); }

void Scene::append(const Scene& other, const geom::Affine& transform) {
    // Appending a scene to itself reads the commands it is about to add.
    if (&other == this) {
        const Scene copy = other;
        append(copy, transform);
        return;
    }
    for (const Command& src : other.commands()) {
        std::visit(
            [&](const auto& cmd) {
                using T = std::decay_t<decltype(cmd)>;
                T& dst = slot<T>();
                dst = cmd;
                if constexpr (requires { dst.transform; }) dst.transform = transform * dst.transform;
            },
            src);
    }
}

// ---- Cairo renderer -----------------------------------------------------------------

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

cairo_matrix_t to_cairo(const geom::Affine& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
    return m;
}

// Cairo enters a permanent error state on a singular or non-finite matrix, and
// such a transform draws nothing anyway.
bool usable(const geom::Affine& t) {
    const double det = t.determinant();
    return t.is_finite() && std::isfinite(det) && det != 0.0;
}

void append_path(cairo_t* cr, const geom::BezPath& path) {
    geom::Point current, start;
    for (const geom::PathEl& el : path.elements()) {
        switch (el.kind) {
            case geom::ElKind::MoveTo:
                cairo_move_to(cr, el.p[0].x, el.p[0].y);
                current = start = el.p[0];
                break;
            case geom::ElKind::LineTo:
                cairo_line_to(cr, el.p[0].x, el.p[0].y);
                current = el.p[0];
                break;
            case geom::ElKind::QuadTo: {
                // Cairo only has cubics; the degree elevation is exact.
                const geom::Point c1 = current + (el.p[0] - current) * (2.0 / 3.0);
                const geom::Point c2 = el.p[1] + (el.p[0] - el.p[1]) * (2.0 / 3.0);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, el.p[1].x, el.p[1].y);
                current = el.p[1];
                break;
            }
            case geom::ElKind::CurveTo:
                cairo_curve_to(cr, el.p[0].x, el.p[0].y, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y);
                current = el.p[2];
                break;
            case geom::ElKind::ClosePath:
                cairo_close_path(cr);
                current = start;
                break;
        }
    }
}

cairo_extend_t to_cairo(Extend e) {
    switch (e) {
        case Extend::Pad: return CAIRO_EXTEND_PAD;
        case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
        case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
    }
    return CAIRO_EXTEND_PAD;
}

cairo_operator_t to_cairo(BlendMode b) {
    switch (b) {
        case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
        case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    }
    return CAIRO_OPERATOR_OVER;
}

template <class G>
void add_stops(cairo_pattern_t* p, const G& g) {
    for (const GradientStop& s : g.stops)
        cairo_pattern_add_color_stop_rgba(p, s.offset, s.color.r, s.color.g, s.color.b, s.color.a);
}

// Sets the paint as source. The caller has set the path's transform; a paint
// transform is applied on top of it while the source is locked in.
bool set_paint(cairo_t* cr, const Paint& paint, const geom::Affine& transform,
               const std::optional<geom::Affine>& paint_transform) {
    if (const Color* c = std::get_if<Color>(&paint)) {
        cairo_set_source_rgba(cr, c->r, c->g, c->b, c->a);
        return true;
    }
    PatternPtr pattern;
    if (const auto* lg = std::get_if<LinearGradient>(&paint)) {
        pattern.reset(cairo_pattern_create_linear(lg->start.x, lg->start.y, lg->end.x, lg->end.y));
        add_stops(pattern.get(), *lg);
        cairo_pattern_set_extend(pattern.get(), to_cairo(lg->extend));
    } else if (const auto* rg = std::get_if<RadialGradient>(&paint)) {
        if (!(rg->start_radius >= 0) || !(rg->end_radius >= 0)) return false;
        pattern.reset(cairo_pattern_create_radial(rg->start_center.x, rg->start_center.y,
                                                  rg->start_radius, rg->end_center.x,
                                                  rg->end_center.y, rg->end_radius));
        add_stops(pattern.get(), *rg);
        cairo_pattern_set_extend(pattern.get(), to_cairo(rg->extend));
    }
    if (!pattern || cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return false;
    const geom::Affine full = paint_transform ? transform * *paint_transform : transform;
    if (!usable(full)) return false;
    const cairo_matrix_t m = to_cairo(full);
    cairo_set_matrix(cr, &m);
    cairo_set_source(cr, pattern.get());
    return true;
}

bool paint_finite(const Paint& paint) {
    auto stops_ok = [](const auto& g) {
        for (const GradientStop& s : g.stops)
            if (!std::isfinite(s.offset)) return false;
        return true;
    };
    if (const auto* lg = std::get_if<LinearGradient>(&paint))
        return lg->start.is_finite() && lg->end.is_finite() && stops_ok(*lg);
    if (const auto* rg = std::get_if<RadialGradient>(&paint))
        return rg->start_center.is_finite() && rg->end_center.is_finite() &&
               std::isfinite(rg->start_radius) && std::isfinite(rg->end_radius) && stops_ok(*rg);
    return true;
}

cairo_line_join_t to_cairo(Join j) {
    switch (j) {
        case Join::Miter: return CAIRO_LINE_JOIN_MITER;
        case Join::Round: return CAIRO_LINE_JOIN_ROUND;
        case Join::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_MITER;
}

cairo_line_cap_t to_cairo(Cap c) {
    switch (c) {
        case Cap::Butt: return CAIRO_LINE_CAP_BUTT;
        case Cap::Round: return CAIRO_LINE_CAP_ROUND;
        case Cap::Square: return CAIRO_LINE_CAP_SQUARE;
    }
    return CAIRO_LINE_CAP_BUTT;
}

// Line width, joins, caps, miter limit and dashes; unusable dashes draw solid.
void set_stroke_style(cairo_t* cr, const Stroke& style) {
    cairo_set_line_width(cr, style.width);
    cairo_set_line_join(cr, to_cairo(style.join));
    cairo_set_line_cap(cr, to_cairo(style.cap));
    cairo_set_miter_limit(cr, std::isfinite(style.miter_limit) ? style.miter_limit : 4.0);
    bool dashes_ok = !style.dashes.empty();
    double total = 0;
    for (double d : style.dashes) {
        if (!(d >= 0) || !std::isfinite(d)) dashes_ok = false;
        else total += d;
    }
    if (dashes_ok && total > 0)
        cairo_set_dash(cr, style.dashes.data(), int(style.dashes.size()),
                       std::isfinite(style.dash_offset) ? style.dash_offset : 0.0);
}

bool stroke_width_ok(const Stroke& style) {
    return style.width > 0 && std::isfinite(style.width);
}

// ---- Faces for glyph runs ----

// FreeType wants the creation and release of faces on one library serialised; a face's
// release may come from whichever thread lets cairo drop its last reference.
struct FtLibrary {
    FT_Library lib = nullptr;
    std::mutex mu;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
};

// Everything a cairo font face needs alive: cairo releases it with the face's last
// reference, which may come after the renderer has evicted the face or is gone.
struct FaceHolder {
    std::shared_ptr<FtLibrary> library;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    FT_Face face = nullptr;
    ~FaceHolder() {
        if (!face) return;
        std::lock_guard lock(library->mu);
        FT_Done_Face(face);
    }
};

const cairo_user_data_key_t kHolderKey{};
// The pixel memory of an image surface made over our own buffer, given back with the surface.
const cairo_user_data_key_t kPixelsKey{};

struct FontFaceDeleter {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using FontFacePtr = std::unique_ptr<cairo_font_face_t, FontFaceDeleter>;

struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

struct FaceKey {
    std::uint64_t id;
    std::uint32_t index;
    bool operator==(const FaceKey&) const = default;
};
struct FaceKeyHash {
    std::size_t operator()(const FaceKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.id * 0x9e3779b97f4a7c15ull ^ k.index);
    }
};

struct CachedFace {
    FontFacePtr face;  // null: the bytes give no usable face, asked again only after eviction
    std::uint64_t last_used = 0;
};

// Faces kept at most, and renders a face may go unused before it is dropped: font ids change
// as documents and pages come and go, and each face holds its font's bytes alive.
constexpr std::size_t kMaxCachedFaces = 64;
constexpr std::uint64_t kFaceIdleRenders = 256;
// Glyphs larger than this many device pixels per em are not drawn: no window shows them and
// the rasteriser's fixed-point coordinates do not reach that far.
constexpr double kMaxDeviceEm = 1e6;
// Halvings of an image kept at most (a 32767-pixel side is a few pixels at the last).
constexpr int kMaxImageLevel = 12;

// The level a picture is drawn from through `t` (device pixels per picture pixel): smooth
// sampling of a picture shown at less than half its size draws from the level that is still at
// least as large as what is shown.
int image_level(const ImageCmd& im, const geom::Affine& t) {
    int level = 0;
    if (im.sampling != Sampling::Smooth) return level;
    const double shown = std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
    for (double s = shown; s < 0.5 && level < kMaxImageLevel && (im.image.width >> (level + 1)) > 0 &&
                           (im.image.height >> (level + 1)) > 0;
         s *= 2)
        ++level;
    return level;
}

// Pixel memory of dropped image surfaces, kept for the next ones of the same size: a page
// switch replaces every image surface at once, and fresh memory is faulted in page by page.
class PixelPool {
public:
    static constexpr std::size_t kMaxSpareBytes = std::size_t(128) << 20;
    PixelPool() = default;
    PixelPool(const PixelPool&) = delete;
    PixelPool& operator=(const PixelPool&) = delete;
    ~PixelPool() {
        for (auto& [n, p] : spare_) std::free(p);
    }
    void* take(std::size_t n) {
        for (std::size_t i = 0; i < spare_.size(); ++i)
            if (spare_[i].first == n) {
                void* p = spare_[i].second;
                spare_[i] = spare_.back();
                spare_.pop_back();
                bytes_ -= n;
                return p;
            }
        return std::malloc(n);
    }
    void give(void* p, std::size_t n) {
        while (!spare_.empty() && bytes_ + n > kMaxSpareBytes) {
            std::free(spare_.front().second);
            bytes_ -= spare_.front().first;
            spare_.erase(spare_.begin());
        }
        if (n > kMaxSpareBytes) return std::free(p);
        spare_.emplace_back(n, p);
        bytes_ += n;
    }

private:
    std::vector<std::pair<std::size_t, void*>> spare_;  // oldest first
    std::size_t bytes_ = 0;
};

// A surface's pixel memory, handed back to its pool when Cairo destroys the surface.
struct PooledPixels {
    std::shared_ptr<PixelPool> pool;
    void* data;
    std::size_t size;
    static void release(void* self) {
        auto* px = static_cast<PooledPixels*>(self);
        px->pool->give(px->data, px->size);
        delete px;
    }
};

}  // namespace

struct CairoRenderer::Impl {
    SurfacePtr surface;
    int width = 0, height = 0;
    std::shared_ptr<PixelPool> pixel_pool = std::make_shared<PixelPool>();
    // Converted image surfaces by image id (with their smaller levels), with the render count
    // that last used each: a whole frame drops those it did not use, tiles those unused for a
    // while.
    std::unordered_map<std::uint64_t, std::vector<SurfacePtr>> images;
    std::unordered_map<std::uint64_t, std::uint64_t> used;
    std::vector<std::uint32_t> pictures;  // a whole frame's picture commands, kept for the memory

    std::shared_ptr<FtLibrary> ft;
    std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> font_options;
    std::unordered_map<FaceKey, CachedFace, FaceKeyHash> faces;
    std::uint64_t render_count = 0;
    std::vector<cairo_glyph_t> glyph_buf;
    // The open layers of a draw: kept, so that redrawing a tile allocates nothing for them.
    std::vector<bool> layers;
    std::vector<float> layer_alpha;
    std::vector<BlendMode> layer_blend;

    CachedFace& face(const FontRef& font) {
        const FaceKey key{font.id, font.index};
        auto it = faces.find(key);
        if (it == faces.end()) it = faces.emplace(key, open_face(font)).first;
        it->second.last_used = render_count;
        return it->second;
    }

    CachedFace open_face(const FontRef& font) {
        CachedFace out;
        if (!font.bytes || font.bytes->empty() || font.bytes->size() > std::size_t(LONG_MAX) ||
            font.index > 0xFFFF)
            return out;
        if (!ft) ft = std::make_shared<FtLibrary>();
        if (!ft->lib) return out;
        auto holder = std::make_unique<FaceHolder>();
        holder->library = ft;
        holder->bytes = font.bytes;
        {
            std::lock_guard lock(ft->mu);
            if (FT_New_Memory_Face(ft->lib, font.bytes->data(), FT_Long(font.bytes->size()),
                                   FT_Long(font.index), &holder->face) != 0) {
                holder->face = nullptr;
                return out;
            }
        }
        if (!FT_IS_SCALABLE(holder->face) || holder->face->num_glyphs <= 0) return out;
        FontFacePtr face(cairo_ft_font_face_create_for_ft_face(
            holder->face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP));
        if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return out;
        if (cairo_font_face_set_user_data(face.get(), &kHolderKey, holder.get(),
                                          [](void* p) { delete static_cast<FaceHolder*>(p); }) !=
            CAIRO_STATUS_SUCCESS)
            return out;
        holder.release();  // now the face's
        out.face = std::move(face);
        return out;
    }

    cairo_font_options_t* options() {
        if (!font_options) {
            // Unhinted, so that drawn glyphs sit where the layout's unhinted advances put them.
            font_options.reset(cairo_font_options_create());
            cairo_font_options_set_hint_style(font_options.get(), CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(font_options.get(), CAIRO_HINT_METRICS_OFF);
        }
        return font_options.get();
    }

    void evict_faces() {
        std::erase_if(faces, [&](const auto& kv) {
            return render_count - kv.second.last_used > kFaceIdleRenders;
        });
        while (faces.size() > kMaxCachedFaces) {
            auto oldest = faces.begin();
            for (auto it = faces.begin(); it != faces.end(); ++it)
                if (it->second.last_used < oldest->second.last_used) oldest = it;
            faces.erase(oldest);
        }
    }

    // An ARGB32 surface over pooled memory, uninitialised: its maker writes every pixel.
    SurfacePtr pooled_surface(int w, int h) {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
        if (stride <= 0) return nullptr;
        const std::size_t bytes = std::size_t(stride) * std::size_t(h);
        auto* dst = static_cast<unsigned char*>(pixel_pool->take(bytes));
        if (!dst) return nullptr;
        auto* owner = new PooledPixels{pixel_pool, dst, bytes};
        SurfacePtr s(cairo_image_surface_create_for_data(dst, CAIRO_FORMAT_ARGB32, w, h, stride));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_set_user_data(s.get(), &kPixelsKey, owner, &PooledPixels::release) != CAIRO_STATUS_SUCCESS) {
            s.reset();
            PooledPixels::release(owner);
            return nullptr;
        }
        return s;
    }

    // The image premultiplied, at level 0 its own size and at each further level half the
    // size of the one before (rounded up), made when first asked for. Filtering a photo down
    // to a small size reads every source pixel on every draw; a level near the drawn size
    // keeps a redraw proportional to what is shown.
    cairo_surface_t* image_surface(const Image& img, int level = 0) {
        used[img.id] = render_count;
        std::vector<SurfacePtr>& levels = images[img.id];
        if (std::size_t(level) < levels.size() && levels[std::size_t(level)]) return levels[std::size_t(level)].get();
        if (level > 0) {
            // Straight from the picture's file while neither the whole picture nor the level above
            // is made: a photo shown small is then never decoded whole.
            const bool above_made = std::size_t(level) <= levels.size() && levels[std::size_t(level) - 1];
            if (Pixels::Ptr px = above_made ? nullptr : img.rgba.reduced(level))
                if (cairo_surface_t* s = keep_reduced(img, level, *px)) return s;
            cairo_surface_t* above = image_surface(img, level - 1);
            if (!above) return nullptr;
            SurfacePtr half = halve(above);
            if (!half) return nullptr;
            levels.resize(std::max(levels.size(), std::size_t(level) + 1));
            levels[std::size_t(level)] = std::move(half);
            return levels[std::size_t(level)].get();
        }
        if (!img.rgba || img.width > 32767 || img.height > 32767) return nullptr;
        SurfacePtr s = premultiplied(img.rgba->data(), img.rgba->size(), int(img.width), int(img.height));
        if (!s) return nullptr;
        if (levels.empty()) levels.resize(1);
        levels[0] = std::move(s);
        return levels[0].get();
    }

    bool has_level(const Image& img, int level) const {
        const auto it = images.find(img.id);
        return it != images.end() && std::size_t(level) < it->second.size() && it->second[std::size_t(level)];
    }

    // Pixels made at `level` (1/2^level of the size each way, rounded up) kept as that level;
    // null when they are short of that size.
    cairo_surface_t* keep_reduced(const Image& img, int level, const Pixels::Buffer& px) {
        const int w = int((img.width >> level) + ((img.width & ((1u << level) - 1)) != 0));
        const int h = int((img.height >> level) + ((img.height & ((1u << level) - 1)) != 0));
        SurfacePtr s = premultiplied(px.data(), px.size(), w, h);
        if (!s) return nullptr;
        used[img.id] = render_count;
        std::vector<SurfacePtr>& levels = images[img.id];
        levels.resize(std::max(levels.size(), std::size_t(level) + 1));
        levels[std::size_t(level)] = std::move(s);
        return levels[std::size_t(level)].get();
    }

    // Straight-alpha RGBA of w × h pixels as a premultiplied surface; null when `size` is short
    // of them or the size is empty.
    SurfacePtr premultiplied(const std::uint8_t* src, std::size_t size, int w, int h) {
        if (w <= 0 || h <= 0 || size < std::size_t(w) * std::size_t(h) * 4) return nullptr;
        SurfacePtr s = pooled_surface(w, h);
        if (!s) return nullptr;
        unsigned char* dst = cairo_image_surface_get_data(s.get());
        const int stride = cairo_image_surface_get_stride(s.get());
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * stride);
            for (int x = 0; x < w; ++x, src += 4) {
                const std::uint32_t a = src[3];
                // Photos are opaque: no multiply there. Elsewhere (c·a + 127) / 255, by shifts.
                auto pm = [a](std::uint32_t c) {
                    const std::uint32_t t = c * a + 128;
                    return (t + (t >> 8)) >> 8;
                };
                row[x] = a == 255 ? 0xff000000u | std::uint32_t(src[0]) << 16 | std::uint32_t(src[1]) << 8 | src[2]
                                  : (a << 24) | (pm(src[0]) << 16) | (pm(src[1]) << 8) | pm(src[2]);
            }
        }
        cairo_surface_mark_dirty(s.get());
        return s;
    }

    // Each pixel the rounded mean of the 2 × 2 block above it (the last row and column repeat
    // at an odd size); premultiplied channels average without weighting.
    SurfacePtr halve(cairo_surface_t* above) {
        const int w = cairo_image_surface_get_width(above), h = cairo_image_surface_get_height(above);
        const int hw = (w + 1) / 2, hh = (h + 1) / 2;
        SurfacePtr s = pooled_surface(hw, hh);
        if (!s) return nullptr;
        cairo_surface_flush(above);
        const unsigned char* src = cairo_image_surface_get_data(above);
        const int sstride = cairo_image_surface_get_stride(above);
        unsigned char* dst = cairo_image_surface_get_data(s.get());
        const int dstride = cairo_image_surface_get_stride(s.get());
        for (int y = 0; y < hh; ++y) {
            const auto* r0 = reinterpret_cast<const std::uint32_t*>(src + std::size_t(2 * y) * sstride);
            const auto* r1 = reinterpret_cast<const std::uint32_t*>(src + std::size_t(std::min(2 * y + 1, h - 1)) * sstride);
            auto* out = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstride);
            for (int x = 0; x < hw; ++x) {
                const int x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1);
                const std::uint32_t p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
                std::uint32_t v = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t sum = 2;
                    for (std::uint32_t q : p) sum += q >> shift & 255;
                    v |= (sum >> 2) << shift;
                }
                out[x] = v;
            }
        }
        cairo_surface_mark_dirty(s.get());
        return s;
    }
};

namespace {

void draw_glyph_run(cairo_t* cr, const GlyphRunCmd& run, const geom::Affine& t,
                    CairoRenderer::Impl& cache) {
    if (!usable(t) || !(run.size > 0) || !std::isfinite(run.size)) return;
    const Color& c = run.color;
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a))
        return;
    if (run.outline && !stroke_width_ok(*run.outline)) return;
    const geom::Affine em = t * geom::Affine::scale(run.size);
    if (!usable(em)) return;
    const double em_px = std::sqrt(std::abs(em.determinant()));
    if (!(em_px <= kMaxDeviceEm)) return;
    CachedFace& face = cache.face(run.font);
    if (!face.face) return;

    std::vector<cairo_glyph_t>& buf = cache.glyph_buf;
    buf.clear();
    for (const Glyph& g : run.glyphs) {
        if (!std::isfinite(g.x) || !std::isfinite(g.y)) continue;
        buf.push_back({g.id, g.x, g.y});
    }
    if (buf.empty()) return;

    cairo_save(cr);
    const cairo_matrix_t m = to_cairo(t);
    cairo_set_matrix(cr, &m);
    cairo_set_font_face(cr, face.face.get());
    cairo_set_font_size(cr, run.size);
    cairo_set_font_options(cr, cache.options());
    if (cairo_scaled_font_status(cairo_get_scaled_font(cr)) == CAIRO_STATUS_SUCCESS) {
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        if (run.outline) {
            cairo_new_path(cr);
            cairo_glyph_path(cr, buf.data(), int(buf.size()));
            set_stroke_style(cr, *run.outline);
            cairo_stroke(cr);
        } else {
            cairo_show_glyphs(cr, buf.data(), int(buf.size()));
        }
    }
    cairo_restore(cr);
}

// Draws the scene's commands, or only those listed in `subset` when it is given.
void draw_scene(cairo_t* cr, const Scene& scene, const RenderTarget& target,
                CairoRenderer::Impl* renderer_cache,
                std::optional<std::span<const std::uint32_t>> subset = std::nullopt) {
    // Without the renderer's caches (a one-off raster), local ones last for this draw; made only
    // then, since making them allocates.
    std::optional<CairoRenderer::Impl> local;
    if (!renderer_cache) local.emplace();
    CairoRenderer::Impl& cache = renderer_cache ? *renderer_cache : *local;
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, target.base.r, target.base.g, target.base.b, target.base.a);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);

    // Layers whose push was skipped (unusable clip transform) still need their
    // pop to be skipped, so track which pushes took effect.
    std::vector<bool>& layers = cache.layers;
    std::vector<float>& layer_alpha = cache.layer_alpha;
    std::vector<BlendMode>& layer_blend = cache.layer_blend;
    layers.clear();
    layer_alpha.clear();
    layer_blend.clear();
    auto pop_layer = [&] {
        layers.pop_back();
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, to_cairo(layer_blend.back()));
        cairo_paint_with_alpha(cr, layer_alpha.back());
        cairo_restore(cr);
        layer_alpha.pop_back();
        layer_blend.pop_back();
    };

    const std::span<const Command> all = scene.commands();
    const std::size_t count = subset ? subset->size() : all.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t index = subset ? (*subset)[k] : k;
        if (index >= all.size()) continue;
        const Command& command = all[index];
        if (const auto* f = std::get_if<FillCmd>(&command)) {
            const geom::Affine t = target.device * f->transform;
            if (!usable(t) || !f->path.is_finite() || !paint_finite(f->paint)) continue;
            cairo_save(cr);
            const cairo_matrix_t m = to_cairo(t);
            cairo_set_matrix(cr, &m);
            cairo_new_path(cr);
            append_path(cr, f->path);
            if (set_paint(cr, f->paint, t, f->paint_transform)) {
                cairo_set_fill_rule(cr, f->rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                     : CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        } else if (const auto* s = std::get_if<StrokeCmd>(&command)) {
            const geom::Affine t = target.device * s->transform;
            if (!usable(t) || !s->path.is_finite() || !paint_finite(s->paint) ||
                !stroke_width_ok(s->style))
                continue;
            cairo_save(cr);
            const cairo_matrix_t m = to_cairo(t);
            cairo_set_matrix(cr, &m);
            cairo_new_path(cr);
            append_path(cr, s->path);
            if (set_paint(cr, s->paint, t, s->paint_transform)) {
                cairo_set_matrix(cr, &m);  // the line width is measured in path space
                set_stroke_style(cr, s->style);
                cairo_stroke(cr);
            }
            cairo_restore(cr);
        } else if (const auto* im = std::get_if<ImageCmd>(&command)) {
            const geom::Affine t = target.device * im->transform;
            if (!usable(t)) continue;
            cairo_surface_t* surface = cache.image_surface(im->image, image_level(*im, t));
            if (!surface) {
                // Pixels that cannot be made keep the picture's place.
                if (im->image.width == 0 || im->image.height == 0 || im->image.rgba.none()) continue;
                cairo_save(cr);
                const cairo_matrix_t m = to_cairo(t);
                cairo_set_matrix(cr, &m);
                cairo_rectangle(cr, 0, 0, im->image.width, im->image.height);
                cairo_set_source_rgba(cr, kUndecodedImage.r, kUndecodedImage.g, kUndecodedImage.b, kUndecodedImage.a);
                cairo_fill(cr);
                cairo_restore(cr);
                continue;
            }
            const int sw = cairo_image_surface_get_width(surface), sh = cairo_image_surface_get_height(surface);
            cairo_save(cr);
            const cairo_matrix_t m = to_cairo(
                t * geom::Affine::scale(double(im->image.width) / sw, double(im->image.height) / sh));
            cairo_set_matrix(cr, &m);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), im->sampling == Sampling::Nearest ? CAIRO_FILTER_NEAREST
                                                                                             : CAIRO_FILTER_GOOD);
            // Pad, so the edge pixels do not fade into transparency when scaled up.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_rectangle(cr, 0, 0, sw, sh);
            cairo_fill(cr);
            cairo_restore(cr);
        } else if (const auto* run = std::get_if<GlyphRunCmd>(&command)) {
            draw_glyph_run(cr, *run, target.device * run->transform, cache);
        } else if (const auto* push = std::get_if<PushLayerCmd>(&command)) {
            const geom::Affine t = target.device * push->transform;
            const bool ok = usable(t) && push->clip.is_finite();
            layers.push_back(ok);
            if (!ok) {
                // Keep the stack balanced: an unusable layer hides its contents.
                cairo_save(cr);
                cairo_reset_clip(cr);
                cairo_new_path(cr);
                cairo_rectangle(cr, 0, 0, 0, 0);
                cairo_clip(cr);
                cairo_push_group(cr);
                layer_alpha.push_back(0.0f);
                layer_blend.push_back(BlendMode::Normal);
                continue;
            }
            cairo_save(cr);
            const cairo_matrix_t m = to_cairo(t);
            cairo_set_matrix(cr, &m);
            cairo_new_path(cr);
            append_path(cr, push->clip);
            cairo_clip(cr);
            cairo_identity_matrix(cr);
            cairo_push_group(cr);
            layer_alpha.push_back(std::isfinite(push->alpha) ? std::clamp(push->alpha, 0.0f, 1.0f) : 1.0f);
            layer_blend.push_back(push->blend);
        } else if (std::holds_alternative<PopLayerCmd>(command)) {
            if (layers.empty()) continue;  // unbalanced pop: ignore rather than corrupt state
            pop_layer();
        }
    }
    // Close layers left open by the scene so their contents still show.
    while (!layers.empty()) pop_layer();
}

void copy_out(cairo_surface_t* surface, Raster& raster, int width, int height) {
    cairo_surface_flush(surface);
    raster.width = width;
    raster.height = height;
    raster.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    raster.pixels.assign(data, data + std::size_t(raster.stride) * height);
}

}  // namespace

CairoRenderer::CairoRenderer() : impl_(std::make_unique<Impl>()) {}
CairoRenderer::~CairoRenderer() = default;

void CairoRenderer::invalidate() { last_scene_.reset(); }

std::size_t CairoRenderer::cached_faces() const { return impl_->faces.size(); }
std::size_t CairoRenderer::cached_images() const { return impl_->images.size(); }

void CairoRenderer::prepare_images(const Scene& scene, std::span<const std::uint32_t> indices,
                                   const geom::Affine& device) {
    struct Job {
        const Image* image;
        int level;
        Pixels::Ptr reduced;
        int made = 0;  // the level `reduced` is at
    };
    std::vector<Job> jobs;
    std::unordered_set<std::uint64_t> listed;  // a picture placed many times is made once
    const std::span<const Command> cmds = scene.commands();
    for (const std::uint32_t i : indices) {
        const auto* im = i < cmds.size() ? std::get_if<ImageCmd>(&cmds[i]) : nullptr;
        if (!im || im->image.rgba.ready()) continue;
        const geom::Affine t = device * im->transform;
        if (!usable(t)) continue;
        const int level = image_level(*im, t);
        if (impl_->has_level(im->image, level)) continue;
        if (!listed.insert(im->image.id).second) continue;
        jobs.push_back({&im->image, level, nullptr});
    }
    // One picture decodes as soon where it is drawn.
    if (jobs.size() < 2) return;
    tbb::parallel_for(std::size_t{0}, jobs.size(), [&](std::size_t k) {
        Job& j = jobs[k];
        // The smallest level the picture's source makes straight, else the whole (made once for
        // every reader of the pixels).
        for (int l = j.level; l >= 1 && !j.reduced; --l)
            if ((j.reduced = j.image->rgba.reduced(l))) j.made = l;
        if (!j.reduced) (void)j.image->rgba.shared();
    });
    for (const Job& j : jobs)
        if (j.reduced) impl_->keep_reduced(*j.image, j.made, *j.reduced);
}

bool CairoRenderer::render(const Scene& scene, const RenderTarget& target) {
    const int w = std::max(target.width, 1), h = std::max(target.height, 1);
    if (last_scene_ && last_target_ == target && *last_scene_ == scene) {
        ++skipped_;
        return false;
    }
    if (!impl_->surface || impl_->width != w || impl_->height != h) {
        // Cairo draws straight into the raster's memory: no copy per frame.
        impl_->surface.reset();
        raster_.width = w;
        raster_.height = h;
        raster_.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
        raster_.pixels.assign(std::size_t(raster_.stride) * h, 0);
        impl_->surface.reset(cairo_image_surface_create_for_data(
            raster_.pixels.data(), CAIRO_FORMAT_ARGB32, w, h, raster_.stride));
        impl_->width = w;
        impl_->height = h;
    }
    ++impl_->render_count;
    std::vector<std::uint32_t>& pictures = impl_->pictures;
    pictures.clear();
    const std::span<const Command> cmds = scene.commands();
    for (std::size_t i = 0; i < cmds.size(); ++i)
        if (std::holds_alternative<ImageCmd>(cmds[i])) pictures.push_back(std::uint32_t(i));
    if (pictures.size() > 1) prepare_images(scene, pictures, target.device);
    {
        ContextPtr cr(cairo_create(impl_->surface.get()));
        draw_scene(cr.get(), scene, target, impl_.get());
    }
    const std::uint64_t now = impl_->render_count;
    std::erase_if(impl_->images, [&](const auto& kv) {
        const auto it = impl_->used.find(kv.first);
        return it == impl_->used.end() || it->second != now;
    });
    std::erase_if(impl_->used, [&](const auto& kv) { return kv.second != now; });
    impl_->evict_faces();
    cairo_surface_flush(impl_->surface.get());
    last_scene_ = scene;
    last_target_ = target;
    ++generation_;
    return true;
}

void CairoRenderer::render_subset(const Scene& scene, std::span<const std::uint32_t> indices,
                                  const RenderTarget& target, Raster& out) {
    const int w = std::max(target.width, 1), h = std::max(target.height, 1);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    out.width = w;
    out.height = h;
    out.stride = stride;
    out.pixels.resize(std::size_t(stride) * h);
    SurfacePtr surface(cairo_image_surface_create_for_data(out.pixels.data(), CAIRO_FORMAT_ARGB32, w, h, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    {
        ContextPtr cr(cairo_create(surface.get()));
        draw_scene(cr.get(), scene, target, impl_.get(), indices);
    }
    cairo_surface_flush(surface.get());
}

void CairoRenderer::trim_caches() {
    // About two seconds of frames: an image scrolled out of view and back keeps its conversion.
    constexpr std::uint64_t kImageIdleFrames = 120;
    const std::uint64_t now = ++impl_->render_count;
    std::erase_if(impl_->images, [&](const auto& kv) {
        const auto it = impl_->used.find(kv.first);
        return it == impl_->used.end() || now - it->second > kImageIdleFrames;
    });
    std::erase_if(impl_->used, [&](const auto& kv) { return now - kv.second > kImageIdleFrames; });
    impl_->evict_faces();
}

Raster render_to_raster(const Scene& scene, const RenderTarget& target) {
    const int w = std::max(target.width, 1), h = std::max(target.height, 1);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    Raster out;
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return out;
    {
        ContextPtr cr(cairo_create(surface.get()));
        draw_scene(cr.get(), scene, target, nullptr);
    }
    copy_out(surface.get(), out, w, h);
    return out;
}

}  // namespace vg
