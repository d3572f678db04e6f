// The canvas raster kept as tiles. The frame's scene is built in canvas space — device pixels with
// the current page's top-left corner at the origin, at the current zoom and window scale but
// without the scroll offset — and drawn into square tiles of that space. A tile is drawn again
// only when the commands that touch it change (compared by hash), so scrolling draws nothing, a
// caret blink or a keystroke redraws the tiles under it, and a new zoom redraws what is visible.
// The window composites the tiles at the scroll offset rounded to whole device pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geom.h"
#include "base/vg.h"

namespace tiles {

inline constexpr int kTileSize = 256;  // device pixels

// One tile to show: its pixels and where its top-left corner goes in the window.
struct Placed {
    std::uint64_t id = 0;          // names the tile while it lives
    std::uint64_t generation = 0;  // changes whenever its pixels do
    const vg::Raster* raster = nullptr;
    int x = 0, y = 0;  // device pixels
};

// What the last frame did.
struct FrameStats {
    std::size_t visible = 0;   // tiles shown
    std::size_t rendered = 0;  // drawn anew
};

// The device-pixel box a command can paint in, under `device` (scene space → device pixels),
// grown by what antialiasing, strokes and glyph outlines reach; none when it paints nowhere. A
// layer's box is its clip's; commands inside a layer are cut to it.
std::vector<geom::Rect> command_boxes(const vg::Scene& scene, const geom::Affine& device);
// The same into `out`, with `clips` as working storage: a frame reuses both.
void command_boxes_into(const vg::Scene& scene, const geom::Affine& device, std::vector<geom::Rect>& out,
                        std::vector<geom::Rect>& clips);

// A hash of everything a command draws.
std::uint64_t command_hash(const vg::Command& command);

class TileCache {
public:
    TileCache() = default;
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    // Draws the tiles of a `width` × `height` window that changed and returns every tile that
    // covers the window. `scene` is in canvas space, `device` maps it to canvas device pixels
    // (usually the window scale) and `origin` is where the canvas origin lands in the window.
    // `anchor` names the canvas (the current page): tiles of another anchor, zoom or scale are
    // dropped. Tiles are drawn over `base`.
    std::span<const Placed> frame(std::uint32_t anchor, double zoom, double scale, const vg::Scene& scene,
                                  const geom::Affine& device, geom::Point origin, int width, int height,
                                  const vg::Color& base);

    const FrameStats& stats() const { return stats_; }
    std::size_t size() const { return tiles_.size(); }
    // Forgets every tile (for instance when the look of everything changed).
    void clear() { tiles_.clear(); }

    // Tiles kept at most: a window's worth several times over.
    static constexpr std::size_t kMaxTiles = 160;

private:
    struct Key {
        std::int32_t tx = 0, ty = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::size_t(std::uint64_t(std::uint32_t(k.tx)) * 0x9e3779b97f4a7c15ull ^ std::uint32_t(k.ty));
        }
    };
    struct Tile {
        std::uint64_t id = 0, generation = 0, hash = 0, last_frame = 0;
        vg::Raster raster;
    };

    void evict();

    vg::CairoRenderer renderer_;
    std::unordered_map<Key, Tile, KeyHash> tiles_;
    std::uint32_t anchor_ = 0;
    double zoom_ = 0, scale_ = 0;
    std::uint64_t frame_ = 0, next_id_ = 1, next_generation_ = 1;
    FrameStats stats_;
    // Reused from frame to frame.
    std::vector<Placed> placed_;
    std::vector<geom::Rect> boxes_;
    std::vector<geom::Rect> clip_boxes_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::vector<std::uint32_t>> bins_;
    // This frame's tiles in window order, whether each is drawn again and with what hash, and
    // the pictures of those drawn again; kept for their memory.
    struct Visit {
        Tile* tile;  // elements of the map keep their place when it grows
        int tx, ty;
        std::size_t bin;
        std::uint64_t hash;
        bool redraw;
    };
    std::vector<Visit> visits_;
    std::vector<std::uint32_t> pictures_;
};

// The tiles copied into one window raster (premultiplied ARGB32), over `base` where no tile lies.
vg::Raster composite(std::span<const Placed> tiles, int width, int height, const vg::Color& base);

}  // namespace tiles
