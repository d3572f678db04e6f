// The shared font handle: a face's bytes, a process-unique id and the face index.
// Kept light so that the page model can hold embedded fonts without pulling in
// the font reader.
#pragma once

#include "base/glyph.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace text {

struct FontData {
    // Never modified once shared; clones share bytes and id.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    // Unique in the process for every handle made from bytes; keys the kerning
    // and face caches.
    std::uint64_t id = 0;
    std::uint32_t index = 0;

    // A new handle with a fresh id.
    static FontData from_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                               std::uint32_t index);
    static FontData from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t index) {
        return from_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), index);
    }

    std::span<const std::uint8_t> data() const {
        if (!bytes) return {};
        return {bytes->data(), bytes->size()};
    }
    bool operator==(const FontData& o) const { return id == o.id && index == o.index; }
    // False for the empty handle that keeps the place of an embedded font that is missing.
    bool holds_font() const { return bytes && !bytes->empty(); }
};

// One positioned glyph of a run; the vector renderer draws the same type.
using Glyph = vg::Glyph;

}  // namespace text
