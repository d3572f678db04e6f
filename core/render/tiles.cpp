/*
 * Turns a vector scene into a grid of cached square rasters and redraws just those whose content
 * hash changed. TileCache::frame bounds and hashes the scene's commands, files their indices into
 * one bin per visible tile, hashes each bin, draws the tiles whose hash differs and then evicts
 * old ones. One index means the same command in the scene, the boxes, the hashes and the bins, so
 * these must stay parallel. composite is a separate step that copies placed tiles into one window
 * raster.
 */
#include "render/tiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <variant>

#include "base/numeric.h"

namespace tiles {

using geom::Affine;
using geom::Rect;
using numeric::saturating_floor;
using numeric::saturating_round;

namespace {

// Beyond any window; a command that cannot be bounded may paint anywhere.
constexpr double kFar = 1e15;
constexpr Rect kEverywhere{-kFar, -kFar, kFar, kFar};
// The corners are reversed on purpose: the box is empty and also fails the x0 <= x1 test in
// command_boxes_into, which a zero-size box at a point would pass.
constexpr Rect kNowhere{1, 1, 0, 0};
// Antialiasing and rounding reach past the exact geometry.
constexpr double kBleed = 2.0;

// An affine map turns the rectangle into a parallelogram whose extremes are at its corners, so
// four points are enough. A unit square turned by 45 degrees gives about 1.41 by 1.41. Reversed
// corners would come out as an ordinary box, so test for kNowhere before mapping.
Rect mapped(const Rect& r, const Affine& t) {
    const geom::Point c[4] = {t.apply({r.x0, r.y0}), t.apply({r.x1, r.y0}), t.apply({r.x1, r.y1}),
                              t.apply({r.x0, r.y1})};
    Rect out{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const geom::Point& p : c) out = out.united({p.x, p.y, p.x, p.y});
    return out;
}

bool finite(const Rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// How far a stroke reaches beyond its path, in the path's space.
double stroke_reach(const vg::Stroke& s) {
    // Miter tips and square cap corners occur at different places, so the larger factor counts,
    // not their product. With width 10 and miter limit 4 the reach is 5 * 4 = 20; with a square
    // cap and no miter it is about 7.07.
    double factor = 1;
    if (s.join == vg::Join::Miter) factor = std::max(factor, s.miter_limit);
    if (s.cap == vg::Cap::Square) factor = std::max(factor, std::sqrt(2.0));
    return std::abs(s.width) / 2 * factor;
}

// A command's box in scene space, before the device transform and the clip of its layers.
Rect own_box(const vg::Command& command) {
    return std::visit(
        [](const auto& cmd) -> Rect {
            using T = std::decay_t<decltype(cmd)>;
            if constexpr (std::is_same_v<T, vg::FillCmd>) {
                const auto b = geom::bounding_box(cmd.path);
                return b ? mapped(*b, cmd.transform) : kNowhere;
            } else if constexpr (std::is_same_v<T, vg::StrokeCmd>) {
                const auto b = geom::bounding_box(cmd.path);
                if (!b) return kNowhere;
                const double r = stroke_reach(cmd.style);
                // The box grows before it is mapped, so the transform scales and skews the
                // stroke's reach together with the path.
                return mapped(b->inflated(r, r), cmd.transform);
            } else if constexpr (std::is_same_v<T, vg::ImageCmd>) {
                return mapped({0, 0, double(cmd.image.width), double(cmd.image.height)}, cmd.transform);
            } else if constexpr (std::is_same_v<T, vg::GlyphRunCmd>) {
                if (cmd.glyphs.empty()) return kNowhere;
                // Starts from the first glyph's origin, not from a zero box, which would pull the
                // point (0, 0) into the bounds. Only origins are joined here; the outlines are
                // covered by the reach below, 24 units on each side at size 12.
                Rect b{cmd.glyphs[0].x, cmd.glyphs[0].y, cmd.glyphs[0].x, cmd.glyphs[0].y};
                for (const vg::Glyph& g : cmd.glyphs) b = b.united({g.x, g.y, g.x, g.y});
                // Glyph space has one em per `size` units; outlines stay within a few ems of
                // their origin, swashes and stacked accents included.
                double reach = 2.0 * std::abs(double(cmd.size));
                if (cmd.outline) reach += stroke_reach(*cmd.outline);
                return mapped(b.inflated(reach, reach), cmd.transform);
            } else if constexpr (std::is_same_v<T, vg::PushLayerCmd>) {
                const auto b = geom::bounding_box(cmd.clip);
                return b ? mapped(*b, cmd.transform) : kNowhere;
            } else {
                return kNowhere;
            }
        },
        command);
}

// ---- Hashing ----

struct Hasher {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Each value is mixed with the state so far, so the result depends on order as well as
    // content. Integers and enums are cast to std::uint64_t by the callers, because a plain int
    // would be ambiguous between these overloads.
    void add(std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0x100000001b3ull;
    }
    // Hashes the bits, since converting to an integer would make 0.25 and 0.75 both 0. Zero and
    // negative zero differ here, which costs at most a needless redraw.
    void add(double v) { add(std::bit_cast<std::uint64_t>(v)); }
    void add(float v) { add(std::uint64_t(std::bit_cast<std::uint32_t>(v))); }
    void add(bool v) { add(std::uint64_t(v)); }
    void add(const Affine& t) {
        for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) add(v);
    }
    void add(const geom::Point& p) {
        add(p.x);
        add(p.y);
    }
    void add(const vg::Color& c) {
        for (float v : {c.r, c.g, c.b, c.a}) add(v);
    }
    void add(const geom::BezPath& p) {
        add(std::uint64_t(p.elements().size()));
        for (const geom::PathEl& el : p.elements()) {
            add(std::uint64_t(el.kind));
            for (const geom::Point& q : el.p) add(q);
        }
    }
    void add(const vg::Stops& stops) {
        for (const vg::GradientStop& s : stops) {
            add(s.offset);
            add(s.color);
        }
        add(std::uint64_t(stops.size()));
    }
    void add(const vg::Paint& paint) {
        // The kind goes in first, so two kinds of paint holding equal numbers still differ.
        add(std::uint64_t(paint.index()));
        if (const auto* c = std::get_if<vg::Color>(&paint)) {
            add(*c);
        } else if (const auto* l = std::get_if<vg::LinearGradient>(&paint)) {
            add(l->start);
            add(l->end);
            add(l->stops);
            add(std::uint64_t(l->extend));
        } else if (const auto* r = std::get_if<vg::RadialGradient>(&paint)) {
            add(r->start_center);
            add(r->start_radius);
            add(r->end_center);
            add(r->end_radius);
            add(r->stops);
            add(std::uint64_t(r->extend));
        }
    }
    void add(const std::optional<Affine>& t) {
        // The flag keeps an absent transform distinct from one that is present, whatever its
        // values.
        add(t.has_value());
        if (t) add(*t);
    }
    void add(const vg::Stroke& s) {
        add(s.width);
        add(std::uint64_t(s.join) << 8 | std::uint64_t(s.cap));
        add(s.miter_limit);
        // The count marks where the dashes end, so dashes {3} followed by offset 5 cannot be read
        // as dashes {3, 5}.
        add(std::uint64_t(s.dashes.size()));
        for (double d : s.dashes) add(d);
        add(s.dash_offset);
    }
};

}  // namespace

// Neither the device transform nor the command's box is part of this hash; frame adds the device
// to each tile's hash. Image commands mix in an address, so the values mean something only within
// the running process.
std::uint64_t command_hash(const vg::Command& command) {
    Hasher h;
    h.add(std::uint64_t(command.index()));
    std::visit(
        [&](const auto& cmd) {
            using T = std::decay_t<decltype(cmd)>;
            if constexpr (std::is_same_v<T, vg::FillCmd>) {
                h.add(std::uint64_t(cmd.rule));
                h.add(cmd.transform);
                h.add(cmd.paint);
                h.add(cmd.paint_transform);
                h.add(cmd.path);
            } else if constexpr (std::is_same_v<T, vg::StrokeCmd>) {
                h.add(cmd.style);
                h.add(cmd.transform);
                h.add(cmd.paint);
                h.add(cmd.paint_transform);
                h.add(cmd.path);
            } else if constexpr (std::is_same_v<T, vg::ImageCmd>) {
                // Image ids name their pixels; the block tells two loads of one id apart, and is
                // known without making pixels not made yet.
                h.add(cmd.image.id);
                h.add(std::uint64_t(reinterpret_cast<std::uintptr_t>(cmd.image.rgba.identity())));
                h.add(std::uint64_t(cmd.image.width) << 32 | cmd.image.height);
                h.add(cmd.transform);
                h.add(std::uint64_t(cmd.sampling));
            } else if constexpr (std::is_same_v<T, vg::GlyphRunCmd>) {
                h.add(cmd.font.id);
                h.add(std::uint64_t(cmd.font.index));
                h.add(cmd.size);
                h.add(cmd.transform);
                h.add(cmd.color);
                h.add(cmd.outline.has_value());
                if (cmd.outline) h.add(*cmd.outline);
                h.add(std::uint64_t(cmd.glyphs.size()));
                for (const vg::Glyph& g : cmd.glyphs) {
                    h.add(std::uint64_t(g.id));
                    h.add(g.x);
                    h.add(g.y);
                }
            } else if constexpr (std::is_same_v<T, vg::PushLayerCmd>) {
                h.add(std::uint64_t(cmd.blend));
                h.add(cmd.alpha);
                h.add(cmd.transform);
                h.add(cmd.clip);
            }
        },
        command);
    return h.h;
}

std::vector<Rect> command_boxes(const vg::Scene& scene, const Affine& device) {
    std::vector<Rect> out, clips;
    command_boxes_into(scene, device, out, clips);
    return out;
}

// Writes exactly one box per command, kNowhere included, because frame uses positions in `out` as
// command indices.
void command_boxes_into(const vg::Scene& scene, const Affine& device, std::vector<Rect>& out,
                        std::vector<Rect>& clips) {
    const std::span<const vg::Command> cmds = scene.commands();
    out.clear();
    out.reserve(cmds.size());
    clips.clear();  // the open layers' boxes, innermost last
    for (const vg::Command& c : cmds) {
        if (std::holds_alternative<vg::PopLayerCmd>(c)) {
            // The pop goes wherever its push went; an unbalanced one is ignored by the renderer.
            if (clips.empty()) {
                out.push_back(kNowhere);
            } else {
                // Giving the pop its push's box puts both into the same bins, so a tile that gets
                // the push also gets the matching pop.
                out.push_back(clips.back());
                clips.pop_back();
            }
            continue;
        }
        Rect b = own_box(c);
        // A line or a point has a box of no area but paints around it; NaN paints nothing.
        if (b.x0 <= b.x1 && b.y0 <= b.y1) {
            b = mapped(b, device);
            b = finite(b) ? b.inflated(kBleed, kBleed) : kEverywhere;
        } else {
            b = kNowhere;
        }
        // Cutting to the innermost layer is enough, as its box was already cut to the layers
        // around it.
        if (!clips.empty()) b = clips.back().intersected(b);
        if (b.is_empty()) b = kNowhere;
        out.push_back(b);
        // Pushed even when it is kNowhere: the matching pop must find an entry to remove, and the
        // commands inside must be cut to nothing.
        if (std::holds_alternative<vg::PushLayerCmd>(c)) clips.push_back(b);
    }
}

// The returned span views placed_, and its raster pointers lead into tiles_. Both hold only until
// the next call to frame or clear.
std::span<const Placed> TileCache::frame(std::uint32_t anchor, double zoom, double scale, const vg::Scene& scene,
                                         const Affine& device, geom::Point origin, int width, int height,
                                         const vg::Color& base) {
    ++frame_;
    // Keys hold only grid coordinates, so tiles of different canvases or zooms cannot live side by
    // side. The id and generation counters are not reset, so a dropped tile's numbers are not
    // handed out again.
    if (anchor != anchor_ || zoom != zoom_ || scale != scale_) {
        tiles_.clear();
        anchor_ = anchor;
        zoom_ = zoom;
        scale_ = scale;
    }
    placed_.clear();
    stats_ = {};
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int ox = saturating_round<int>(origin.x), oy = saturating_round<int>(origin.y);
    constexpr double T = kTileSize;
    // The tiles under the window: canvas pixels [−ox, width − ox) × [−oy, height − oy).
    const int tx0 = saturating_floor<int>(-double(ox) / T), tx1 = saturating_floor<int>((double(width) - ox - 1) / T);
    // With height 600 and oy = -300 the window shows canvas rows 300 to 899, so ty0 = floor(300 /
    // 256) = 1 and ty1 = floor(899 / 256) = 3. The -1 keeps a window ending exactly on a tile edge
    // from taking in one more row. Working in double avoids integer overflow at extreme origins.
    const int ty0 = saturating_floor<int>(-double(oy) / T), ty1 = saturating_floor<int>((double(height) - oy - 1) / T);
    if (width == 0 || height == 0 || tx1 < tx0 || ty1 < ty0) return {};
    const std::size_t cols = std::size_t(tx1 - tx0 + 1), rows = std::size_t(ty1 - ty0 + 1);

    command_boxes_into(scene, device, boxes_, clip_boxes_);
    const std::span<const vg::Command> cmds = scene.commands();
    hashes_.resize(cmds.size());
    for (std::size_t i = 0; i < cmds.size(); ++i) hashes_[i] = command_hash(cmds[i]);

    // bins_ only grows, and cleared bins keep their memory. Just the first cols * rows entries
    // belong to this frame, so its size is not the tile count.
    if (bins_.size() < cols * rows) bins_.resize(cols * rows);
    for (std::size_t k = 0; k < cols * rows; ++k) bins_[k].clear();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Rect& b = boxes_[i];
        if (b.is_empty()) continue;
        // Clamping to the visible range lets kEverywhere fill each bin and leaves a box outside
        // the window with an empty loop. A box from x = 250 to 260 covers tiles 0 and 1. Commands
        // are filed in ascending order, so a bin keeps scene order.
        const int bx0 = std::max(saturating_floor<int>(b.x0 / T), tx0);
        const int bx1 = std::min(saturating_floor<int>(b.x1 / T), tx1);
        const int by0 = std::max(saturating_floor<int>(b.y0 / T), ty0);
        const int by1 = std::min(saturating_floor<int>(b.y1 / T), ty1);
        for (int ty = by0; ty <= by1; ++ty)
            for (int tx = bx0; tx <= bx1; ++tx)
                bins_[std::size_t(ty - ty0) * cols + std::size_t(tx - tx0)].push_back(std::uint32_t(i));
    }

