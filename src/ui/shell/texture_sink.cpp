/*
 * Turns PNG bytes into pixels and pixels into GL textures. The sink passes RGBA buffers it has
 * measured to the platform's uploader and keeps the returned handle as an integer id, which is
 * cast back to delete the texture. Decoding goes through libpng's simplified interface in two
 * steps, header then pixels, and needs no GL.
 */
#include "ui/shell/texture_sink.h"

#include <png.h>

#include <cstring>

#include "platform/gpu.h"

namespace ui {

namespace {

class GlTextureSink final : public TextureSink {
public:
    TextureId make(std::string_view, std::span<const std::uint8_t> rgba, int width, int height) override {
        // The product is taken in size_t, since it could overflow an int; a 2 × 3 picture needs 24
        // bytes.
        if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4) return 0;
        return reinterpret_cast<TextureId>(platform::upload_rgba_texture(rgba.data(), width, height));
    }
    void drop(TextureId texture) override {
        if (texture) platform::delete_texture(reinterpret_cast<void*>(texture));
    }
};

}  // namespace

std::shared_ptr<TextureSink> gl_texture_sink() { return std::make_shared<GlTextureSink>(); }

std::optional<RgbaPixels> decode_png_rgba(std::span<const std::uint8_t> png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
    // The size is checked before anything is allocated for the pixels.
    if (image.width == 0 || image.height == 0 || std::uint64_t{image.width} * image.height > kMaxPreviewPixels) {
        png_image_free(&image);
        return std::nullopt;
    }
    // The format is set before PNG_IMAGE_SIZE, which works out the buffer's bytes from it.
    image.format = PNG_FORMAT_RGBA;
    RgbaPixels out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

}  // namespace ui
