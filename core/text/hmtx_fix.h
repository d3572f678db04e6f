// Rewriting of OpenType/TrueType files at the level of their table directory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "text/cff_wrap.h"

namespace hmtx_fix {

// An empty glyph to add for U+0020: its advance in thousandths of the text size, and the
// font's character map as pairs sorted ascending by code point (then glyph), which the new
// character map keeps beside the space.
struct SpaceRequest {
    double width = 0;
    std::vector<cff_wrap::CharPair> pairs;
};

// A copy of a single-face font whose horizontal advances are the given widths (glyph → width in
// thousandths of the text size; glyphs past the font's count are ignored), every metric written
// long, and, on request, an empty glyph appended and mapped from U+0020 in a new (3,10)
// character map. Tables keep their directory records and their order in the file; checksums are
// recomputed. None when there is nothing to do, for a collection, or when a required table
// ("head", "maxp", "hhea", "hmtx") is missing, short or outside the data; the caller then keeps
// the font as it is.
//
// `remap`, when not empty, is a character map (pairs ascending by code point, one per code point)
// that replaces the font's own in a new (3,10) table; a requested space is then added to it.
std::optional<std::vector<std::uint8_t>> rebuild_hmtx(std::span<const std::uint8_t> data,
                                                      const std::map<std::uint16_t, double>& widths,
                                                      const std::optional<SpaceRequest>& space,
                                                      std::span<const cff_wrap::CharPair> remap = {});

// A standalone single-face copy of face `face_index` without its embedded-bitmap
// tables ("EBLC", "EBDT", "bloc", "bdat"), when the face has at least one of
// them and at least one outline table ("glyf", "CFF ", "CFF2"). None when
// nothing needs changing or the directory cannot be read; the caller then keeps
// the bytes it has. A result is always used with face index 0.
std::optional<std::vector<std::uint8_t>> strip_bitmap_tables(std::span<const std::uint8_t> data,
                                                             std::uint32_t face_index);

// A standalone single-face copy of face `face_index` with all its tables (a collection
// member becomes a font of its own). None when the directory cannot be read or a table lies
// outside the data.
std::optional<std::vector<std::uint8_t>> extract_face(std::span<const std::uint8_t> data, std::uint32_t face_index);

// Sum of the big-endian 32-bit words of `data`, the last word padded with zeros.
std::uint32_t table_checksum(std::span<const std::uint8_t> data);

}  // namespace hmtx_fix
