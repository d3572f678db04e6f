// A renderer-independent vector scene and its Cairo renderer.
//
// Every page, overlay and export preview is drawn by appending commands to a
// Scene; a renderer turns the scene into pixels. The Cairo renderer keeps the
// last scene it drew and skips the work when asked to draw the same one again,
// so an idle window costs a comparison, not a rasterisation.
#pragma once

#include "base/geom.h"
#include "base/glyph.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vg {

// Straight (not premultiplied) sRGB colour, components in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    bool operator==(const Color&) const = default;
};

enum class Extend : std::uint8_t { Pad, Repeat, Reflect };

struct GradientStop {
    float offset = 0;
    Color color;
    bool operator==(const GradientStop&) const = default;
};

// A gradient's colour stops, at most 10 (a start, eight interior stops and an end), held
// without allocating: every gradient of every frame carries a list.
class Stops {
public:
    static constexpr std::size_t capacity = 10;

    Stops() = default;
    Stops(std::initializer_list<GradientStop> list) {
        for (const GradientStop& s : list) push(s);
    }
    // A stop beyond the capacity is dropped.
    void push(const GradientStop& s) noexcept {
        if (count_ < capacity) items_[count_++] = s;
    }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const GradientStop& operator[](std::size_t i) const noexcept { return items_[i]; }
    const GradientStop* begin() const noexcept { return items_.data(); }
    const GradientStop* end() const noexcept { return items_.data() + count_; }
    bool operator==(const Stops& o) const noexcept {
        return count_ == o.count_ && std::equal(begin(), end(), o.begin());
    }

private:
    std::array<GradientStop, capacity> items_{};
    std::uint8_t count_ = 0;
};

struct LinearGradient {
    geom::Point start, end;
    Stops stops;
    Extend extend = Extend::Pad;
    bool operator==(const LinearGradient&) const = default;
};

// Two-circle radial gradient; a plain radial one has start_radius 0 and equal centres.
struct RadialGradient {
    geom::Point start_center;
    double start_radius = 0;
    geom::Point end_center;
    double end_radius = 0;
    Stops stops;
    Extend extend = Extend::Pad;
    bool operator==(const RadialGradient&) const = default;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient>;

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class Join : std::uint8_t { Miter, Round, Bevel };
enum class Cap : std::uint8_t { Butt, Round, Square };

struct Stroke {
    double width = 1.0;
    Join join = Join::Miter;
    Cap cap = Cap::Butt;
    double miter_limit = 4.0;
    std::vector<double> dashes;
    double dash_offset = 0.0;
    bool operator==(const Stroke&) const = default;
};

enum class BlendMode : std::uint8_t { Normal, Multiply, Screen, Overlay, Darken, Lighten };

// Straight-alpha RGBA8 pixels, held, or made from a source when first read: a picture kept as
// its encoded file costs nothing until it is drawn. Copies share the one block, so whichever
// reader comes first (on any thread) makes the pixels once and the others wait for it. Reading
// gives null when there are none, a failed decode included.
class Pixels {
public:
    using Buffer = std::vector<std::uint8_t>;
    using Ptr = std::shared_ptr<const Buffer>;
    // Makes the pixels; null on failure. Called at most once per block, maybe on any thread.
    struct Source {
        virtual ~Source() = default;
        virtual Ptr make() const = 0;
        // The pixels at 1/2^level of the size each way (rounded up), made without making the
        // whole; null when this source cannot. Any thread, any number of times.
        virtual Ptr make_reduced(int /*level*/) const { return nullptr; }
    };

    Pixels() = default;
    // Held pixels, from any shared pointer to a buffer: they are assigned as plain pointers were.
    template <class P>
        requires(std::is_convertible_v<P &&, Ptr> && !std::is_same_v<std::decay_t<P>, std::nullptr_t>)
    Pixels(P&& held) noexcept : held_(std::forward<P>(held)) {}  // NOLINT(google-explicit-constructor)
    static Pixels deferred(std::shared_ptr<const Source> source);

    // The pixels, made on the first call.
    const Ptr& shared() const;
    const Buffer* get() const { return shared().get(); }
    const Buffer& operator*() const { return *shared(); }
    const Buffer* operator->() const { return shared().get(); }
    explicit operator bool() const { return shared() != nullptr; }

    // The pixels at 1/2^level of the size each way (rounded up) straight from the source, while
    // the whole are not made: a picture drawn small need never be made whole. Null when they are
    // made or held (reduce those instead), or when the source cannot. Not kept: each call makes
    // them again.
    Ptr reduced(int level) const;

