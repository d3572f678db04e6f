// The bitmap-table stripper over single fonts and collections.
#include <cstddef>
#include <cstdint>
#include <span>

#include "text/hmtx_fix.h"
#include "text/sfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::uint32_t face : {0u, 1u, 2u}) {
        auto out = hmtx_fix::strip_bitmap_tables(bytes, face);
        if (!out) continue;
        // What comes out is a readable single-face font no larger than its input allows.
        if (!sfnt::Directory::open(*out, 0) || out->size() > 3 * size + 12) __builtin_trap();
    }
    return 0;
}
