// Image decoding: placed PNG and JPEG files become the straight-alpha RGBA pixels the renderer
// draws. Every decoded buffer gets a fresh process-wide id, by which renderers recognise it.
#pragma once

#include "base/vg.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace document {
struct Object;
}

namespace image_io {

// Pictures declaring more pixels than this are refused before anything is allocated for them.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// PNG or JPEG to RGBA (a four-component JPEG through the CMYK conversion); none for any other
// format, a damaged file or one above kMaxPixels.
std::optional<vg::Image> decode(std::span<const std::uint8_t> bytes);

// A PNG or JPEG file's picture without decoding it: the size its header declares, the pixels
// `decode` gives made when first read (copies share them). Pixels whose size differs from the
// declared one are none, as are those of a file that fails to decode. None when the header
// gives no size or one above kMaxPixels.
std::optional<vg::Image> deferred(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

// The component count of the first frame header, 0 when there is none within reach.
int jpeg_components(std::span<const std::uint8_t> bytes);

// Width and height in pixels as a PNG or JPEG file's header declares them, without decoding;
// none for other data or a size of zero. A file that does not decode may still declare one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> declared_size(std::span<const std::uint8_t> bytes);

// A four-component JPEG's stored values converted to RGB; none for anything else.
std::optional<vg::Image> decode_cmyk_jpeg(std::span<const std::uint8_t> bytes);

// A JPEG's components as its header stores them, after the colour transform it asks for (YCbCr
// to RGB, YCCK to CMYK) and read as nothing further: samples of any colour space, for the caller
// to colour. `inverted` when the file has four components and Adobe's marker, whose writers store
// each value as 255 minus it.
struct JpegSamples {
    std::vector<std::uint8_t> samples;  // `components` bytes a pixel, row by row
    std::uint32_t width = 0, height = 0;
    int components = 0;
    bool inverted = false;
};
// None for anything but a JPEG that decodes whole, or one above kMaxPixels.
std::optional<JpegSamples> decode_jpeg_samples(std::span<const std::uint8_t> bytes);

// Ink amounts (0 = none, 255 = full) to sRGB.
std::array<std::uint8_t, 3> cmyk_to_rgb(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) noexcept;

// 8-bit RGBA (straight alpha) as a PNG file; `level` is zlib's compression level (0 to 9). None
// when the sizes disagree with the pixels or the encoder fails.
std::optional<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                    std::uint32_t height, int level = 6);
// 8-bit gray, one byte per pixel, as a gray PNG file; the same terms.
std::optional<std::vector<std::uint8_t>> encode_gray_png(std::span<const std::uint8_t> gray, std::uint32_t width,
                                                         std::uint32_t height, int level = 6);

// Gives every image of the list, in groups at any depth too, a copy of its pixels under a fresh
// id, so the renderer uploads it again.
void refresh_image_ids(std::vector<document::Object>& objects);

}  // namespace image_io