    // Which tiles changed, first: the pictures they draw are decoded side by side before any is
    // drawn, rather than one after another as the tiles reach them.
    visits_.clear();
    pictures_.clear();
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            const std::size_t k = std::size_t(ty - ty0) * cols + std::size_t(tx - tx0);
            Hasher h;
            // Base and device are in the hash because the commands' own hashes lack them; even a
            // tile without commands must be redrawn when the background changes. A command that
            // leaves the tile changes the hash by dropping out of the bin.
            h.add(base);
            h.add(device);
            for (std::uint32_t i : bins_[k]) h.add(hashes_[i]);
            Tile& tile = tiles_[Key{tx, ty}];
            if (tile.id == 0) tile.id = next_id_++;
            // Generation 0 marks a tile just created by the lookup above. It needs its own test,
            // since its initial hash of 0 says nothing about its pixels.
            const bool redraw = tile.generation == 0 || tile.hash != h.h;
            visits_.push_back({&tile, tx, ty, k, h.h, redraw});
            if (redraw)
                for (std::uint32_t i : bins_[k])
                    if (std::holds_alternative<vg::ImageCmd>(cmds[i])) pictures_.push_back(i);
        }
    if (!pictures_.empty()) {
        // A picture lying over several redrawn tiles was added once for each. Sorting first makes
        // duplicates neighbours, which std::unique needs: {4, 7, 4} becomes {4, 7}.
        std::ranges::sort(pictures_);
        pictures_.erase(std::unique(pictures_.begin(), pictures_.end()), pictures_.end());
        renderer_.prepare_images(scene, pictures_, device);
    }

    for (const Visit& v : visits_) {
        Tile& tile = *v.tile;
        if (v.redraw) {
            // The device transform applies first, then the shift that brings the tile's corner to
            // (0, 0). Tile (2, 1) is shifted by (-512, -256).
            const vg::RenderTarget target{kTileSize, kTileSize, base,
                                          Affine::translate(-v.tx * T, -v.ty * T) * device};
            renderer_.render_subset(scene, bins_[v.bin], target, tile.raster);
            tile.hash = v.hash;
            tile.generation = next_generation_++;
            ++stats_.rendered;
        }
        // Set for unchanged tiles too; evict spares exactly the tiles that carry the current frame
        // number.
        tile.last_frame = frame_;
        placed_.push_back({tile.id, tile.generation, &tile.raster, ox + v.tx * kTileSize, oy + v.ty * kTileSize});
    }
    stats_.visible = placed_.size();
    renderer_.trim_caches();
    evict();
    return placed_;
}

