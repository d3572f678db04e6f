// Textures of pictures the panels render themselves (previews of font names and of character
// formatting): made from straight RGBA pixels with linear filtering, deleted when a cache lets
// them go. The window's sink uploads to the GL context; tests give a fake that records them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ui {

// The toolkit's id of a texture; 0 is none.
using TextureId = std::uintptr_t;

class TextureSink {
public:
    virtual ~TextureSink() = default;
    // A texture named `name` (for whoever records them) of width × height pixels; 0 when it
    // cannot be made.
    virtual TextureId make(std::string_view name, std::span<const std::uint8_t> rgba, int width, int height) = 0;
    virtual void drop(TextureId texture) = 0;
};

// Uploads to the GL context current on this thread.
std::shared_ptr<TextureSink> gl_texture_sink();

struct RgbaPixels {
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
    int width = 0;
    int height = 0;
};
// A PNG file's pixels as 8-bit RGBA with straight alpha; none when the file does not decode or
// declares more pixels than kMaxPreviewPixels.
std::optional<RgbaPixels> decode_png_rgba(std::span<const std::uint8_t> png);
inline constexpr std::uint64_t kMaxPreviewPixels = std::uint64_t{4000} * 4000;

}  // namespace ui
