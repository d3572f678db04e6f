// The character map of a single font program, read the way the font reader draws text with it:
// a Unicode subtable first, then a Windows symbol subtable (its one-byte codes at U+F000 + code),
// then a Macintosh Roman one (its bytes as the characters they stand for). Font programs come
// from PDFs, so every offset and length is checked against the data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "text/cff_wrap.h"

namespace char_map {

enum class Kind : std::uint8_t { Unicode, Symbol, MacRoman };

// Pairs past this many are not read (a few bytes of format 12 groups could ask for millions).
inline constexpr std::size_t max_pairs = std::size_t{1} << 20;

struct CharMap {
    Kind kind = Kind::Unicode;
    // Ascending by code point, one per code point (the lowest glyph of several); glyph 0 left out.
    std::vector<cff_wrap::CharPair> pairs;

    // The glyph of a character; for a symbol map a character up to U+00FF is also looked up at
    // U+F000 + c, as the font reader does.
    std::optional<std::uint16_t> glyph(char32_t c) const;
    // The pairs a rebuilt Unicode character map needs to draw the same text: for a symbol map the
    // one-byte characters are added beside their U+F0xx codes.
    std::vector<cff_wrap::CharPair> unicode_pairs() const;
};

// A single font program: its glyph count and character map.
struct Program {
    std::uint16_t glyphs = 0;
    CharMap map;
};

// Reads a single OpenType or TrueType font (sfnt version 0x00010000, "OTTO" or "true"); none for
// collections and anything else, a font without glyphs, or one without a character map of the
// three kinds. A map that holds no pair is returned empty.
std::optional<Program> read_program(std::span<const std::uint8_t> font);

}  // namespace char_map
