// GPU access: an OpenGL 3.3 core context on the window, the canvas tiles' textures, and
// presentation.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vg {
struct Raster;
struct Color;
}
namespace tiles {
struct Placed;
}

namespace platform {

class Window;

// A texture of straight RGBA pixels with linear filtering, for the interface toolkit to draw;
// its GL name as the toolkit's texture id. Needs the surface's context current.
void* upload_rgba_texture(const std::uint8_t* rgba, int width, int height);
// Deletes a texture that upload_rgba_texture made.
void delete_texture(void* texture);
// How many textures the two calls above have made and deleted so far.
std::uint64_t texture_changes() noexcept;

class GpuSurface {
public:
    // Creates the context with vertical sync; fails with the GL layer's message.
    static std::expected<std::unique_ptr<GpuSurface>, std::string> create(Window& window, int width,
                                                                          int height);
    ~GpuSurface();
    GpuSurface(const GpuSurface&) = delete;
    GpuSurface& operator=(const GpuSurface&) = delete;

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    void* gl_context() const { return context_; }

    // Makes the context current for this frame; false when that fails.
    bool acquire();
    // Clears the window to `base` and readies the canvas tiles as textures, each tile's GL name
    // in `textures` (0 for a tile without pixels); a tile's pixels are uploaded only when its
    // generation changed, and textures of tiles not shown are freed. The caller draws them with
    // the interface's textured quads: a GL driver that compiles code for each kind of drawing
    // (software GL) then has nothing new to compile for the canvas.
    void ready_tiles(std::span<const tiles::Placed> placed, const vg::Color& base, std::vector<unsigned>& textures);
    void present();

private:
    struct TileTexture {
        unsigned texture = 0;
        std::uint64_t generation = 0;
        std::uint64_t frame = 0;
    };
    GpuSurface() = default;
    Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 1, height_ = 1;
    std::unordered_map<std::uint64_t, TileTexture> tile_textures_;
    std::uint64_t tile_frame_ = 0;
    std::vector<std::uint32_t> rgba_;  // a raster's pixels in the order uploads take without converting
};

}  // namespace platform
