// Pair kerning: the amounts a face gives for glyph pairs, read once from its
// GPOS "kern" feature (or its 'kern' table) into a compact shared map.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "text/font_data.h"

namespace kern {

// Fibonacci hashing: one multiplication; the result fits in 32 bits.
struct PairHasher {
    std::size_t operator()(std::uint32_t key) const {
        return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32);
    }
};

// Individual pairs, keyed by left × 65536 + right; only non-zero amounts.
struct Pairs {
    std::unordered_map<std::uint32_t, std::int16_t, PairHasher> map;
};

// A class-pair subtable flattened into arrays indexed by glyph id.
struct Classes {
    static constexpr std::uint16_t kNotCovered = 0xFFFF;
    std::vector<std::uint16_t> class1;  // by left glyph; kNotCovered when not covered
    std::vector<std::uint16_t> class2;  // by right glyph; 0 past the end
    std::vector<std::int16_t> values;   // class-1 count × class-2 count, row by row
    std::uint16_t class2_count = 0;
};

using Sub = std::variant<Pairs, Classes>;

struct KernMap {
    std::vector<Sub> subtables;
    std::uint16_t units_per_em = 0;

    // The amount in font units for the pair, if a subtable has one.
    std::optional<std::int16_t> adjust(std::uint32_t left, std::uint32_t right) const;
};

// Limits of the table readers: a hostile font could otherwise make the reader
// store or visit far more than its bytes justify.
constexpr std::size_t kMaxKernCells = std::size_t{1} << 24;  // entries stored or pair records read per face
constexpr std::size_t kMaxCoverageGlyphs = 65536;             // glyphs walked per coverage

// Appends what one GPOS pair-adjustment subtable (its bytes up to the end of the
// GPOS table) contributes. `budget` counts down the entries the face may still
// store and the pair records it may still read: a class subtable that would
// exceed it contributes nothing, pair records stop being read when it runs out.
void push_pairpos(std::span<const std::uint8_t> subtable, std::vector<Sub>& out,
                  std::size_t& budget);
inline void push_pairpos(std::span<const std::uint8_t> subtable, std::vector<Sub>& out) {
    std::size_t budget = kMaxKernCells;
    push_pairpos(subtable, out, budget);
}

// Builds the kerning of a face from its bytes, without any cache.
std::shared_ptr<const KernMap> build(std::span<const std::uint8_t> font, std::uint32_t face_index);

// The face's kerning, from the process-wide cache; none when it has none. The cache holds the
// maps of at most 64 faces, and none of a face whose bytes are gone.
std::shared_ptr<const KernMap> map_for(const text::FontData& font);

// How many maps the cache holds now.
std::size_t cached_maps();

}  // namespace kern
