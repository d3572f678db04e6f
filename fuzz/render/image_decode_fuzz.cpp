// Placed images and project assets are outside data: decoding must never crash, hang or allocate
// beyond the pixel limit, and what it gives must be a whole picture.
#include "render/image_io.h"

#include <cstdlib>
#include <memory>
#include <vector>

// A picture near the pixel limit legitimately needs more memory than libFuzzer allows a run (a
// progressive CMYK JPEG of 2^28 pixels: a gigabyte of coefficients, zeroed up front, and one of
// pixels), so its runs skip pictures declared larger than this; the replay of committed inputs
// in the test build decodes them all.
[[maybe_unused]] constexpr std::uint64_t kFuzzPixels = std::uint64_t{1} << 24;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
#ifdef PAGERA_LIBFUZZER
    if (const auto dims = image_io::declared_size(bytes);
        dims && std::uint64_t{dims->first} * dims->second > kFuzzPixels)
        return 0;
#endif
    for (const auto& img : {image_io::decode(bytes), image_io::decode_cmyk_jpeg(bytes)}) {
        if (!img) continue;
        if (std::uint64_t{img->width} * img->height > image_io::kMaxPixels) std::abort();
        if (!img->rgba || img->rgba->size() != std::size_t{img->width} * img->height * 4) std::abort();
    }
    // Kept as the file: its pixels, once read, are those decoding gives at that size, or none.
    if (auto kept = image_io::deferred(std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
        kept && kept->rgba) {
        const auto now = image_io::decode(bytes);
        if (!now || now->width != kept->width || now->height != kept->height || *now->rgba != *kept->rgba) std::abort();
    }
    const int n = image_io::jpeg_components(bytes);
    if (n < 0 || n > 255) std::abort();
    return 0;
}
