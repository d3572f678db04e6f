// Rewriting of OpenType/TrueType files at the level of their table directory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hmtx_fix {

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