void TileCache::evict() {
    // About ten seconds of frames without being shown.
    constexpr std::uint64_t kIdleFrames = 600;
    // A tile last shown in frame 100 survives frame 700 and goes in frame 701. last_frame never
    // exceeds frame_, so the unsigned difference cannot wrap.
    std::erase_if(tiles_, [&](const auto& kv) { return frame_ - kv.second.last_frame > kIdleFrames; });
    if (tiles_.size() <= kMaxTiles) return;
    // The least recently shown go first; this frame's tiles stay (placed_ points at them).
    std::vector<std::pair<std::uint64_t, Key>> order;
    order.reserve(tiles_.size());
    for (const auto& [key, tile] : tiles_)
        if (tile.last_frame != frame_) order.emplace_back(tile.last_frame, key);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // When this frame alone shows more than kMaxTiles, the list runs out first and the map stays
    // above the limit.
    for (const auto& [when, key] : order) {
        if (tiles_.size() <= kMaxTiles) break;
        tiles_.erase(key);
    }
}

vg::Raster composite(std::span<const Placed> placed, int width, int height, const vg::Color& base) {
    vg::Raster out;
    out.width = std::max(width, 1);
    out.height = std::max(height, 1);
    out.stride = out.width * 4;
    // Premultiplied native-endian ARGB, as the renderer writes.
    auto byte = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Colour is multiplied by alpha before rounding: white at alpha 0.5 gives 128 in all four
    // bytes.
    const float a = std::clamp(base.a, 0.0f, 1.0f);
    const std::uint32_t fill = byte(a) << 24 | byte(base.r * a) << 16 | byte(base.g * a) << 8 | byte(base.b * a);
    out.pixels.resize(std::size_t(out.stride) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::memcpy(out.pixels.data() + std::size_t(y) * out.stride + std::size_t(x) * 4, &fill, 4);
    for (const Placed& p : placed) {
        if (!p.raster) continue;
        const vg::Raster& r = *p.raster;
        // A 256-pixel tile at x = -100 fills window columns 0 to 155 from its own column 100 on.
        // Rows are copied, not blended, because each tile was already drawn over its base.
        const int x0 = std::max(p.x, 0), x1 = std::min(p.x + r.width, out.width);
        if (x1 <= x0) continue;
        for (int y = std::max(p.y, 0); y < std::min(p.y + r.height, out.height); ++y)
            std::memcpy(out.pixels.data() + std::size_t(y) * out.stride + std::size_t(x0) * 4,
                        r.pixels.data() + std::size_t(y - p.y) * r.stride + std::size_t(x0 - p.x) * 4,
                        std::size_t(x1 - x0) * 4);
    }
    return out;
}

}  // namespace tiles