    // Neither pixels nor a source: nothing to draw, known without making anything.
    bool none() const noexcept { return !held_ && !block_; }
    // Whether reading would not make them first (held, already made, or none).
    bool ready() const noexcept;
    // What the pixels are known by while the same: equal for copies, before and after making.
    const void* identity() const noexcept { return block_ ? static_cast<const void*>(block_.get()) : held_.get(); }
    long use_count() const noexcept { return block_ ? block_.use_count() : held_.use_count(); }
    void reset() noexcept {
        held_.reset();
        block_.reset();
    }
    // Held pixels copied, or a source of its own that makes them again: either way a block that
    // shares nothing with this one. Pixels already made are copied rather than made twice.
    Pixels separate() const;

    friend bool operator==(const Pixels& a, const Pixels& b) noexcept {
        return a.held_ == b.held_ && a.block_ == b.block_;
    }

private:
    struct Block;
    Ptr held_;
    std::shared_ptr<Block> block_;
};

// The box a picture whose pixels cannot be made (a file that does not decode) is drawn as.
inline constexpr Color kUndecodedImage = Color::rgb8(0xB4, 0xB4, 0xB4);

// `id` names the pixel data: two images with the same id are the same picture, which lets
// renderers cache their conversion.
struct Image {
    std::uint32_t width = 0, height = 0;
    Pixels rgba;
    std::uint64_t id = 0;
    bool operator==(const Image& o) const {
        return width == o.width && height == o.height && id == o.id && rgba == o.rgba;
    }
};

// A fresh id for image data that has none yet (thread-safe).
std::uint64_t next_image_id();

struct FillCmd {
    FillRule rule;
    geom::Affine transform;
    Paint paint;
    std::optional<geom::Affine> paint_transform;  // paint space → path space
    geom::BezPath path;
    bool operator==(const FillCmd&) const = default;
};

struct StrokeCmd {
    Stroke style;
    geom::Affine transform;
    Paint paint;
    std::optional<geom::Affine> paint_transform;
    geom::BezPath path;
    bool operator==(const StrokeCmd&) const = default;
};

// How image pixels are sampled when scaled: smoothly for the screen, or nearest for pictures
// of objects that must show each source pixel as it is.
enum class Sampling : std::uint8_t { Smooth, Nearest };

struct ImageCmd {
    Image image;
    geom::Affine transform;  // image pixel space → scene space
    Sampling sampling = Sampling::Smooth;
    bool operator==(const ImageCmd&) const = default;
};

// The face glyphs are drawn from: the font file's bytes, the process-unique id the text layer
// gives those bytes (the renderer keys its faces by it) and the face index in a collection.
struct FontRef {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::uint64_t id = 0;
    std::uint32_t index = 0;
    bool operator==(const FontRef& o) const { return id == o.id && index == o.index; }
};

// Glyphs of one face at one size. Glyph space has y downwards and the baseline at y = 0 of
// each glyph's position; one em is `size` units. Renderers draw glyphs from the face itself
// (unhinted), never as paths handed in by the caller.
struct GlyphRunCmd {
    FontRef font;
    float size = 0;
    geom::Affine transform;  // glyph space → scene space
    Color color;
    std::optional<Stroke> outline;  // present: the glyph outlines are stroked, not filled
    std::vector<Glyph> glyphs;
    bool operator==(const GlyphRunCmd&) const = default;
};

struct PushLayerCmd {
    BlendMode blend;
    float alpha;
    geom::Affine transform;
    geom::BezPath clip;  // in the transform's space; everything drawn in the layer is clipped to it
    bool operator==(const PushLayerCmd&) const = default;
};

struct PopLayerCmd {
    bool operator==(const PopLayerCmd&) const = default;
};

using Command = std::variant<FillCmd, StrokeCmd, ImageCmd, GlyphRunCmd, PushLayerCmd, PopLayerCmd>;

// Commands are kept in slots that outlive reset(): a frame that records what the last one did
// copies into the same vectors and allocates nothing.
class Scene {
public:
    Scene() = default;
    Scene(const Scene& o);
    Scene(Scene&& o) noexcept;
    Scene& operator=(const Scene& o);
    Scene& operator=(Scene&& o) noexcept;

