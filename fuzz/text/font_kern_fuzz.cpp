// Pair kerning: GPOS pair-adjustment lookups and the 'kern' table of a face,
// and single pair-adjustment subtables.
#include <cstddef>
#include <cstdint>
#include <span>

#include "text/kern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::uint32_t face : {0u, 1u}) {
        if (auto map = kern::build(bytes, face))
            for (std::uint32_t l = 0; l < 8; ++l)
                for (std::uint32_t r = 0; r < 8; ++r) (void)map->adjust(l, r);
    }
    std::vector<kern::Sub> subs;
    kern::push_pairpos(bytes, subs);
    return 0;
}
