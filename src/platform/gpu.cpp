#include "platform/gpu.h"

#include "platform/event_loop.h"
#include "base/vg.h"
#include "render/tiles.h"

#include <cstdint>
#include <vector>

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

namespace platform {

namespace {

// Cairo's pixels (a native-endian ARGB word: B, G, R, A in memory) as R, G, B, A bytes, rows
// packed. Software GL stores an RGBA8 texture in that order and converts BGRA uploads a pixel at
// a time, eight times slower than a plain copy; swapping the two bytes here, a loop the compiler
// vectorises, and uploading RGBA takes a third of the time.
const std::uint32_t* rgba_of(const vg::Raster& r, std::vector<std::uint32_t>& out) {
    const std::size_t w = static_cast<std::size_t>(r.width), h = static_cast<std::size_t>(r.height);
    out.resize(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(r.pixels.data() + y * static_cast<std::size_t>(r.stride));
        std::uint32_t* to = out.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t v = row[x];
            to[x] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
        }
    }
    return out.data();
}

}  // namespace

std::expected<std::unique_ptr<GpuSurface>, std::string> GpuSurface::create(Window& window, int width,
                                                                         int height) {
    SDL_GLContext ctx = SDL_GL_CreateContext(window.sdl());
    if (!ctx) return std::unexpected(std::string(SDL_GetError()));
    std::unique_ptr<GpuSurface> s(new GpuSurface());
    s->window_ = &window;
    s->context_ = ctx;
    SDL_GL_MakeCurrent(window.sdl(), ctx);
    // Adaptive sync where offered, else plain vertical sync.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);

    s->resize(width, height);
    return s;
}

GpuSurface::~GpuSurface() {
    if (context_) {
        SDL_GL_MakeCurrent(window_->sdl(), context_);
        for (auto& [id, t] : tile_textures_) glDeleteTextures(1, &t.texture);
        SDL_GL_DeleteContext(context_);
    }
}

void GpuSurface::resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

bool GpuSurface::acquire() { return SDL_GL_MakeCurrent(window_->sdl(), context_) == 0; }

void GpuSurface::ready_tiles(std::span<const tiles::Placed> placed, const vg::Color& base,
                             std::vector<unsigned>& textures) {
    ++tile_frame_;
    textures.clear();
    glViewport(0, 0, width_, height_);
    glClearColor(base.r, base.g, base.b, base.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (const tiles::Placed& p : placed) {
        if (!p.raster || p.raster->width <= 0 || p.raster->height <= 0) {
            textures.push_back(0);
            continue;
        }
        const vg::Raster& r = *p.raster;
        auto [it, fresh] = tile_textures_.try_emplace(p.id);
        TileTexture& t = it->second;
        if (fresh) {
            glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            // The filter the interface's own textures have: drawn at whole pixels it samples each
            // texel alone, and the driver's code for the interface serves the canvas too.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        if (fresh || t.generation != p.generation) {
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, r.width, r.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba_of(r, rgba_));
            t.generation = p.generation;
        }
        t.frame = tile_frame_;
        textures.push_back(t.texture);
    }
    std::erase_if(tile_textures_, [&](auto& kv) {
        if (kv.second.frame == tile_frame_) return false;
        glDeleteTextures(1, &kv.second.texture);
        return true;
    });
}

void GpuSurface::present() { SDL_GL_SwapWindow(window_->sdl()); }

namespace {
std::uint64_t texture_change_count = 0;  // the window's thread only, as GL calls are
}  // namespace

std::uint64_t texture_changes() noexcept { return texture_change_count; }

void* upload_rgba_texture(const std::uint8_t* rgba, int width, int height) {
    ++texture_change_count;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return reinterpret_cast<void*>(std::uintptr_t(tex));
}

void delete_texture(void* texture) {
    const GLuint tex = GLuint(reinterpret_cast<std::uintptr_t>(texture));
    if (!tex) return;
    ++texture_change_count;
    glDeleteTextures(1, &tex);
}

}  // namespace platform