    void fill(FillRule rule, const geom::Affine& transform, const Paint& paint,
              std::optional<geom::Affine> paint_transform, const geom::BezPath& path);
    void fill_rect(FillRule rule, const geom::Affine& transform, const Paint& paint,
                   std::optional<geom::Affine> paint_transform, const geom::Rect& rect);
    void stroke(const Stroke& style, const geom::Affine& transform, const Paint& paint,
                std::optional<geom::Affine> paint_transform, const geom::BezPath& path);
    void stroke_rect(const Stroke& style, const geom::Affine& transform, const Paint& paint,
                     std::optional<geom::Affine> paint_transform, const geom::Rect& rect);
    // A straight stroke from `a` to `b`.
    void stroke_line(const Stroke& style, const geom::Affine& transform, const Paint& paint,
                     std::optional<geom::Affine> paint_transform, geom::Point a, geom::Point b);
    void draw_image(const Image& image, const geom::Affine& transform, Sampling sampling = Sampling::Smooth);
    // Nothing is recorded for a run without glyphs.
    void glyph_run(const FontRef& font, float size, const geom::Affine& transform,
                   const Color& color, const std::optional<Stroke>& outline,
                   std::span<const Glyph> glyphs);
    void push_layer(BlendMode blend, float alpha, const geom::Affine& transform,
                    const geom::BezPath& clip);
    void push_layer_rect(BlendMode blend, float alpha, const geom::Affine& transform, const geom::Rect& clip);
    void pop_layer();
    // Appends another scene's commands, each transformed by `transform` first.
    void append(const Scene& other, const geom::Affine& transform = geom::Affine::identity());

    // Empties the scene but keeps its memory for the next frame (pixels and font bytes the old
    // commands pointed at are let go).
    void reset();
    bool empty() const { return used_ == 0; }
    std::span<const Command> commands() const { return {cmds_.data(), used_}; }

    bool operator==(const Scene& o) const;

private:
    template <class T>
    T& slot();

    std::vector<Command> cmds_;  // [0, used_) is the scene; the rest are spare slots
    std::size_t used_ = 0;
};

// A rendered frame: premultiplied ARGB32 in native byte order (B, G, R, A in
// memory on little-endian machines), rows `stride` bytes apart.
struct Raster {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> pixels;
};

struct RenderTarget {
    int width = 0, height = 0;   // device pixels
    Color base;                  // painted under the scene, opaque or not
    geom::Affine device;         // scene space → device pixels (e.g. a HiDPI scale)
    bool operator==(const RenderTarget&) const = default;
};

class CairoRenderer {
public:
    CairoRenderer();
    ~CairoRenderer();
    CairoRenderer(const CairoRenderer&) = delete;
    CairoRenderer& operator=(const CairoRenderer&) = delete;

    // Draws the scene unless it, the size, the base colour and the device
    // transform are all as in the last call. Returns true when pixels changed.
    bool render(const Scene& scene, const RenderTarget& target);
    // Forgets the last frame so the next render draws anew.
    void invalidate();

    // Draws only the listed commands of `scene` (indices in ascending order) into `out`, sized to
    // the target, with this renderer's faces and images; what render() remembers is untouched.
    // A tiled canvas draws each tile from the commands that touch it.
    void render_subset(const Scene& scene, std::span<const std::uint32_t> indices,
                       const RenderTarget& target, Raster& out);
    // Decodes side by side, on the worker pool, the pictures among the listed commands that
    // drawing them through `device` would decode one after another, each as large as it will be
    // drawn: a page of photos scrolled into view then waits for about the slowest of them. What
    // is made already is left alone.
    void prepare_images(const Scene& scene, std::span<const std::uint32_t> indices, const geom::Affine& device);
    // Drops the faces and images render_subset has not used for a while; once a frame.
    void trim_caches();

    const Raster& raster() const { return raster_; }
    // Counts the renders that changed pixels; a texture uploader compares it.
    std::uint64_t generation() const { return generation_; }
    std::uint64_t renders_skipped() const { return skipped_; }
    // Font faces held for glyph runs (bounded; faces unused for a while are dropped).
    std::size_t cached_faces() const;
    // Image surfaces held: those the last render drew, so page switches do not pile them up.
    std::size_t cached_images() const;

    struct Impl;  // Cairo state, defined in vg.cpp

private:
    std::unique_ptr<Impl> impl_;
    Raster raster_;
    std::optional<Scene> last_scene_;
    RenderTarget last_target_;
    std::uint64_t generation_ = 0;
    std::uint64_t skipped_ = 0;
};

// One-off rendering into a fresh raster (rasterising objects for exports).
Raster render_to_raster(const Scene& scene, const RenderTarget& target);

}  // namespace vg
