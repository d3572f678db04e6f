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

// Framebuffer functions are not part of the base GL ABI and must be looked up.
struct FramebufferFns {
    PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC del = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC texture2d = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit = nullptr;
    bool ok() const { return gen && del && bind && texture2d && blit; }
};

FramebufferFns& fns() {
    static FramebufferFns f;
    return f;
}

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

template <class F>
F load(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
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

    FramebufferFns& f = fns();
    f.gen = load<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    f.del = load<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    f.bind = load<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    f.texture2d = load<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    f.blit = load<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
    if (!f.ok()) return std::unexpected(std::string("OpenGL 3.3 framebuffer functions are missing"));

    glGenTextures(1, &s->texture_);
    glBindTexture(GL_TEXTURE_2D, s->texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f.gen(1, &s->framebuffer_);
    s->resize(width, height);
    return s;
}

GpuSurface::~GpuSurface() {
    if (context_) {
        SDL_GL_MakeCurrent(window_->sdl(), context_);
        if (framebuffer_) fns().del(1, &framebuffer_);
        for (auto& [id, t] : tile_textures_) glDeleteTextures(1, &t.texture);
        if (texture_) glDeleteTextures(1, &texture_);
        SDL_GL_DeleteContext(context_);
    }
}

void GpuSurface::resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

bool GpuSurface::acquire() { return SDL_GL_MakeCurrent(window_->sdl(), context_) == 0; }

void GpuSurface::upload_target(const vg::Raster& r) {
    if (r.width <= 0 || r.height <= 0) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const std::uint32_t* rgba = rgba_of(r, rgba_);
    if (r.width != tex_w_ || r.height != tex_h_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, r.width, r.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        tex_w_ = r.width;
        tex_h_ = r.height;
        FramebufferFns& f = fns();
        f.bind(GL_READ_FRAMEBUFFER, framebuffer_);
        f.texture2d(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        f.bind(GL_READ_FRAMEBUFFER, 0);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
}

void GpuSurface::copy_target_to_frame() {
    glViewport(0, 0, width_, height_);
    if (!tex_w_) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    FramebufferFns& f = fns();
    f.bind(GL_READ_FRAMEBUFFER, framebuffer_);
    f.bind(GL_DRAW_FRAMEBUFFER, 0);
    // The raster's first row is the top of the window; GL counts rows from the bottom.
    f.blit(0, 0, tex_w_, tex_h_, 0, height_, tex_w_, height_ - tex_h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f.bind(GL_READ_FRAMEBUFFER, 0);
}

void GpuSurface::ready_tiles(std::span<const tiles::Placed> placed, const vg::Color& base,
                             std::vector<unsigned>& textures) {
    ++tile_frame_;
    textures.clear();
    glViewport(0, 0, width_, height_);
    fns().bind(GL_DRAW_FRAMEBUFFER, 0);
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
