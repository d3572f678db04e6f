// Large pixel buffers of the image path; not part of the import's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdf/pdf_reader.h"

namespace pdf_import::pixels {

// An empty buffer with room for n bytes, in huge pages where the system gives them and backed
// ahead of the writing: for pixels whose count is already known from data in hand.
std::vector<std::uint8_t> reserved(std::size_t n);
// n bytes of `fill`, the same way.
std::vector<std::uint8_t> buffer(std::size_t n, std::uint8_t fill);

// A black-and-white image as rows of bits, most significant first, a set bit white, bits past
// the width 0.
struct Bilevel {
    std::vector<std::uint8_t> bits;
    std::size_t stride = 0;  // bytes a row
    std::uint32_t w = 0, h = 0;
};
// A CCITT image's rows without going through gray, where libtiff reads them at the image's
// width; none otherwise (`decode_ccitt` then gives the gray pixels, the same picture).
std::optional<Bilevel> ccitt_bilevel(std::span<const std::uint8_t> data, const pdf_reader::Obj& dict, std::uint32_t w,
                                     std::uint32_t h);
// Opaque RGBA of the bits; a 1-bit gray PNG of them (empty when the encoder fails).
std::vector<std::uint8_t> bilevel_rgba(const Bilevel& b);
std::vector<std::uint8_t> bilevel_png(const Bilevel& b);

}  // namespace pdf_import::pixels
